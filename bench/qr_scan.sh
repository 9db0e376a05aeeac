#!/usr/bin/env bash
# The colour QR read-rate study: installs what is missing, builds the study and runs it.
#   bash bench/qr_scan.sh [--quick] [--csv FILE] [--save DIR] [--seed N] [--margin N] [--windows [EXE]]
#                         [--mark-utf8 | --no-mark-utf8]
#                         [--level L|M|Q|H]
# --windows adds the Windows program's codes as a column (EXE defaults to build-win/tarvo.exe;
# build it first with scripts/build-windows.sh): each is made under Wine through the QR screen.
# The build lives in build-study/ (TARVO_QR_SCAN_BUILD to change it), and each run's report and
# times in its reports/. Besides the pictures the study draws itself it uses real photographs:
# scikit-image's sample images, public domain or CC0, taken from Debian's python3-skimage package
# (downloaded once, not installed).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
TARVO_SETUP_EXTRA="libopencv-contrib-dev libopencv-imgproc-dev libopencv-imgcodecs-dev ${TARVO_SETUP_EXTRA:-}" \
  bash "$root/scripts/setup.sh"
build=${TARVO_QR_SCAN_BUILD:-$root/build-study}
cmake -S "$root" -B "$build" -DTARVO_BENCHMARKS=ON -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" -j2 --target tarvo_qr_scan

photos=$build/photos
files=(astronaut.png chelsea.png coffee.png camera.png hubble_deep_field.jpg grass.png rocket.jpg horse.png)
if [[ ! -f $photos/.complete ]]; then
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  if (cd "$work" && apt-get download python3-skimage >/dev/null 2>&1); then
    dpkg-deb -x "$work"/python3-skimage_*.deb "$work/x"
    mkdir -p "$photos"
    for f in "${files[@]}"; do cp "$work/x/usr/lib/python3/dist-packages/skimage/data/$f" "$photos/"; done
    cp "$work/x/usr/share/doc/python3-skimage/copyright" "$photos/"
    touch "$photos/.complete"
  else
    echo "python3-skimage could not be downloaded: the study runs on its own pictures only" >&2
  fi
fi
# The report and its times are kept in the build folder, named after the options given and their
# plain values (--seed 7 as seed-7; paths, as --csv's and --save's, left out), so that no run is
# written beside the sources by hand.
name=
for a in "$@"; do [[ $a != --* && ! $a =~ ^[A-Za-z0-9]+$ ]] || name+=${name:+-}${a#--}; done
report=$build/reports/${name:-full}
mkdir -p "$build/reports"
args=()
[[ -f $photos/.complete ]] && args=(--photos "$photos")
while (($#)); do
  if [[ $1 == --windows ]]; then
    exe=$root/build-win/tarvo.exe
    if [[ ${2:-} == *.exe ]]; then exe=$2; shift; fi
    [[ -f $exe ]] || { echo "no Windows program at $exe: build it with scripts/build-windows.sh" >&2; exit 1; }
    # shellcheck source=../scripts/windows-wine.sh
    source "$root/scripts/windows-wine.sh"
    windows_wine_start
    trap 'windows_wine_stop; rm -rf "${work:-}"' EXIT
    args+=(--windows "$(realpath "$exe")")
  else
    args+=("$1")
  fi
  shift
done
TIMEFORMAT=$'real\t%3lR\nuser\t%3lU\nsys\t%3lS'
{ time "$build/bench/tarvo_qr_scan" "${args[@]}" 2>&3 | tee "$report.txt"; } 3>&2 2>"$report.time"
echo "qr_scan: report in $report.txt, times in $report.time" >&2
