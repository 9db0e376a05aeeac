#!/usr/bin/env bash
# Runs clang-tidy with the checks in .clang-tidy over the program's own sources: every file under
# src/ that a normal Linux build compiles, and the portable ones it does not, but not the Windows
# platform layer. Uses that build's compile commands; any finding fails.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash scripts/setup.sh
# Only configured, never built: clang-tidy needs the compile commands, not the objects.
dir=build-tidy
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_EXPORT_COMPILE_COMMANDS=ON -DBUILD_TESTING=OFF >/dev/null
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
echo "== clang-tidy on ${#sources[@]} files =="
status=0
printf '%s\n' "${sources[@]}" | xargs -P 2 -n 4 clang-tidy -p "$dir" --quiet || status=$?
if ((status != 0)); then
  echo "clang-tidy FAILED"
  exit 1
fi
echo "clang-tidy: clean"
