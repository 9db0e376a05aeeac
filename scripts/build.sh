#!/usr/bin/env bash
# Configures and builds into build/ (the program lands at build/tarvo). Extra arguments go to CMake.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${TARVO_BUILD_DIR:-build}
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
cmake --build "$dir" -j"$(nproc)"
