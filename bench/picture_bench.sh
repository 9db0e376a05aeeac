#!/usr/bin/env bash
# One process per case, so that each peak memory figure is that case's own: a colour QR code
# from 12- and 48-megapixel photos as JPEG, progressive JPEG, PNG and WebP. The photos are made
# on the first run (a minute or two) and kept in the temporary folder. Then the real program
# answering each hostile picture (bench/hostile_bench.sh).
# Usage: bash bench/picture_bench.sh [build dir]
set -euo pipefail
build=${1:-build}
bench="$build/bench/picture_bench"
[[ -x "$bench" ]] || { echo "build with -DTARVO_BENCHMARKS=ON first: $bench missing"; exit 1; }
for case in jpeg_12MP jpeg_48MP png_48MP progressive_jpeg_48MP webp_12MP; do
  # The first run only makes the photo, whose encoding would count in the peak.
  "$bench" --benchmark_filter="/$case\$" --benchmark_min_time=0.01 >/dev/null 2>&1
  "$bench" --benchmark_filter="/$case\$" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true 2>/dev/null |
    grep -E "_(median|max)|^-|Benchmark" || true
done
[[ ! -x "$build/tarvo" ]] || bash "$(dirname "$0")/hostile_bench.sh" "$build"
