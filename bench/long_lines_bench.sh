#!/usr/bin/env bash
# The real program fed answer lines far past the bound it keeps to: wall time and peak memory of
# the whole run, one process each. Each line is made as it is read, so nothing large touches the
# disk. Target: each ends with status 0 and a peak under 64 MB.
# Usage: bash bench/long_lines_bench.sh [build dir]
set -euo pipefail
build=$(realpath "${1:-build}")
tarvo="$build/tarvo"
[[ -x "$tarvo" ]] || { echo "build the program first: $tarvo missing"; exit 1; }
[[ -x /usr/bin/time ]] || { echo "/usr/bin/time missing (Debian package time)"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
# line MB: one line of that many megabytes of the digit 7 (a whole number, were it kept).
line() { head -c $(($1 << 20)) /dev/zero | tr '\0' 7; printf '\n'; }
cases=(
  "0007, three 20 MB answers|printf '0007\n'; line 20; line 20; line 20"
  "menu, one 100 MB line|line 100"
  "0004, one 100 MB answer|printf '0004\n'; line 100"
  "0001 add, two 50 MB answers|printf '0001\n100\n'; line 50; line 50"
  "0011, two 50 MB answers|printf '0011\n'; line 50; line 50"
)
printf '%-30s %8s %8s %7s\n' case seconds peak_MB status
for c in "${cases[@]}"; do
  # The screens' own pauses are no work: the clock runs 50 times fast, as in the tests.
  { eval "${c#*|}"; printf '9999\n'; } |
    /usr/bin/time -f '%e %M %x' -o time.txt faketime -f '+0 x50' "$tarvo" >/dev/null 2>&1 || true
  read -r seconds kb status <time.txt
  printf '%-30s %8s %8.1f %7s\n' "${c%%|*}" "$seconds" "$(awk -v kb="$kb" 'BEGIN { print kb / 1024 }')" "$status"
done
