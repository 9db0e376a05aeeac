#!/usr/bin/env bash
# Runs clang-tidy with the checks in .clang-tidy over the program's own sources (src/ and the
# POSIX platform layer), using the compile commands of a normal build; any finding fails.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash scripts/setup.sh
# Only configured, never built: clang-tidy needs the compile commands, not the objects.
dir=build-tidy
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_EXPORT_COMPILE_COMMANDS=ON -DBUILD_TESTING=OFF >/dev/null
mapfile -t sources < <(ls src/*.cpp src/platform/*.cpp src/platform/posix/*.cpp)
echo "== clang-tidy on ${#sources[@]} files =="
status=0
printf '%s\n' "${sources[@]}" | xargs -P 2 -n 4 clang-tidy -p "$dir" --quiet || status=$?
if ((status != 0)); then
  echo "clang-tidy FAILED"
  exit 1
fi
echo "clang-tidy: clean"
