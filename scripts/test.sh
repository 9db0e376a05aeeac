#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the normal build, then the whole suite
# again under AddressSanitizer and UndefinedBehaviorSanitizer in the clang tree that also holds the
# fuzz targets, clang-tidy, the packages, fuzzing, and the Windows build under Wine. Each step's
# wall time is printed as it ends and again in a table at the end, so that the slowest step shows,
# with the processor time it used (user + system, of all its processes): on a busy machine only
# the latter compares across runs.
#
# The tools the tests run, the packages of the later steps, and the Windows libraries, program,
# clang-tidy of its platform layer and tests under Wine need nothing of the Linux steps: they run
# from the start in the background, where they also use the processor time that downloads and
# waiting tests leave idle. The steps that need them wait for them and show their output. (Not at
# a lower priority: on a machine shared with other work that would starve them.)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

# Each test run's output is kept so the counts can be added up at the end.
logs=$(mktemp -d)
step_times=()
started=$SECONDS
current=
background=  # the process of the background work until it has ended
stop_tree() {  # pid: that process and everything it started
  local child
  for child in $(pgrep -P "$1"); do stop_tree "$child"; done
  kill "$1" 2>/dev/null || true
}
# Seconds of processor time used so far by this shell's finished children. "times" is a builtin
# that must run in this shell, not in a command substitution, hence the file.
children_cpu() {
  times >"$logs/times-$BASHPID"
  awk 'NR == 2 { split($1, u, /[ms]/); split($2, s, /[ms]/); printf "%d\n", u[1] * 60 + u[2] + s[1] * 60 + s[2] }' "$logs/times-$BASHPID"
}
summary() {
  [[ -z $background || -f $logs/bg.done ]] || stop_tree "$background"
  [[ -z $current ]] || step_times+=("$(printf '%5d s %6s s  %s (failed)' $((SECONDS - step_t0)) - "$current")")
  if ((${#step_times[@]})); then
    echo "== step times: wall, processor =="
    printf '%s\n' "${step_times[@]}"
    children_cpu >"$logs/cpu"
    # The background's time is its parts' own: it is no child of this shell (start_background).
    local cpu
    cpu=$({ cat "$logs/cpu" "$logs"/bg-*.status 2>/dev/null || true; } |
      awk 'NF == 1 { t += $1 } NF == 3 { t += $3 } END { print t + 0 }')
    printf '%5d s %6d s  total\n' $((SECONDS - started)) "$cpu"
  fi
  rm -rf "$logs"
}
trap summary EXIT

# Called plainly, never in a condition, so that errexit still stops a step at its first failure.
step() {  # title, function
  echo "== $1 =="
  current=$1 step_t0=$SECONDS
  children_cpu >"$logs/cpu"
  local cpu0
  cpu0=$(cat "$logs/cpu")
  "$2"
  children_cpu >"$logs/cpu"
  local cpu=$(($(cat "$logs/cpu") - cpu0))
  step_times+=("$(printf '%5d s %6d s  %s' $((SECONDS - step_t0)) "$cpu" "$1")")
  echo "-- $1: $((SECONDS - step_t0)) s, processor $cpu s"
  current=
}

# Only what the first build needs (and dpkg-dev, for Debian's build flags). The tools its tests
# run, and the packages of the Windows build, the clang tree and the packaging, the larger part,
# are installed in the background, where their download and unpacking overlap that build instead
# of delaying it.
setup() { TARVO_SETUP_TESTS=0 TARVO_SETUP_EXTRA=dpkg-dev bash scripts/setup.sh; }

# Each part of the background work logs to its own file and leaves "status seconds cpu" beside it.
background_part() {  # name, command...
  local name=$1 t0=$SECONDS status=0 cpu0
  shift
  children_cpu >"$logs/cpu-$name"
  cpu0=$(cat "$logs/cpu-$name")
  "$@" >"$logs/bg-$name.log" 2>&1 || status=$?
  children_cpu >"$logs/cpu-$name"
  echo "$status $((SECONDS - t0)) $(($(cat "$logs/cpu-$name") - cpu0))" >"$logs/bg-$name.status"
  return "$status"
}
# Started twice removed, so that it is no child of this shell and its processor time is not
# counted in whichever step happens to be running when it ends; an early end of CI stops it
# (summary).
start_background() {
  ( {
    echo "$BASHPID" >"$logs/bg.pid"
    # Failures are shown at the step that waits for the part. The tests under Wine come last:
    # they mostly wait (for Wine, and for the program's own pauses, which no fake clock reaches
    # there), and so leave the processors to the fuzzers, which run at the same time.
    if background_part test-packages bash scripts/setup.sh &&
      background_part packages env TARVO_SETUP_WINDOWS=1 TARVO_SETUP_PACKAGING=1 TARVO_SETUP_FUZZ=1 \
        bash scripts/setup.sh; then
      # The Wine prefix is made beside the Windows build: that mostly waits, and the package
      # check, the first to run a program under Wine, would otherwise wait for it.
      background_part wine-prefix bash -c 'source scripts/windows-wine.sh && windows_wine_start && windows_wine_stop' &
      if background_part windows-build bash -c 'bash scripts/windows-deps.sh && TARVO_WIN_TESTS=ON bash scripts/build-windows.sh'; then
        background_part windows-tidy bash scripts/tidy.sh --windows || true
        # The package check runs the zip's program in the same Wine prefix, whose server the tests
        # under Wine end as they start.
        until [[ -f $logs/packages.done ]]; do sleep 1; done
        background_part windows-tests bash scripts/test-windows.sh || true
      fi
      wait
    fi
    touch "$logs/bg.done"
  } & )
  until [[ -s $logs/bg.pid ]]; do sleep 0.1; done
  background=$(cat "$logs/bg.pid")
}
# Shows one part's log and time; false when it failed or never ran.
background_result() {  # name, title
  local status seconds cpu
  echo "-- $2 (in the background) --"
  cat "$logs/bg-$1.log" 2>/dev/null || true
  [[ -f $logs/bg-$1.status ]] || { echo "$2: did not run"; return 1; }
  read -r status seconds cpu <"$logs/bg-$1.status"
  echo "-- $2: $seconds s in the background, processor $cpu s, status $status"
  step_times+=("$(printf '%5d s %6d s  %s (in the background)' "$seconds" "$cpu" "$2")")
  [[ $status == 0 ]]
}
# Waits until a file of the background work is there, or the background work has ended.
wait_for() {  # file, what it stands for
  local t0=$SECONDS
  while [[ ! -f $1 && ! -f $logs/bg.done ]] && kill -0 "$background" 2>/dev/null; do sleep 1; done
  echo "-- waited $((SECONDS - t0)) s for $2"
}
wait_part() { wait_for "$logs/bg-$1.status" "the background's $1"; }  # name
# The first build's tests and the steps after it need packages the background installs (apt runs
# one at a time, so they cannot install their own meanwhile).
wait_installed() {  # part, what it installs
  wait_part "$1"
  local status=1 seconds cpu
  [[ ! -f $logs/bg-$1.status ]] || read -r status seconds cpu <"$logs/bg-$1.status"
  if [[ $status != 0 ]]; then
    cat "$logs/bg-$1.log" 2>/dev/null || true
    echo "$2 could not be installed"
    return 1
  fi
}
wait_background() {
  [[ -n $background ]] || return 0
  wait_for "$logs/bg.done" "the background work"
  background=
}

# The tree the .deb is made from, with the tests and benchmarks beside the program: the tests run
# on the very program that is packaged, and it is compiled once.
build_and_test() {
  TARVO_SETUP_TESTS=0 TARVO_PKG_TREE=build bash scripts/package.sh --configure -DBUILD_TESTING=ON -DTARVO_BENCHMARKS=ON
  cmake --build build -j"$(nproc)"
  wait_installed test-packages "the tools the tests run"
  (cd build && ctest --output-on-failure -j2) 2>&1 | tee "$logs/linux"
}

# The suite again in the clang tree of the fuzz targets (AddressSanitizer, UndefinedBehaviorSanitizer
# and leak checks), built once for both.
sanitizers() {
  wait_installed packages "the packages of the later steps"
  bash scripts/fuzz.sh --build-only
  # faketime is preloaded by the end-to-end tests; ASan must not insist on coming first.
  (cd build-fuzz &&
    ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
      ctest --output-on-failure -j2) 2>&1 | tee "$logs/sanitizers"
}

# Before the fuzzing, which should have the processors to itself (fuzz).
tidy() { bash scripts/tidy.sh; }

# The zip reuses the Windows build's libraries and program. Here, while the background runs the
# Windows platform layer's clang-tidy, which the fuzzers wait for.
packages() {
  wait_part windows-build
  background_result windows-build "Windows libraries, program and unit tests built"
  wait_part wine-prefix
  TARVO_PKG_TREE=build bash scripts/package.sh
  bash tests/package/check.sh
  touch "$logs/packages.done"
}

# The fuzzers run for a fixed time, so they should have the processors to themselves: they wait
# for the Windows build and its clang-tidy, and share only with the tests under Wine, which
# mostly wait. Meanwhile the Windows build has both processors.
fuzz() {
  wait_part windows-tidy
  bash scripts/fuzz.sh
}

windows() {
  wait_background
  background_result test-packages "the tools the tests run installed"
  background_result packages "packages of the Windows build, the clang tree and the packaging installed"
  # Not a failure of its own: each user of the prefix makes it when it is not there.
  background_result wine-prefix "Wine prefix made" || true
  background_result windows-tidy "clang-tidy, Windows platform layer"
  background_result windows-tests "Windows: unit tests and the dialogue under Wine"
}

step "setup" setup
start_background
step "build and test" build_and_test
step "build and test with sanitizers (clang, the fuzz tree)" sanitizers
step "clang-tidy" tidy
step "packages: built, then unpacked and used as a user would" packages
step "fuzzing" fuzz
step "Windows: clang-tidy and the tests under Wine" windows

# One closing line for the three test runs together.
cat "$logs"/* | awk '/tests passed, [0-9]+ tests failed out of [0-9]+/ { failed += $4; total += $NF }
  END { printf "tests: %d passed, %d failed\n", total - failed, failed }'
