#!/usr/bin/env bash
# Builds the Windows (x86_64 mingw-w64, static) libraries tarvo needs from
# Debian's own source packages and installs them into one prefix:
#   SQLite 3    amalgamation made natively with tclsh, then cross-compiled
#   libqrencode its CMake build
#   libpng      its CMake build, on zlib from Debian's libz-mingw-w64-dev
#   ZXing-C++   its CMake build (readers for the decode check, writers), from
#               the release tarball beside the lock (scripts/zxing-cpp-*.tar.gz):
#               Debian's mirror does not serve its source package
#   libjpeg-turbo its CMake build
#   giflib      its own Makefile's static library target
#   libwebp     its CMake build (libwebp, libwebpdemux)
#   zbar        its image scanner's sources, QR only, compiled directly: the
#               tarball has no configure, and making one takes libtool and
#               gettext's autopoint; its iconv calls go to a small shim over
#               the Windows code-page functions (scripts/windows-iconv)
#   libical     its CMake build, the C library only (libical), static, without
#               ICU (RSCALE calendars), Berkeley DB, GLib or the C++ bindings
#   GoogleTest  from the sources Debian's googletest package installs
# Nothing else is fetched but Debian source packages, through a private deb-src list:
# the system's apt configuration and state are left as they are. Debian's own
# changes (debian/patches, security fixes among them) are applied.
#
# Which source version of each library, and the sha256 of every file of it,
# is fixed by scripts/windows-deps.lock: a build uses exactly those files and
# refuses any that differ, so a warm and a cold build are the same. Only
#   bash scripts/windows-deps.sh --update-lock
# moves the lock, to the newest versions that arrive intact (nothing is built);
# a source the repository carries keeps its line, moved only with its file.
#
# Usage: scripts/windows-deps.sh [PREFIX]      (default build-win/deps)
# Each component leaves a stamp holding the fingerprint of its build steps and
# of its lines of the lock; a run rebuilds only the components whose steps or
# locked sources changed or are new, so adding one does not rebuild the others.
# A prefix complete for every component is left alone without going to the
# network, and locked files already downloaded are not fetched again.
set -euo pipefail

update_lock=0
if [[ ${1:-} == --update-lock ]]; then
  update_lock=1
  shift
fi

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
prefix=${1:-${TARVO_WIN_DEPS:-$root/build-win/deps}}
mkdir -p "$prefix"
prefix=$(cd "$prefix" && pwd)
work=${TARVO_WIN_DEPS_WORK:-$(dirname "$prefix")/deps-work}
toolchain=$root/cmake/mingw-w64-x86_64.cmake
triple=x86_64-w64-mingw32
lock_file=$root/scripts/windows-deps.lock
jobs=${TARVO_JOBS:-2}
step_timeout=${TARVO_STEP_TIMEOUT:-1500}   # seconds for any one download or build step

# The prefix's layout: its version (raise it to start every prefix from
# scratch), the toolchain file and the compiler. A prefix of another layout is
# emptied first; within one layout every component has its own fingerprint.
recipe_version=2
stamp=$prefix/.tarvo-deps-complete
layout=$( { echo "$recipe_version"; cat "$toolchain"; "$triple-g++-posix" --version | head -1; } | sha256sum | cut -c1-16)

log() { printf '[windows-deps %(%H:%M:%S)T] %s\n' -1 "$*" >&2; }
die() { echo "windows-deps: $*" >&2; exit 1; }
bounded() { timeout --kill-after=30 "$step_timeout" "$@"; }

for tool in "$triple-gcc-posix" "$triple-g++-posix" tclsh cmake apt-get sha256sum make cc patch; do
  command -v "$tool" >/dev/null || die "missing tool: $tool (run: TARVO_SETUP_WINDOWS=1 bash scripts/setup.sh)"
done
[[ -f /usr/$triple/lib/libz.a ]] || die "missing /usr/$triple/lib/libz.a (Debian package libz-mingw-w64-dev)"
[[ -f /usr/src/googletest/CMakeLists.txt ]] || die "missing /usr/src/googletest (Debian package googletest)"

# --- Debian source packages through a private deb-src list -------------------
apt_dir=$work/apt
apt_opts=(
  -o "Dir::Etc::sourceparts=$apt_dir/sources.list.d"
  -o "Dir::Etc::sourcelist=/dev/null"
  -o "Dir::State::Lists=$apt_dir/lists"
  -o "Dir::Cache=$apt_dir/cache"
  -o "Dir::Cache::pkgcache=" -o "Dir::Cache::srcpkgcache="
  -o "Acquire::Retries=3" -o "Acquire::http::Timeout=60"
  -o "APT::Sandbox::User=root"
)

# Only a run that has something to download goes to the network, and reads the
# indexes once (fetch runs in a subshell, hence the marker file; $$ is this run).
read_indexes() {
[[ ! -f $work/apt/.read-$$ ]] || return 0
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
log "reading the Debian source indexes"
bounded apt-get "${apt_opts[@]}" -qq update
touch "$apt_dir/.read-$$"
}

# Verifies a file against the Checksums-Sha256 field of a .dsc.
dsc_sha256() {  # dsc file
  awk -v f="$2" '/^Checksums-Sha256:/ { on = 1; next } /^[^ ]/ { on = 0 } on && $3 == f { print $1 }' "$1"
}

# The lock: one line per file, "package version sha256 file"; "package none"
# for an optional library that no version of arrived intact when it was made.
locked_version() { awk -v p="$1" '$1 == p { print $2; exit }' "$lock_file"; }
locked_files() { awk -v p="$1" '$1 == p && NF == 4 { print $3, $4 }' "$lock_file"; }

# fetch_repository PACKAGE -> prints the directory of the release tarball that
# the repository carries beside the lock, unpacked, once its sha256 is the
# lock's. A clone is all it needs: no network.
fetch_repository() {
  local pkg=$1 dir=$work/src/$1 sha file
  read -r sha file < <(locked_files "$pkg") || true
  [[ -n ${file:-} ]] || { log "the lock names no file of $pkg"; return 1; }
  [[ $file != */* && -f $root/scripts/$file ]] || { log "scripts/$file (locked) is not in the repository"; return 1; }
  [[ $(sha256sum "$root/scripts/$file" | cut -d' ' -f1) == "$sha" ]] ||
    { log "scripts/$file differs from its sha256 in the lock: refused"; return 1; }
  log "release source $pkg $(locked_version "$pkg") (locked, from the repository)"
  rm -rf "$dir/upstream"
  mkdir -p "$dir/upstream"
  tar -xzf "$root/scripts/$file" -C "$dir/upstream" || return 1
  find "$dir/upstream" -mindepth 1 -maxdepth 1 -type d | head -1
}

# fetch PACKAGE [patched] -> prints the directory of the unpacked upstream
# tarball with Debian's patches applied, from exactly the files the lock names.
# With "patched" a version whose Debian changes are not there is not used:
# those libraries read untrusted input, and Debian's patches carry their
# security fixes.
fetch() {
  local pkg=$1 need=${2:-} dir=$work/src/$1 version
  [[ -f $lock_file ]] || die "no $lock_file (run: bash scripts/windows-deps.sh --update-lock)"
  version=$(locked_version "$pkg")
  [[ -n $version ]] || die "$pkg is not in $lock_file (run: bash scripts/windows-deps.sh --update-lock)"
  [[ $version != none ]] || { log "$pkg: the lock names no version of it"; return 1; }
  log "source package $pkg $version (locked)"
  fetch_locked "$pkg" "$version" "$dir" || return 1
  try_fetch "$pkg" "$version" "$dir" "$need" || return 1
  find "$dir/upstream" -mindepth 1 -maxdepth 1 -type d | head -1
}

# Puts the locked files of PACKAGE in DIR, from an earlier download when they
# are all there and intact, and checks each against the lock. Anything else in
# DIR is removed, so nothing the lock does not name is ever used.
fetch_locked() {  # package, version, directory
  local pkg=$1 version=$2 dir=$3 sha file ok=1 f
  local -A want=()
  while read -r sha file; do want[$file]=$sha; done < <(locked_files "$pkg")
  ((${#want[@]} > 0)) || { log "the lock names no files of $pkg"; return 1; }
  mkdir -p "$dir"
  rm -rf "$dir/upstream" "$dir/debian-pkg"
  for file in "${!want[@]}"; do
    [[ -f $dir/$file && $(sha256sum "$dir/$file" | cut -d' ' -f1) == "${want[$file]}" ]] || ok=0
  done
  if ((!ok)); then
    read_indexes
    rm -rf "$dir"
    mkdir -p "$dir"
    (cd "$dir" && bounded apt-get "${apt_opts[@]}" -qq --download-only source "$pkg=$version") >&2 ||
      log "apt-get source $pkg=$version reported an error; checking what arrived"
  fi
  for f in "$dir"/*; do
    [[ -f $f && -z ${want[$(basename "$f")]:-} ]] && rm -f "$f"
  done
  for file in "${!want[@]}"; do
    [[ -f $dir/$file ]] || { log "$file (locked) did not arrive"; return 1; }
    [[ $(sha256sum "$dir/$file" | cut -d' ' -f1) == "${want[$file]}" ]] ||
      { log "$file differs from its sha256 in the lock: refused"; return 1; }
  done
}

# For --update-lock: every version the indexes list is tried, newest first,
# until one arrives whose tarballs match its .dsc and whose patches apply (a
# mirror may lack a suite's files); its files go into the new lock.
fetch_newest() {  # package, need
  local pkg=$1 need=$2 dir=$work/src/$1 version versions
  versions=$(apt-cache "${apt_opts[@]}" showsrc "$pkg" 2>/dev/null | awk '/^Version:/ { print $2 }' | sort -uVr)
  [[ -n $versions ]] || { log "no source package $pkg in the Debian indexes"; return 1; }
  for version in $versions; do
    rm -rf "$dir"
    mkdir -p "$dir"
    log "source package $pkg $version"
    if try_fetch "$pkg" "$version" "$dir" "$need"; then
      lock_lines "$pkg" "$version" "$dir"
      return 0
    fi
  done
  log "no version of $pkg could be fetched and verified"
  return 1
}

# The lock's lines for a fetched version: its .dsc and every file the .dsc
# lists that arrived and matches it (a .debian.tar tolerated as missing stays
# out, and so stays out of every build).
lock_lines() {  # package, version, directory
  local pkg=$1 version=$2 dir=$3 dsc file
  dsc=$(ls "$dir"/*.dsc | head -1)
  printf '%s %s %s %s\n' "$pkg" "$version" "$(sha256sum "$dsc" | cut -d' ' -f1)" "$(basename "$dsc")"
  awk '/^Checksums-Sha256:/ { on = 1; next } /^[^ ]/ { on = 0 } on { print $1, $3 }' "$dsc" |
    while read -r sha file; do
      [[ -f $dir/$file && $(sha256sum "$dir/$file" | cut -d' ' -f1) == "$sha" ]] &&
        printf '%s %s %s %s\n' "$pkg" "$version" "$sha" "$file"
    done
}

try_fetch() {  # package, version, directory, need ("patched" or empty)
  local pkg=$1 version=$2 dir=$3 need=$4
  # Unless Debian's changes are needed, a .debian.tar the mirror does not
  # serve is tolerated: the upstream tarball alone is used, and it must match
  # the .dsc's checksum. With a lock the files are already there.
  if ((update_lock)); then
    (cd "$dir" && bounded apt-get "${apt_opts[@]}" -qq --download-only source "$pkg=$version") >&2 ||
      log "apt-get source $pkg=$version reported an error; checking what arrived"
  fi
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
  local top
  top=$(find "$dir/upstream" -mindepth 1 -maxdepth 1 -type d | head -1)
  [[ -n $top ]] || { log "empty upstream tarball for $pkg"; return 1; }
  apply_debian_patches "$pkg" "$version" "$dir" "$dsc" "$top" "$need"
}

apply_debian_patches() {  # package, version, directory, .dsc, source tree, need
  local pkg=$1 version=$2 dir=$3 dsc=$4 top=$5 need=$6 debian
  debian=$(awk '/^Checksums-Sha256:/ { on = 1; next } /^[^ ]/ { on = 0 } on && $3 ~ /\.debian\.tar\./ { print $3 }' "$dsc" | head -1)
  [[ -n $debian ]] || { log "$pkg $version carries no Debian changes"; return 0; }
  if [[ ! -f $dir/$debian || $(dsc_sha256 "$dsc" "$debian") != $(sha256sum "$dir/$debian" | cut -d' ' -f1) ]]; then
    if [[ $need == patched ]]; then
      log "Debian's changes to $pkg $version did not arrive intact; that version is not used"
      return 1
    fi
    log "Debian's changes to $pkg $version did not arrive intact; building its upstream sources as they are"
    return 0
  fi
  mkdir -p "$dir/debian-pkg"
  tar -xf "$dir/$debian" -C "$dir/debian-pkg" || return 1
  local series=$dir/debian-pkg/debian/patches/series name opt count=0
  [[ -f $series ]] || return 0
  while read -r name opt _; do
    [[ -z $name || $name == \#* ]] && continue
    [[ $opt == -p[0-9] ]] || opt=-p1
    patch -d "$top" "$opt" --batch --forward --silent -i "$dir/debian-pkg/debian/patches/$name" >&2 ||
      { log "Debian's patch $name does not apply to $pkg $version"; return 1; }
    count=$((count + 1))
  done <"$series"
  log "$pkg $version: $count of Debian's patches applied"
}

# Ninja keeps both processors busy through a library's build better than make.
generator="Unix Makefiles"
command -v ninja >/dev/null && generator=Ninja
# At -O2, as Debian builds them and the program (CMake's Release would be -O3, which compiles
# slower for nothing these libraries need).
cmake_cross() {  # source dir, build dir, extra options...
  local src=$1 bld=$2
  shift 2
  bounded cmake -S "$src" -B "$bld" -G "$generator" \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DTARVO_WIN_DEPS="$prefix" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_C_FLAGS_RELEASE="-O2 -DNDEBUG" -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" \
    -DCMAKE_INSTALL_PREFIX="$prefix" \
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
mkdir -p "$work/build/sqlite"
(
  cd "$work/build/sqlite"
  bounded "$sqlite_src/configure" --disable-tcl --disable-readline >configure.log 2>&1 ||
    { tail -40 configure.log; exit 1; }
  bounded make -j"$jobs" sqlite3.c >make.log 2>&1 || { tail -40 make.log; exit 1; }
) || die "SQLite amalgamation failed"
log "SQLite: cross-compiling sqlite3.c"
mkdir -p "$prefix/include" "$prefix/lib/pkgconfig"
(
  cd "$work/build/sqlite"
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
png_src=$(fetch libpng1.6 patched) || die "libpng sources unavailable"
log "libpng"
cmake_cross "$png_src" "$work/build/libpng" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF \
  -DPNG_EXECUTABLES=OFF -DPNG_BUILD_ZLIB=OFF -DSKIP_INSTALL_EXECUTABLES=ON -DSKIP_INSTALL_PROGRAMS=ON \
  -DZLIB_LIBRARY="/usr/$triple/lib/libz.a" -DZLIB_INCLUDE_DIR="/usr/$triple/include" -DM_LIBRARY=
# zlib beside libpng, so one prefix holds everything the program links.
cp "/usr/$triple/lib/libz.a" "$prefix/lib/libz.a"
cp "/usr/$triple/include/zlib.h" "/usr/$triple/include/zconf.h" "$prefix/include/"
}

# --- ZXing-C++ ---------------------------------------------------------------
# The release Debian's libzxing-dev is built from, readers and writers as that
# package has them: the Linux program's decoder module and the Windows program
# then ask the same reader.
build_zxing() {
local zxing_src
zxing_src=$(fetch_repository zxing-cpp) || die "ZXing-C++ sources unavailable"
log "ZXing-C++"
cmake_cross "$zxing_src" "$work/build/zxing" -DBUILD_READERS=ON -DBUILD_WRITERS=ON \
  -DBUILD_EXAMPLES=OFF -DBUILD_BLACKBOX_TESTS=OFF -DBUILD_UNIT_TESTS=OFF -DBUILD_PYTHON_MODULE=OFF \
  -DBUILD_DEPENDENCIES=LOCAL
# A prefix from before it was built names it as missing.
note_missing ZXing-C++
}

# --- libjpeg-turbo -------------------------------------------------------------
build_jpeg() {
local jpeg_src
jpeg_src=$(fetch libjpeg-turbo patched) || die "libjpeg-turbo sources unavailable"
log "libjpeg-turbo"
# No SIMD: it would need nasm, and the program decodes photos scaled down by the
# library, where most of the time goes to the Huffman decoder, which has none.
# Measured on a 12-megapixel photo (CPU time, Debian's djpeg with and without
# JSIMD_FORCENONE): 1/8 scale 60 ms instead of 50, 1/2 scale 110 instead of 70.
cmake_cross "$jpeg_src" "$work/build/libjpeg" -DENABLE_SHARED=OFF -DENABLE_STATIC=ON \
  -DWITH_SIMD=OFF -DWITH_TURBOJPEG=OFF -DWITH_JPEG8=OFF -DCMAKE_INSTALL_DOCDIR="$work/build/libjpeg-doc" \
  -DCMAKE_INSTALL_MANDIR="$work/build/libjpeg-doc"
}

# --- giflib --------------------------------------------------------------------
build_gif() {
local gif_src bld=$work/build/giflib
gif_src=$(fetch giflib patched) || die "giflib sources unavailable"
log "giflib"
rm -rf "$bld"
cp -a "$gif_src" "$bld"
bounded make -C "$bld" -j"$jobs" libgif.a CC="$triple-gcc-posix" AR="$triple-ar" OFLAGS="-O2 -DNDEBUG" \
  >"$bld.build.log" 2>&1 || { tail -40 "$bld.build.log"; die "build failed: giflib"; }
mkdir -p "$prefix/lib" "$prefix/include"
cp "$bld/libgif.a" "$prefix/lib/"
cp "$bld/gif_lib.h" "$prefix/include/"
}

# --- libwebp -------------------------------------------------------------------
build_webp() {
local webp_src
webp_src=$(fetch libwebp patched) || die "libwebp sources unavailable"
log "libwebp"
# Not the decoder-only library, which compiles the decoder's half of libwebp a second time (a
# quarter of the build); it has no option of its own to leave it out.
sed -i 's/^list(APPEND INSTALLED_LIBRARIES webpdecoder webp webpdemux)$/list(APPEND INSTALLED_LIBRARIES webp webpdemux)/' \
  "$webp_src/CMakeLists.txt"
grep -q '^list(APPEND INSTALLED_LIBRARIES webp webpdemux)$' "$webp_src/CMakeLists.txt" ||
  die "libwebp: its CMakeLists.txt no longer lists the installed libraries as expected"
echo 'set_target_properties(webpdecoder webpdspdecode webputilsdecode PROPERTIES EXCLUDE_FROM_ALL ON)' \
  >>"$webp_src/CMakeLists.txt"
cmake_cross "$webp_src" "$work/build/libwebp" -DWEBP_BUILD_ANIM_UTILS=OFF -DWEBP_BUILD_CWEBP=OFF \
  -DWEBP_BUILD_DWEBP=OFF -DWEBP_BUILD_GIF2WEBP=OFF -DWEBP_BUILD_IMG2WEBP=OFF -DWEBP_BUILD_VWEBP=OFF \
  -DWEBP_BUILD_WEBPINFO=OFF -DWEBP_BUILD_WEBPMUX=OFF -DWEBP_BUILD_EXTRAS=OFF -DWEBP_BUILD_LIBWEBPMUX=OFF
rm -f "$prefix/lib/pkgconfig/libwebpdecoder.pc"
}

# --- zbar ----------------------------------------------------------------------
# The library's image scanner with the QR decoder, nothing of its camera,
# window or processor parts, and the config.h its configure would write for
# that (--enable-codes=qrcode --disable-video, no window system).
build_zbar() {
local zbar_src bld=$work/build/zbar version
zbar_src=$(fetch zbar patched) || die "zbar sources unavailable"
log "zbar (image scanner, QR only)"
version=$(sed -n 's/^AC_INIT(\[zbar\], *\[\([0-9.]*\)\].*/\1/p' "$zbar_src/configure.ac")
[[ $version =~ ^([0-9]+)\.([0-9]+)\.([0-9]+)$ ]] || die "zbar: no version in configure.ac"
rm -rf "$bld"
mkdir -p "$bld/include" "$prefix/lib/pkgconfig" "$prefix/include"
cp "$root/scripts/windows-iconv/iconv.h" "$bld/include/"
{
  echo "#define ZBAR_VERSION_MAJOR ${BASH_REMATCH[1]}"
  echo "#define ZBAR_VERSION_MINOR ${BASH_REMATCH[2]}"
  echo "#define ZBAR_VERSION_PATCH ${BASH_REMATCH[3]}"
  echo "#define ENABLE_QRCODE 1"
  for code in EAN DATABAR CODE128 CODE93 CODE39 CODABAR I25 PDF417 SQCODE; do
    echo "#define ENABLE_$code 0"
  done
  for header in ERRNO_H FCNTL_H INTTYPES_H LIMITS_H STDINT_H STDLIB_H STRING_H SYS_TIME_H SYS_TYPES_H UNISTD_H ICONV; do
    echo "#define HAVE_$header 1"
  done
} >"$bld/include/config.h"
local z=$zbar_src/zbar
(
  cd "$bld"
  bounded "$triple-gcc-posix" -std=gnu99 -O2 -DNDEBUG -DDEBUG_LEVEL=0 -I"$bld/include" -I"$zbar_src/include" -I"$z" \
    -c "$z"/{config,error,symbol,image,convert,refcnt,img_scanner,scanner,decoder,misc}.c \
    "$z/decoder/qr_finder.c" "$z"/qrcode/{qrdec,qrdectxt,rs,isaac,bch15_5,binarize,util}.c \
    "$root/scripts/windows-iconv/iconv.c" >build.log 2>&1 || { tail -40 build.log; exit 1; }
  rm -f "$prefix/lib/libzbar.a"
  "$triple-ar" rcs "$prefix/lib/libzbar.a" ./*.o
) || die "build failed: zbar"
# zbar.h read as C++ includes the C++ wrappers beside it.
rm -rf "$prefix/include/zbar"
cp -r "$zbar_src/include/zbar.h" "$zbar_src/include/zbar" "$prefix/include/"
cat >"$prefix/lib/pkgconfig/zbar.pc" <<PC
prefix=$prefix
libdir=\${prefix}/lib
includedir=\${prefix}/include

Name: zbar
Description: bar code scanning and decoding (image scanner, QR only)
Version: $version
Libs: -L\${libdir} -lzbar
Cflags: -I\${includedir}
PC
}

# --- libical -------------------------------------------------------------------
# The holiday calendar files are iCalendar; only the parser and the component
# model are used. Its build runs Perl scripts on the host to make headers.
build_libical() {
local ical_src
ical_src=$(fetch libical3) || die "libical sources unavailable"
log "libical"
# Only libical itself: not the calendar store (libicalss), the vCalendar converter (libicalvcal)
# or the examples, a third of the build.
sed -i '/^add_subdirectory(libicalss)$/d; /^add_subdirectory(libicalvcal)$/d' "$ical_src/src/CMakeLists.txt"
sed -i '/^add_subdirectory(examples)$/d' "$ical_src/CMakeLists.txt"
cmake_cross "$ical_src" "$work/build/libical" -DSTATIC_ONLY=ON -DWITH_CXX_BINDINGS=OFF -DICAL_GLIB=OFF \
  -DGOBJECT_INTROSPECTION=OFF -DICAL_GLIB_VAPI=OFF -DICAL_BUILD_DOCS=OFF -DENABLE_GTK_DOC=OFF \
  -DLIBICAL_BUILD_TESTING=OFF -DCMAKE_DISABLE_FIND_PACKAGE_ICU=ON -DCMAKE_DISABLE_FIND_PACKAGE_BerkeleyDB=ON \
  -DCMAKE_DISABLE_FIND_PACKAGE_LibXML2=ON -DCMAKE_DISABLE_FIND_PACKAGE_GLib=ON
sed -i 's/ -licalss -licalvcal//' "$prefix/lib/pkgconfig/libical.pc"
}

# --- GoogleTest --------------------------------------------------------------
build_gtest() {
log "GoogleTest"
cmake_cross /usr/src/googletest "$work/build/googletest" -DINSTALL_GTEST=ON -DBUILD_GMOCK=OFF \
  -Dgtest_force_shared_crt=OFF
}

# --- which components to build -------------------------------------------------
# Each line of MISSING names a component that could not be built, and why.
note_missing() {  # component [reason]: records the reason, or clears the line without one
  local file=$prefix/MISSING
  if [[ -f $file ]]; then
    grep -v "^$1:" "$file" >"$file.tmp" || true
    mv "$file.tmp" "$file"
    [[ -s $file ]] || rm -f "$file"
  fi
  [[ -z ${2:-} ]] || echo "$1: $2" >>"$file"
}

# A component's fingerprint: the layout, the code of its build steps (bash
# prints a function without its comments) with the files they compile, and its
# source package's lines of the lock (or the Debian package it is built from).
fingerprint() {  # build function, source package
  {
    echo "$layout"
    declare -f "$1" fetch fetch_locked try_fetch apply_debian_patches cmake_cross
    if [[ $1 == build_zbar ]]; then cat "$root"/scripts/windows-iconv/iconv.{h,c}; fi
    if [[ $1 == build_png ]]; then dpkg-query -W libz-mingw-w64-dev 2>/dev/null || true; fi
    if [[ $1 == build_gtest ]]; then dpkg-query -W googletest 2>/dev/null || true; fi
    if [[ $1 == build_zxing ]]; then declare -f fetch_repository; fi
    [[ $2 == - ]] || awk -v p="$2" '$1 == p' "$lock_file"
  } | sha256sum | cut -c1-16
}

# name, build function, source package (- for none), its need: "patched"
# (Debian's changes required), "optional" (may be missing), "repository" (the
# locked file lies beside the lock, not on Debian's mirror) or -.
components=(
  sqlite build_sqlite sqlite3 -
  qrencode build_qrencode qrencode -
  libpng build_png libpng1.6 patched
  zxing build_zxing zxing-cpp repository
  libjpeg build_jpeg libjpeg-turbo patched
  giflib build_gif giflib patched
  libwebp build_webp libwebp patched
  zbar build_zbar zbar patched
  libical build_libical libical3 -
  googletest build_gtest - -
)

# --- moving the lock on purpose --------------------------------------------------
if ((update_lock)); then
  mkdir -p "$work/src"
  read_indexes
  new_lock=$(mktemp)
  trap 'rm -f "$new_lock"' EXIT
  {
    echo "# The Debian source packages of the Windows libraries: package, version, sha256, file."
    echo "# Written by: bash scripts/windows-deps.sh --update-lock"
    echo "# zxing-cpp: a release tarball in scripts/ beside this lock, kept as it is by --update-lock."
  } >"$new_lock"
  for ((i = 0; i < ${#components[@]}; i += 4)); do
    pkg=${components[i + 2]} need=${components[i + 3]}
    [[ $pkg != - ]] || continue
    if [[ $need == repository ]]; then
      lines=$(awk -v p="$pkg" '$1 == p && NF == 4' "$lock_file")
      [[ -n $lines ]] || die "$pkg has no line in $lock_file; the lock is left as it was"
      echo "$lines" >>"$new_lock"
      continue
    fi
    lines=$(fetch_newest "$pkg" "$([[ $need == patched ]] && echo patched)") || lines=
    if [[ -z $lines ]]; then
      [[ $need == optional ]] || die "no version of $pkg arrived intact; the lock is left as it was"
      lines="$pkg none"
    fi
    rm -rf "$work/src/$pkg/upstream" "$work/src/$pkg/debian-pkg"
    echo "$lines" >>"$new_lock"
  done
  if [[ -f $lock_file ]]; then
    diff -u "$lock_file" "$new_lock" >&2 || true
  fi
  cp "$new_lock" "$lock_file"
  log "lock written: $lock_file"
  exit 0
fi

if [[ ! -f $prefix/.tarvo-deps-recipe || $(cat "$prefix/.tarvo-deps-recipe") != "$layout" ]]; then
  rm -rf "$prefix" "$work/build"
  mkdir -p "$prefix"
  echo "$layout" >"$prefix/.tarvo-deps-recipe"
fi
declare -A wanted_fp
stale=()
everything=$layout
[[ -f $lock_file ]] || die "no $lock_file (run: bash scripts/windows-deps.sh --update-lock)"
for ((i = 0; i < ${#components[@]}; i += 4)); do
  name=${components[i]}
  wanted_fp[$name]=$(fingerprint "${components[i + 1]}" "${components[i + 2]}")
  everything+=" $name=${wanted_fp[$name]}"
  [[ -f $prefix/.done-$name && $(cat "$prefix/.done-$name") == "${wanted_fp[$name]}" ]] || stale+=("$name")
done
complete=$(sha256sum <<<"$everything" | cut -c1-16)
if [[ -f $stamp && $(cat "$stamp") == "$complete" ]]; then
  echo "windows-deps: $prefix is complete, nothing to do"
  exit 0
fi
rm -f "$stamp"
mkdir -p "$work/build" "$work/src"
rm -f "$work"/apt/.read-*

for ((i = 0; i < ${#components[@]}; i += 4)); do
  name=${components[i]}
  if [[ " ${stale[*]} " != *" $name "* ]]; then
    log "$name already in the prefix"
    continue
  fi
  rm -f "$prefix/.done-$name"
  rm -rf "$work/build/$name"
  # Wall-clock and CPU time: on a busy machine only the latter compares across runs.
  TIMEFORMAT="[windows-deps] $name took %0R s (%0U s user + %0S s system CPU)"
  time "${components[i + 1]}"
  echo "${wanted_fp[$name]}" >"$prefix/.done-$name"
done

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

wanted=(libsqlite3.a libqrencode.a libpng16.a libz.a libjpeg.a libgif.a libwebp.a libwebpdemux.a libzbar.a
  libical.a pkgconfig/libical.pc libgtest.a libgtest_main.a pkgconfig/libwebp.pc pkgconfig/libwebpdemux.pc pkgconfig/zbar.pc
  libZXing.a cmake/ZXing/ZXingConfig.cmake)
for lib in "${wanted[@]}"; do
  [[ -f $prefix/lib/$lib ]] || die "expected $prefix/lib/$lib after the build"
done
echo "$complete" >"$stamp"
# Build trees and unpacked sources are not needed any more (the downloads stay).
rm -rf "$work/build" "$work"/src/*/upstream "$work"/src/*/debian-pkg "$work/apt/.read-$$"
[[ -f $prefix/MISSING ]] && log "not built: $(tr '\n' ';' <"$prefix/MISSING")"
log "done: $prefix"
