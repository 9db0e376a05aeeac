#!/usr/bin/env bash
# The commands for scripts on every core of this machine, then on two (taskset -c 0,1).
# Usage: bash bench/commands_bench.sh [build dir] [codes]
set -euo pipefail
build=${1:-build}
codes=${2:-100}
bench=$build/bench/tarvo_commands_bench
[[ -x $bench ]] || { echo "build with -DTARVO_BENCHMARKS=ON first: $bench missing"; exit 1; }
echo "--- every core"
"$bench" "$build/tarvo" "$build/bench/tarvo_one_line" "$codes"
echo "--- two cores"
taskset -c 0,1 "$bench" "$build/tarvo" "$build/bench/tarvo_one_line" "$codes"
