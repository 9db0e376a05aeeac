#!/usr/bin/env bash
# Builds what a user downloads, into dist/:
#   tarvo_<version>_amd64.deb              the Linux program under /usr, for apt install
#   tarvo-<version>-windows-x86_64.zip     tarvo.exe with its holiday calendars, a Chinese read-me
#                                          and the notices
# The .deb comes from a Release build of its own (build-pkg/), the .exe from
# scripts/build-windows.sh (TARVO_WIN_DEPS works as there). The version is CMake's.
#   TARVO_PACKAGES="deb" or "zip" builds only that one.
#   TARVO_MAINTAINER sets the .deb's Maintainer field.
#   TARVO_PKG_TREE=DIR builds the .deb from the tree DIR instead of build-pkg/, configured first
#   with  TARVO_PKG_TREE=DIR bash scripts/package.sh --configure [CMake options]  and built with
#   tests and all (CI does so: its tests then run on the very program that is packaged).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
want=${TARVO_PACKAGES:-deb zip}
maintainer=${TARVO_MAINTAINER:-tarvo developers <tarvo@example.org>}
jobs=${TARVO_JOBS:-2}

setup=(env TARVO_SETUP_PACKAGING=1)
[[ $want == *zip* ]] && setup+=(TARVO_SETUP_WINDOWS=1)
# Configuring a tree needs only dpkg's build flags.
[[ ${1:-} != --configure ]] || setup=(env TARVO_SETUP_EXTRA=dpkg-dev)
"${setup[@]}" bash scripts/setup.sh

# Dates inside the packages come from the last commit, so a rebuild of it gives the same files.
SOURCE_DATE_EPOCH=$(git log -1 --format=%ct 2>/dev/null || date +%s)
export SOURCE_DATE_EPOCH

bld=$root/build-pkg
mkdir -p "$bld" dist
tree=${TARVO_PKG_TREE:-}
configure=()
configure_only=0
if [[ ${1:-} == --configure ]]; then
  [[ -n $tree ]] || { echo "package: --configure needs TARVO_PKG_TREE" >&2; exit 1; }
  shift
  configure=("$@")
  configure_only=1
elif [[ -z $tree ]]; then
  tree=$bld/cmake
  configure=(-DBUILD_TESTING=OFF)
fi
# Debian's hardening and reproducibility flags; the build path is mapped away. Every library is
# linked shared, as Debian wants: a security fix to libpng, SQLite or ICU then reaches tarvo with
# the system's update, and Depends names them all. Optimised as Debian builds, at dpkg's -O2
# rather than CMake's -O3 for Release. No debugging information: the program is stripped, and -g
# costs GCC a third of the build.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cxxflags="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
cxxflags=$(sed 's/\(^\| \)-g\( \|$\)/ /g' <<<"$cxxflags")
ldflags=$(dpkg-buildflags --get LDFLAGS)
# Run again on a tree made with --configure it changes nothing, so nothing is built twice. A new
# tree is made for Ninja where it is there, as scripts/build.sh does.
# A tree configured on static archives (scripts/run.sh's build/) is configured anew.
# shellcheck source=scripts/tree.sh
source scripts/tree.sh
fresh=()
! other_libs "$tree" OFF || fresh=(--fresh)
generator=()
[[ -f $tree/CMakeCache.txt && ${#fresh[@]} == 0 ]] || ! command -v ninja >/dev/null || generator=(-G Ninja)
cmake "${fresh[@]}" -S . -B "$tree" "${generator[@]}" -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE=-DNDEBUG \
  -DCMAKE_INSTALL_PREFIX=/usr -DTARVO_PREFER_STATIC_LIBS=OFF \
  -DCMAKE_CXX_FLAGS="$cxxflags -ffile-prefix-map=$root=." -DCMAKE_EXE_LINKER_FLAGS="$ldflags" \
  -DCMAKE_MODULE_LINKER_FLAGS="$ldflags" "${configure[@]}" >"$bld/configure.log" ||
  { cat "$bld/configure.log"; exit 1; }
((!configure_only)) || exit 0
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$tree/CMakeCache.txt")
[[ -n $version ]] || { echo "package: no version in the CMake cache" >&2; exit 1; }

# Text for Windows Notepad: UTF-8 with a byte order mark, CR LF line ends.
windows_text() { printf '\xef\xbb\xbf'; sed 's/\r$//; s/$/\r/' "$1"; }

make_deb() {
  cmake --build "$tree" -j"$jobs"
  local stage=$bld/deb
  rm -rf "$stage"
  DESTDIR=$stage cmake --install "$tree" >/dev/null
  local doc=$stage/usr/share/doc/tarvo
  # Debian's copyright file carries the licence; the changelog of a native package is changelog.gz.
  rm "$doc/LICENSE"
  { cat packaging/debian/copyright; sed -n '5,$p' LICENSE | sed 's/^$/./; s/^/ /'; } >"$doc/copyright"
  gzip -9nc packaging/debian/changelog >"$doc/changelog.gz"
  find "$stage" -type d -exec chmod 0755 {} +
  find "$stage" -type f -exec chmod 0644 {} +
  chmod 0755 "$stage/usr/bin/tarvo"
  local elves=("$stage/usr/bin/tarvo" "$stage"/usr/lib/tarvo/*.so)
  strip --remove-section=.comment --remove-section=.note "$stage/usr/bin/tarvo"
  strip --remove-section=.comment --remove-section=.note --strip-unneeded "$stage"/usr/lib/tarvo/*.so

  # Depends: what the program, its modules (QR decoders, calendar reader) and the speech engine
  # it opens with dlopen need. The engine is not linked, so a stand-in that calls the same
  # functions is.
  local work=$bld/shlibdeps
  rm -rf "$work"
  mkdir -p "$work/debian"
  printf 'Source: tarvo\n\nPackage: tarvo\nArchitecture: any\n' >"$work/debian/control"
  local symbols
  symbols=$(grep -o '"espeak[A-Za-z_]*"' src/platform/posix/speech_posix.cpp | tr -d '"' | sort -u)
  {
    for s in $symbols; do echo "extern \"C\" void $s();"; done
    echo "int main() {"
    for s in $symbols; do echo "  $s();"; done
    echo "}"
  } >"$work/speech.cpp"
  c++ -o "$work/speech-stand-in" "$work/speech.cpp" -Wl,--no-as-needed -lespeak-ng
  local depends
  depends=$(cd "$work" && dpkg-shlibdeps -O "${elves[@]/#/-e}" -e"$work/speech-stand-in" 2>"$work/log" |
    sed -n 's/^shlibs:Depends=//p') || { cat "$work/log"; exit 1; }
  [[ $depends == *libespeak-ng* ]] || { echo "package: no speech engine in Depends: $depends" >&2; exit 1; }
  [[ $depends == *libical3* ]] || { echo "package: no libical3 in Depends: $depends" >&2; exit 1; }

  mkdir -p "$stage/DEBIAN"
  cat >"$stage/DEBIAN/control" <<EOF
Package: tarvo
Version: $version
Architecture: amd64
Maintainer: $maintainer
Installed-Size: $(du -sk --exclude=DEBIAN "$stage" | cut -f1)
Depends: $depends
Section: utils
Priority: optional
Description: console toolbox in Simplified Chinese
 tarvo (小工具箱) shows a numbered menu of small tools in a Chinese console:
 saved web addresses and programs, machine and network information, a check
 whether a local TCP port is in use, countdowns to the end of the working day
 and to the next public holiday, an age calculator, lock, log-off and
 shutdown, and colour QR codes with a picture worked in.
 .
 It keeps its data (my.db3 and qrimg/) in the directory it is started from.
EOF
  (cd "$stage" && find usr -type f -print0 | sort -z | xargs -0 md5sum) >"$stage/DEBIAN/md5sums"
  chmod 0644 "$stage/DEBIAN/control" "$stage/DEBIAN/md5sums"
  find "$stage" -newermt "@$SOURCE_DATE_EPOCH" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
  dpkg-deb --root-owner-group -Zxz --build "$stage" "dist/tarvo_${version}_amd64.deb" >/dev/null
  echo "package: dist/tarvo_${version}_amd64.deb, Depends: $depends"
}

make_zip() {
  bash scripts/build-windows.sh
  local stage=$bld/zip
  local top=tarvo-$version
  rm -rf "$stage"
  mkdir -p "$stage/$top"
  cp build-win/tarvo.exe "$stage/$top/"
  # The holiday calendars and the festival date table beside tarvo.exe, where it looks for them;
  # the calendars keep iCalendar's own CR LF.
  mkdir "$stage/$top/holidays"
  cp data/holidays/*.ics data/holidays/festival-dates.tsv "$stage/$top/holidays/"
  sed "s/@VERSION@/$version/g" packaging/windows/README.txt >"$stage/readme.txt"
  windows_text "$stage/readme.txt" >"$stage/$top/README.txt"
  windows_text LICENSE >"$stage/$top/LICENSE.txt"
  windows_text THIRD-PARTY.md >"$stage/$top/THIRD-PARTY.txt"
  windows_text /usr/share/common-licenses/LGPL-2.1 >"$stage/$top/COPYING.LGPL-2.1.txt"
  # ZXing-C++'s Apache licence asks for its licence and NOTICE beside a program that holds it;
  # its Qt text codecs come under the LGPL with Qt's exception. Taken from the release tarball the
  # program was built from.
  local zxing_tar zxing_file
  zxing_tar=scripts/$(awk '$1 == "zxing-cpp" && NF == 4 { print $4 }' scripts/windows-deps.lock)
  [[ -f $zxing_tar ]] || { echo "package: no ZXing-C++ release tarball at $zxing_tar" >&2; exit 1; }
  for zxing_file in LICENSE NOTICE LGPL_EXCEPTION.Qt; do
    tar -xzOf "$zxing_tar" --wildcards "*/$zxing_file" >"$stage/zxing-$zxing_file"
    windows_text "$stage/zxing-$zxing_file" >"$stage/$top/ZXing-C++.${zxing_file%.Qt}.txt"
  done
  find "$stage/$top" -exec touch -d "@$SOURCE_DATE_EPOCH" {} +
  local zip=$root/dist/tarvo-$version-windows-x86_64.zip
  rm -f "$zip"
  (cd "$stage" && zip -q -X -r "$zip" "$top")
  echo "package: dist/tarvo-$version-windows-x86_64.zip"
}

[[ $want == *deb* ]] && make_deb
[[ $want == *zip* ]] && make_zip
exit 0
