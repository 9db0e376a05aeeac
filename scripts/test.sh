#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the normal build, then the whole suite
# again under AddressSanitizer and UndefinedBehaviorSanitizer in the clang tree that also holds the
# fuzz targets, clang-tidy, the packages, fuzzing, and the Windows build under Wine. The steps and
# what each needs first are declared in scripts/ci.mk; make runs them, in parallel where they may.
# A table at the end gives each step's wall time, so that the slowest one shows, and the processor
# time it used (user + system, of all its processes): on a busy machine only the latter compares
# across runs.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

TARVO_CI_LOGS=$(mktemp -d)
TARVO_CI_T0=$EPOCHSECONDS
exec {progress}>&1
TARVO_CI_PROGRESS_FD=$progress
export TARVO_CI_LOGS TARVO_CI_T0 TARVO_CI_PROGRESS_FD
trap 'rm -rf "$TARVO_CI_LOGS"' EXIT

# Only what the first build needs (and dpkg-dev, for Debian's build flags), make among it; the rest
# is installed by steps of their own, while that build compiles.
status=0
bash scripts/ci-step.sh setup 'setup: the packages of the first build' \
  'TARVO_SETUP_TESTS=0 TARVO_SETUP_EXTRA=dpkg-dev bash scripts/setup.sh' || status=$?
((status != 0)) || make -f scripts/ci.mk -j -k --output-sync=target || status=$?

echo "== step times: wall, processor, from-to =="
for f in "$TARVO_CI_LOGS"/*.time; do
  [[ -f $f ]] || continue
  read -r step_status start end cpu title <"$f"
  printf '%5d s %6d s  %5d-%-5d  %s%s\n' $((end - start)) "$cpu" "$start" "$end" "$title" \
    "$( ((step_status == 0)) || echo " (failed)")"
done | sort -n -k5,5
printf '%5d s %6d s  total\n' $((EPOCHSECONDS - TARVO_CI_T0)) \
  "$(cat "$TARVO_CI_LOGS"/*.time 2>/dev/null | awk '{ t += $4 } END { print t + 0 }')"

# One closing line for the three test runs together.
{ cat "$TARVO_CI_LOGS"/{test-linux,sanitizers,windows-tests}.log 2>/dev/null || true; } |
  awk '/tests passed, [0-9]+ tests failed out of [0-9]+/ { failed += $4; total += $NF }
    END { printf "tests: %d passed, %d failed\n", total - failed, failed }'
exit "$status"
