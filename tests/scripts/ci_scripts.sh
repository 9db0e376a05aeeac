#!/usr/bin/env bash
# The scripts around the build, run on stand-ins:
#   - the closing "tests:" line of scripts/test.sh names every step that failed or never ran;
#   - scripts/build-windows.sh on a machine without the cross compiler installs it (and Wine)
#     through scripts/setup.sh before anything else; apt is a recording stub that refuses.
# Usage: ci_scripts.sh SOURCE_DIR
set -euo pipefail
root=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# --- the closing line ---
# step NAME STATUS: a step that ran, as scripts/ci-step.sh leaves it.
step() { echo "$2 0 1 1 $1: title" >"$logs/$1.time"; }
counts() { echo "$2 tests passed, $3 tests failed out of $(($2 + $3))" >"$logs/$1.log"; }
all=(setup install-test-tools install-later build-linux test-linux sanitizers tidy windows-build
  wine-prefix windows-tidy packages fuzz windows-tests)
closing() { bash "$root/scripts/ci-summary.sh" "$logs" | tail -1; }

logs=$work/logs-all && mkdir "$logs"
for s in "${all[@]}"; do step "$s" 0; done
counts test-linux 400 0 && counts sanitizers 400 0 && counts windows-tests 52 0
got=$(closing)
[[ $got == "tests: 852 passed, 0 failed" ]] || fail "every step ran and passed: $got"

# The run the issue saw: the packages failed, so fuzzing and the tests under Wine never started.
logs=$work/logs-packages && mkdir "$logs"
for s in "${all[@]}"; do [[ $s == packages || $s == fuzz || $s == windows-tests ]] || step "$s" 0; done
step packages 1
counts test-linux 452 0
got=$(closing)
[[ $got == "tests: 452 passed, 0 failed; steps failed: packages; not run: fuzz, windows-tests" ]] ||
  fail "a failed step and the two after it: $got"

# The first install failed: nothing else ran, and no count stands for the whole.
logs=$work/logs-setup && mkdir "$logs"
step setup 100
got=$(closing)
rest=$(printf '%s, ' "${all[@]:1}")
[[ $got == "tests: 0 passed, 0 failed; steps failed: setup; not run: ${rest%, }" ]] || fail "the set-up failed: $got"

# --- the Windows build installs what it needs ---
mkdir "$work/bin"
# Nothing is installed; apt records what it is asked and refuses to install.
printf '#!/bin/sh\nexit 1\n' >"$work/bin/dpkg-query"
printf '#!/bin/sh\necho "$*" >>"%s"\ncase "$*" in *install*) exit 100;; esac\n' "$work/apt.log" >"$work/bin/apt-get"
printf '#!/bin/sh\nexec "$@"\n' >"$work/bin/sudo"
chmod +x "$work/bin"/*
status=0
PATH=$work/bin:$PATH bash "$root/scripts/build-windows.sh" >"$work/out" 2>&1 || status=$?
((status != 0)) || fail "build-windows.sh went on after apt refused to install"
install=$(grep install "$work/apt.log" || true)
for p in g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 mingw-w64-x86-64-dev wine64 cmake; do
  [[ " $install " == *" $p "* ]] || fail "build-windows.sh did not ask for $p: $install"
done
grep -q 'missing tool' "$work/out" && fail "build-windows.sh looked for the cross compiler before installing it"

if ((failures)); then
  echo "$failures check(s) failed"
  exit 1
fi
echo "all checks passed"
