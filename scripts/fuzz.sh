#!/usr/bin/env bash
# Builds the libFuzzer targets with clang, AddressSanitizer and UndefinedBehaviorSanitizer, and
# runs each for a bounded time (TARVO_FUZZ_SECONDS, default 30) from its seed corpus, two at a
# time (TARVO_FUZZ_JOBS). A crash, leak, time-out or sanitizer report fails the run.
# The random seed is fixed (TARVO_FUZZ_SEED, default 1; 0 lets libFuzzer pick one), so that a run
# on the same sources and corpus explores the same way and a finding in CI shows again when rerun
# rather than being luck. Each finding is kept in build-fuzz/findings/<target>/; once its fault is
# fixed, the input goes into tests/fuzz/corpus/<target>/, where every later run replays it first.
#   bash scripts/fuzz.sh --build-only   only installs clang and builds the whole tree, tests
#                                       included, with the sanitizers (build-fuzz); CI runs the
#                                       test suite there too
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
TARVO_SETUP_FUZZ=1 bash scripts/setup.sh
seconds=${TARVO_FUZZ_SECONDS:-30}
jobs=${TARVO_FUZZ_JOBS:-2}
seed=${TARVO_FUZZ_SEED:-1}
findings=$root/build-fuzz/findings
targets=(whole_number_fuzz offwork_fuzz png_fuzz jpeg_fuzz gif_fuzz bmp_fuzz webp_fuzz exif_fuzz holiday_fuzz program_fuzz)

# Line tables are all the sanitizers' reports need; full debugging information only slows the links.
options=(-DTARVO_FUZZ=ON -DTARVO_SANITIZE=ON -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -gline-tables-only -DNDEBUG"
  -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -gline-tables-only -DNDEBUG")
if [[ ${1:-} == --build-only ]]; then
  CC=clang CXX=clang++ TARVO_BUILD_DIR=build-fuzz bash scripts/build.sh "${options[@]}"
  exit 0
fi
CC=clang CXX=clang++ TARVO_BUILD_DIR=build-fuzz TARVO_BUILD_TARGETS="${targets[*]}" bash scripts/build.sh "${options[@]}"

# The hostile pictures of the end-to-end test join the seeds; some are too large to keep in the
# repository.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
hostile=$scratch/hostile
python3 tests/e2e/hostile_pictures.py "$hostile/all" >/dev/null
for kind in png jpeg gif bmp webp; do
  mkdir -p "$hostile/$kind"
  cp "$hostile/all/"*."$kind" "$hostile/$kind/"
done
# So does a calendar file of 74,000 components inside one another, just under the megabyte the
# program reads: the reader recurses through the tree libical would build of it.
mkdir -p "$hostile/holiday"
python3 -c 'n = 74000; print("BEGIN:VCALENDAR\n" + "BEGIN:X\n" * n + "END:X\n" * n + "END:VCALENDAR")' >"$hostile/holiday/nested-megabyte.ics"

# One target in its own scratch folder; its log and status stay there for the report.
fuzz_one() {  # target
  local target=$1 name=${1%_fuzz} work=$scratch/$1
  mkdir -p "$work/corpus"
  local seeds=("$root/tests/fuzz/corpus/$name")
  [[ ! -d "$hostile/$name" ]] || seeds+=("$hostile/$name")
  # New inputs go to a scratch corpus; the seeds are only read. Any allocation of 128 MB, or a
  # process over 256 MB, is a finding: a small file must never cost that much. AddressSanitizer's
  # quarantine of freed memory is kept small so that it does not count against the program.
  local status=0
  rm -rf "${findings:?}/$name"
  mkdir -p "$findings/$name"
  # The calendar reader runs on a 1 MiB stack, what Windows gives the program's main thread.
  (cd "$work" && { [[ $target != holiday_fuzz ]] || ulimit -s 1024; } &&
    ASAN_OPTIONS=detect_leaks=1:verify_asan_link_order=0:quarantine_size_mb=16 \
    "$root/build-fuzz/fuzz/$target" -seed="$seed" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=256 \
    -malloc_limit_mb=128 -print_final_stats=1 -artifact_prefix="$findings/$name/" \
    "$work/corpus" "${seeds[@]}" >"$work/log" 2>&1) || status=$?
  rmdir "$findings/$name" 2>/dev/null || true
  echo "$status" >"$work/status"
}

# Reports a finished target; false when it failed.
report() {  # target
  local target=$1 name=${1%_fuzz} work=$scratch/$1
  echo "== fuzzed $name for ${seconds}s, seed $seed =="
  grep -E '^stat::(number_of_executed_units|peak_rss_mb)' "$work/log" || true
  if [[ $(cat "$work/status") != 0 ]]; then
    tail -60 "$work/log"
    echo "fuzzing $name FAILED (seed $seed); the input: $(ls -d "$findings/$name"/* 2>/dev/null | tr '\n' ' ')"
    echo "  replay: build-fuzz/fuzz/$target <that file>; once fixed, add it to tests/fuzz/corpus/$name/"
    return 1
  fi
}

# Two at a time on two cores: each target runs in one process, and the next starts as soon as
# either ends, so a target that is slow to replay its seeds holds up no other. Every target runs
# even after a finding, so one run reports all of them.
echo "== fuzzing ${targets[*]%_fuzz}: ${seconds}s each, $jobs at a time =="
running=0
for target in "${targets[@]}"; do
  if ((running >= jobs)); then
    wait -n
    running=$((running - 1))
  fi
  fuzz_one "$target" &
  running=$((running + 1))
done
wait
failed=()
for target in "${targets[@]}"; do
  report "$target" || failed+=("${target%_fuzz}")
done
if ((${#failed[@]})); then
  echo "fuzzing FAILED: ${failed[*]}"
  exit 1
fi
echo "fuzzing: ${#targets[@]} targets clean"
