#!/usr/bin/env bash
# The end of a CI run (scripts/test.sh): each step's times, then one closing line with the tests
# passed and failed, and beside it every step that failed or never ran, so that a count from the
# steps that did run is never read as the whole.
#   bash scripts/ci-summary.sh LOGS
# LOGS holds what scripts/ci-step.sh left: NAME.time for each step that ran, NAME.log its output.
# The steps are the setup step of scripts/test.sh and the targets of scripts/ci.mk.
set -euo pipefail
logs=$1
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
t0=${TARVO_CI_T0:-$EPOCHSECONDS}

echo "== step times: wall, processor, from-to =="
for f in "$logs"/*.time; do
  [[ -f $f ]] || continue
  read -r step_status start end cpu title <"$f"
  printf '%5d s %6d s  %5d-%-5d  %s%s\n' $((end - start)) "$cpu" "$start" "$end" "$title" \
    "$( ((step_status == 0)) || echo " (failed)")"
done | sort -n -k5,5
printf '%5d s %6d s  total\n' $((EPOCHSECONDS - t0)) \
  "$(cat "$logs"/*.time 2>/dev/null | awk '{ t += $4 } END { print t + 0 }')"

# The steps, in the order ci.mk declares them (.PHONY, continued over lines), "all" aside.
mapfile -t steps < <(awk '/^\.PHONY:/ { on = 1; sub(/^\.PHONY:/, "") }
  on { cont = sub(/\\$/, ""); n = split($0, w, " "); for (i = 1; i <= n; i++) if (w[i] != "all") print w[i]; if (!cont) on = 0 }' \
  "$root/scripts/ci.mk")
failed=() not_run=()
for step in setup "${steps[@]}"; do
  if [[ ! -f $logs/$step.time ]]; then
    not_run+=("$step")
  else
    read -r step_status _ <"$logs/$step.time"
    ((step_status == 0)) || failed+=("$step")
  fi
done

# One closing line for the three test runs together.
line=$({ cat "$logs"/{test-linux,sanitizers,windows-tests}.log 2>/dev/null || true; } |
  awk '/tests passed, [0-9]+ tests failed out of [0-9]+/ { failed += $4; total += $NF }
    END { printf "tests: %d passed, %d failed", total - failed, failed }')
join() { local IFS=,; local s="$*"; echo "${s//,/, }"; }
((${#failed[@]} == 0)) || line+="; steps failed: $(join "${failed[@]}")"
((${#not_run[@]} == 0)) || line+="; not run: $(join "${not_run[@]}")"
echo "$line"
