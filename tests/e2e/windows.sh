#!/usr/bin/env bash
# End-to-end dialogue with the Windows program under Wine, input piped in:
# the menu, an unknown code, a web address added and then listed (its store is
# my.db3 in the working directory), a port probe of a listener (typed in
# full-width digits) and of a closed port, a colour QR code made from a picture
# with a Chinese file name and read back here by zbar, then 9999; a second run makes a code from a
# JPEG photo in a Chinese folder, its path quoted as Explorer copies it, meets a damaged PNG and a
# path that is not UTF-8, and opens a saved program that is not there; and a
# Chinese command-line argument, refused by name; and the holiday screen with the calendars beside
# the program and one of the working directory's own; an animated code from an animated GIF.
#   Usage: windows.sh path/to/tarvo.exe
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
exe=$(realpath "$1")
wine=${TARVO_WINE:-wine}
export WINEDEBUG=${WINEDEBUG:--all}

work=$(mktemp -d)
listener_pid=
cleanup() {
  [[ -n $listener_pid ]] && kill "$listener_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
cd "$work"

# A listener on 127.0.0.1 (Wine's Winsock uses the host's sockets), and a port
# that was free a moment ago for the refused case.
perl -MIO::Socket::INET -e '
  $| = 1;
  my $s = IO::Socket::INET->new(LocalAddr => "127.0.0.1", LocalPort => 0, Listen => 5, Proto => "tcp") or die;
  print $s->sockport, "\n";
  alarm 300;
  while (my $c = $s->accept) { close $c }' >port.txt &
listener_pid=$!
# Perl may be slow to start on a busy machine: a minute is only a safety net.
for _ in $(seq 1200); do [[ -s port.txt ]] && break; sleep 0.05; done
port=$(head -1 port.txt)
[[ $port =~ ^[0-9]+$ ]] || { echo "no listener"; exit 1; }
closed=$(perl -MIO::Socket::INET -e 'my $s = IO::Socket::INET->new(LocalAddr => "127.0.0.1", LocalPort => 0, Listen => 1) or die; print $s->sockport')

# Full-width digits, as a Chinese input method types them, with a full-width blank around.
fullwidth=$(perl -CS -e 'my $p = shift; $p =~ s/(\d)/chr(0xFF10 + $1)/ge; print "\x{3000}$p\x{3000}"' "$port")

# A small picture for the QR code, in a folder and under a name that only UTF-16
# paths can reach on Windows.
mkdir -p "图片 夹"
python3 - "图片 夹/风景 1.png" <<'PY'
import struct, sys, zlib
w, h = 60, 44
rows = b"".join(b"\0" + bytes(c for x in range(w) for c in (x * 4, y * 5, 255 - x * 2)) for y in range(h))
def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0))
png += chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b"")
open(sys.argv[1], "wb").write(png)
PY
url='https://www.example.com/搜索?q=工具 箱&x=1'
words='你好 tarvo https://www.example.com/?q=二维码'

{
  printf '%s\n' 0000 0001 100 "示例 网址" "$url" 0001 x
  printf '%s\n' 0004 "$fullwidth" 0004 "$closed"
  printf '%s\n' 0011 "$words" "图片 夹/风景 1.png" 9999
} >input.txt
status=0
timeout 120 "$wine" "$exe" <input.txt >out.txt 2>err.txt || status=$?

fail=0
expect() {  # literal text that must appear in the output
  if ! grep -qF -- "$1" out.txt; then
    echo "missing from the output: $1"
    fail=1
  fi
}
[[ $status -eq 0 ]] || { echo "exit status $status, expected 0"; fail=1; }
expect $'\e[92m加载中...请稍候\e[0m'
expect "0001.打开快捷网址"
expect "0004.端口是否被占用"
expect $'\e[93m9999.退出程序[1.6功能]\e[0m'
expect "请输入要使用的功能:"
expect "你输入的命令有误，请按照提示输入!"
expect "请输入端口号:(1-65535)"
expect "${port}已被占用"
expect "${closed} 未被占用"
expect "等待五秒"
expect "100.新增一个网页地址"
expect "请输入网址名称:"
expect "请输入网页地址:"
expect "请按要求操作"
expect "生成完毕 请在qrimg目录查看"
[[ $(grep -c "^1\.示例 网址\$" out.txt || true) -eq 1 ]] || { echo "the saved address was not listed once, on the second visit"; fail=1; }
[[ -f my.db3 ]] || { echo "no my.db3 in the working directory"; fail=1; }
if grep -q "失败" out.txt; then echo "something failed: $(grep "失败" out.txt)"; fail=1; fi
if [[ -f qrimg/myqr.png ]]; then
  got=$(zbarimg -q --raw -Sbinary qrimg/myqr.png 2>/dev/null) || got="(no code found)"
  [[ $got == "$words" ]] || { echo "zbar read from qrimg/myqr.png: $got"; fail=1; }
  leftovers=$(ls -A qrimg | grep -v '^myqr\.png$' || true)
  [[ -z $leftovers ]] || { echo "qrimg holds more than myqr.png: $leftovers"; fail=1; }
else
  echo "no qrimg/myqr.png was written"
  fail=1
fi
# Byte output: the program's own lines end in LF, with no CR added on the way.
if grep -q $'稍候\e\\[0m\r' out.txt; then
  echo "line ends were translated to CR LF"
  fail=1
fi
menus=$(grep -c "0004.端口是否被占用" out.txt || true)
[[ $menus -eq 7 ]] || { echo "menu drawn $menus times, expected 7"; fail=1; }
if ((fail)); then
  echo "--- output"; cat -A out.txt | head -80
  echo "--- stderr"; head -20 err.txt
  exit 1
fi

# A phone photo: a JPEG in a folder with a Chinese name, made into a code that reads back. Then
# a PNG cut short, which only our Chinese line may answer (nothing of the library's on the
# console), and a typed path that is not UTF-8, answered like a missing picture. Then pictures
# that must cost nothing: a 71-byte PNG claiming 2147483647×2147483647, the NUL device and a
# named pipe nobody serves, each answered at once.
mkdir -p "手机 相册"
python3 - <<'PY2' | cjpeg -quality 90 >"手机 相册/IMG_0001.JPG"
import sys
w, h = 800, 600
rows = bytearray()
for y in range(h):
    rows += bytes(c for x in range(w) for c in ((x * 255) // w, (y * 255) // h, 128 + ((x ^ y) & 63)))
sys.stdout.buffer.write(b"P6 %d %d 255\n" % (w, h) + rows)
PY2
head -c 300 "图片 夹/风景 1.png" >cut.png
python3 "$here/hostile_pictures.py" hostile >/dev/null
photo_words='相册里的照片 https://www.example.com/照片?id=1'
rm -rf qrimg
# The photo is given as Explorer's "Copy as path" gives it: absolute, in double quotes; so is a
# saved program that is not there, which gets one line instead of a dialog.
copied="\"Z:${PWD//\//\\}\\手机 相册\\IMG_0001.JPG\""
{
  printf '0011\n%s\n%s\n0011\ncut\ncut.png\n' "$photo_words" "$copied"
  printf '0011\n%s\n%s\n' huge hostile/header_max.png device NUL pipe '\\.\pipe\tarvo-nobody'
  printf '0011\nbroken\nbad\377name.png\n'
  printf '0011\nnul\n%s\0junk\n' "图片 夹/风景 1.png"
  printf '%s\n' 0002 100 "工具" '"Z:\没有这个目录\工具.exe"' 0002 400 1 9999
} >input2.txt
status=0
timeout 120 "$wine" "$exe" <input2.txt >out.txt 2>err.txt || status=$?
[[ $status -eq 0 ]] || { echo "photo run: exit status $status, expected 0"; fail=1; }
[[ $(grep -o '生成完毕 请在qrimg目录查看' out.txt | wc -l) -eq 1 ]] || { echo "the JPEG photo made no code"; fail=1; }
if [[ -f qrimg/myqr.png ]]; then
  got=$(zbarimg -q --raw -Sbinary qrimg/myqr.png 2>/dev/null) || got="(no code found)"
  [[ $got == "$photo_words" ]] || { echo "zbar read from the photo's code: $got"; fail=1; }
else
  echo "no qrimg/myqr.png was written from the JPEG photo"
  fail=1
fi
expect '生成失败：PNG图片已损坏，无法读取：cut.png'
expect '生成失败：找不到图片：bad\xffname.png'
expect '生成失败：图片路径中含有空字符（NUL），无法使用：图片 夹/风景 1.png␀junk'
expect '无法打开 Z:\没有这个目录\工具.exe：系统找不到指定的'
expect '生成失败：图片太大（2147483647×2147483647）：最多支持20000万像素，请先缩小图片'
expect '生成失败：无法读取图片（不是普通文件）：NUL'
expect '生成失败：找不到图片：\\.\pipe\tarvo-nobody'
if grep -qi 'libpng\|filesystem error' out.txt err.txt; then
  echo "a library's own words reached the console: $(grep -hi 'libpng\|filesystem error' out.txt err.txt | head -3)"
  fail=1
fi

# The holiday calendar: the shipped years lie in holidays\ beside tarvo.exe; the working
# directory adds a year of its own and holds a file cut short, and one of 74,000 components inside
# one another, refused before it can overflow the main thread's stack (2 MiB here, 1 MiB with
# MSVC). Wine runs on the real clock, so the line must name a holiday start of either: one of the
# shipped years' or the added 2199-01-01.
mkdir holidays
python3 -c 'n = 74000; print("BEGIN:VCALENDAR\n" + "BEGIN:X\n" * n + "END:X\n" * n + "END:VCALENDAR")' >holidays/deep.ics
printf 'BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//e2e//ZH\r\nBEGIN:VEVENT\r\nUID:1\r\nDTSTAMP:20261201T000000Z\r\nDTSTART;VALUE=DATE:21990101\r\nSUMMARY:元旦（休）\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n' >holidays/2199.ics
printf 'BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\n' >holidays/cut.ics
printf '0006\n9999\n' >input3.txt
status=0
timeout 120 "$wine" "$exe" <input3.txt >out.txt 2>err.txt || status=$?
[[ $status -eq 0 ]] || { echo "holiday run: exit status $status, expected 0"; fail=1; }
expect '节假日文件 holidays\cut.ics 无法使用（内容不完整，文件可能被截断），已跳过'
expect '节假日文件 holidays\deep.ics 无法使用（嵌套层数超过16层），已跳过'
next=$(sed -n 's/^今天是[工休][作息]日 距离下一个节假日\([0-9-]*\)还差[0-9]*天[0-9]*小时[0-9]*分[0-9]*秒 敬请期待！$/\1/p' out.txt)
shipped=$(cat "$(dirname "$exe")"/holidays/*.ics | sed -n 's/^DTSTART;VALUE=DATE:\([0-9]\{4\}\)\([0-9]\{2\}\)\([0-9]\{2\}\)\r$/\1-\2-\3/p')
if [[ -z $next ]]; then
  echo "no next-holiday line"
  fail=1
elif [[ $next != 2199-01-01 ]] && ! grep -qxF "$next" <<<"$shipped" && ! grep -q '按法定节假日推算' out.txt; then
  echo "the next holiday $next is in neither the shipped calendars nor the added one, nor worked out"
  fail=1
fi
rm -r holidays
# The shipped years alone: a countdown to one of their dates or to a later year's worked out
# from the regulation, or, past the festival table, the line naming 2100 as the last year;
# without them the program would name its built-in 2021.
status=0
timeout 120 "$wine" "$exe" <input3.txt >out.txt 2>err.txt || status=$?
[[ $status -eq 0 ]] || { echo "shipped-calendar run: exit status $status, expected 0"; fail=1; }
shipped_next=$(sed -n 's/^今天是[工休][作息]日 距离下一个节假日\([0-9-]*\)还差.*$/\1/p' out.txt)
if [[ -n $shipped_next ]]; then
  grep -qxF "$shipped_next" <<<"$shipped" || grep -q '按法定节假日推算' out.txt ||
    { echo "the next holiday $shipped_next is neither a shipped one nor worked out"; fail=1; }
  grep -q '^下一个节假日：' out.txt || { echo "no line naming the next holiday's break"; fail=1; }
else
  expect '节假日日历只收录到2100年，之后没有可以倒计时的节假日；要加上新一年的安排，请把它的 .ics 日历文件放进当前目录的 holidays 文件夹'
fi

# Lines far past the bound on answers, at the menu, at the three questions of the age screen and
# at an add: each answered as a bad answer, or said to be too long, nothing stored, and 9999 ends
# the program at the menu.
big=$(head -c $((20 << 20)) /dev/zero | tr '\0' 7)
printf '%s\n' "$big" 0007 "$big" "$big" "$big" 0001 100 "$big" p 0001 x 9999 >input4.txt
unset big
status=0
timeout 120 "$wine" "$exe" <input4.txt >out.txt 2>err.txt || status=$?
[[ $status -eq 0 ]] || { echo "long-line run: exit status $status, expected 0"; fail=1; }
expect '你输入的命令有误，请按照提示输入!'
expect '出生年份必须是一个整数，如 2000'
expect '新增失败：输入超过 65536 字节，已舍弃'
[[ $(grep -c '^1\.示例 网址$' out.txt || true) -eq 2 ]] || { echo "the list of addresses is not shown twice"; fail=1; }
if grep -q '^2\.' out.txt; then echo "the long add was stored"; fail=1; fi
[[ $(tail -c 64 out.txt) == *'请输入要使用的功能:' ]] || { echo "the long-line run did not end at the menu"; fail=1; }
rm input4.txt

# The command line arrives in UTF-16: a Chinese argument is named intact in the refusal.
status=0
timeout 60 "$wine" "$exe" 二维码 </dev/null >args-out.txt 2>args-err.txt || status=$?
[[ $status -eq 2 ]] || { echo "exit status $status for an unknown argument, expected 2"; fail=1; }
grep -qF "“二维码”" args-err.txt || { echo "unknown argument not named: $(cat args-err.txt)"; fail=1; }
[[ ! -s args-out.txt ]] || { echo "an unknown argument printed to standard output"; fail=1; }

# The commands for scripts: a code from Chinese arguments (UTF-16 on the way in) read back, the
# same to standard output from standard input, one with the level, version, grey and tone options, a list with a missing picture, and workday's and
# holiday's answers.
mkdir -p 输出 批
status=0
timeout 120 "$wine" "$exe" qr -o "输出/码.png" "$words" "图片 夹/风景 1.png" </dev/null >cmd-out.txt 2>cmd-err.txt || status=$?
[[ $status -eq 0 ]] || { echo "qr command: status $status: $(cat cmd-err.txt)"; fail=1; }
got=$(zbarimg -q --raw -Sbinary "输出/码.png" 2>/dev/null) || got="(no code found)"
[[ $got == "$words" ]] || { echo "zbar read the qr command's code as: $got"; fail=1; }
printf '你好\r\n' | timeout 120 "$wine" "$exe" qr -o - - "图片 夹/风景 1.png" >cmd-stdout.png 2>cmd-err.txt || { echo "qr -o -: $(cat cmd-err.txt)"; fail=1; }
[[ $(zbarimg -q --raw -Sbinary cmd-stdout.png 2>/dev/null) == 你好 ]] || { echo "qr -o - read as: $(zbarimg -q --raw -Sbinary cmd-stdout.png 2>&1 | head -1)"; fail=1; }
# Marked as UTF-8, it is 你好 in zbar's text mode too, as a user's zbar shows it.
[[ $(zbarimg -q --raw cmd-stdout.png 2>/dev/null) == 你好 ]] || { echo "qr -o - shown by zbar as: $(zbarimg -q --raw cmd-stdout.png 2>&1 | head -1)"; fail=1; }
timeout 120 "$wine" "$exe" qr -l M -v 4 --mono --contrast 1.6 --brightness 0.8 -o 选项.png "$words" "图片 夹/风景 1.png" \
  </dev/null >cmd-out.txt 2>cmd-err.txt || { echo "qr with options: $(cat cmd-err.txt)"; fail=1; }
[[ $(zbarimg -q --raw -Sbinary 选项.png 2>/dev/null) == "$words" ]] || { echo "the code made with options does not read back"; fail=1; }
printf '一\t图片 夹/风景 1.png\t批/1.png\n二\tnone.png\t批/2.png\n三\t图片 夹/风景 1.png\t批/3.png\n' >list.tsv
status=0
timeout 120 "$wine" "$exe" qr --batch list.tsv </dev/null >cmd-out.txt 2>cmd-err.txt || status=$?
[[ $status -eq 1 ]] || { echo "batch: status $status, expected 1"; fail=1; }
[[ $(tr -d '\r' <cmd-err.txt) == $'第2行：找不到图片：none.png\n共3行：生成2个，失败1个' ]] || { echo "batch said: $(cat cmd-err.txt)"; fail=1; }
for n in 1 3; do
  [[ $(zbarimg -q --raw -Sbinary "批/$n.png" 2>/dev/null) == "$(sed -n "${n}s/\t.*//p" list.tsv)" ]] || { echo "batch code $n does not read back"; fail=1; }
done
# Outputs as Windows names them: NUL written through, CON piped written as standard output, a
# read-only file refused and left as it was, two lines of a list writing one file refused, and a
# closed pipe on standard output a failure, not a silent end.
status=0
timeout 120 "$wine" "$exe" qr -o NUL nul "图片 夹/风景 1.png" </dev/null >cmd-out.txt 2>cmd-err.txt || status=$?
[[ $status -eq 0 && ! -e NUL && ! -e nul ]] || { echo "qr -o NUL: status $status: $(cat cmd-err.txt)"; fail=1; }
status=0
timeout 120 "$wine" "$exe" qr -o CON con "图片 夹/风景 1.png" </dev/null >con.png 2>cmd-err.txt || status=$?
if [[ $status -eq 0 ]]; then
  [[ $(zbarimg -q --raw -Sbinary con.png 2>/dev/null) == con ]] || { echo "qr -o CON piped does not read back"; fail=1; }
else
  # Where Wine gives the program a console of its own, CON is that console and is refused.
  grep -q '终端' cmd-err.txt || { echo "qr -o CON: status $status: $(cat cmd-err.txt)"; fail=1; }
  [[ ! -s con.png ]] || { echo "qr -o CON refused but wrote bytes"; fail=1; }
fi
# A device name with an extension is what the system says it is: here (as Wine says) the device.
rm -f con.png
status=0
timeout 120 "$wine" "$exe" qr -o con.png dotted "图片 夹/风景 1.png" </dev/null >con-dotted.bin 2>cmd-err.txt || status=$?
if [[ -e con.png ]]; then
  [[ $status -eq 0 && $(zbarimg -q --raw -Sbinary con.png 2>/dev/null) == dotted ]] || { echo "con.png as a file: $status"; fail=1; }
else
  [[ $status -eq 0 && $(zbarimg -q --raw -Sbinary con-dotted.bin 2>/dev/null) == dotted ]] || { echo "con.png as CON: $status $(cat cmd-err.txt)"; fail=1; }
fi
status=0
timeout 120 "$wine" "$exe" qr -o nul.png dotted "图片 夹/风景 1.png" </dev/null >/dev/null 2>cmd-err.txt || status=$?
[[ $status -eq 0 ]] || { echo "nul.png: status $status $(cat cmd-err.txt)"; fail=1; }
printf old >ro.png && chmod 444 ro.png
status=0
timeout 120 "$wine" "$exe" qr -o ro.png x "图片 夹/风景 1.png" </dev/null >cmd-out.txt 2>cmd-err.txt || status=$?
[[ $status -eq 1 && $(cat ro.png) == old ]] && grep -q '只读' cmd-err.txt || { echo "read-only output: status $status: $(cat cmd-err.txt)"; fail=1; }
printf 'a\t图片 夹/风景 1.png\tsame.png\nb\t图片 夹/风景 1.png\tSAME.png\n' >clash.tsv
status=0
timeout 120 "$wine" "$exe" qr --batch clash.tsv </dev/null >cmd-out.txt 2>cmd-err.txt || status=$?
[[ $status -eq 2 && ! -e same.png ]] && grep -q '第1行：与第2行' cmd-err.txt || { echo "clash: status $status: $(cat cmd-err.txt)"; fail=1; }
# A picture of noise at a large size makes a PNG far larger than the pipe holds.
python3 - <<'PY'
import random, struct, zlib
w = h = 320
rng = random.Random(1)
raw = b"".join(b"\0" + bytes(rng.getrandbits(8) for _ in range(w * 3)) for _ in range(h))
def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
open("noise.png", "wb").write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0))
                             + chunk(b"IDAT", zlib.compress(raw, 1)) + chunk(b"IEND", b""))
PY
set +e
timeout 120 "$wine" "$exe" qr --size 2000 -o - piped noise.png </dev/null 2>cmd-err.txt | head -c 1 >/dev/null
status=${PIPESTATUS[0]}
set -e
[[ $status -eq 1 ]] || { echo "closed pipe: status $status: $(cat cmd-err.txt)"; fail=1; }
# Ctrl-C in the middle of a batch (Wine hands the program SIGINT as Ctrl-C): status 130, no
# temporary file, every file under its name whole.
mkdir -p stopped
for i in $(seq 1 300); do printf 'code %s\tnoise.png\tstopped/%s.png\n' "$i" "$i"; done >stop.tsv
"$wine" "$exe" qr --size 2000 --batch stop.tsv </dev/null >/dev/null 2>&1 &
batch=$!
timeout 120 bash -c 'until compgen -G "stopped/*.png" >/dev/null; do :; done' || { echo "the batch to stop made nothing"; fail=1; }
program=$(pgrep -f "tarvo.exe qr --size 2000 --batch stop.tsv" | head -1 || true)
[[ -n $program ]] && kill -INT "$program"
status=0
wait "$batch" || status=$?
[[ $status -eq 130 ]] || { echo "Ctrl-C: status $status, expected 130"; fail=1; }
[[ -z $(ls stopped | grep -v '\.png$' || true) ]] || { echo "left after Ctrl-C: $(ls stopped | grep -v '\.png$')"; fail=1; }
for f in stopped/*.png; do
  python3 -c 'import sys; d = open(sys.argv[1], "rb").read(); sys.exit(not d.endswith(b"IEND\xaeB`\x82"))' "$f" ||
    { echo "$f is not a whole PNG"; fail=1; }
done
# An animated code: 8 frames at 120 ms in, 8 frames at 120 ms out, every frame read by zbar here;
# the same to standard output with --gif (binary on Windows' standard output too).
python3 "$here/animated_gif.py" make "图片 夹/动图.gif" 8 12
status=0
timeout 180 "$wine" "$exe" qr -o "输出/动态.gif" "$words" "图片 夹/动图.gif" </dev/null >cmd-out.txt 2>cmd-err.txt || status=$?
[[ $status -eq 0 ]] || { echo "animated code: status $status: $(cat cmd-err.txt)"; fail=1; }
info=$(python3 "$here/animated_gif.py" info "输出/动态.gif")
[[ $info == "frames=8 delays=12,12,12,12,12,12,12,12 loops=0 "* ]] || { echo "animated code: $info"; fail=1; }
frames_read=$(zbarimg -q --raw -Sbinary "输出/动态.gif" 2>/dev/null | grep -oF "$words" | wc -l) || true
[[ $frames_read == 8 ]] || { echo "zbar read $frames_read of the animated code's 8 frames"; fail=1; }
timeout 180 "$wine" "$exe" qr -o - --gif piped "图片 夹/动图.gif" </dev/null >cmd-stdout.gif 2>cmd-err.txt || { echo "qr -o - --gif: $(cat cmd-err.txt)"; fail=1; }
info=$(python3 "$here/animated_gif.py" info cmd-stdout.gif)
[[ $info == "frames=8 delays=12,12,12,12,12,12,12,12 loops=0 "* ]] || { echo "animated code to standard output: $info"; fail=1; }
for pair in 2027-02-05:1:休息日 2027-01-31:0:工作日 2027-02-30:2:; do
  IFS=: read -r day want said <<<"$pair"
  status=0
  got=$(timeout 60 "$wine" "$exe" workday "$day" </dev/null 2>/dev/null) || status=$?
  [[ $status -eq $want && $got == "$said" ]] || { echo "workday $day: status $status, said $got"; fail=1; }
done
got=$(timeout 60 "$wine" "$exe" holiday 2027-01-20 </dev/null 2>/dev/null | head -1)
[[ $got == '今天是工作日 距离下一个节假日2027-02-05还差17天0小时0分0秒 敬请期待！' ]] || { echo "holiday command: $got"; fail=1; }
# Working days counted and stepped over, many dates at once, and a notice imported from a file with
# a Chinese name into holidays\ in the working directory, which the commands then read first.
got=$(timeout 60 "$wine" "$exe" workday --count 2027-02-01 2027-02-28 </dev/null 2>/dev/null | tr -d '\r')
[[ $got == 15 ]] || { echo "workday --count: $got"; fail=1; }
got=$(timeout 60 "$wine" "$exe" workday --add -1 2027-02-15 </dev/null 2>/dev/null | tr -d '\r')
[[ $got == 2027-02-14 ]] || { echo "workday --add -1: $got"; fail=1; }
status=0
got=$(printf '2027-02-05\r\nx\r\n2027-01-31\r\n' | timeout 60 "$wine" "$exe" workday - 2>cmd-err.txt | tr -d '\r') || status=$?
[[ $got == $'2027-02-05\t休息日\n2027-01-31\t工作日' ]] || { echo "workday -: $got"; fail=1; }
grep -qF '第2行“x”不是日期' cmd-err.txt || { echo "workday - on a bad line said: $(cat cmd-err.txt)"; fail=1; }
cp "$here/../notices/2027-web.txt" "通知 2027.txt"
sed 's/6 月 9 日(周三)放假 1 天,不调休/6 月 9 日(周三)至 10 日(周四)放假/' "通知 2027.txt" >"端午 2027.txt"
status=0
timeout 60 "$wine" "$exe" holiday import "端午 2027.txt" </dev/null >cmd-out.txt 2>cmd-err.txt || status=$?
[[ $status -eq 0 ]] || { echo "holiday import: status $status: $(cat cmd-err.txt)"; fail=1; }
grep -qF '端午节：2027-06-09至2027-06-10放假，共2天；不调休' cmd-out.txt || { echo "holiday import said: $(cat cmd-out.txt)"; fail=1; }
[[ -s holidays/2027.ics ]] || { echo "holiday import wrote no holidays\\2027.ics"; fail=1; }
status=0
timeout 60 "$wine" "$exe" workday 2027-06-10 </dev/null >/dev/null 2>&1 || status=$?
[[ $status -eq 1 ]] || { echo "after the import, 2027-06-10: status $status, expected 1 (a day off)"; fail=1; }
timeout 60 "$wine" "$exe" holiday export 2027 </dev/null >export.ics 2>/dev/null || { echo "holiday export failed"; fail=1; }
grep -q $'^DTSTART;VALUE=DATE:20270609\r$' export.ics || { echo "the export lacks the imported Dragon Boat break"; fail=1; }
rm -r holidays

if ((fail)); then
  echo "--- output"; cat -A out.txt | head -80
  echo "--- stderr"; head -20 err.txt
  exit 1
fi
echo "windows e2e: menu, unknown code, shortcut added and listed, port ${port} in use, port ${closed} free, QR codes from a PNG and a JPEG photo read by zbar, damaged and non-UTF-8 pictures answered in Chinese, 9999, the next holiday ($next) from the calendar files, a deeply nested one refused, an unknown argument refused, the qr, workday and holiday commands, working days counted, stepped and answered from standard input, a notice imported and a year exported: all as expected"
