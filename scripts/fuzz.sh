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

# The hostile pictures of the end-to-end test join the seeds; some are too large to keep in the
# repository.
hostile=$(mktemp -d)
trap 'rm -rf "$hostile"' EXIT
python3 tests/e2e/hostile_pictures.py "$hostile/all" >/dev/null
for kind in png jpeg gif bmp webp; do
  mkdir -p "$hostile/$kind"
  cp "$hostile/all/"*."$kind" "$hostile/$kind/"
done

for target in "${targets[@]}"; do
  name=${target%_fuzz}
  work=$(mktemp -d)
  mkdir -p "$work/corpus"
  seeds=("$root/tests/fuzz/corpus/$name")
  [[ ! -d "$hostile/$name" ]] || seeds+=("$hostile/$name")
  echo "== fuzzing $name for ${seconds}s =="
  # New inputs go to a scratch corpus; the seeds are only read. Any allocation of 128 MB, or a
  # process over 256 MB, is a finding: a small file must never cost that much. AddressSanitizer's
  # quarantine of freed memory is kept small so that it does not count against the program.
  status=0
  (cd "$work" && ASAN_OPTIONS=detect_leaks=1:verify_asan_link_order=0:quarantine_size_mb=16 \
    "$root/build-fuzz/fuzz/$target" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=256 \
    -malloc_limit_mb=128 -print_final_stats=1 "$work/corpus" "${seeds[@]}" >"$work/log" 2>&1) || status=$?
  grep -E '^stat::(number_of_executed_units|peak_rss_mb)' "$work/log" || true
  if ((status != 0)); then
    tail -60 "$work/log"
    echo "fuzzing $name FAILED"
    exit 1
  fi
  rm -rf "$work"
done
