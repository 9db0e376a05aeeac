#!/usr/bin/env bash
# The command line of the real binary: --version, --help and -h answer on standard output and
# succeed; anything else is one line on standard error and status 2. None of them starts the
# menu, reads input or leaves anything in the working directory.
#   Usage: arguments.sh path/to/tarvo VERSION
source "$(dirname "$0")/lib.sh"
version=$2
mkdir here
cd here

# run ARGS...: sets OUT, ERR and STATUS; input is a menu dialogue that must not be read.
run() {
  set +e
  OUT=$(printf '0011\nx\n9999\n' | timeout 60 "$TARVO" "$@" 2>../err.txt)
  STATUS=$?
  set -e
  ERR=$(cat ../err.txt)
}

run --version
expect_equal "$OUT" "tarvo $version" "--version output"
expect_equal "$STATUS" 0 "--version status"
expect_equal "$ERR" "" "--version standard error"

run --help
expect_equal "$STATUS" 0 "--help status"
expect_equal "$ERR" "" "--help standard error"
expect_contains "my.db3"
expect_contains "qrimg/myqr.png"
expect_contains "不带参数运行即进入菜单"
help=$OUT
run -h
expect_equal "$OUT" "$help" "-h output"
expect_equal "$STATUS" 0 "-h status"
run --version --help extra
expect_equal "$OUT" "$help" "--help among other words"
expect_equal "$STATUS" 0 "--help among other words: status"

for args in "--bogus" "-v" "--version x" "$(printf '\e[2J')"; do
  read -r -a words <<<"$args"
  [[ -n $args ]] || words=("")
  run "${words[@]}"
  expect_equal "$STATUS" 2 "status for: $args"
  expect_equal "$OUT" "" "standard output for: $args"
  expect_equal "$(wc -l <../err.txt)" 1 "one line on standard error for: $args"
  [[ $ERR == tarvo：* ]] || { echo "FAIL: unclear error line: $ERR"; failures=$((failures + 1)); }
  [[ $ERR != *$'\e'* ]] || { echo "FAIL: control sequence passed through: $args"; failures=$((failures + 1)); }
done

expect_equal "$(ls -A)" "" "working directory after the arguments"
finish
