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
cd "$WORK"

failures=0
# run_tarvo INPUT: runs the program with INPUT on standard input; sets OUT and STATUS.
run_tarvo() {
  set +e
  OUT=$(printf '%b' "$1" | timeout 60 "$FAST_CLOCK" '+0 x50' "$TARVO" 2>&1)
  STATUS=$?
  set -e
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
