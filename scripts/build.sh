#!/usr/bin/env bash
# Configures and builds into build/ (the program lands at build/tarvo). Extra arguments go to CMake.
# TARVO_BUILD_TARGETS names the targets to build (all when unset).
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${TARVO_BUILD_DIR:-build}
# shellcheck source=scripts/tree.sh
source scripts/tree.sh
# Static archives unless the arguments say otherwise; a tree that scripts/package.sh configured
# on shared libraries (CI's) is configured anew.
static=ON
for a in "$@"; do [[ $a != -DTARVO_PREFER_STATIC_LIBS*=* ]] || static=${a#*=}; done
fresh=()
! other_libs "$dir" "$static" || fresh=(--fresh)
# A new tree is made for Ninja where it is there: its check of a built tree takes a tenth of a
# second where make's takes seven.
generator=()
[[ -f $dir/CMakeCache.txt && ${#fresh[@]} == 0 ]] || ! command -v ninja >/dev/null || generator=(-G Ninja)
cmake "${fresh[@]}" -S . -B "$dir" "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
targets=()
[[ -z ${TARVO_BUILD_TARGETS:-} ]] || read -r -a targets <<<"--target $TARVO_BUILD_TARGETS"
cmake --build "$dir" -j"$(nproc)" "${targets[@]}"
