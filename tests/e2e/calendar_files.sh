#!/usr/bin/env bash
# End-to-end run of 0006 with calendar files as other editors and hostile hands write them, in
# the working directory's holidays folder: one saved with a UTF-8 byte-order mark is read, and a
# megabyte of components nested inside one another is refused by name, on a 1 MiB stack (what
# Windows gives its main thread), without taking the program down.
# Usage: calendar_files.sh path/to/tarvo
set -uo pipefail
export LC_ALL=C.UTF-8

tarvo=$(realpath "${1:?usage: calendar_files.sh path/to/tarvo}")
fast_clock=$(realpath "$(dirname "${BASH_SOURCE[0]}")/fast-clock")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1

passed=0
failed=0
check() {  # check DESCRIPTION COMMAND...
    local what=$1
    shift
    if "$@"; then
        passed=$((passed + 1))
    else
        failed=$((failed + 1))
        echo "FAILED: $what"
    fi
}
has_line() { grep -qxF -- "$1" out.txt || { echo "  missing line: $1"; sed 's/^/  | /' out.txt | tail -20; false; }; }
quiet() { [[ ! -s err.txt ]] || { echo "  standard error:"; sed 's/^/  | /' err.txt | head -20; false; }; }
lacks() { ! grep -F -- "$1" out.txt; }
ended() { grep -qxF "exit status 0" status.txt || { cat status.txt; false; }; }

mkdir holidays
printf '\357\273\277BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//e2e//ZH\r\nBEGIN:VEVENT\r\nUID:1\r\nDTSTAMP:20261201T000000Z\r\nDTSTART;VALUE=DATE:20270101\r\nDTEND;VALUE=DATE:20270102\r\nSUMMARY:元旦(休)\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n' >holidays/bom.ics
# 74,000 components inside one another and closed again, just under the 1 MiB a calendar file
# may have: it once overflowed a 2 MiB stack.
python3 -c 'n = 74000; print("BEGIN:VCALENDAR\n" + "BEGIN:X\n" * n + "END:X\n" * n + "END:VCALENDAR")' >holidays/deep.ics
size=$(stat -c %s holidays/deep.ics)
((size > 1000000 && size < 1048576)) || { echo "deep.ics is $size bytes"; exit 1; }

# At noon on 31 December 2026, past the shipped years: only the BOM file's New Year can be next.
(
    ulimit -s 1024
    printf '0006\n9999\n' | FAKETIME_DONT_RESET=1 timeout 60 "$fast_clock" "@2026-12-31 12:00:00 x50" "$tarvo" >raw.txt 2>err.txt
    echo "exit status $?" >status.txt
)
sed 's/\x1b\[[0-9;]*[A-Za-z]//g' raw.txt >out.txt

check "0006 with a deeply nested file ends cleanly on a 1 MiB stack" ended
check "0006 keeps standard error quiet" quiet
check "0006 refuses the deeply nested file by name" \
    has_line "节假日文件 holidays/deep.ics 无法使用（嵌套层数超过16层），已跳过"
new_year() {
    local d h m s total
    read -r d h m s < <(sed -n 's/^今天是工作日 距离下一个节假日2027-01-01还差\([0-9]*\)天\([0-9]*\)小时\([0-9]*\)分\([0-9]*\)秒 敬请期待！$/\1 \2 \3 \4/p' out.txt)
    [[ -n ${s:-} ]] || { echo "  no next-holiday line for 2027-01-01"; sed 's/^/  | /' out.txt | tail -5; return 1; }
    total=$((d * 86400 + h * 3600 + m * 60 + s))
    ((total <= 129600 && total > 129600 - 600)) || { echo "  count: $total"; return 1; }
}
check "0006 reads the file with a byte-order mark: its New Year 2027 is next" new_year
check "0006 does not refuse the file with a byte-order mark" lacks holidays/bom.ics

echo "$passed passed, $failed failed"
((failed == 0))
