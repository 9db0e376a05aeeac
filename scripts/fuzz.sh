#!/usr/bin/env bash
# Builds the libFuzzer targets with clang, AddressSanitizer and UndefinedBehaviorSanitizer, and
# runs each for a bounded time (TARVO_FUZZ_SECONDS, default 30) from its seed corpus.
# A crash, leak, time-out or sanitizer report fails the run.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
TARVO_SETUP_EXTRA="clang libclang-rt-14-dev ${TARVO_SETUP_EXTRA:-}" bash scripts/setup.sh
seconds=${TARVO_FUZZ_SECONDS:-30}
targets=(whole_number_fuzz offwork_fuzz png_fuzz jpeg_fuzz gif_fuzz bmp_fuzz webp_fuzz exif_fuzz holiday_fuzz program_fuzz)

CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARVO_FUZZ=ON >/dev/null
cmake --build build-fuzz -j"$(nproc)" --target "${targets[@]}"

for target in "${targets[@]}"; do
  name=${target%_fuzz}
  work=$(mktemp -d)
  mkdir -p "$work/corpus"
  echo "== fuzzing $name for ${seconds}s =="
  # New inputs go to a scratch corpus; the seeds in the repository are only read.
  status=0
  (cd "$work" && ASAN_OPTIONS=detect_leaks=1:verify_asan_link_order=0 \
    "$root/build-fuzz/fuzz/$target" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 \
    -print_final_stats=1 "$work/corpus" "$root/tests/fuzz/corpus/$name" >"$work/log" 2>&1) || status=$?
  grep -E '^stat::(number_of_executed_units|peak_rss_mb)' "$work/log" || true
  if ((status != 0)); then
    tail -60 "$work/log"
    echo "fuzzing $name FAILED"
    exit 1
  fi
  rm -rf "$work"
done
