#!/usr/bin/env bash
# End-to-end run of the time tools (0005, 0006, 0007) on the real program, under
# libfaketime with a fixed start and a fifty-fold clock so the pauses pass quickly. The
# holiday calendar is checked with the calendars the build lays out beside the program,
# and with a copy of the program that has none.
# Usage: time.sh path/to/tarvo
set -uo pipefail
export LC_ALL=C.UTF-8  # grep -P counts the bar's characters, not bytes

tarvo=$(realpath "${1:?usage: time.sh path/to/tarvo}")
fast_clock=$(realpath "$(dirname "${BASH_SOURCE[0]}")/fast-clock")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# A copy with nothing beside or above it: no calendar files to find.
mkdir -p "$work/bare/bin" "$work/run"
cp "$tarvo" "$work/bare/bin/tarvo"
bare=$work/bare/bin/tarvo
cd "$work/run" || exit 1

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

# run START INPUT [PROGRAM]: runs the program (the bare copy by default) at START with the
# lines of INPUT, leaves the output without colour sequences in out.txt and standard error
# in err.txt.
run() {
    printf '%s' "$2" | FAKETIME_DONT_RESET=1 timeout 60 "$fast_clock" "@$1 x50" "${3:-$bare}" >raw.txt 2>err.txt
    echo "exit status $?" >status.txt
    sed 's/\x1b\[[0-9;]*[A-Za-z]//g' raw.txt >out.txt
}
has_line() { grep -qxF -- "$1" out.txt || { echo "  missing line: $1"; sed 's/^/  | /' out.txt | tail -20; false; }; }
quiet() { [[ ! -s err.txt ]] || { echo "  standard error:"; sed 's/^/  | /' err.txt; false; }; }
ended() { grep -qxF "exit status 0" status.txt || { cat status.txt; false; }; }

# --- 0005: off-work countdown; no audio device here, so speech leaves one empty line ---
run '2021-02-10 12:00:00' $'0005\n18:30\n9999\n'
check "0005 ends cleanly" ended
check "0005 keeps standard error quiet" quiet
check "0005 warns about the speech" has_line "请输入要使用的功能:友情提示具有语音提示功能，不方便请静音"
check "0005 waits five seconds" has_line "等待五秒"
countdown() {
    # At about 12:00:00 the seconds left to 18:30 are 23400 less what the start took.
    local s h m sec
    s=$(sed -n 's/^距离下班还有:\([0-9]*\)秒$/\1/p' out.txt)
    [[ -n $s ]] && ((s <= 23400 && s > 23400 - 600)) || { echo "  seconds line: ${s:-none}"; return 1; }
    h=$((s / 3600)) m=$((s % 3600 / 60)) sec=$((s % 60))
    grep -qxF "请输入下班时间，如18:30 距离下班还有:${h}小时${m}分${sec}秒" out.txt &&
        grep -qxF "距离下班还有:$((60 * h + m))分${sec}秒" out.txt
}
check "0005 writes the three countdown lines" countdown
if [[ ! -e /dev/snd ]]; then
    check "0005 leaves one empty line for the failed speech" \
        grep -qzP '距离下班还有:[0-9]+秒\n\n等待五秒\n' out.txt
fi

# --- 0006: next holiday, during the calendar and after its last holiday ---
run '2021-02-10 12:00:00' $'0006\n9999\n'
check "0006 ends cleanly" ended
check "0006 keeps standard error quiet" quiet
check "0006 says it is counting" has_line "请输入要使用的功能:计算中，请等待..."
holiday() {
    local d h m s total
    read -r d h m s < <(sed -n 's/^今天是工作日 距离下一个节假日2021-02-11还差\([0-9]*\)天\([0-9]*\)小时\([0-9]*\)分\([0-9]*\)秒 敬请期待！$/\1 \2 \3 \4/p' out.txt)
    [[ -n ${s:-} ]] || { echo "  no next-holiday line"; return 1; }
    total=$((d * 86400 + h * 3600 + m * 60 + s))
    ((total <= 129600 && total > 129600 - 600)) || { echo "  count: $total"; return 1; }
}
check "0006 counts to the end of 11 February" holiday
check "0006 shows for ten seconds" has_line "显示10秒后返回主界面"

run '2021-10-05 12:00:00' $'0006\n9999\n'
check "0006 after the calendar ends cleanly" ended
check "0006 after the calendar tells the day" has_line "今天是休息日"
check "0006 after the calendar says there is no later holiday" \
    has_line "内置的节假日日历只收录到2021年国庆节，之后没有可以倒计时的节假日"

# The same date with no calendar files: the weekend rule, as before.
run '2022-10-03 12:00:00' $'0006\n9999\n'
check "0006 without data keeps 3 October 2022 a working day" has_line "今天是工作日"

# --- 0006 with the calendars laid out beside the program ---
# count_to DAY TODAY SECONDS: the next-holiday line names DAY and counts about SECONDS.
count_to() {
    local d h m s total
    read -r d h m s < <(sed -n "s/^今天是$2 距离下一个节假日$1还差\([0-9]*\)天\([0-9]*\)小时\([0-9]*\)分\([0-9]*\)秒 敬请期待！\$/\1 \2 \3 \4/p" out.txt)
    [[ -n ${s:-} ]] || { echo "  no next-holiday line for $1"; sed 's/^/  | /' out.txt | tail -5; return 1; }
    total=$((d * 86400 + h * 3600 + m * 60 + s))
    ((total <= $3 && total > $3 - 600)) || { echo "  count: $total"; return 1; }
}
run '2025-12-31 12:00:00' $'0006\n9999\n' "$tarvo"
check "0006 with data ends cleanly" ended
check "0006 with data keeps standard error quiet" quiet
check "0006 with data counts to New Year 2026" count_to 2026-01-01 工作日 129600
run '2026-02-14 12:00:00' $'0006\n9999\n' "$tarvo"
check "0006 with data: 14 February 2026 is an adjusted working day before the Spring Festival" \
    count_to 2026-02-15 工作日 129600
run '2022-10-03 12:00:00' $'0006\n9999\n' "$tarvo"
check "0006 with data: 3 October 2022 is a day off" count_to 2022-12-31 休息日 $((89 * 86400 + 43200))
run '2026-10-01 12:00:00' $'0006\n9999\n' "$tarvo"
check "0006 with data: National Day 2026 is a day off" count_to 2027-01-01 休息日 $((92 * 86400 + 43200))
run '2026-12-31 12:00:00' $'0006\n9999\n' "$tarvo"
check "0006 on 31 December 2026 counts to New Year 2027" count_to 2027-01-01 工作日 129600
check "0006 names New Year 2027's break" has_line "下一个节假日：元旦，2027-01-01至2027-01-03放假，共3天"
# day_is DATE 工作日|休息日: what 0006 calls that day at noon.
day_is() {
    run "$1 12:00:00" $'0006\n9999\n' "$tarvo"
    grep -q "^今天是$2" out.txt || { echo "  $1:"; grep '^今天是' out.txt | sed 's/^/  | /'; return 1; }
}
for day in 2027-01-31:工作日 2027-02-05:休息日 2027-10-08:工作日 2028-01-25:休息日 2028-05-02:休息日 \
    2028-05-29:休息日 2028-04-05:工作日; do
    check "0006 calls ${day%%:*} a ${day#*:}" day_is "${day%%:*}" "${day#*:}"
done
run '2027-12-31 12:00:00' $'0006\n9999\n' "$tarvo"
check "0006 on 31 December 2027 counts to New Year 2028" count_to 2028-01-01 工作日 129600
check "0006 says 2028 is worked out from the regulation" \
    grep -q '^2028年的放假安排尚未发布，以上按法定节假日推算' out.txt
run '2100-12-15 12:00:00' $'0006\n9999\n' "$tarvo"
check "0006 past the festival table says how to add a year" has_line \
    "节假日日历只收录到2100年，之后没有可以倒计时的节假日；要加上新一年的安排，请把它的 .ics 日历文件放进当前目录的 holidays 文件夹"

# --- the commands on the installed calendars: every published year from 2004 ---
# answer STATUS PROGRAM ARGS...: the command ends with STATUS; its output in out.txt, standard
# error in err.txt.
answer() {
    local want=$1
    shift
    timeout 60 "$@" >out.txt 2>err.txt
    local got=$?
    ((got == want)) || { echo "  $* ended with $got, not $want"; sed 's/^/  | /' out.txt err.txt; return 1; }
}
check "workday: 25 April 2021 was a working Sunday" answer 0 "$tarvo" workday 2021-04-25
check "workday: 28 April 2019 was a working Sunday" answer 0 "$tarvo" workday 2019-04-28
check "workday: 20 February 2010 was a working Saturday" answer 0 "$tarvo" workday 2010-02-20
check "workday: 19 February 2010 was in the Spring Festival" answer 1 "$tarvo" workday 2010-02-19
check "workday without data keeps the built-in 2021" answer 1 "$bare" workday 2021-04-25
check "holiday names 2021's Qingming break" answer 0 "$tarvo" holiday 2021-03-01
check "holiday names 2021's Qingming break, with its days" has_line "下一个节假日：清明节，2021-04-03至2021-04-05放假，共3天"
check "holiday shows Mid-Autumn 2026 without National Day's working day" answer 0 "$tarvo" holiday 2026-09-21
check "holiday: Mid-Autumn 2026's break alone" has_line "下一个节假日：中秋节，2026-09-25至2026-09-27放假，共3天"
check "holiday shows National Day 2026" answer 0 "$tarvo" holiday 2026-09-28
check "holiday: 20 September 2026 under National Day" \
    has_line "下一个节假日：国庆节，2026-10-01至2026-10-07放假，共7天；2026-09-20、2026-10-10上班"
check "holiday refuses 2101 as workday does" answer 2 "$tarvo" holiday 2101-01-01
check "holiday's reason for 2101" grep -qxF "tarvo holiday：节假日日历没有2101年的安排，无法判断2101-01-01是否上班" err.txt
check "workday refuses 2101" answer 2 "$tarvo" workday 2101-01-01
check "workday's reason for 2101" grep -qxF "tarvo workday：节假日日历没有2101年的安排，无法判断2101-01-01是否上班" err.txt
mkdir holidays
# A 2028 file with New Year's Day alone: the rest of 2028 is still worked out, and the file named.
printf 'BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//e2e//ZH\r\nBEGIN:VEVENT\r\nUID:1\r\nDTSTAMP:20261201T000000Z\r\nDTSTART;VALUE=DATE:20280101\r\nSUMMARY:元旦(休)\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n' >holidays/2028.ics
# A file with a megabyte line is refused by name (bench/workday_bench.cpp times it).
python3 -c 'print("BEGIN:VCALENDAR\r\nX-A:" + "x" * 1000000 + "\r\nEND:VCALENDAR\r")' >holidays/long.ics
check "workday: a partial 2028 file leaves 2 October 2028 a day off" answer 1 "$tarvo" workday 2028-10-02
check "workday names the partial file" \
    grep -qxF "节假日文件 holidays/2028.ics 只有2028年的部分安排，其中的日子已加在按法定节假日推算的日子上" err.txt
check "workday refuses the file with a megabyte line by name" \
    grep -qxF "节假日文件 holidays/long.ics 无法使用（有一行超过64 KiB），已跳过" err.txt
rm -r holidays

# The working directory's own files: a newer year, and one that can't be used.
mkdir holidays
printf 'BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//e2e//ZH\r\nBEGIN:VEVENT\r\nUID:1\r\nDTSTAMP:20261201T000000Z\r\nDTSTART;VALUE=DATE:20270101\r\nDTEND;VALUE=DATE:20270102\r\nSUMMARY:元旦(休)\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n' >holidays/2027.ics
printf 'BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\n' >holidays/cut.ics
run '2026-12-31 12:00:00' $'0006\n9999\n' "$tarvo"
check "0006 with the user's files ends cleanly" ended
check "0006 with the user's files keeps standard error quiet" quiet
check "0006 names the file it can't use" has_line "节假日文件 holidays/cut.ics 无法使用（内容不完整，文件可能被截断），已跳过"
check "0006 counts to the user's New Year 2027" count_to 2027-01-01 工作日 129600
# The copy without its modules can't read them: it says so for each file and goes on as before.
run '2026-12-31 12:00:00' $'0006\n9999\n'
check "0006 without the calendar reader ends cleanly" ended
check "0006 without the calendar reader names the file" \
    grep -q '^节假日文件 holidays/2027.ics 无法使用（无法加载日历读取模块 libtarvo_calendar.so：.*），已跳过$' out.txt
check "0006 without the calendar reader keeps the built-in calendar" \
    has_line "内置的节假日日历只收录到2021年国庆节，之后没有可以倒计时的节假日"
rm -r holidays

# Files as other editors and hostile hands write them, on a 1 MiB stack (what Windows gives its
# main thread): one saved with a UTF-8 byte-order mark is read, and a megabyte of components
# nested inside one another and closed again (it once overflowed a 2 MiB stack) is refused by
# name without taking the program down.
mkdir holidays
printf '\357\273\277BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//e2e//ZH\r\nBEGIN:VEVENT\r\nUID:1\r\nDTSTAMP:20261201T000000Z\r\nDTSTART;VALUE=DATE:20261230\r\nSUMMARY:试(休)\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n' >holidays/bom.ics
python3 -c 'n = 74000; print("BEGIN:VCALENDAR\n" + "BEGIN:X\n" * n + "END:X\n" * n + "END:VCALENDAR")' >holidays/deep.ics
# Beside them 80 files that are no calendars: the 64 read are the first by name, so the good
# 2027.ics is among them on every machine.
printf 'BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//e2e//ZH\r\nBEGIN:VEVENT\r\nUID:2\r\nDTSTAMP:20261201T000000Z\r\nDTSTART;VALUE=DATE:20261231\r\nSUMMARY:试(休)\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n' >holidays/2027.ics
for i in $(seq 100 179); do echo junk >"holidays/junk$i.ics"; done
(
    ulimit -s 1024
    run '2026-12-29 12:00:00' $'0006\n9999\n' "$tarvo"
)
check "0006 with a deeply nested file ends cleanly on a 1 MiB stack" ended
check "0006 with a deeply nested file keeps standard error quiet" quiet
check "0006 refuses the deeply nested file by name" \
    has_line "节假日文件 holidays/deep.ics 无法使用（嵌套层数超过16层），已跳过"
check "0006 reads the file with a byte-order mark" count_to 2026-12-30 工作日 129600
check "0006 says it read only 64 of the files" has_line "节假日文件夹 holidays 中的日历文件多于64个，只读取了其中64个"
run '2026-12-31 12:00:00' $'0006\n9999\n' "$tarvo"
check "0006 reads the 2027.ics that sorts before 80 junk files" grep -q '^今天是休息日 ' out.txt
rm -r holidays

# --- 0007: age and its bar, then a date that does not exist ---
run '2021-06-25 12:00:00' $'0007\n2000\n3\n20\n0007\n2021\n2\n30\n9999\n'
check "0007 ends cleanly" ended
check "0007 keeps standard error quiet" quiet
check "0007 shows the age" has_line \
    "请输入要使用的功能:请输入出生哪一年：请输入出生哪一月：请输入出生哪一日：伟大的您，已存于时间21载3月5天 无论再忙，也记得享受生活"
check "0007 draws the bar once, in its final state" \
    grep -qzP '您的生命进程：\n\|█{7} {33}\| 21/120\n等待5秒\n' out.txt
check "0007 refuses an impossible date" has_line \
    "请输入要使用的功能:请输入出生哪一年：请输入出生哪一月：请输入出生哪一日：2021年2月30日不是一个真实存在的日期，请检查"

echo "$passed passed, $failed failed"
((failed == 0))
