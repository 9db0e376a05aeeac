#!/usr/bin/env bash
# Hostile answers at every prompt of the real program, and the end of input in the middle of
# every screen: the program never crashes or hangs, answers each with its message, keeps the
# database exactly as it should be, and never leaves the console coloured.
# Usage: hostile.sh path/to/tarvo
source "$(dirname "$0")/lib.sh"
export LC_ALL=C.UTF-8  # for the \u escapes below
# The system's own interpreter: it starts much faster than a version manager's shim.
py=/usr/bin/python3
[[ -x $py ]] || py=python3

# The hostile answers, one file each, without a line end.
mkdir -p h
: > h/empty
head -c $((1 << 20)) /dev/zero | tr '\0' x > h/big
printf '\xff\xfe\xc3' > h/utf8
printf 'a\0b' > h/nul
printf 'a\rb\x1b[2J\x1b]0;title\x07\x1b[91m' > h/escape
hostile=(empty big utf8 nul escape)

# answers A...: writes each answer and a line end to ./in; "@name" stands for a hostile file.
answers() {
  : > in
  for a in "$@"; do
    if [[ $a == @* ]]; then cat "h/${a#@}" >> in; else printf '%s' "$a" >> in; fi
    printf '\n' >> in
  done
}
# feed [--no-end]: runs the program on ./in (with --no-end the last line end is cut off),
# leaves its output in ./out, and checks that it ended with success and left no colour behind.
feed() {
  if [[ ${1:-} == --no-end ]]; then truncate -s -1 in; fi
  set +e
  timeout 60 "$FAST_CLOCK" '+0 x50' "$TARVO" < in > out 2>&1
  STATUS=$?
  set -e
  if [[ $STATUS != 0 ]]; then
    echo "FAIL: exit status $STATUS for input $(head -c 200 in | od -c | head -3)"
    failures=$((failures + 1))
  fi
  runs=$((runs + 1))
  cp out "outs/$runs"
}
runs=0
mkdir -p outs
# Every colour sequence of every run is reset before its line ends and at the very end.
check_colours() {
  if ! "$py" - outs/* <<'EOF'
import re, sys
for name in sys.argv[1:]:
    data = open(name, "rb").read()
    coloured = False
    for m in re.finditer(rb"\x1b\[([0-9;]*)m|\n", data):
        if m.group(0) == b"\n":
            if coloured: sys.exit("run %s: a colour runs past the end of a line at byte %d" % (name, m.start()))
        else:
            coloured = m.group(1) not in (b"", b"0")
    if coloured: sys.exit("run %s: the output ends coloured" % name)
EOF
  then failures=$((failures + 1)); fi
}
# count TEXT: how many times TEXT is in the output (TEXT may hold line ends and be 1 MB long).
count() { printf '%s' "$1" | "$py" -c 'import sys; print(open("out", "rb").read().count(sys.stdin.buffer.read()))'; }
expect_count() {
  local n
  n=$(count "$1")
  if [[ $n != "$2" ]]; then
    echo "FAIL: expected $2 × \"$(head -c 120 <<<"$1")\", found $n"
    failures=$((failures + 1))
  fi
}
# rows TABLE: every row of the table, values in hex, "-" for null (for a row-by-row comparison).
rows() {
  "$py" - "$1" <<'EOF'
import sqlite3, sys
con = sqlite3.connect("my.db3")
con.text_factory = bytes
for row in con.execute("select * from %s order by id" % sys.argv[1]):
    print(" ".join("-" if v is None else (str(v) if isinstance(v, int) else v.hex()) for v in row))
EOF
}
# row ID NAME PATH: the expected form of a row the program added; "@name" is a hostile file.
hexof() { if [[ $1 == @* ]]; then od -An -v -tx1 "h/${1#@}" | tr -d ' \n'; else printf '%s' "$1" | od -An -v -tx1 | tr -d ' \n'; fi; }
row() { echo "$1 $(hexof "$2") $(hexof "$3") - -"; }
expect_rows() {
  local actual
  actual=$(rows "$1")
  if [[ "$actual" != "$2" ]]; then
    echo "FAIL: table $1 holds other rows than expected"
    diff <(cut -c1-200 <<<"$2") <(cut -c1-200 <<<"$actual") | head -20
    failures=$((failures + 1))
  fi
}

# --- every hostile answer at every prompt that reads one ---
args=()
for h in "${hostile[@]}"; do args+=("@$h"); done
answers "${args[@]}"
feed
expect_count "你输入的命令有误，请按照提示输入!" 5

args=()
for twin in 0001 0002; do for h in "${hostile[@]}"; do args+=("$twin" "@$h"); done; done
answers "${args[@]}"
feed
expect_count "请按要求操作" 10

args=()
for h in "${hostile[@]}"; do args+=(0004 "@$h" 0005 "@$h" 0007 "@$h" 2000 1 0007 2000 "@$h" 1 0007 2000 1 "@$h"); done
answers "${args[@]}" 0004 "$(head -c 100000 /dev/zero | tr '\0' 9)"
feed
expect_count "端口号必须是一个整数，如 8080" 5
expect_count "您的输入格式可能有误 请检查" 5
expect_count "出生年份必须是一个整数，如 2000" 5
expect_count "出生月份必须是一个整数，如 3" 5
expect_count "出生日必须是一个整数，如 20" 5
expect_count "99999 未被占用" 1

# --- the shortcut screens store hostile text exactly and list it harmlessly ---
args=()
for twin in 0001 0002; do
  for h in "${hostile[@]}"; do args+=("$twin" 100 "@$h" "@$h"); done
  # Hostile ids select nothing to edit, delete or open.
  for h in "${hostile[@]}"; do args+=("$twin" 200 "@$h" E E "$twin" 300 "@$h" "$twin" 400 "@$h"); done
  args+=("$twin" x)
done
answers "${args[@]}"
feed
expected=""
for i in 1 2 3 4 5; do expected+="$(row "$i" "@${hostile[i - 1]}" "@${hostile[i - 1]}")"$'\n'; done
expect_rows urllist "${expected%$'\n'}"
expect_rows applist "${expected%$'\n'}"
expect_count "失败" 0
expect_equal "$(cat "$TARVO_STUB_LOG")" "" "programs started by hostile ids"
# One more visit of each list: controls shown as their pictures, broken UTF-8 as U+FFFD, and
# nothing of a stored name reaches the console as a control sequence.
answers 0001 x 0002 x
feed
expect_count $'\n1.\n' 2
expect_count $'\n2.'"$(cat h/big)"$'\n' 2
expect_count $'\n3.\uFFFD\uFFFD\uFFFD\n' 2
expect_count $'\n4.a\u2400b\n' 2
expect_count $'\n5.a\u240db\u241b[2J\u241b]0;title\u2407\u241b[91m\n' 2
expect_count $'\e]0;' 0
expect_count $'\e[91m' 0

# Opening the stored paths: the one with a NUL byte is refused, not cut short, and the
# 1 MB one cannot be handed over; both say so. The control characters go over unchanged.
: > "$TARVO_STUB_LOG"
answers 0001 400 4 0002 400 4 0001 400 2 0001 400 5
feed
expect_count "无法启动 xdg-open：要交给它的文字中含有空字符（NUL），无法原样传递" 2
expect_count "无法启动 xdg-open：要交给它的文字太长，系统无法传递" 1
for _ in $(seq 50); do [[ -s $TARVO_STUB_LOG ]] && break; sleep 0.1; done
sleep 0.2
expect_equal "$(cat "$TARVO_STUB_LOG")" "xdg-open [$(cat h/escape)]" "what xdg-open was given"

# --- the end of input in the middle of every screen ---
# Each case ends the input at another prompt (or after a screen without one); the program ends
# quietly with success and a half-typed add or edit changes nothing.
before_url=$(rows urllist)
before_app=$(rows applist)
cases=(
  "0001" "0001|100" "0001|100|name" "0001|200" "0001|200|1" "0001|200|1|n" "0001|300" "0001|400"
  "0002" "0002|100" "0002|100|name" "0002|200|1|n" "0002|300" "0002|400"
  "0003" "0004" "0005" "0006" "0007" "0007|2000" "0007|2000|3" "0008" "0009" "0010" "0011"
)
for c in "${cases[@]}"; do
  IFS='|' read -r -a parts <<<"$c"
  answers "${parts[@]}"
  feed
done
expect_rows urllist "$before_url"
expect_rows applist "$before_app"

# The last answer without its line end is still a whole answer: the add is kept.
answers 0001 100 "末行" "http://last"
feed --no-end
expect_rows urllist "$before_url"$'\n'"$(row 6 "末行" "http://last")"

check_colours
finish
