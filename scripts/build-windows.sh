#!/usr/bin/env bash
# Builds the Windows program: one static 64-bit build-win/tarvo.exe that imports
# only Windows' own DLLs. Cross-compiled with Debian's mingw-w64; the libraries
# come from scripts/windows-deps.sh (built once, then cached in build-win/deps). The Debian
# packages it needs are installed first through scripts/setup.sh.
#
#   bash scripts/build-windows.sh
#
# TARVO_WIN_TESTS=ON also builds the unit tests (scripts/test-windows.sh does).
# TARVO_WIN_DEPS=DIR keeps the libraries elsewhere (a cache that outlives the tree).
#
# On Windows itself the same CMake project builds natively:
#   MSYS2 (UCRT64 shell): pacman -S mingw-w64-ucrt-x86_64-{gcc,cmake,ninja,pkgconf,python,sqlite3,libqrencode,libpng,
#     libjpeg-turbo,giflib,libwebp,zbar,gtest}
#     cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release && cmake --build build && ctest --test-dir build
#   Visual Studio 2022 (x64 Native Tools prompt, Python 3 on PATH for the check of the includes), libraries from vcpkg:
#     vcpkg install sqlite3 libqrencode libpng libjpeg-turbo giflib libwebp zbar gtest --triplet x64-windows-static
#     cmake -S . -B build -DCMAKE_TOOLCHAIN_FILE=%VCPKG_ROOT%/scripts/buildsystems/vcpkg.cmake
#       -DVCPKG_TARGET_TRIPLET=x64-windows-static -DCMAKE_MSVC_RUNTIME_LIBRARY=MultiThreaded
#     cmake --build build --config Release
# Neither needs ICU: whole numbers are read with built-in Unicode tables there.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
out=$root/build-win
deps=${TARVO_WIN_DEPS:-$out/deps}
bld=$out/cmake
triple=x86_64-w64-mingw32

# The cross compiler, Wine and the tools the libraries' builds run, when missing: this script is
# how the README says to make the program, on a machine that may have none of them yet.
TARVO_SETUP_TESTS=0 TARVO_SETUP_WINDOWS=1 bash scripts/setup.sh
bash scripts/windows-deps.sh "$deps"
mkdir -p "$out"  # not made by the line above when the libraries are kept elsewhere

generator=("Unix Makefiles")
command -v ninja >/dev/null && generator=(Ninja)
timeout 600 cmake -S "$root" -B "$bld" -G "${generator[0]}" \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" -DTARVO_WIN_DEPS="$deps" \
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_C_FLAGS_RELEASE="-O2 -DNDEBUG" -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" \
  -DBUILD_TESTING="${TARVO_WIN_TESTS:-OFF}" \
  -DCMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE=PRE_TEST -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >"$out/configure.log" 2>&1 ||
  { tail -40 "$out/configure.log"; exit 1; }
timeout 1800 cmake --build "$bld" -j"${TARVO_JOBS:-2}"

# The copy handed out carries no debugging symbols.
"$triple-strip" -o "$out/tarvo.exe" "$bld/tarvo.exe"

# Only Windows' own DLLs may be imported: anything else would have to be shipped.
allowed='^(kernel32|user32|shell32|ole32|oleaut32|ws2_32|advapi32|msvcrt|gdi32|shlwapi|bcrypt|crypt32|rpcrt4|api-ms-win-[a-z0-9-]+)\.dll$'
imports=$("$triple-objdump" -p "$out/tarvo.exe" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr 'A-Z' 'a-z' | sort -u)
bad=$(grep -Ev "$allowed" <<<"$imports" || true)
if [[ -n $bad ]]; then
  echo "build-windows: tarvo.exe imports DLLs that are not part of Windows:" >&2
  echo "$bad" >&2
  exit 1
fi
"$triple-objdump" -f "$out/tarvo.exe" | grep -q 'file format pei-x86-64' || { echo "build-windows: not an x86-64 PE file" >&2; exit 1; }
echo "build-windows: $out/tarvo.exe ($(stat -c %s "$out/tarvo.exe") bytes) imports: $(tr '\n' ' ' <<<"$imports")"
