#!/usr/bin/env bash
# The real program, menu 0011: two visits and a failed one in a scratch working directory; the
# image left behind is read back by zbar. Then pictures handed over in quotes, as URIs, under ~/.
set -euo pipefail
tarvo=$1
for tool in qrencode zbarimg cjpeg python3; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool missing"; exit 77; }
done
FAST_CLOCK=$(realpath "$(dirname "${BASH_SOURCE[0]}")/fast-clock")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# Any PNG will do as the picture: a two-colour palette image.
qrencode -l L -s 9 -m 2 --foreground=3366CC --background=FFCC00 -o pic.png "a picture"
text='你好 tarvo https://www.example.com/?q=1'
printf '0011\nfirst\npic.png\n0011\n%s\npic.png\n0011\nthird\nmissing.png\n9999\n' "$text" |
  "$FAST_CLOCK" '+0 x50' "$tarvo" >out.txt 2>&1

fail() { echo "FAIL: $*"; cat out.txt; exit 1; }
[[ $(grep -o '生成完毕 请在qrimg目录查看' out.txt | wc -l) -eq 2 ]] || fail "two successes expected"
grep -q '生成失败：找不到图片：missing.png' out.txt || fail "missing picture not reported"
[[ $(ls -A qrimg) == myqr.png ]] || fail "qrimg holds: $(ls -A qrimg)"
got=$(zbarimg -q --raw -Sbinary qrimg/myqr.png 2>/dev/null) || fail "zbar found no code"
[[ "$got" == "$text" ]] || fail "zbar read: $got"

# A phone photo: a JPEG in a folder with a Chinese name, read by content whatever its name.
# Beside it, a PNG cut short: only our Chinese line may answer it, nothing from the library on
# stderr; then a HEIC photo and a path holding an escape sequence.
mkdir -p 手机照片
python3 - <<'PY' | cjpeg -quality 90 >手机照片/IMG_0001.JPG
import sys
w, h = 400, 300
rows = bytearray()
for y in range(h):
    for x in range(w):
        rows += bytes(((x * 255) // w, (y * 255) // h, 128 + ((x ^ y) & 63)))
sys.stdout.buffer.write(b"P6 %d %d 255\n" % (w, h) + rows)
PY
head -c 300 pic.png >cut.png
printf '\0\0\0\x18ftypheic\0\0\0\0mif1heic' >photo.heic
rm -rf qrimg
printf '0011\nphoto\n手机照片/IMG_0001.JPG\n0011\ncut\ncut.png\n0011\nheic\nphoto.heic\n0011\nescape\nbad\033[91mred.png\n9999\n' |
  "$FAST_CLOCK" '+0 x50' "$tarvo" >out.txt 2>err.txt
[[ ! -s err.txt ]] || fail "stderr not empty: $(cat err.txt)"
[[ $(grep -o '生成完毕 请在qrimg目录查看' out.txt | wc -l) -eq 1 ]] || fail "the photo should make a code"
got=$(zbarimg -q --raw -Sbinary qrimg/myqr.png 2>/dev/null) || fail "zbar found no code over the photo"
[[ "$got" == photo ]] || fail "zbar read: $got"
grep -q '生成失败：PNG图片已损坏，无法读取：cut.png' out.txt || fail "cut PNG not reported"
grep -q '生成失败：暂不支持HEIC格式的图片，请先另存为JPG或PNG' out.txt || fail "HEIC not named"
grep -q '生成失败：找不到图片：bad␛\[91mred.png' out.txt || fail "escape in the path reached the console"
if grep -q $'\033\[91mred' out.txt; then fail "the typed escape sequence was written raw"; fi
# Pictures handed over as people do: dragged in quotes, pasted as a file URI (a blank and
# Chinese percent-encoded), under ~/; a failure still names the answer as typed.
mkdir -p "home/图片"
cp pic.png "home/图片/咖啡 杯.png"
rm -rf qrimg
uri="file://$(python3 -c 'import sys, urllib.parse; print(urllib.parse.quote(sys.argv[1]))' "$work/home/图片/咖啡 杯.png")"
printf '0011\nquoted\n%s\n0011\nuri\n%s\n0011\nhome\n%s\n0011\nmissing\n%s\n9999\n' \
  "'$work/home/图片/咖啡 杯.png' " "$uri" "~/图片/咖啡 杯.png" "\"$work/home/none.png\"" |
  HOME="$work/home" "$FAST_CLOCK" '+0 x50' "$tarvo" >out.txt 2>&1
[[ $(grep -o '生成完毕 请在qrimg目录查看' out.txt | wc -l) -eq 3 ]] || fail "quoted, URI and ~/ pictures should each make a code"
grep -qF "生成失败：找不到图片：\"$work/home/none.png\"" out.txt || fail "a missing quoted picture not named as typed"
got=$(zbarimg -q --raw -Sbinary qrimg/myqr.png 2>/dev/null) || fail "zbar found no code over the handed-over picture"
[[ "$got" == home ]] || fail "zbar read: $got"
# Chinese as a user's zbar shows it, in its text mode (no -Sbinary): marked as UTF-8, from 0011
# and from tarvo qr alike, it is what was typed, not "ä½ å¥½" or "隨ｬ1荳ｪ".
for words in 你好 '第1个 https://example.com/1'; do
  rm -rf qrimg
  printf '0011\n%s\npic.png\n9999\n' "$words" | "$FAST_CLOCK" '+0 x50' "$tarvo" >out.txt 2>&1
  got=$(zbarimg -q --raw qrimg/myqr.png 2>/dev/null) || fail "zbar found no code of $words from 0011"
  [[ $got == "$words" ]] || fail "zbar showed the code of $words from 0011 as: $got"
  "$tarvo" qr -o command.png "$words" pic.png >out.txt 2>&1 || fail "tarvo qr failed for $words"
  got=$(zbarimg -q --raw command.png 2>/dev/null) || fail "zbar found no code of $words from tarvo qr"
  [[ $got == "$words" ]] || fail "zbar showed the code of $words from tarvo qr as: $got"
done
# A copy of the program without its decoder module beside it cannot prove a code reads: it says
# why and saves nothing.
mkdir -p alone
cp "$tarvo" alone/tarvo
rm -rf qrimg
printf '0011\nalone\npic.png\n9999\n' | timeout 60 alone/tarvo >out.txt 2>&1
grep -q '生成失败：生成二维码时出错：无法加载二维码识别模块 libtarvo_decoders.so（.*），无法检验生成的图片，未保存$' out.txt ||
  fail "a missing decoder module not reported"
[[ ! -e qrimg/myqr.png ]] || fail "an unproved code was saved"
echo "qr e2e passed"
