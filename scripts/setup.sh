#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need; runs apt only when one is missing.
set -euo pipefail

packages=(
  cmake g++ make ninja-build pkg-config
  libicu-dev libical-dev libsqlite3-dev libqrencode-dev libpng-dev libjpeg-dev libgif-dev libwebp-dev libespeak-ng-dev espeak-ng-data
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  libzxing-dev zbar-tools libzbar-dev qrencode libjpeg-turbo-progs faketime python3 tmux util-linux procps time
  clang-tidy
)
# The Windows cross build and its Wine tests (scripts/test-windows.sh) need these
# too; they are installed only when asked for, so a Linux-only run goes without.
# Only the 64-bit compilers with posix threads: Debian's mingw-w64 package would add
# the 32-bit and win32-thread ones too, about 200 MB that nothing here uses.
windows_packages=(
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 mingw-w64-x86-64-dev
  libz-mingw-w64-dev wine wine64 tcl googletest xz-utils patch
)
# The clang tree of the fuzz targets and the sanitizer runs (scripts/fuzz.sh).
fuzz_packages=(clang libclang-rt-14-dev)
# Making and checking the packages (scripts/package.sh, tests/package/check.sh).
packaging_packages=(dpkg-dev lintian desktop-file-utils man-db gzip zip unzip)
if [[ "${TARVO_SETUP_WINDOWS:-}" == 1 ]]; then
  packages+=("${windows_packages[@]}")
fi
if [[ "${TARVO_SETUP_FUZZ:-}" == 1 ]]; then
  packages+=("${fuzz_packages[@]}")
fi
if [[ "${TARVO_SETUP_PACKAGING:-}" == 1 ]]; then
  packages+=("${packaging_packages[@]}")
fi
if [[ "${TARVO_SETUP_EXTRA:-}" != "" ]]; then
  read -r -a extra <<<"$TARVO_SETUP_EXTRA"
  packages+=("${extra[@]}")
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q '^install ok installed$'; then
    missing+=("$p")
  fi
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  sudo_cmd=()
  [[ $(id -u) -eq 0 ]] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
