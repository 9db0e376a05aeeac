#!/usr/bin/env bash
# The colour QR read-rate study: installs what is missing, builds the study and runs it.
#   bash bench/qr_scan.sh [--quick] [--csv FILE] [--save DIR]
# The build lives in build-study/ (TARVO_QR_SCAN_BUILD to change it).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
TARVO_SETUP_EXTRA="libopencv-contrib-dev libopencv-imgproc-dev libopencv-imgcodecs-dev ${TARVO_SETUP_EXTRA:-}" \
  bash "$root/scripts/setup.sh"
build=${TARVO_QR_SCAN_BUILD:-$root/build-study}
cmake -S "$root" -B "$build" -DTARVO_BENCHMARKS=ON -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" -j2 --target tarvo_qr_scan
"$build/bench/tarvo_qr_scan" "$@"
