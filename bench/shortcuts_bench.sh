#!/usr/bin/env bash
# Builds and runs the shortcut-list benchmarks in their own build folder; prints median and peak memory.
# Usage: bench/shortcuts_bench.sh [build-dir]   (default: build-bench)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-bench}
cmake -S "$root" -B "$build" -DTARVO_BENCHMARKS=ON -DBUILD_TESTING=OFF -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j2 --target shortcuts_bench >/dev/null
"$build/bench/shortcuts_bench" --benchmark_filter='.' 2>&1 | grep -E '^(Benchmark|BM_.*_median)'
echo "Targets: one visit over 10,000 rows under 30 ms, peak memory under 16 MB."
