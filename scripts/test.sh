#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the normal build, then the
# whole suite again under AddressSanitizer and UndefinedBehaviorSanitizer, clang-tidy, fuzzing,
# the Windows build under Wine, and the packages.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash scripts/setup.sh

# Each test run's output is kept so the counts can be added up at the end.
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT

echo "== build and test =="
bash scripts/build.sh -DTARVO_BENCHMARKS=ON
(cd build && ctest --output-on-failure -j2) 2>&1 | tee "$logs/linux"

echo "== build and test with sanitizers =="
TARVO_BUILD_DIR=build-asan bash scripts/build.sh -DTARVO_SANITIZE=ON
# faketime is preloaded by the end-to-end tests; ASan must not insist on coming first.
(cd build-asan &&
  ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --output-on-failure -j2) 2>&1 | tee "$logs/sanitizers"

echo "== clang-tidy =="
bash scripts/tidy.sh

echo "== fuzzing =="
bash scripts/fuzz.sh

echo "== Windows: cross build, unit tests and the dialogue under Wine =="
bash scripts/test-windows.sh 2>&1 | tee "$logs/windows"

# After the Windows step, whose libraries and build the zip reuses.
echo "== packages: built, then unpacked and used as a user would =="
bash scripts/package.sh
bash tests/package/check.sh

# One closing line for the three test runs together.
cat "$logs"/* | awk '/tests passed, [0-9]+ tests failed out of [0-9]+/ { failed += $4; total += $NF }
  END { printf "tests: %d passed, %d failed\n", total - failed, failed }'
