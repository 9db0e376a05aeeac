#!/usr/bin/env bash
# Configures and builds into build/ (the program lands at build/tarvo). Extra arguments go to CMake.
# TARVO_BUILD_TARGETS names the targets to build (all when unset).
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${TARVO_BUILD_DIR:-build}
# A new tree is made for Ninja where it is there: its check of a built tree takes a tenth of a
# second where make's takes seven.
generator=()
[[ -f $dir/CMakeCache.txt ]] || ! command -v ninja >/dev/null || generator=(-G Ninja)
cmake -S . -B "$dir" "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
targets=()
[[ -z ${TARVO_BUILD_TARGETS:-} ]] || read -r -a targets <<<"--target $TARVO_BUILD_TARGETS"
cmake --build "$dir" -j"$(nproc)" "${targets[@]}"
