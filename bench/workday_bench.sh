#!/usr/bin/env bash
# Working-day arithmetic as a whole process, median of runs: `tarvo workday -` over every day of
# 2004-2100 and of the years the calendar covers from 2021 on, and `--count` over the same spans.
# Years the calendar does not cover are answered as bad lines (and refused by --count); the
# figures say how many lines were answered, so a span only partly covered is measured for what
# covers it.
# Usage: bash bench/workday_bench.sh [build dir] [runs]
set -euo pipefail
build=${1:-build}
runs=${2:-21}
tarvo=$build/tarvo
[[ -x $tarvo ]] || { echo "no $tarvo: build first"; exit 1; }
python3 - "$tarvo" "$runs" <<'PY'
import datetime, statistics, subprocess, sys, time
tarvo, runs = sys.argv[1], int(sys.argv[2])

def days(first, last):
    d, out = datetime.date(first, 1, 1), []
    while d.year <= last:
        out.append(d.isoformat())
        d += datetime.timedelta(days=1)
    return "\n".join(out) + "\n"

def measure(args, given=b""):
    times, result = [], None
    for _ in range(runs):
        start = time.perf_counter()
        result = subprocess.run([tarvo] + args, input=given, capture_output=True)
        times.append(time.perf_counter() - start)
    return statistics.median(times) * 1000, result

for first, last in ((2004, 2100), (2021, 2100)):
    text = days(first, last).encode()
    lines = text.count(b"\n")
    ms, r = measure(["workday", "-"], text)
    answered = r.stdout.count(b"\n")
    print(f"workday - over {first}-{last}: {lines} dates, {answered} answered, exit {r.returncode}: "
          f"median {ms:.1f} ms of {runs} runs")
    ms, r = measure(["workday", "--count", f"{first}-01-01", f"{last}-12-31"])
    said = r.stdout.decode().strip() or r.stderr.decode().strip().splitlines()[0]
    print(f"workday --count {first}-01-01 {last}-12-31: {said} (exit {r.returncode}): median {ms:.1f} ms")
PY
