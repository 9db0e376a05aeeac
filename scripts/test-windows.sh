#!/usr/bin/env bash
# The Windows build and its tests, all on this Linux machine:
#   1. the extra Debian packages (mingw-w64, Wine, tclsh, ...), installed only here;
#   2. the Windows libraries (scripts/windows-deps.sh, cached in build-win/deps);
#   3. tarvo.exe and the unit tests, cross-compiled (scripts/build-windows.sh);
#   4. CTest under Wine: the unit tests and the end-to-end dialogue.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

TARVO_SETUP_WINDOWS=1 bash scripts/setup.sh

t0=$SECONDS
bash scripts/windows-deps.sh
deps_s=$((SECONDS - t0))

t1=$SECONDS
TARVO_WIN_TESTS=ON bash scripts/build-windows.sh
build_s=$((SECONDS - t1))
size=$(stat -c %s build-win/tarvo.exe)
echo "windows: dependencies ${deps_s} s, program and tests ${build_s} s, tarvo.exe ${size} bytes"

# shellcheck source=windows-wine.sh
source scripts/windows-wine.sh
trap windows_wine_stop EXIT
t2=$SECONDS
windows_wine_start
echo "windows: Wine prefix ready in $((SECONDS - t2)) s"

cd build-win/cmake
# Wine now and then fails to start a process at all (no output, a failure within milliseconds);
# a second try tells that apart from a real failure, which fails twice.
timeout 1200 ctest --output-on-failure --timeout 300 --repeat until-pass:2 -j"${TARVO_JOBS:-2}"
