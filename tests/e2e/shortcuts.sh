#!/usr/bin/env bash
# End to end: the real program keeps shortcuts in ./my.db3 of an empty directory and opens them
# through xdg-open, here a stub first on PATH that records its arguments and talks on both
# output streams (which must reach nobody); saved programs start themselves.
# Usage: shortcuts.sh path/to/tarvo
set -euo pipefail

tarvo=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
FAST_CLOCK=$(realpath "$(dirname "${BASH_SOURCE[0]}")/fast-clock")
# Each run returns once the programs it started detached have ended too, their records written.
UNTIL_ALL_END=$(realpath "$(dirname "${BASH_SOURCE[0]}")/until-all-end")
mkdir -p "$work/run" "$work/stubs" "$work/calls" "$work/empty" "$work/pending"

# Each call leaves one file with its arguments separated by NUL bytes, moved into calls/ whole.
cat >"$work/stubs/xdg-open" <<EOF
#!/usr/bin/env bash
echo "xdg-open: stub talking on standard output"
echo "xdg-open: stub talking on standard error" >&2
f=\$(mktemp "$work/pending/call.XXXXXX")
printf '%s\0' "\$@" >"\$f"
mv "\$f" "$work/calls/"
EOF
chmod +x "$work/stubs/xdg-open"

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
# calls_at_least N: N calls have been recorded whole.
calls_at_least() { (($(find "$work/calls" -type f | wc -l) >= $1)); }
# [CALLS=N] run PATH ANSWER...: runs the program in the work directory with the given answers, one
# per line. With CALLS, the last answer waits until that many started programs have recorded
# their call: they start detached, and one that starts only after the program has ended finds
# the fake clock's shared state gone with it. A minute is only a safety net.
run() {
  local path=$1 calls=${CALLS:-0}
  shift
  answer() {
    (($# < 2)) || printf '%s\n' "${@:1:$#-1}"
    local deadline=$((SECONDS + 60))
    while ! calls_at_least "$calls" && ((SECONDS < deadline)); do sleep 0.05; done
    printf '%s\n' "${@: -1}"
  }
  (cd "$work/run" && answer "$@" | "$UNTIL_ALL_END" "$FAST_CLOCK" '+0 x50' env PATH="$path" "$tarvo") >"$work/out" 2>&1
}
count() { grep -cF -- "$1" "$work/out" || true; }

url="https://example.com/a b?x=1&y='2';z"
app='/opt/my app/run me --flag "q"'

# A fresh directory: add, list, open, delete, for both lists.
CALLS=2 run "$work/stubs:$PATH" \
  0001 100 "示例 网址" "$url" \
  0001 400 1 \
  0002 100 "编辑器" "$app" \
  0002 400 " 1" \
  0002 400 1 \
  0001 300 01 \
  0001 x \
  9999 || fail "the program did not end with success"

[[ -f "$work/run/my.db3" ]] || fail "no my.db3 was made in the working directory"
[[ $(count "1.示例 网址") == 2 ]] || fail "the saved address was not listed on the two visits before its deletion"
[[ $(count "1.编辑器") == 2 ]] || fail "the saved program was not listed on each later visit"
[[ $(count "请按要求操作") == 1 ]] || fail "the wrong action code was not answered once"
[[ $(count "失败") == 0 ]] || fail "a store operation failed: $(grep -F 失败 "$work/out")"

calls=$(find "$work/calls" -type f | wc -l)
[[ $calls == 2 ]] || fail "expected 2 xdg-open calls (\" 1\" must open nothing), got $calls"
seen_url=0 seen_app=0
for f in "$work"/calls/call.*; do
  [[ -e $f ]] || continue
  mapfile -d '' -t args <"$f"
  if ((${#args[@]} != 1)); then
    fail "xdg-open got ${#args[@]} arguments: ${args[*]}"
  elif [[ ${args[0]} == "$url" ]]; then
    seen_url=1
  elif [[ ${args[0]} == "$app" ]]; then
    seen_app=1
  else
    fail "xdg-open got an unexpected argument: ${args[0]}"
  fi
done
((seen_url)) || fail "the web address was not handed to xdg-open as one argument"
((seen_app)) || fail "the program path was not handed to xdg-open as one argument"
[[ $(count "stub talking") == 0 ]] || fail "the opener's output reached the console: $(grep -F 'stub talking' "$work/out")"


# No xdg-open at all: one line says so, and the program goes on to the menu.
run "$work/empty" 0002 400 1 9999 || fail "the program did not end with success without xdg-open"
[[ $(count "无法启动 xdg-open：系统中找不到这个程序") == 1 ]] || fail "a missing xdg-open was not reported"

# Saved programs start by themselves, detached, their whole path one name: by path, in the
# quotes "Copy as path" leaves, and by name on PATH. They talk too, to nobody.
rm -rf "$work/calls" "$work/run/my.db3" && mkdir "$work/calls"
mkdir -p "$work/my tools"
program="$work/my tools/say 'hi' now.sh"
cat >"$program" <<EOF
#!/usr/bin/env bash
echo "program talking on standard output"
echo "program talking on standard error" >&2
f=\$(mktemp "$work/pending/program.XXXXXX")
printf '%s\0' "\$(basename "\$0")" "\$#" >"\$f"
mv "\$f" "$work/calls/"
EOF
chmod +x "$program"
cp "$program" "$work/stubs/mytool"
CALLS=3 run "$work/stubs:$PATH" 0002 100 a "$program" 0002 100 b "\"$program\"" 0002 100 c mytool \
  0002 400 1 0002 400 2 0002 400 3 9999 || fail "the program did not end with success starting programs"
started=$(for f in "$work"/calls/*; do [[ -e $f ]] && tr '\0' ' ' <"$f" && echo; done | sort | tr '\n' '|')
[[ $started == "mytool 0 |say 'hi' now.sh 0 |say 'hi' now.sh 0 |" ]] ||
  fail "the saved programs started as: $started"
[[ $(count "talking") == 0 ]] || fail "a started program's output reached the console: $(grep -F talking "$work/out")"

# A bare CR before the end of input ends the last line: the path is stored without it.
rm -rf "$work/calls" "$work/run/my.db3" && mkdir "$work/calls"
(cd "$work/run" && printf '0002\n100\nn1\np1\r' | "$FAST_CLOCK" '+0 x50' "$tarvo") >"$work/out" 2>&1 ||
  fail "the program did not end with success after a final CR"
CALLS=1 run "$work/stubs:$PATH" 0002 400 1 9999 || fail "the program did not end with success"
mapfile -d '' -t args < <(cat "$work"/calls/call.* 2>/dev/null)
[[ ${args[*]-} == p1 ]] || fail "the path added before a final CR was opened as: $(printf '%q ' "${args[@]}")"

# A file that is not a database: one line with the reason; the file is left as it was.
echo "not a database" >"$work/run/my.db3"
run "$work/stubs:$PATH" 0001 0002 9999 || fail "the program did not end with success on a broken file"
[[ $(count "读取列表失败：my.db3 不是数据库文件") == 2 ]] || fail "a file that is not a database was not reported"
[[ $(cat "$work/run/my.db3") == "not a database" ]] || fail "the broken file was changed"

if ((failures)); then
  echo "--- last output ---"
  cat "$work/out"
  echo
  echo "0 passed, $failures failed"
  exit 1
fi
echo "e2e shortcuts: all checks passed"
