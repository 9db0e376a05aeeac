#!/usr/bin/env bash
# An animated code from a 24-frame 480×480 GIF with a 50-character address, and the same picture
# at ten times the frames: the peak memory stays that of one frame. A second seed is a held-out
# picture for the strengthening figures.
# Usage: bash bench/animation_bench.sh [build dir]
set -euo pipefail
build=${1:-build}
bench="$build/bench/animation_bench"
[[ -x "$bench" ]] || { echo "build with -DTARVO_BENCHMARKS=ON first: $bench missing"; exit 1; }
"$bench" 24 480 42
"$bench" 24 480 7
"$bench" 240 480 42
