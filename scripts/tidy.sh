#!/usr/bin/env bash
# Runs clang-tidy with the checks in .clang-tidy over the program's own sources: every file under
# src/ that a normal Linux build compiles, and the portable ones it does not, but not the Windows
# platform layer. Uses that build's compile commands; any finding fails.
#   bash scripts/tidy.sh --windows   the Windows platform layer instead, with the compile commands
#                                    of the mingw-w64 build on its libraries (build it first with
#                                    scripts/build-windows.sh)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash scripts/setup.sh

check() {  # compile commands folder, extra clang-tidy arguments..., --, files...
  local dir=$1 args=() status=0
  shift
  while [[ $1 != -- ]]; do args+=("$1"); shift; done
  shift
  echo "== clang-tidy on $# files =="
  printf '%s\n' "$@" | xargs -P 2 -n 4 clang-tidy -p "$dir" --quiet "${args[@]}" || status=$?
  if ((status != 0)); then
    echo "clang-tidy FAILED"
    exit 1
  fi
  echo "clang-tidy: clean"
}

if [[ ${1:-} == --windows ]]; then
  built=build-win/cmake
  [[ -f $built/CMakeCache.txt ]] || { echo "tidy: no Windows build in $built (run: bash scripts/build-windows.sh)" >&2; exit 1; }
  # Configured on the Windows build's libraries, never built, with each file's own compile command
  # rather than the build's batches.
  dir=build-win/tidy
  deps=$(sed -n 's/^TARVO_WIN_DEPS:[A-Z]*=//p' "$built/CMakeCache.txt")
  cmake -S . -B "$dir" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" -DTARVO_WIN_DEPS="$deps" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_EXPORT_COMPILE_COMMANDS=ON -DBUILD_TESTING=OFF -DTARVO_UNITY_BUILD=OFF >/dev/null
  # clang reads the code as the mingw-w64 compiler does: for its target, with that compiler's C++
  # library and Windows headers, and clang's own built-in headers, never the Linux ones.
  triple=x86_64-w64-mingw32
  mapfile -t cxx_dirs < <(echo | "$triple-g++-posix" -xc++ -E -v - 2>&1 | sed -n 's|^ \(/.*/include/c++.*\)$|\1|p')
  builtin=$(cd "$(dirname "$(readlink -f "$(command -v clang-tidy)")")/../lib/clang/"*/include && pwd)
  args=(--extra-arg-before=--target=$triple --extra-arg=-nostdinc)
  for d in "${cxx_dirs[@]}" "$builtin" "/usr/$triple/include"; do args+=("--extra-arg=-isystem$d"); done
  mapfile -t sources < <(python3 - "$dir/compile_commands.json" "$root" <<'PY'
import json, os, sys
root = sys.argv[2]
files = {os.path.relpath(os.path.join(c["directory"], c["file"]), root) for c in json.load(open(sys.argv[1]))}
for f in sorted(files):
    if f.startswith("src/platform/windows/"):
        print(f)
PY
)
  check "$dir" "${args[@]}" -- "${sources[@]}"
  exit 0
fi

# Only configured, never built: clang-tidy needs the compile commands, not the objects.
dir=build-tidy
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_EXPORT_COMPILE_COMMANDS=ON -DBUILD_TESTING=OFF \
  -DTARVO_UNITY_BUILD=OFF >/dev/null
mapfile -t sources < <(python3 - "$dir/compile_commands.json" "$root" <<'PY'
import glob, json, os, sys
root = sys.argv[2]
files = {os.path.relpath(os.path.join(c["directory"], c["file"]), root) for c in json.load(open(sys.argv[1]))}
files |= {os.path.relpath(f, root) for f in glob.glob(os.path.join(root, "src/**/*.cpp"), recursive=True)}
for f in sorted(files):
    if f.startswith("src/") and not f.startswith("src/platform/windows/"):
        print(f)
PY
)
check "$dir" -- "${sources[@]}"
