#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the normal build, then the
# whole suite again under AddressSanitizer and UndefinedBehaviorSanitizer, clang-tidy, fuzzing,
# the Windows build under Wine, and the packages. Each step's wall time is printed as it ends and
# again in a table at the end, so that the slowest step shows.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

# Each test run's output is kept so the counts can be added up at the end.
logs=$(mktemp -d)
step_times=()
started=$SECONDS
current=
summary() {
  [[ -z $current ]] || step_times+=("$(printf '%5d s  %s (failed)' $((SECONDS - step_t0)) "$current")")
  if ((${#step_times[@]})); then
    echo "== step times =="
    printf '%s\n' "${step_times[@]}"
    printf '%5d s  total\n' $((SECONDS - started))
  fi
  rm -rf "$logs"
}
trap summary EXIT

# Called plainly, never in a condition, so that errexit still stops a step at its first failure.
step() {  # title, function
  echo "== $1 =="
  current=$1 step_t0=$SECONDS
  "$2"
  step_times+=("$(printf '%5d s  %s' $((SECONDS - step_t0)) "$1")")
  echo "-- $1: $((SECONDS - step_t0)) s"
  current=
}

setup() { bash scripts/setup.sh; }

build_and_test() {
  bash scripts/build.sh -DTARVO_BENCHMARKS=ON
  (cd build && ctest --output-on-failure -j2) 2>&1 | tee "$logs/linux"
}

# GCC's AddressSanitizer and UndefinedBehaviorSanitizer, not the clang tree of the fuzz targets:
# clang 14 draws one of the QR checksum tests' codes (dark picture, long URL) with other pixels,
# so that tree cannot hold the suite until the QR code is the same under both compilers.
sanitizers() {
  TARVO_BUILD_DIR=build-asan bash scripts/build.sh -DTARVO_SANITIZE=ON
  # faketime is preloaded by the end-to-end tests; ASan must not insist on coming first.
  (cd build-asan &&
    ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
      ctest --output-on-failure -j2) 2>&1 | tee "$logs/sanitizers"
}

tidy() { bash scripts/tidy.sh; }
fuzz() { bash scripts/fuzz.sh; }
windows() { bash scripts/test-windows.sh 2>&1 | tee "$logs/windows"; }

# After the Windows step, whose libraries and build the zip reuses.
packages() {
  bash scripts/package.sh
  bash tests/package/check.sh
}

step "setup" setup
step "build and test" build_and_test
step "build and test with sanitizers" sanitizers
step "clang-tidy" tidy
step "fuzzing" fuzz
step "Windows: cross build, unit tests and the dialogue under Wine" windows
step "packages: built, then unpacked and used as a user would" packages

# One closing line for the three test runs together.
cat "$logs"/* | awk '/tests passed, [0-9]+ tests failed out of [0-9]+/ { failed += $4; total += $NF }
  END { printf "tests: %d passed, %d failed\n", total - failed, failed }'
