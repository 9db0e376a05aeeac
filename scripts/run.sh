#!/usr/bin/env bash
# Installs what is missing, builds, and starts the program in the current directory.
set -euo pipefail
here=$(pwd)
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh"
# Only the program and the module it loads: the tests and benchmarks wait for scripts/test.sh.
TARVO_BUILD_TARGETS=tarvo bash "$root/scripts/build.sh"
cd "$here"
exec "$root/build/tarvo"
