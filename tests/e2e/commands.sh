#!/usr/bin/env bash
# The commands for scripts on the real program: `tarvo qr` reads back with zbar (a file, standard
# output, content from standard input, a size), a list of six lines with one missing picture,
# `tarvo workday` in its status, `tarvo holiday` for a date, and `tarvo help`. None starts the
# menu.
set -euo pipefail
tarvo=$(realpath "$1")
for tool in qrencode zbarimg python3; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool missing"; exit 77; }
done
FAST_CLOCK=$(realpath "$(dirname "${BASH_SOURCE[0]}")/fast-clock")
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
printf 'Q一\tpic.png\tq/1.png\nQ二\tpic.png\tq/2.png\n' >options.tsv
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
  [[ $(cat err.txt) == '第4行：找不到图片：none.png' ]] || fail "batch from $source said: $(cat err.txt)"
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
