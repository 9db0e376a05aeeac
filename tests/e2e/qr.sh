#!/usr/bin/env bash
# The real program, menu 0011: two visits and a failed one in a scratch working directory; the
# image left behind is read back by zbar.
set -euo pipefail
tarvo=$1
for tool in qrencode zbarimg faketime; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool missing"; exit 77; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# Any PNG will do as the picture: a two-colour palette image.
qrencode -l L -s 9 -m 2 --foreground=3366CC --background=FFCC00 -o pic.png "a picture"
text='你好 tarvo https://www.example.com/?q=1'
printf '0011\nfirst\npic.png\n0011\n%s\npic.png\n0011\nthird\nmissing.png\n9999\n' "$text" |
  faketime -f '+0 x50' "$tarvo" >out.txt 2>&1

fail() { echo "FAIL: $*"; cat out.txt; exit 1; }
[[ $(grep -o '生成完毕 请在qrimg目录查看' out.txt | wc -l) -eq 2 ]] || fail "two successes expected"
grep -q '生成失败：找不到图片：missing.png' out.txt || fail "missing picture not reported"
[[ $(ls -A qrimg) == myqr.png ]] || fail "qrimg holds: $(ls -A qrimg)"
got=$(zbarimg -q --raw -Sbinary qrimg/myqr.png 2>/dev/null) || fail "zbar found no code"
[[ "$got" == "$text" ]] || fail "zbar read: $got"
echo "qr e2e passed"
