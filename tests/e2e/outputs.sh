#!/usr/bin/env bash
# What `tarvo qr` writes into and what it refuses, on the real program: links followed and kept,
# a FIFO, a pipe and a device written through, a folder, a missing folder and a read-only file
# refused with nothing changed; a batch that refuses two lines writing one file, tells failures in
# line order and sums up; lists from a pipe with CR LF and a byte-order mark; standard input that
# is a folder; a closed pipe on standard output and on standard error; a batch ended by SIGTERM
# leaving no temporary file; a link loop as the picture; a very long argument cut when echoed.
set -euo pipefail
tarvo=$(realpath "$1")
for tool in zbarimg python3 timeout; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool missing"; exit 77; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
reads() {
  local got
  got=$(zbarimg -q --raw -Sbinary "$1" 2>/dev/null) || { fail "zbar found no code in $1"; return; }
  [[ $got == "$2" ]] || fail "zbar read $1 as: $got"
}
# A picture of noise: its codes are PNG files far larger than a pipe's buffer.
python3 - <<'EOF'
import random, struct, zlib
w = h = 480
rng = random.Random(1)
raw = b"".join(b"\0" + bytes(rng.getrandbits(8) for _ in range(w * 3)) for _ in range(h))
def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
with open("pic.png", "wb") as f:
    f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 1)) + chunk(b"IEND", b""))
EOF
# status COMMAND...: runs it, leaving its status in $status.
status() { set +e; "$@"; status=$?; set -e; }

# A link: followed, the link kept.
ln -s real.png link.png
"$tarvo" qr -o link.png 'through a link' pic.png || fail "link: status $?"
[[ -L link.png ]] || fail "the link was replaced"
reads real.png 'through a link'
# A link to standard output, piped on.
ln -s /proc/self/fd/1 out-link.png
"$tarvo" qr -o out-link.png 'into a pipe' pic.png | cat >x.png || fail "link to a pipe: status ${PIPESTATUS[0]}"
[[ -L out-link.png ]] || fail "the link to standard output was replaced"
reads x.png 'into a pipe'
"$tarvo" qr -o /dev/stdout 'dev stdout' pic.png | cat >y.png || fail "-o /dev/stdout: status ${PIPESTATUS[0]}"
reads y.png 'dev stdout'
[[ -L /dev/stdout || -c /dev/stdout ]] || fail "/dev/stdout was replaced"
# A FIFO with a reader at its other end.
mkfifo fifo.png
cat fifo.png >got.png &
reader=$!
"$tarvo" qr -o fifo.png 'through a fifo' pic.png || fail "fifo: status $?"
wait "$reader"
[[ -p fifo.png ]] || fail "the FIFO was replaced"
reads got.png 'through a fifo'
# A private copy of /dev/null, where the system lets one be made.
if mknod n c 1 3 2>/dev/null; then
  "$tarvo" qr -o n 'into a device' pic.png || fail "device: status $?"
  [[ -c n ]] || fail "the device was replaced"
fi

# Refused, naming what is wrong, changing and making nothing.
mkdir adir
printf 'old' >ro.png
chmod 444 ro.png
for case in 'adir|输出文件是一个文件夹：adir' 'missing/sub/x.png|输出文件夹不存在：missing/sub' \
            'ro.png|输出文件是只读的：ro.png'; do
  output=${case%%|*}
  status "$tarvo" qr -o "$output" text pic.png 2>err.txt
  [[ $status == 1 && $(cat err.txt) == "tarvo qr：生成失败：${case#*|}" ]] || fail "-o $output: $status $(cat err.txt)"
done
[[ ! -e missing && $(cat ro.png) == old && -z $(ls adir) ]] || fail "a refused output changed something"
[[ -z $(ls -- *.tmp 2>/dev/null) ]] || fail "temporary files left: $(ls -- *.tmp)"

# A batch of 24 lines, every fifth picture missing: the failures in line order and the sum.
mkdir out
for i in $(seq 1 24); do
  picture=pic.png
  ((i % 5 == 0)) && picture=none.png
  printf 'code %s\t%s\tout/%s.png\n' "$i" "$picture" "$i"
done >list.tsv
status "$tarvo" qr --batch list.tsv 2>err.txt
expected=$'第5行：找不到图片：none.png\n第10行：找不到图片：none.png\n第15行：找不到图片：none.png\n第20行：找不到图片：none.png\n共24行：生成20个，失败4个'
[[ $status == 1 && $(cat err.txt) == "$expected" ]] || fail "batch of 24: $status $(cat err.txt)"
[[ $(ls out | wc -l) == 20 ]] || fail "batch of 24 made $(ls out | wc -l)"
# Two lines writing one file, named two ways: both refused, nothing made.
printf 'a\tpic.png\tone.png\nb\tpic.png\tsame.png\nc\tpic.png\t./out/../same.png\n' >clash.tsv
status "$tarvo" qr --batch clash.tsv 2>err.txt
[[ $status == 2 ]] || fail "clash: status $status"
grep -q '^第2行：与第3行' err.txt && grep -q '^第3行：与第2行' err.txt || fail "clash not named: $(cat err.txt)"
[[ ! -e one.png && ! -e same.png ]] || fail "a clashing batch made codes"

# Lists as a shell makes them: <(…) with CR LF and a blank line, and a byte-order mark.
status "$tarvo" qr --batch <(printf 'a\tpic.png\ts1.png\r\n\r\nb\tpic.png\ts2.png\r\n') 2>err.txt
[[ $status == 0 ]] || fail "list from <(…): $status $(cat err.txt)"
reads s1.png a
reads s2.png b
printf '\xef\xbb\xbfhello\tpic.png\tbom.png\n' | "$tarvo" qr --batch - 2>err.txt || fail "list with a mark: $(cat err.txt)"
reads bom.png hello
status "$tarvo" qr --batch adir 2>err.txt
[[ $status == 2 ]] || fail "a folder as list: $status"

# Standard input that is a folder is no content.
status "$tarvo" qr -o e.png - pic.png </ 2>err.txt
[[ $status == 2 && ! -e e.png ]] || fail "folder on standard input: $status $(cat err.txt)"

# Closed pipes: standard output gone is status 1; standard error gone still makes every code.
set +e
"$tarvo" qr -o - hello pic.png 2>err.txt | head -c 1 >/dev/null
status=${PIPESTATUS[0]}
set -e
[[ $status == 1 ]] && grep -q '无法写入标准输出' err.txt || fail "closed standard output: $status $(cat err.txt)"
rm -rf out && mkdir out
for i in $(seq 1 40); do
  picture=pic.png
  ((i % 5 == 0)) && picture=none.png
  printf 'code %s\t%s\tout/%s.png\n' "$i" "$picture" "$i"
done >forty.tsv
set +e
"$tarvo" qr --batch forty.tsv 2>&1 >/dev/null | head -c 1 >/dev/null
status=${PIPESTATUS[0]}
set -e
[[ $status == 1 && $(ls out | wc -l) == 32 ]] || fail "standard error gone: status $status, $(ls out | wc -l) made"

# SIGTERM in the middle of a batch: no temporary file, every file under its name whole.
rm -rf out && mkdir out
for i in $(seq 1 60); do printf 'code %s\tpic.png\tout/%s.png\n' "$i" "$i"; done >sixty.tsv
"$tarvo" qr --size 2000 --batch sixty.tsv 2>/dev/null &
batch=$!
# Wait for the first code, so the batch is surely writing.
timeout 60 bash -c 'until compgen -G "out/*.png" >/dev/null; do :; done' || fail "the batch made nothing"
kill -TERM "$batch"
status wait "$batch"
[[ $status == 143 ]] || fail "SIGTERM: status $status"
[[ -z $(ls out | grep -v '\.png$' || true) ]] || fail "left in out/: $(ls out | grep -v '\.png$')"
for f in out/*.png; do
  python3 -c 'import sys; d = open(sys.argv[1], "rb").read(); sys.exit(not d.endswith(b"IEND\xaeB`\x82"))' "$f" ||
    fail "$f is not a whole PNG"
done

# A link loop as the picture has a reason of its own; a very long argument is cut when echoed.
ln -s loop1 loop2 && ln -s loop2 loop1
status "$tarvo" qr -o l.png x loop1 2>err.txt
[[ $status == 1 ]] && grep -q '符号链接形成循环' err.txt || fail "link loop: $(cat err.txt)"
status "$tarvo" workday "$(printf '9%.0s' $(seq 1 100000))" 2>err.txt
[[ $status == 2 && $(wc -c <err.txt) -lt 1000 ]] || fail "long date echoed: $(wc -c <err.txt) bytes"

((failures == 0)) || { echo "$failures check(s) failed"; exit 1; }
echo "outputs: all checks passed"
