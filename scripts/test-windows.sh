#!/usr/bin/env bash
# The Windows build and its tests, all on this Linux machine:
#   1. the extra Debian packages (mingw-w64, Wine, tclsh, ...), installed only here;
#   2. the Windows libraries (scripts/windows-deps.sh, cached in build-win/deps);
#   3. tarvo.exe and the unit tests, cross-compiled (scripts/build-windows.sh);
#   4. CTest under Wine: the unit tests and the end-to-end dialogue.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

TARVO_SETUP_WINDOWS=1 bash scripts/setup.sh

t0=$SECONDS
bash scripts/windows-deps.sh
deps_s=$((SECONDS - t0))

t1=$SECONDS
TARVO_WIN_TESTS=ON bash scripts/build-windows.sh
build_s=$((SECONDS - t1))
size=$(stat -c %s build-win/tarvo.exe)
echo "windows: dependencies ${deps_s} s, program and tests ${build_s} s, tarvo.exe ${size} bytes"

# shellcheck source=windows-wine.sh
source scripts/windows-wine.sh
trap windows_wine_stop EXIT
t2=$SECONDS
windows_wine_start
echo "windows: Wine prefix ready in $((SECONDS - t2)) s"

cd build-win/cmake
# Wine now and then fails to start a process at all: no output, and a failure within a moment, or
# one of Wine's own start-up errors. Only such a test is run a second time; any other failure is a
# failure of the test, reported as it is.
# The closing count is the one of both runs together, in CTest's words (scripts/test.sh adds it up);
# the first run's own count line is renamed so as not to be counted twice.
count() { sed -u 's/tests failed out of/tests failed in this run, out of/'; }
cases() {  # junit file, kind: all|fail -> names
  python3 - "$@" <<'PY'
import sys
import xml.etree.ElementTree as ET
for case in ET.parse(sys.argv[1]).getroot().iter("testcase"):
    failed = case.get("status") == "fail" or case.find("failure") is not None
    if sys.argv[2] == "all" or failed:
        print(case.get("name"))
PY
}
status=0
timeout 1200 ctest --output-on-failure --timeout 300 -j"${TARVO_JOBS:-2}" --output-junit wine-run1.xml 2>&1 | count ||
  status=$?
[[ -f wine-run1.xml ]] || exit "$status"
total=$(cases wine-run1.xml all | wc -l)
mapfile -t verdicts < <(python3 - wine-run1.xml <<'PY'
import re, sys
import xml.etree.ElementTree as ET
# Wine's own words when it cannot load or start a program.
never_started = re.compile(r"^wine: |wine client error|could not load (kernel32|ntdll)|err:process:|"
                           r"starting the program failed|Application could not be started", re.M)
for case in ET.parse(sys.argv[1]).getroot().iter("testcase"):
    if case.get("status") != "fail" and case.find("failure") is None:
        continue
    out = case.findtext("system-out") or ""
    quick_and_silent = not out.strip() and float(case.get("time") or 0) < 2.0
    print("start" if quick_and_silent or never_started.search(out) else "fail", case.get("name"))
PY
)
if ((status != 0 && ${#verdicts[@]} == 0)); then
  echo "windows: the test run failed without a failing test (status $status)"
  exit "$status"
fi
retry=() failed=()
for verdict in "${verdicts[@]}"; do
  if [[ ${verdict%% *} == start ]]; then retry+=("${verdict#* }"); else failed+=("${verdict#* }"); fi
done
if ((${#retry[@]})); then
  echo "windows: Wine did not start: ${retry[*]}; running these again"
  pattern=$(printf '%s\n' "${retry[@]}" | python3 -c 'import re, sys; print("^(" + "|".join(re.escape(l.strip()) for l in sys.stdin) + ")$")')
  rm -f wine-run2.xml
  timeout 600 ctest --output-on-failure --timeout 300 -j"${TARVO_JOBS:-2}" -R "$pattern" --output-junit wine-run2.xml 2>&1 |
    count || true
  if [[ -f wine-run2.xml ]]; then
    mapfile -t -O "${#failed[@]}" failed < <(cases wine-run2.xml fail)
  else
    failed+=("${retry[@]}")
  fi
fi
echo "$(( (total - ${#failed[@]}) * 100 / (total ? total : 1) ))% tests passed, ${#failed[@]} tests failed out of $total"
if ((${#failed[@]})); then
  echo "windows: FAILED: ${failed[*]}"
  exit 1
fi
