#!/usr/bin/env bash
# The real program answering each hostile picture of the end-to-end table and each special file
# (FIFO, /dev/zero, a folder): wall time and peak memory of the whole run, one process each.
# Targets: each within 1 s and 64 MB.
# Usage: bash bench/hostile_bench.sh [build dir]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath "${1:-build}")
tarvo="$build/tarvo"
[[ -x "$tarvo" ]] || { echo "build the program first: $tarvo missing"; exit 1; }
[[ -x /usr/bin/time ]] || { echo "/usr/bin/time missing (Debian package time)"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
python3 "$root/tests/e2e/hostile_pictures.py" p | cut -f1 | sed 's|^|p/|' >list
mkfifo fifo
mkdir folder
printf '%s\n' fifo /dev/zero folder >>list
printf '%-36s %8s %8s  %s\n' file seconds peak_MB answer
while read -r path; do
  # The menu's own pauses are no work: the clock runs 50 times fast, as in the tests.
  printf '0011\nhostile\n%s\n9999\n' "$path" |
    /usr/bin/time -f '%e %M' -o time.txt faketime -f '+0 x50' "$tarvo" >out.txt 2>&1 || true
  read -r seconds kb <time.txt
  answer=$(grep -o '生成失败：.*\|生成完毕' out.txt | head -1)
  printf '%-36s %8s %8.1f  %s\n' "${path#p/}" "$seconds" "$(awk -v kb="$kb" 'BEGIN { print kb / 1024 }')" "$answer"
done <list
