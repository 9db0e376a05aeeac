# Shared set-up for the end-to-end tests: a temporary working directory, recording stubs
# first on PATH, and the program run under a sped-up clock.
set -euo pipefail

TARVO=$(realpath "$1")
STUBS=$(realpath "$(dirname "${BASH_SOURCE[0]}")/../stubs")
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
mkdir -p "$WORK/bin"
for name in loginctl systemctl xdg-open; do ln -s "$STUBS/record" "$WORK/bin/$name"; done
export PATH="$WORK/bin:$PATH"
export TARVO_STUB_LOG="$WORK/stub.log"
: > "$TARVO_STUB_LOG"
FAST_CLOCK=$(realpath "$(dirname "${BASH_SOURCE[0]}")/fast-clock")
# Programs the program starts detached record what they were given: a run is over when they are.
UNTIL_ALL_END=$(realpath "$(dirname "${BASH_SOURCE[0]}")/until-all-end")
cd "$WORK"

failures=0
# run_tarvo INPUT: runs the program with INPUT on standard input; sets OUT and STATUS.
run_tarvo() {
  set +e
  OUT=$(printf '%b' "$1" | timeout 60 "$UNTIL_ALL_END" "$FAST_CLOCK" '+0 x50' "$TARVO" 2>&1)
  STATUS=$?
  set -e
}
# wait_until WHAT COMMAND...: polls COMMAND until it succeeds; a minute is only a safety net.
wait_until() {
  local what=$1 deadline=$((SECONDS + 60))
  shift
  until "$@"; do
    ((SECONDS < deadline)) || { echo "FAIL: waited 60 s for $what"; failures=$((failures + 1)); return 1; }
    sleep 0.05
  done
}
expect_contains() {
  if [[ "$OUT" != *"$1"* ]]; then
    echo "FAIL: output lacks: $1"
    failures=$((failures + 1))
  fi
}
expect_equal() {
  if [[ "$1" != "$2" ]]; then
    printf 'FAIL: %s\n  expected: %q\n  actual:   %q\n' "$3" "$2" "$1"
    failures=$((failures + 1))
  fi
}
finish() {
  if ((failures)); then
    echo "$failures check(s) failed"
    exit 1
  fi
  echo "all checks passed"
}
