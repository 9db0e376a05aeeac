#!/usr/bin/env bash
# The real program under small address-space limits (prlimit --as): 0005 with speech that cannot
# start, the modules loaded on first use failing for what they lack, a poster code within 128 MiB
# and sixty of them on every core within 1 GiB.
# Usage: limits.sh path/to/tarvo
set -euo pipefail
tarvo=$(realpath "${1:?usage: limits.sh path/to/tarvo}")
# The sanitizers reserve terabytes of address space: no limit can be set under them.
[[ -z ${TARVO_E2E_SANITIZED:-} ]] || { echo "skipped: sanitized build"; exit 77; }
for tool in prlimit zbarimg python3; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool missing"; exit 77; }
done
fast_clock=$(realpath "$(dirname "${BASH_SOURCE[0]}")/fast-clock")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
mib() { echo $(($1 * 1024 * 1024)); }
# A photo-like picture: gradients, a disc and noise.
python3 - <<'EOF'
import random, struct, zlib
w, h = 1200, 900
random.seed(7)
rows = bytearray()
for y in range(h):
    rows.append(0)
    for x in range(w):
        disc = (x - w / 2) ** 2 + (y - h * 0.45) ** 2 < h * h * 0.08
        n = random.randrange(24)
        rows += bytes((min(255, (200 if disc else x * 255 // w) + n), y * 255 // h, min(255, (60 if disc else 160) + n)))
def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0))
png += chunk(b"IDAT", zlib.compress(bytes(rows), 6)) + chunk(b"IEND", b"")
open("photo.png", "wb").write(png)
EOF
size_of() { python3 -c 'import struct, sys; d = open(sys.argv[1], "rb").read(24); print(*struct.unpack(">II", d[16:24]))' "$1"; }

# --- 0005 in 64 MiB: the countdown, the empty line of speech that could not start, the menu back ---
set +e
printf '0006\n0005\n13:30\n9999\n' | prlimit --as="$(mib 64)" "$fast_clock" '+0 x50' "$tarvo" >out.txt 2>err.txt
status=$?
set -e
[[ $status == 0 ]] || fail "0005 in 64 MiB: status $status"
grep -q '^距离下班还有:[0-9]*秒$' out.txt || fail "0005 in 64 MiB: no countdown"
grep -qzP '距离下班还有:[0-9]+秒\n(\n)?等待五秒\n' out.txt || fail "0005 in 64 MiB: the speech's line is not as after a failure"
[[ $(grep -c '^0005\.' out.txt) -ge 2 ]] || fail "0005 in 64 MiB: the menu did not come back"

# --- the modules loaded on first use, short of address space: the reason is the memory ---
# Just above what the program needs to start at all, which depends on how it was linked (static
# libraries, or Debian's shared ones with ICU's 30 MB of data).
start=0
for ((m = 8; m <= 160; m += 2)); do
  if prlimit --as="$(mib "$m")" "$tarvo" --version >/dev/null 2>&1; then start=$m; break; fi
done
((start > 0)) || fail "the program starts in no address space up to 160 MiB"
small=$((start + 2))
set +e
prlimit --as="$(mib "$small")" "$tarvo" qr -o small.png hello photo.png 2>err.txt
status=$?
set -e
[[ $status == 1 ]] || fail "qr in $small MiB: status $status"
grep -q '内存不足' err.txt || fail "qr in $small MiB: $(cat err.txt)"
! grep -q 'map\|segment\|shared object' err.txt || fail "qr in $small MiB names the loader's words: $(cat err.txt)"
[[ ! -e small.png ]] || fail "qr in $small MiB left a file"
prlimit --as="$(mib "$small")" "$tarvo" holiday 2027-01-20 >/dev/null 2>err.txt || true
if [[ -s err.txt ]]; then
  grep -q '内存不足' err.txt || fail "holiday in $small MiB: $(cat err.txt)"
  ! grep -q 'map\|segment\|shared object' err.txt || fail "holiday in $small MiB names the loader's words: $(cat err.txt)"
fi

# --- a poster: one --size 4096 code in 128 MiB of address space (its resident peak is less) ---
prlimit --as="$(mib 128)" "$tarvo" qr --size 4096 -o poster.png 'https://example.com/poster' photo.png 2>err.txt ||
  fail "poster in 128 MiB: $(cat err.txt)"
[[ $(size_of poster.png) == "4096 4096" ]] || fail "poster size: $(size_of poster.png)"
[[ $(zbarimg -q --raw poster.png 2>/dev/null) == 'https://example.com/poster' ]] || fail "poster does not read"
# An output that cannot be written is found before the work: here, under a file.
: >blocker
set +e
"$tarvo" qr --size 4096 -o blocker/x.png 'a' photo.png 2>err.txt
status=$?
set -e
[[ $status == 1 ]] && grep -q '输出文件夹不存在：blocker' err.txt || fail "unwritable output: $status $(cat err.txt)"

# --- sixty posters on every core in 1 GiB: every one made ---
mkdir out
for i in $(seq 1 60); do printf 'https://example.com/%d\tphoto.png\tout/%d.png\n' "$i" "$i"; done >list.tsv
set +e
prlimit --as="$(mib 1024)" "$tarvo" qr --size 4096 --batch list.tsv 2>err.txt
status=$?
set -e
[[ $status == 0 ]] || fail "60 posters in 1 GiB: status $status, $(head -3 err.txt)"
[[ $(ls out | wc -l) == 60 ]] || fail "60 posters in 1 GiB: $(ls out | wc -l) made"
for i in 1 60; do
  [[ $(size_of "out/$i.png") == "4096 4096" ]] || fail "poster $i: $(size_of "out/$i.png")"
done
[[ $(zbarimg -q --raw out/60.png 2>/dev/null) == 'https://example.com/60' ]] || fail "poster 60 does not read"
ls out | grep -v '^[0-9]*\.png$' && fail "a temporary file was left"

((failures == 0)) || { echo "$failures check(s) failed"; exit 1; }
echo "all checks passed"
