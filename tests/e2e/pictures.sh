#!/usr/bin/env bash
# Hostile pictures and special files as the picture of menu 0011, each run of the real program
# under a hard memory limit and a time limit: every one is answered with its Chinese line (or
# makes the code), and none may take the memory a careless reader would.
# Usage: pictures.sh path/to/tarvo
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"
command -v prlimit >/dev/null || { echo "skipped: prlimit missing"; exit 77; }
py=/usr/bin/python3
[[ -x $py ]] || py=python3

# Address space, not resident memory: an allocation over the limit fails at once, however
# little of it would be touched. A sanitized build maps terabytes of shadow memory, so there the
# sanitizer's own limit on one allocation stands in for it (an allocation over it is a crash).
limit=(prlimit --as=$((128 * 1024 * 1024)) --)
if [[ -n ${TARVO_E2E_SANITIZED:-} ]]; then
  limit=()
  export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}max_allocation_size_mb=128:allocator_may_return_null=0"
fi
# The two-second pause after each visit runs fifty times faster.
# try PATH EXPECTED: one visit to 0011 with PATH; EXPECTED is the start of the reason after
# "生成失败：", or empty when the code must be made.
try() {
  set +e
  OUT=$(printf '0011\nhostile\n%s\n9999\n' "$1" |
    timeout 60 "${limit[@]}" "$FAST_CLOCK" '+0 x50' "$TARVO" 2>&1)
  STATUS=$?
  set -e
  if [[ $STATUS != 0 ]]; then
    echo "FAIL: $1: exit status $STATUS"
    printf '%s\n' "$OUT" | tail -20
    failures=$((failures + 1))
  elif [[ -z $2 ]]; then
    expect_contains "生成完毕 请在qrimg目录查看"
  else
    expect_contains "生成失败：$2"
  fi
}

"$py" "$here/hostile_pictures.py" p > table
while IFS=$'\t' read -r name expected; do
  try "p/$name" "$expected"
done < table

# Files that are not pictures at all: reading must not wait for a writer or run forever.
mkfifo fifo
try fifo "无法读取图片（不是普通文件）：fifo"
try /dev/zero "无法读取图片（不是普通文件）：/dev/zero"
ln -s /dev/zero zero-link
try zero-link "无法读取图片（不是普通文件）：zero-link"
mkdir folder
try folder "无法读取图片（这是一个文件夹）：folder"
finish
