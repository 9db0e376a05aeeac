#!/usr/bin/env bash
# The commands for scripts on the real program: `tarvo qr` reads back with zbar (a file, standard
# output, content from standard input, a size), a list of six lines with one missing picture,
# `tarvo workday` in its status, counting, stepping and answering a pipe, `tarvo holiday` for a
# date, a notice imported and a year exported, and `tarvo help`. None starts the menu.
set -euo pipefail
tarvo=$(realpath "$1")
tarvo_script=$(realpath "${BASH_SOURCE[0]}")
for tool in qrencode zbarimg python3; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool missing"; exit 77; }
done
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
FAST_CLOCK=$here/fast-clock
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
# reads FILE TEXT: zbar reads TEXT from the image FILE, byte for byte.
reads() {
  local got
  got=$(zbarimg -q --raw -Sbinary "$1" 2>/dev/null) || { fail "zbar found no code in $1"; return; }
  [[ $got == "$2" ]] || fail "zbar read $1 as: $got"
}
size_of() { python3 -c 'import struct, sys; d = open(sys.argv[1], "rb").read(24); print(*struct.unpack(">II", d[16:24]))' "$1"; }

qrencode -l L -s 9 -m 2 --foreground=3366CC --background=FFCC00 -o pic.png "a picture"
mkdir "照片 夹" && cp pic.png "照片 夹/图.png"

# One code: to a file, with the picture handed over in quotes; then to standard output from
# standard input, its line end dropped; then at a size for print.
"$tarvo" qr -o a.png 'https://example.com/路径' "'$work/照片 夹/图.png'" </dev/null >out.txt 2>err.txt ||
  fail "qr to a file: status $? $(cat err.txt)"
[[ ! -s out.txt && ! -s err.txt ]] || fail "qr printed: $(cat out.txt err.txt)"
reads a.png 'https://example.com/路径'
printf '你好\n' | "$tarvo" qr -o - - pic.png >b.png 2>err.txt || fail "qr to standard output: $(cat err.txt)"
reads b.png '你好'
"$tarvo" qr --size 1000 -o big.png "print me" pic.png || fail "qr --size"
[[ $(size_of big.png) == "1000 1000" ]] || fail "size: $(size_of big.png)"
reads big.png 'print me'
[[ ! -e qrimg ]] || fail "qrimg made though -o was given"
"$tarvo" qr "default place" pic.png && reads qrimg/myqr.png 'default place'
# The code's own settings: a version-6 symbol (41 modules and the quiet zone of 4 a side) at
# level M, grey, its picture's tone adjusted; for one code and for every line of a list.
"$tarvo" qr -l M -v 6 --mono --contrast 1.6 --brightness 0.8 -o opts.png '第1个 https://example.com/1' pic.png ||
  fail "qr with options"
reads opts.png '第1个 https://example.com/1'
read -r width height <<<"$(size_of opts.png)"
((width == height && width % 49 == 0)) || fail "a version-6 code is $width x $height pixels"
mkdir q && printf 'Q一\tpic.png\tq/1.png\nQ二\tpic.png\tq/2.png\n' >options.tsv
"$tarvo" qr --batch options.tsv -l Q --mono 2>err.txt || fail "batch with options: $(cat err.txt)"
reads q/1.png 'Q一'
reads q/2.png 'Q二'
for bad in "-l X" "-v 41" "--contrast 0" "--brightness 11"; do
  set +e
  # shellcheck disable=SC2086 # the option and its value, two words
  "$tarvo" qr $bad -o bad.png text pic.png 2>err.txt
  status=$?
  set -e
  [[ $status == 2 && $(wc -l <err.txt) == 1 && ! -e bad.png ]] || fail "qr $bad: $status $(cat err.txt)"
done
set +e
"$tarvo" qr x missing.png 2>err.txt
status=$?
set -e
[[ $status == 1 && $(cat err.txt) == 'tarvo qr：生成失败：找不到图片：missing.png' ]] || fail "missing picture: $status $(cat err.txt)"

# An animated picture: 8 frames at 120 ms become an animated code of 8 frames at 120 ms, every
# frame read by zbar; to standard output with --gif; as a PNG, its first frame.
animated() { python3 "$(dirname "$tarvo_script")/animated_gif.py" "$@"; }
animated make 动图.gif 8 12
"$tarvo" qr -o 动态.gif 'https://example.com/动图/1' 动图.gif 2>err.txt || fail "animated code: $(cat err.txt)"
info=$(animated info 动态.gif)
[[ $info == "frames=8 delays=12,12,12,12,12,12,12,12 loops=0 "* ]] || fail "animated code: $info"
frames_read=$(zbarimg -q --raw -Sbinary 动态.gif 2>/dev/null | grep -o 'https://example.com/动图/1' | wc -l) || true
[[ $frames_read == 8 ]] || fail "zbar read $frames_read of the 8 frames"
"$tarvo" qr -o - --gif 'piped' 动图.gif >piped.gif 2>err.txt || fail "animated code to standard output: $(cat err.txt)"
[[ $(animated info piped.gif) == "frames=8 delays=12,12,12,12,12,12,12,12 loops=0 "* ]] || fail "piped: $(animated info piped.gif)"
"$tarvo" qr -o first.png 'first frame' 动图.gif && reads first.png 'first frame'
[[ $(head -c 4 first.png | od -An -c | tr -d ' ') == 211PNG ]] || fail "first.png is not a PNG"

# A list of six codes, one picture missing, from a file and from standard input.
mkdir -p out
for i in 1 2 3 4 5 6; do
  picture=pic.png
  ((i == 4)) && picture=none.png
  printf '第%s个\t%s\tout/%s.png\n' "$i" "$picture" "$i"
done >list.tsv
for source in list.tsv -; do
  rm -f out/*
  set +e
  "$tarvo" qr --batch "$source" <list.tsv >out.txt 2>err.txt
  status=$?
  set -e
  [[ $status == 1 ]] || fail "batch from $source: status $status"
  [[ $(cat err.txt) == $'第4行：找不到图片：none.png\n共6行：生成5个，失败1个' ]] || fail "batch from $source said: $(cat err.txt)"
  [[ ! -s out.txt ]] || fail "batch printed on standard output"
  [[ ! -e out/4.png ]] || fail "a code for the missing picture"
  for i in 1 2 3 5 6; do reads "out/$i.png" "第${i}个"; done
done

# workday answers in its status; holiday prints the screen's lines.
check_workday() {  # DATE STATUS OUT
  set +e
  local got
  got=$("$tarvo" workday $1 2>/dev/null)
  local status=$?
  set -e
  [[ $status == "$2" && $got == "$3" ]] || fail "workday $1: $status $got"
}
check_workday 2027-02-05 1 休息日
check_workday 2027-01-31 0 工作日
check_workday 2027-02-30 2 ""
faketime_check=$("$FAST_CLOCK" '@2027-02-08 10:00:00' "$tarvo" workday) || true
[[ $faketime_check == 休息日 ]] || fail "workday today: $faketime_check"
"$tarvo" workday 2031-05-01 2>err.txt >/dev/null || true
grep -q '按法定节假日推算' err.txt || fail "a worked-out year was not said so: $(cat err.txt)"
got=$("$tarvo" holiday 2027-01-20 | head -1)
[[ $got == '今天是工作日 距离下一个节假日2027-02-05还差17天0小时0分0秒 敬请期待！' ]] || fail "holiday: $got"

# Working days counted and stepped over, the dates of a pipe answered in order, a notice imported
# into holidays/ (then read first) and a year exported.
[[ $("$tarvo" workday --count 2027-02-01 2027-02-28) == 15 ]] || fail "workday --count"
[[ $("$tarvo" workday --add 3 2027-02-04) == 2027-02-16 ]] || fail "workday --add 3"
[[ $("$tarvo" workday --add -1 2027-02-15) == 2027-02-14 ]] || fail "workday --add -1"
set +e
got=$(printf '2027-02-05\nx\n2027-01-31\n' | "$tarvo" workday - 2>err.txt)
status=$?
set -e
[[ $status == 2 && $got == $'2027-02-05\t休息日\n2027-01-31\t工作日' ]] || fail "workday -: $status $got"
grep -qF '第2行“x”不是日期' err.txt || fail "workday - on a bad line: $(cat err.txt)"
sed 's/6 月 9 日(周三)放假 1 天,不调休/6 月 9 日(周三)至 10 日(周四)放假/' "$here/../notices/2027-web.txt" >notice.txt
"$tarvo" holiday import notice.txt >out.txt 2>err.txt || fail "holiday import: $(cat err.txt)"
grep -qF '端午节：2027-06-09至2027-06-10放假，共2天；不调休' out.txt || fail "holiday import said: $(cat out.txt)"
set +e
"$tarvo" workday 2027-06-10 >/dev/null 2>&1
status=$?
set -e
[[ $status == 1 ]] || fail "after the import, 2027-06-10 is not a day off"
"$tarvo" holiday export 2027 | grep -q $'^DTSTART;VALUE=DATE:20270609\r$' || fail "the export lacks the imported break"
rm -r holidays
# -o of the import is written as every output is: a missing folder and a read-only file refused.
printf 'old' >ro.ics && chmod 444 ro.ics
for target in missing/x.ics ro.ics; do
  set +e
  "$tarvo" holiday import -o "$target" notice.txt >/dev/null 2>err.txt
  status=$?
  set -e
  [[ $status == 1 ]] || fail "holiday import -o $target: status $status"
done
[[ ! -e missing && $(cat ro.ics) == old ]] || fail "a refused import changed something"

[[ $("$tarvo" help qr) == "$("$tarvo" qr --help)" ]] || fail "help qr differs from qr --help"
set +e
"$tarvo" frobnicate 2>err.txt >out.txt
status=$?
set -e
[[ $status == 2 && $(wc -l <err.txt) == 1 && ! -s out.txt ]] || fail "unknown command: $status $(cat err.txt)"
[[ ! -e my.db3 ]] || fail "a command opened the store"

if ((failures)); then
  echo "$failures check(s) failed"
  exit 1
fi
echo "all checks passed"
