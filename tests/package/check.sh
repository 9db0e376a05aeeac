#!/usr/bin/env bash
# The packages in dist/ as a user gets them (run scripts/package.sh first):
#   - the .deb unpacked into a scratch root: its tarvo answers --version, makes a QR code from
#     another working directory (the decoder module found from the unpacked program), counts
#     to a holiday of the shipped calendars and quits on 9999, answers workday and holiday for
#     published years from 2004 on; no path of this machine's source tree is inside; lintian reports no errors;
#     the desktop entry validates;
#   - the zip unpacked: its text files are made for Notepad, the holiday calendars and the festival
#     date table lie in holidays\ beside tarvo.exe, and its tarvo.exe answers 9999 and --version
#     under Wine and, in a copy of the folder, counts down to a holiday of those calendars.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
version=$(sed -n 's/^project(tarvo VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
deb=$root/dist/tarvo_${version}_amd64.deb
zip=$root/dist/tarvo-$version-windows-x86_64.zip

scratch=$(mktemp -d)
cleanup() { rm -rf "$scratch"; }
trap cleanup EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

echo "== the Debian package =="
[[ -f $deb ]] || { echo "missing: $deb"; exit 1; }
dpkg-deb -x "$deb" "$scratch/root"
tarvo=$scratch/root/usr/bin/tarvo
for f in usr/bin/tarvo usr/share/man/man1/tarvo.1.gz usr/share/applications/tarvo.desktop \
  usr/share/icons/hicolor/scalable/apps/tarvo.svg usr/share/doc/tarvo/copyright usr/share/doc/tarvo/changelog.gz \
  usr/share/doc/tarvo/THIRD-PARTY.md usr/share/bash-completion/completions/tarvo; do
  [[ -f $scratch/root/$f ]] || fail "not in the package: $f"
done
compgen -G "$scratch/root/usr/lib/tarvo/*.so" >/dev/null || fail "no decoder module in usr/lib/tarvo/"
[[ -f $scratch/root/usr/lib/tarvo/libtarvo_calendar.so ]] || fail "no calendar reader module in usr/lib/tarvo/"
# Every published year from 2004, the festival date table and the index a lookup reads.
calendars=$(seq -f '%g.ics' 2004 2027 | tr '\n' ' ')
for data in $calendars festival-dates.tsv holidays.index; do
  [[ -f $scratch/root/usr/share/tarvo/holidays/$data ]] || fail "not in the package: usr/share/tarvo/holidays/$data"
done
dpkg-deb -f "$deb" Depends | grep -q libical3 || fail "Depends lacks libical3"

got=$("$tarvo" --version) || fail "--version exit status $?"
[[ $got == "tarvo $version" ]] || fail "--version printed: $got"

# A QR code from a working directory of its own: the picture is any PNG.
mkdir "$scratch/work"
cd "$scratch/work"
qrencode -l L -s 9 -m 2 --foreground=3366CC --background=FFCC00 -o pic.png "a picture"
text='tarvo 安装包 https://www.example.com/'
status=0
printf '0011\n%s\npic.png\n9999\n' "$text" | timeout 120 "$tarvo" >out.txt 2>&1 || status=$?
[[ $status == 0 ]] || fail "exit status $status after 9999"
grep -q '生成完毕 请在qrimg目录查看' out.txt || { fail "no QR code made"; tail -5 out.txt; }
read_back=$(zbarimg -q --raw -Sbinary qrimg/myqr.png 2>/dev/null) || true
[[ $read_back == "$text" ]] || fail "qrimg/myqr.png reads: $read_back"
# The shipped calendars, found from the unpacked program: 31 December 2025 counts to New Year.
status=0
printf '0006\n9999\n' | LD_PRELOAD=$(compgen -G '/usr/lib/*/faketime/libfaketime.so.1' | head -1) \
  FAKETIME='@2025-12-31 12:00:00 x50' timeout 60 "$tarvo" >out.txt 2>&1 || status=$?
[[ $status == 0 ]] || fail "exit status $status after 0006"
grep -q '距离下一个节假日2026-01-01还差' out.txt || { fail "0006 did not count to 2026-01-01"; tail -5 out.txt; }
# The published years answer as the notices say; a year past the calendar is refused.
for day in 2021-04-25:0 2019-04-28:0 2010-02-20:0 2010-02-19:1; do
  status=0
  "$tarvo" workday "${day%%:*}" >/dev/null 2>&1 || status=$?
  [[ $status == "${day#*:}" ]] || fail "workday ${day%%:*} exit status $status"
done
"$tarvo" holiday 2021-03-01 | grep -qxF '下一个节假日：清明节，2021-04-03至2021-04-05放假，共3天' || fail "holiday 2021-03-01 names no Qingming break"
"$tarvo" holiday 2026-09-28 | grep -qF '2026-09-20、2026-10-10上班' || fail "holiday 2026-09-28: 2026-09-20 not under National Day"
status=0
"$tarvo" holiday 2101-01-01 >/dev/null 2>&1 || status=$?
[[ $status == 2 ]] || fail "holiday 2101-01-01 exit status $status"
cd "$root"

# Nothing of the machine it was built on: the source tree's path appears in no file.
if grep -rlF "$root" "$scratch/root" >/dev/null; then
  fail "the build path is inside: $(grep -rlF "$root" "$scratch/root" | tr '\n' ' ')"
fi

# Errors fail the check; warnings and notes are shown.
status=0
lint=$(lintian --fail-on error "$deb" 2>&1) || status=$?
grep -v 'running with root privileges' <<<"$lint" || true
[[ $status == 0 ]] || fail "lintian reports errors"
desktop-file-validate "$scratch/root/usr/share/applications/tarvo.desktop" || fail "desktop entry"
# The completion file loads in bash and completes the commands.
got=$(bash -c 'source "$1"; COMP_WORDS=(tarvo w); COMP_CWORD=1; _tarvo; echo "${COMPREPLY[*]}"' _ \
  "$scratch/root/usr/share/bash-completion/completions/tarvo") || fail "bash completion does not load"
[[ $got == workday ]] || fail "bash completion of \"tarvo w\": $got"
man_warnings=$(MANWIDTH=80 man --warnings -E UTF-8 -l "$scratch/root/usr/share/man/man1/tarvo.1.gz" 2>&1 >/dev/null)
[[ -z $man_warnings ]] || fail "manual page: $man_warnings"

echo "== the Windows zip =="
[[ -f $zip ]] || { echo "missing: $zip"; exit 1; }
unzip -q "$zip" -d "$scratch/zip"
dir=$scratch/zip/tarvo-$version
for f in README.txt LICENSE.txt THIRD-PARTY.txt COPYING.LGPL-2.1.txt ZXing-C++.LICENSE.txt ZXing-C++.NOTICE.txt \
  ZXing-C++.LGPL_EXCEPTION.txt; do
  [[ -f $dir/$f ]] || { fail "not in the zip: $f"; continue; }
  # Notepad: a UTF-8 byte order mark and CR LF at every line end.
  [[ $(head -c3 "$dir/$f" | od -An -tx1 | tr -d ' ') == efbbbf ]] || fail "$f has no UTF-8 byte order mark"
  if grep -q $'[^\r]$' "$dir/$f" || grep -q $'^$' "$dir/$f"; then fail "$f has a line end without CR"; fi
done
[[ -f $dir/tarvo.exe ]] || { fail "no tarvo.exe in the zip"; exit 1; }
for data in $calendars festival-dates.tsv; do
  [[ -f $dir/holidays/$data ]] || fail "not in the zip: holidays/$data"
done

# shellcheck source=../../scripts/windows-wine.sh
source "$root/scripts/windows-wine.sh"
trap 'windows_wine_stop; cleanup' EXIT
windows_wine_start
mkdir "$scratch/winwork"
cd "$scratch/winwork"
status=0
out=$(printf '9999\r\n' | timeout 120 wine "$dir/tarvo.exe" 2>&1) || status=$?
[[ $status == 0 ]] || fail "tarvo.exe exit status $status after 9999"
[[ $out == *"9999.退出程序"* ]] || fail "tarvo.exe showed no menu: $out"
got=$(timeout 60 wine "$dir/tarvo.exe" --version 2>/dev/null | tr -d '\r') || true
[[ $got == "tarvo $version" ]] || fail "tarvo.exe --version printed: $got"
# The folder as README's "Getting it" hands it over, copied and started in itself: 0006 finds
# the calendars beside the program (Wine runs on the real clock, so any shipped or worked-out
# holiday will do), never the built-in 2021 alone.
cp -r "$dir" "$scratch/handed"
cd "$scratch/handed"
status=0
out=$(printf '0006\r\n9999\r\n' | timeout 120 wine tarvo.exe 2>&1 | tr -d '\r') || status=$?
[[ $status == 0 ]] || fail "tarvo.exe exit status $status after 0006"
[[ $out == *距离下一个节假日20[2-9][0-9]-* ]] || fail "tarvo.exe's 0006 counted to no holiday: ${out: -300}"
[[ $out != *内置的节假日日历只收录到2021年* ]] || fail "tarvo.exe's 0006 did not find the calendars beside it"
cd "$root"

if ((failures)); then
  echo "$failures package check(s) failed"
  exit 1
fi
echo "packages: all checks passed"
