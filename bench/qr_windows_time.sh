#!/usr/bin/env bash
# The Windows program's QR generation time beside the Linux program's: the CPU time (user +
# system) of a run that makes one colour code from a 1024x1024 picture with a 100-character URL,
# less that of a run that only quits, median of several runs each; the Windows one under Wine.
# Then whether both programs wrote the same PNG bytes.
# Usage: bash bench/qr_windows_time.sh [build dir] [tarvo.exe] [runs] [picture] [content]
#   (defaults build, build-win/tarvo.exe, 7, a 1024x1024 plasma, the URL below; needs Wine, and
#   ImageMagick's convert for the default picture). For example, with scikit-image's coffee photo
#   (bench/qr_scan.sh puts it in build-study/photos/):
#   bash bench/qr_windows_time.sh build build-win/tarvo.exe 1 build-study/photos/coffee.png '你好，世界 https://example.com/路径'
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
linux=$(realpath "${1:-$root/build}/tarvo")
exe=$(realpath "${2:-$root/build-win/tarvo.exe}")
runs=${3:-7}
picture=${4:+$(realpath "$4")}
url=${5:-'https://www.example.com/products/tarvo/download?version=1.7&platform=windows&lang=zh-CN&ref=qr-1'}
[[ -x $linux && -f $exe ]] || { echo "build both programs first: $linux, $exe"; exit 1; }
[[ -z $picture || -f $picture ]] || { echo "no picture at $4"; exit 1; }
[[ -n $picture ]] || command -v convert >/dev/null || { echo "ImageMagick's convert is missing"; exit 1; }

work=$(mktemp -d)
# shellcheck source=../scripts/windows-wine.sh
source "$root/scripts/windows-wine.sh"
trap 'windows_wine_stop; rm -rf "$work"' EXIT
windows_wine_start
cd "$work"
if [[ -n $picture ]]; then cp "$picture" picture.png; else convert -seed 3 -size 1024x1024 plasma:fractal picture.png; fi
printf '0011\n%s\npicture.png\n9999\n' "$url" >make.txt
printf '9999\n' >quit.txt

cpu() {  # input file, command... -> CPU seconds of the run
  local input=$1
  shift
  rm -rf qrimg
  /usr/bin/time -f '%U %S' -o time.txt "$@" <"$input" >/dev/null 2>&1
  awk '{ printf "%.2f\n", $1 + $2 }' time.txt
}
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
measure() {  # name, command...
  local name=$1 make quit
  shift
  make=$(for _ in $(seq "$runs"); do cpu make.txt "$@"; done | median)
  quit=$(for _ in $(seq "$runs"); do cpu quit.txt "$@"; done | median)
  cpu make.txt "$@" >/dev/null
  cp qrimg/myqr.png "$name.png"
  awk -v n="$name" -v m="$make" -v q="$quit" 'BEGIN { printf "%-8s code %.2f s, quit only %.2f s, generation %.2f s CPU\n", n, m, q, m - q }'
  echo "$make $quit" >"$name.txt"
}
measure linux "$linux"
measure windows wine "$exe"
read -r lm lq <linux.txt
read -r wm wq <windows.txt
awk -v a="$lm" -v b="$lq" -v c="$wm" -v d="$wq" 'BEGIN { printf "Windows / Linux generation time: %.2f\n", (c - d) / (a - b) }'
if cmp -s linux.png windows.png; then echo "same PNG bytes on both"; else echo "the PNG files differ"; fi
