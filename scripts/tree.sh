# shellcheck shell=bash
# Sourced by scripts/build.sh and scripts/package.sh, which configure build/ two ways: the run's
# program on static archives, the package's on Debian's shared libraries (CI's tests run on the
# latter, so that they test the program that is packaged).
#
# other_libs DIR ON|OFF: true when DIR was configured with the other TARVO_PREFER_STATIC_LIBS.
# CMake keeps what it found in its cache, the libraries' paths among it, so a tree configured
# again with only the option changed would still link the other kind of libraries; and the flags
# one way sets (Debian's hardening, the /usr prefix) would stay for the other. Such a tree is
# configured anew (cmake --fresh).
other_libs() {
  local cache=$1/CMakeCache.txt now
  [[ -f $cache ]] || return 1
  now=$(sed -n 's/^TARVO_PREFER_STATIC_LIBS:BOOL=//p' "$cache")
  [[ ${now:-ON} != "$2" ]] || return 1
  echo "$1 was configured on the other kind of libraries: configuring it anew" >&2
}
