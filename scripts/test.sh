#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the normal build, then the whole suite
# again under AddressSanitizer and UndefinedBehaviorSanitizer in the clang tree that also holds the
# fuzz targets, clang-tidy, the packages, fuzzing, and the Windows build under Wine. The steps and
# what each needs first are declared in scripts/ci.mk; make runs them, in parallel where they may.
# A table at the end gives each step's wall time, so that the slowest one shows, and the processor
# time it used (user + system, of all its processes): on a busy machine only the latter compares
# across runs.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

TARVO_CI_LOGS=$(mktemp -d)
TARVO_CI_T0=$EPOCHSECONDS
exec {progress}>&1
TARVO_CI_PROGRESS_FD=$progress
export TARVO_CI_LOGS TARVO_CI_T0 TARVO_CI_PROGRESS_FD
trap 'rm -rf "$TARVO_CI_LOGS"' EXIT

# Only what the first build needs (and dpkg-dev, for Debian's build flags), make among it; the rest
# is installed by steps of their own, while that build compiles.
status=0
bash scripts/ci-step.sh setup 'setup: the packages of the first build' \
  'TARVO_SETUP_TESTS=0 TARVO_SETUP_EXTRA=dpkg-dev bash scripts/setup.sh' || status=$?
((status != 0)) || make -f scripts/ci.mk -j -k --output-sync=target || status=$?

bash scripts/ci-summary.sh "$TARVO_CI_LOGS"
exit "$status"
