#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need; runs apt only when one is missing.
#   TARVO_SETUP_TESTS=0   only what building needs, not the tools the tests run (CI installs
#                         those while the first build compiles)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# faketime is here because configuring looks for it: without it the end-to-end tests are left out.
packages=(
  cmake g++ make ninja-build pkg-config
  libicu-dev libical-dev libsqlite3-dev libqrencode-dev libpng-dev libjpeg-dev libgif-dev libwebp-dev libespeak-ng-dev espeak-ng-data
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  libzxing-dev libzbar0 faketime python3 clang-tidy
)
# The programs the tests read the QR codes and pictures with, and their terminal.
test_packages=(zbar-tools qrencode libjpeg-turbo-progs tmux util-linux procps time)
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
if [[ "${TARVO_SETUP_TESTS:-1}" != 0 ]]; then
  packages+=("${test_packages[@]}")
fi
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

sudo_cmd=()
[[ $(id -u) -eq 0 ]] || sudo_cmd=(sudo)
installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q '^install ok installed$'; }
missing=()
for p in "${packages[@]}"; do
  installed "$p" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# zbar's headers. Debian's libzbar-dev depends on ImageMagick's and GTK's development packages
# for zbar's own tools: 57 packages that nothing here uses, half of the first install. So,
# unless it is installed, its headers and pkg-config file are taken from its package alone, of
# the version of the libzbar0 installed, and unpacked into build-deps/zbar, where CMake looks
# first; its library link points to libzbar0's library. Should that version not be served, the
# package is installed after all.
zbar_dir=$root/build-deps/zbar
if ! installed libzbar-dev; then
  # The pkg-config file names the folder, so a moved checkout unpacks again.
  version=$(dpkg-query -W -f='${Version}' libzbar0)
  if [[ ! -f $zbar_dir/.version || $(cat "$zbar_dir/.version") != "$version $zbar_dir" ]]; then
    scratch=$(mktemp -d)
    trap 'rm -rf "$scratch"' EXIT
    if (cd "$scratch" && apt-get -qq -o APT::Sandbox::User=root download "libzbar-dev=$version") &&
      dpkg-deb -x "$scratch"/libzbar-dev_*.deb "$scratch/x"; then
      arch=$(dpkg-architecture -qDEB_HOST_MULTIARCH 2>/dev/null || gcc -print-multiarch)
      target=$(readlink "$scratch/x/usr/lib/$arch/libzbar.so")
      [[ -f /usr/lib/$arch/$target ]] || { echo "setup: libzbar0 has no /usr/lib/$arch/$target" >&2; exit 1; }
      rm -rf "$zbar_dir"
      mkdir -p "$zbar_dir/lib/pkgconfig"
      cp -r "$scratch/x/usr/include" "$zbar_dir/"
      ln -s "/usr/lib/$arch/$target" "$zbar_dir/lib/libzbar.so"
      sed -e "s|^prefix=.*|prefix=$zbar_dir|" -e 's|^libdir=.*|libdir=${prefix}/lib|' \
        "$scratch/x/usr/lib/$arch/pkgconfig/zbar.pc" >"$zbar_dir/lib/pkgconfig/zbar.pc"
      echo "$version $zbar_dir" >"$zbar_dir/.version"
    else
      echo "setup: zbar's headers could not be taken from libzbar-dev $version alone; installing it"
      rm -rf "$zbar_dir"
      "${sudo_cmd[@]}" apt-get update -qq
      DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends libzbar-dev
    fi
  fi
fi
