#!/usr/bin/env bash
# Hostile answers at every prompt of the real program, and the end of input in the middle of
# every screen: the program never crashes or hangs, answers each with its message, keeps the
# database exactly as it should be, and never leaves the console coloured. A line past the bound
# on answers costs no memory at any prompt; a path is never cut short at a NUL; a folder that
# takes no file is named; and a name that is not UTF-8 is shown as its bytes.
# Usage: hostile.sh path/to/tarvo
source "$(dirname "$0")/lib.sh"
export LC_ALL=C.UTF-8  # for the \u escapes below
# The system's own interpreter: it starts much faster than a version manager's shim.
py=/usr/bin/python3
[[ -x $py ]] || py=python3

# The hostile answers, one file each, without a line end; "big" is the longest answer kept.
limit=65536
mkdir -p h
: > h/empty
head -c $limit /dev/zero | tr '\0' x > h/big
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
# feed [--no-end | --record]: runs the program on ./in (with --no-end the last line end is cut
# off), leaves its output in ./out, and checks that it ended with success and left no colour
# behind. With --record the input ends only once the stub's record is whole: the stub starts
# detached, and one that starts only after the program has ended finds the fake clock's shared
# state gone with it. A minute is only a safety net.
record_whole() { [[ -s $TARVO_STUB_LOG && -z $(tail -c 1 "$TARVO_STUB_LOG") ]]; }
feed() {
  if [[ ${1:-} == --no-end ]]; then truncate -s -1 in; fi
  local record=${1:-}
  set +e
  { cat in; [[ $record != --record ]] || wait_until "the stub's record" record_whole; } |
    timeout 60 "$UNTIL_ALL_END" "$FAST_CLOCK" '+0 x50' "$TARVO" > out 2>&1
  STATUS=${PIPESTATUS[1]}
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
answers "${args[@]}" 0004 "$(head -c $((limit - 5)) /dev/zero | tr '\0' 0)99999"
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
# One more visit of each list: controls shown as their pictures, bytes that are not UTF-8 as
# their escapes, and
# nothing of a stored name reaches the console as a control sequence.
answers 0001 x 0002 x
feed
expect_count $'\n1.\n' 2
expect_count $'\n2.'"$(cat h/big)"$'\n' 2
expect_count $'\n3.\\xff\\xfe\\xc3\n' 2
expect_count $'\n4.a\u2400b\n' 2
expect_count $'\n5.a\u240db\u241b[2J\u241b]0;title\u2407\u241b[91m\n' 2
expect_count $'\e]0;' 0
expect_count $'\e[91m' 0

# Opening the stored paths: the one with a NUL byte is refused by name, not cut short; the
# longest is handed over whole, and the control characters go over unchanged. One run each
# hands over its path: the stubs would write their records into one another.
# opened ANSWER...: runs the program on the answers, which end once the stub has recorded its call.
opened() {
  : > "$TARVO_STUB_LOG"
  answers "$@"
  feed --record
}
opened 0001 400 4 0002 400 4 0001 400 5
expect_count $'无法打开网址 a\u2400b：其中含有空字符（NUL），无法原样传递' 1
expect_count $'无法打开 a\u2400b：其中含有空字符（NUL），无法原样传递' 1
expect_equal "$(cat "$TARVO_STUB_LOG")" "xdg-open [$(cat h/escape)]" "what xdg-open was given"
opened 0001 400 2
expect_equal "$(cat "$TARVO_STUB_LOG")" "xdg-open [$(cat h/big)]" "what xdg-open was given for the longest"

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

# --- a line past the bound at every prompt ---
# Each run has one line of 80 MB, more than the whole address space it is allowed: the line is
# skipped, never stored, and the screen answers it as a bad answer (or, where it would store or
# use it, says it was too long). Back at the menu, 9999 then ends the program with success.
# AddressSanitizer maps terabytes of shadow memory, so a sanitized program runs without the limit.
long=$((80 << 20))
limit_as=(prlimit --as=$((64 << 20)) --)
[[ -z ${TARVO_E2E_SANITIZED:-} ]] || limit_as=()
too_long="输入超过 65536 字节，已舍弃"
long_cases=(
  "@long|你输入的命令有误，请按照提示输入!"
  "0001 @long|请按要求操作"
  "0002 @long|请按要求操作"
  "0001 100 @long p|新增失败：$too_long"
  "0002 100 n @long|新增失败：$too_long"
  "0001 200 1 @long p|修改失败：$too_long"
  "0002 200 1 n @long|修改失败：$too_long"
  "0001 200 @long n p|"
  "0002 300 @long|"
  "0001 400 @long|"
  "0004 @long|端口号必须是一个整数，如 8080"
  "0005 @long|您的输入格式可能有误 请检查"
  "0007 @long 1 1|出生年份必须是一个整数，如 2000"
  "0007 2000 @long 1|出生月份必须是一个整数，如 3"
  "0007 2000 1 @long|出生日必须是一个整数，如 20"
  "0011 @long p.png|生成失败：$too_long"
  "0011 hi @long|生成失败：$too_long"
)
# stream ANSWER...: each answer and a line end, "@long" as the long line, made as it is read.
stream() {
  for a in "$@"; do
    if [[ $a == @long ]]; then head -c $long /dev/zero | tr '\0' 7; else printf '%s' "$a"; fi
    printf '\n'
  done
}
before_url=$(rows urllist)
before_app=$(rows applist)
: > "$TARVO_STUB_LOG"
for c in "${long_cases[@]}"; do
  read -r -a parts <<<"${c%%|*}"
  message=${c#*|}
  set +e
  stream "${parts[@]}" 9999 | "$UNTIL_ALL_END" "${limit_as[@]}" timeout 60 "$FAST_CLOCK" '+0 x50' "$TARVO" > out 2>&1
  status=${PIPESTATUS[1]}
  set -e
  expect_equal "$status" 0 "exit status after ${c%%|*}"
  if [[ -n $message ]]; then expect_count "$message" 1; else expect_count "失败" 0; fi
  expect_equal "$(tail -c 64 out | grep -c '请输入要使用的功能:$')" 1 "back at the menu after ${c%%|*}"
  runs=$((runs + 1))
  cp out "outs/$runs"
done
expect_rows urllist "$before_url"
expect_rows applist "$before_app"
expect_equal "$(cat "$TARVO_STUB_LOG")" "" "programs started by long lines"

# --- a picture path with a NUL, and one that is not UTF-8 ---
mkdir -p photos
"$py" - photos/good.png <<'EOF'
import struct, sys, zlib
def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
rows = b"".join(b"\0" + bytes((x * 8 + y * 8) % 256 for x in range(32)) for y in range(32))
png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 32, 32, 8, 0, 0, 0, 0))
open(sys.argv[1], "wb").write(png + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))
EOF
printf 'photos/good.png\0junk' > h/nulpath
printf 'photos/\xff\xfe.png' > h/notutf8
answers 0011 hi @nulpath 0011 hi @notutf8
feed
expect_count $'生成失败：图片路径中含有空字符（NUL），无法使用：photos/good.png\u2400junk' 1
expect_count '生成失败：找不到图片：photos/\xff\xfe.png' 1
expect_equal "$(ls qrimg 2>/dev/null)" "" "codes made from a path cut short"
answers 0011 hi photos/good.png
feed
expect_count "生成完毕 请在qrimg目录查看" 1

# --- a working folder that takes no new file, beside a my.db3 that can be written ---
# SQLite writes its journal beside the file, so an add fails; the message names the folder. A
# read-only my.db3 in a writable folder keeps its own message. Root ignores permission bits, so
# there the folder (or the file) is made read-only by a bind mount in a mount namespace of its own.
mkdir -p real view
(cd real && printf '0001\nx\n9999\n' | "$TARVO" >/dev/null 2>&1)  # a my.db3 with its tables
# add_in DIR: one add run in DIR; its output is left in $WORK/out, its exit status in $WORK/status.
add_in() {
  (cd "$1" && printf '0001\n100\nn\np\n9999\n' | timeout 60 "$FAST_CLOCK" '+0 x50' "$TARVO" >"$WORK/out" 2>&1
    echo $? >"$WORK/status")
}
# read_only folder|file: the add with that one read-only.
read_only() {
  if [[ $(id -u) != 0 ]]; then
    local what=real
    [[ $1 == folder ]] || what=real/my.db3
    chmod a-w "$what"
    add_in real
    chmod u+w "$what"
    return
  fi
  local mounts="mount --bind real view && mount --bind real/my.db3 view/my.db3 && mount -o remount,bind,ro view/my.db3"
  [[ $1 == file ]] || mounts="mount --bind real view && mount -o remount,bind,ro view && mount --bind real/my.db3 view/my.db3"
  unshare -rm bash -c "$mounts && $(declare -f add_in); $(declare -p TARVO FAST_CLOCK WORK); add_in view"
}
if [[ $(id -u) == 0 ]] && ! unshare -rm bash -c 'mount --bind real view && mount -o remount,bind,ro view && ! touch view/x' 2>/dev/null; then
  echo "SKIP: the read-only folder: running as root, and no mount namespace can be made here (unshare -rm)"
else
  dir=$WORK/real
  [[ $(id -u) != 0 ]] || dir=$WORK/view
  read_only folder
  expect_count "新增失败：当前目录不可写，无法保存快捷方式：$dir" 1
  expect_equal "$(cat status)" 0 "exit status in a read-only folder"
  read_only file
  expect_count "新增失败：数据库文件 my.db3 是只读的，无法写入" 1
  expect_equal "$(cat status)" 0 "exit status with a read-only my.db3"
  (cd real && expect_rows urllist "")
fi

check_colours
finish
