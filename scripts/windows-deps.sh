#!/usr/bin/env bash
# Builds the Windows (x86_64 mingw-w64, static) libraries tarvo needs from
# Debian's own source packages and installs them into one prefix:
#   SQLite 3    amalgamation made natively with tclsh, then cross-compiled
#   libqrencode its CMake build
#   libpng      its CMake build, on zlib from Debian's libz-mingw-w64-dev
#   ZXing-C++   its CMake build (readers for the decode check, writers)
#   GoogleTest  from the sources Debian's googletest package installs
# Nothing is fetched but Debian source packages, through a private deb-src list:
# the system's apt configuration and state are left as they are.
#
# Usage: scripts/windows-deps.sh [PREFIX]      (default build-win/deps)
# A prefix that is already complete for this script's recipe is left alone.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
prefix=${1:-${TARVO_WIN_DEPS:-$root/build-win/deps}}
mkdir -p "$prefix"
prefix=$(cd "$prefix" && pwd)
work=${TARVO_WIN_DEPS_WORK:-$(dirname "$prefix")/deps-work}
toolchain=$root/cmake/mingw-w64-x86_64.cmake
triple=x86_64-w64-mingw32
jobs=${TARVO_JOBS:-2}
step_timeout=${TARVO_STEP_TIMEOUT:-1500}   # seconds for any one download or build step

# The recipe's fingerprint: its version (raise it whenever a build step below
# changes), the toolchain file and the compiler.
recipe_version=1
stamp=$prefix/.tarvo-deps-complete
recipe=$( { echo "$recipe_version"; cat "$toolchain"; "$triple-g++-posix" --version | head -1; } | sha256sum | cut -c1-16)
if [[ -f $stamp && $(cat "$stamp") == "$recipe" ]]; then
  echo "windows-deps: $prefix is complete, nothing to do"
  exit 0
fi

log() { printf '[windows-deps %(%H:%M:%S)T] %s\n' -1 "$*" >&2; }
die() { echo "windows-deps: $*" >&2; exit 1; }
bounded() { timeout --kill-after=30 "$step_timeout" "$@"; }

for tool in "$triple-gcc-posix" "$triple-g++-posix" tclsh cmake apt-get sha256sum make cc; do
  command -v "$tool" >/dev/null || die "missing tool: $tool (run: TARVO_SETUP_WINDOWS=1 bash scripts/setup.sh)"
done
[[ -f /usr/$triple/lib/libz.a ]] || die "missing /usr/$triple/lib/libz.a (Debian package libz-mingw-w64-dev)"
[[ -f /usr/src/googletest/CMakeLists.txt ]] || die "missing /usr/src/googletest (Debian package googletest)"

# A different recipe starts from scratch; the same one resumes after the last
# component that was finished (each leaves a stamp of its own).
if [[ ! -f $prefix/.tarvo-deps-recipe || $(cat "$prefix/.tarvo-deps-recipe") != "$recipe" ]]; then
  rm -rf "$prefix" "$work/build"
  mkdir -p "$prefix"
  echo "$recipe" >"$prefix/.tarvo-deps-recipe"
fi
mkdir -p "$work/build" "$work/src"

# --- Debian source packages through a private deb-src list -------------------
apt_dir=$work/apt
mkdir -p "$apt_dir/sources.list.d" "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
src_list=$apt_dir/sources.list.d/tarvo-deb-src.sources
: >"$src_list"
# Same URIs, suites, components and keys as the system's binary entries.
for f in /etc/apt/sources.list.d/*.sources; do
  [[ -f $f ]] || continue
  awk '
    BEGIN { RS = ""; ORS = "\n\n" }
    {
      n = split($0, lines, "\n"); out = ""; types = ""
      for (i = 1; i <= n; i++) {
        if (lines[i] ~ /^Types:/) { types = lines[i]; continue }
        if (lines[i] ~ /^#/) continue
        out = out lines[i] "\n"
      }
      if (types ~ /(^|[ \t:])deb([ \t]|$)/ && $0 !~ /\nEnabled:[ \t]*no/) printf "Types: deb-src\n%s\n", out
    }' "$f" >>"$src_list"
done
for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
  [[ -f $f ]] || continue
  sed -n 's/^[[:space:]]*deb[[:space:]]\+/deb-src /p' "$f" >>"$apt_dir/sources.list.d/tarvo-deb-src.list"
done
[[ -s $src_list || -s $apt_dir/sources.list.d/tarvo-deb-src.list ]] || die "no Debian source entries could be derived from /etc/apt"

apt_opts=(
  -o "Dir::Etc::sourceparts=$apt_dir/sources.list.d"
  -o "Dir::Etc::sourcelist=/dev/null"
  -o "Dir::State::Lists=$apt_dir/lists"
  -o "Dir::Cache=$apt_dir/cache"
  -o "Dir::Cache::pkgcache=" -o "Dir::Cache::srcpkgcache="
  -o "Acquire::Retries=3" -o "Acquire::http::Timeout=60"
  -o "APT::Sandbox::User=root"
)
log "reading the Debian source indexes"
bounded apt-get "${apt_opts[@]}" -qq update

# Verifies a file against the Checksums-Sha256 field of a .dsc.
dsc_sha256() {  # dsc file
  awk -v f="$2" '/^Checksums-Sha256:/ { on = 1; next } /^[^ ]/ { on = 0 } on && $3 == f { print $1 }' "$1"
}

# fetch PACKAGE -> prints the directory of the unpacked upstream tarball.
# Every version the indexes list is tried, newest first, until one arrives whose
# upstream tarball matches its .dsc (a mirror may lack a suite's files).
fetch() {
  local pkg=$1 dir=$work/src/$1 version
  local versions
  versions=$(apt-cache "${apt_opts[@]}" showsrc "$pkg" 2>/dev/null | awk '/^Version:/ { print $2 }' | sort -uVr)
  [[ -n $versions ]] || { log "no source package $pkg in the Debian indexes"; return 1; }
  for version in $versions; do
    rm -rf "$dir"
    mkdir -p "$dir"
    log "source package $pkg $version"
    if try_fetch "$pkg" "$version" "$dir"; then
      find "$dir/upstream" -mindepth 1 -maxdepth 1 -type d | head -1
      return 0
    fi
  done
  log "no version of $pkg could be fetched and verified"
  return 1
}

try_fetch() {  # package, version, directory
  local pkg=$1 version=$2 dir=$3
  # A .debian.tar the mirror does not serve is tolerated: only the upstream
  # tarball is used, and it must match the .dsc's checksum.
  (cd "$dir" && bounded apt-get "${apt_opts[@]}" -qq --download-only source "$pkg=$version") >&2 ||
    log "apt-get source $pkg=$version reported an error; checking what arrived"
  local dsc
  dsc=$(ls "$dir"/*.dsc 2>/dev/null | head -1)
  [[ -n $dsc ]] || { log "no .dsc for $pkg $version"; return 1; }
  local orig
  orig=$(awk '/^Checksums-Sha256:/ { on = 1; next } /^[^ ]/ { on = 0 } on && $3 ~ /\.orig\.tar\./ && $3 !~ /\.asc$/ && $3 !~ /orig-/ { print $3 }' "$dsc" | head -1)
  [[ -n $orig ]] || orig=$(awk '/^Checksums-Sha256:/ { on = 1; next } /^[^ ]/ { on = 0 } on && $3 ~ /\.tar\./ && $3 !~ /debian\.tar/ { print $3 }' "$dsc" | head -1)
  [[ -n $orig && -f $dir/$orig ]] || { log "upstream tarball of $pkg $version missing"; return 1; }
  local want have
  want=$(dsc_sha256 "$dsc" "$orig")
  have=$(sha256sum "$dir/$orig" | cut -d' ' -f1)
  [[ -n $want && $want == "$have" ]] || { log "checksum of $orig does not match $(basename "$dsc")"; return 1; }
  mkdir -p "$dir/upstream"
  tar -xf "$dir/$orig" -C "$dir/upstream" || return 1
  [[ -n $(find "$dir/upstream" -mindepth 1 -maxdepth 1 -type d) ]] || { log "empty upstream tarball for $pkg"; return 1; }
}

cmake_cross() {  # source dir, build dir, extra options...
  local src=$1 bld=$2
  shift 2
  bounded cmake -S "$src" -B "$bld" -G "Unix Makefiles" \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DTARVO_WIN_DEPS="$prefix" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DBUILD_SHARED_LIBS=OFF -DCMAKE_POSITION_INDEPENDENT_CODE=OFF \
    -DCMAKE_CROSSCOMPILING_EMULATOR= "$@" >"$bld.configure.log" 2>&1 ||
    { tail -40 "$bld.configure.log"; die "configure failed: $src"; }
  bounded cmake --build "$bld" -j"$jobs" >"$bld.build.log" 2>&1 ||
    { tail -40 "$bld.build.log"; die "build failed: $src"; }
  bounded cmake --install "$bld" >"$bld.install.log" 2>&1 ||
    { tail -40 "$bld.install.log"; die "install failed: $src"; }
}

# --- SQLite ------------------------------------------------------------------
build_sqlite() {
local sqlite_src
sqlite_src=$(fetch sqlite3) || die "SQLite sources unavailable"
log "SQLite: amalgamation (native, tclsh)"
mkdir -p "$work/build/sqlite-native"
(
  cd "$work/build/sqlite-native"
  bounded "$sqlite_src/configure" --disable-tcl --disable-readline >configure.log 2>&1 ||
    { tail -40 configure.log; exit 1; }
  bounded make -j"$jobs" sqlite3.c >make.log 2>&1 || { tail -40 make.log; exit 1; }
) || die "SQLite amalgamation failed"
log "SQLite: cross-compiling sqlite3.c"
mkdir -p "$prefix/include" "$prefix/lib/pkgconfig"
(
  cd "$work/build/sqlite-native"
  bounded "$triple-gcc-posix" -O2 -DNDEBUG -DSQLITE_THREADSAFE=1 -DSQLITE_OMIT_LOAD_EXTENSION \
    -DSQLITE_DQS=0 -c sqlite3.c -o sqlite3-win.o
  "$triple-ar" rcs "$prefix/lib/libsqlite3.a" sqlite3-win.o
  cp sqlite3.h "$prefix/include/"
  [[ -f sqlite3ext.h ]] && cp sqlite3ext.h "$prefix/include/" || cp "$sqlite_src/src/sqlite3ext.h" "$prefix/include/"
  version=$(sed -n 's/^#define SQLITE_VERSION *"\(.*\)"/\1/p' sqlite3.h)
  cat >"$prefix/lib/pkgconfig/sqlite3.pc" <<PC
prefix=$prefix
libdir=\${prefix}/lib
includedir=\${prefix}/include

Name: SQLite
Description: SQL database engine
Version: $version
Libs: -L\${libdir} -lsqlite3
Cflags: -I\${includedir}
PC
) || die "SQLite cross-compile failed"
}

# --- libqrencode ---------------------------------------------------------------
build_qrencode() {
local qrencode_src
qrencode_src=$(fetch qrencode) || die "libqrencode sources unavailable"
log "libqrencode"
cmake_cross "$qrencode_src" "$work/build/qrencode" -DWITH_TOOLS=NO -DWITH_TESTS=NO -DWITHOUT_PNG=ON
}

# --- libpng ------------------------------------------------------------------
build_png() {
local png_src
png_src=$(fetch libpng1.6) || die "libpng sources unavailable"
log "libpng"
cmake_cross "$png_src" "$work/build/libpng" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF \
  -DPNG_EXECUTABLES=OFF -DPNG_BUILD_ZLIB=OFF -DSKIP_INSTALL_EXECUTABLES=ON -DSKIP_INSTALL_PROGRAMS=ON \
  -DZLIB_LIBRARY="/usr/$triple/lib/libz.a" -DZLIB_INCLUDE_DIR="/usr/$triple/include" -DM_LIBRARY=
# zlib beside libpng, so one prefix holds everything the program links.
cp "/usr/$triple/lib/libz.a" "$prefix/lib/libz.a"
cp "/usr/$triple/include/zlib.h" "/usr/$triple/include/zconf.h" "$prefix/include/"
}

# --- ZXing-C++ ---------------------------------------------------------------
build_zxing() {
local zxing_src
# Optional: the mirror may not serve its upstream tarball. Without it the QR
# image is decoded on the Linux side of the tests instead.
if ! zxing_src=$(fetch zxing-cpp); then
  log "ZXing-C++ is not available for Windows; going on without it"
  echo "ZXing-C++: upstream tarball not served by the Debian mirror" >"$prefix/MISSING"
  return 0
fi
log "ZXing-C++"
cmake_cross "$zxing_src" "$work/build/zxing" -DBUILD_READERS=ON -DBUILD_WRITERS=ON \
  -DBUILD_EXAMPLES=OFF -DBUILD_BLACKBOX_TESTS=OFF -DBUILD_UNIT_TESTS=OFF -DBUILD_PYTHON_MODULE=OFF \
  -DBUILD_DEPENDENCIES=LOCAL
}

# --- GoogleTest --------------------------------------------------------------
build_gtest() {
log "GoogleTest"
cmake_cross /usr/src/googletest "$work/build/googletest" -DINSTALL_GTEST=ON -DBUILD_GMOCK=ON \
  -Dgtest_force_shared_crt=OFF
}

component() {  # name, function
  if [[ -f $prefix/.done-$1 ]]; then
    log "$1 already in the prefix"
    return 0
  fi
  local t0=$SECONDS
  "$2"
  touch "$prefix/.done-$1"
  log "$1 took $((SECONDS - t0)) s"
}
component sqlite build_sqlite
component qrencode build_qrencode
component libpng build_png
component zxing build_zxing
component googletest build_gtest

# Static linking: whatever a .pc keeps private must be linked anyway.
for pc in "$prefix"/lib/pkgconfig/*.pc "$prefix"/share/pkgconfig/*.pc; do
  [[ -f $pc ]] || continue
  awk '
    /^Libs:/ { libs = $0; next }
    /^Libs.private:/ { sub(/^Libs.private:/, ""); priv = priv $0; next }
    /^Requires.private:/ { sub(/^Requires.private:/, ""); rpriv = rpriv $0; next }
    /^Requires:/ { req = $0; next }
    { print }
    END {
      print (libs == "" ? "Libs:" : libs) priv
      if (req != "" || rpriv != "") print (req == "" ? "Requires:" : req) (req != "" && rpriv != "" ? "," : "") rpriv
    }' "$pc" >"$pc.tmp"
  mv "$pc.tmp" "$pc"
done
if [[ ! -f $prefix/lib/pkgconfig/zlib.pc ]]; then
  cat >"$prefix/lib/pkgconfig/zlib.pc" <<PC
prefix=$prefix
Name: zlib
Description: zlib compression library
Version: 1.2.13
Libs: -L\${prefix}/lib -lz
Cflags: -I\${prefix}/include
PC
fi

wanted=(libsqlite3.a libqrencode.a libpng16.a libz.a libgtest.a libgtest_main.a)
[[ -f $prefix/MISSING ]] && grep -q '^ZXing' "$prefix/MISSING" || wanted+=(libZXing.a)
for lib in "${wanted[@]}"; do
  [[ -f $prefix/lib/$lib ]] || die "expected $prefix/lib/$lib after the build"
done
echo "$recipe" >"$stamp"
# Build trees and unpacked sources are not needed any more (the downloads stay).
rm -rf "$work/build" "$work"/src/*/upstream
[[ -f $prefix/MISSING ]] && log "not built: $(tr '\n' ';' <"$prefix/MISSING")"
log "done: $prefix"
