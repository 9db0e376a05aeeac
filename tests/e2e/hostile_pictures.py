#!/usr/bin/env python3
"""Writes small pictures that claim to be huge, or that would make a careless reader allocate a
lot, into a folder, and prints one line per file: its name, a tab, and the start of the answer
the program must give ("生成完毕" when the picture is fine).
Usage: hostile_pictures.py FOLDER"""
import os
import struct
import sys
import zlib

here = os.path.dirname(os.path.abspath(__file__))
out = sys.argv[1]
os.makedirs(out, exist_ok=True)
table = []


def chunk(kind, data, length=None):
    n = len(data) if length is None else length
    return struct.pack(">I", n) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


def png(name, width, height, depth, colour, interlace, idat, extra=b"", tail=b"", expect=""):
    ihdr = struct.pack(">IIBBBBB", width, height, depth, colour, 0, 0, interlace)
    data = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) + extra + chunk(b"IDAT", idat) + tail +
            chunk(b"IEND", b""))
    with open(os.path.join(out, name), "wb") as f:
        f.write(data)
    table.append((name, expect))


def zeros(width, height, interlaced):
    """The filtered bytes of an all-black 8-bit grey picture."""
    if not interlaced:
        return (b"\0" + bytes(width)) * height
    passes = ((0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2), (0, 1, 1, 2))
    data = []
    for x0, y0, dx, dy in passes:
        cols, rows = (width - x0 + dx - 1) // dx, (height - y0 + dy - 1) // dy
        if cols > 0 and rows > 0:
            data.append((b"\0" + bytes(cols)) * rows)
    return b"".join(data)


small = zlib.compress(b"\0\x80" * 4)  # four 1×1 grey rows, filter byte first
too_big = "图片太大（"
broken = "PNG图片已损坏，无法读取："
# The header alone claims the picture.
png("header_max.png", 2147483647, 2147483647, 8, 2, 0, small, expect=too_big + "2147483647×2147483647）：最多支持")
png("header_max_interlaced.png", 2147483647, 1, 16, 6, 1, small, expect=too_big + "2147483647×1）：最多支持")
# One row, far wider than any backdrop: within the pixel limit or not, interlaced or not.
png("wide_rgba16_interlaced.png", 150_000_000, 1, 16, 6, 1, small, expect=too_big + "150000000×1）：每行最多支持")
png("wide_rgba16.png", 150_000_000, 1, 16, 6, 0, small, expect=too_big + "150000000×1）：每行最多支持")
png("wide_grey.png", 400_000_000, 1, 8, 0, 0, small, expect=too_big + "400000000×1）：最多支持")
# As wide as is read, the pixels missing: refused after one row's worth of buffers.
png("widest_rgba16_interlaced.png", 1_000_000, 2, 16, 6, 1, small, expect=broken)
# As wide as is read, and whole: streamed into the backdrop.
png("widest_grey_interlaced.png", 1_000_000, 8, 8, 0, 1, zlib.compress(zeros(1_000_000, 8, True), 9), expect="")
png("widest_grey.png", 1_000_000, 8, 8, 0, 0, zlib.compress(zeros(1_000_000, 8, False), 9), expect="")
# Long and thin, interlaced: the shrunk canvas stays small.
png("tall_grey_interlaced.png", 2, 4_000_000, 8, 0, 1, zlib.compress(zeros(2, 4_000_000, True), 9), expect="")
# Side chunks whose length claims about 2 GB: before the pixels the picture is refused, after them
# the picture is already read.
header = b"\x89PNG\r\n\x1a\n"
for kind in (b"zTXt", b"tEXt", b"iCCP"):
    lie = struct.pack(">I", 0x7FFFFFF0) + kind + b"Comment\0\0" + bytes(32)
    png("huge_%s.png" % kind.decode(), 1, 4, 8, 0, 0, small, extra=lie, expect=broken)
png("huge_tEXt_after.png", 1, 4, 8, 0, 0, small, tail=struct.pack(">I", 0x7FFFFFF0) + b"tEXtComment\0", expect="")
# A picture whose compressed text unpacks to 100 MB.
bomb = b"Comment\0\0" + zlib.compress(bytes(100 * 1024 * 1024), 9)
png("ztxt_bomb.png", 1, 4, 8, 0, 0, small, extra=chunk(b"zTXt", bomb), expect="")

# The other formats' huge claims, as the fuzzers' seeds have them.
for kind in ("jpeg", "gif", "bmp", "webp"):
    with open(os.path.join(here, "..", "fuzz", "corpus", kind, "huge_claim"), "rb") as f:
        data = f.read()
    name = "huge_claim." + kind
    with open(os.path.join(out, name), "wb") as f:
        f.write(data)
    table.append((name, too_big))

# A progressive JPEG of 157 megapixels in a few bytes: its coefficients alone would take 314 MB.
def marker(code, body):
    return b"\xff" + bytes([code]) + struct.pack(">H", len(body) + 2) + body


jpeg = (b"\xff\xd8" + marker(0xDB, b"\0" + bytes([1] * 64)) +
        marker(0xC2, struct.pack(">BHHB", 8, 2400, 65500, 1) + b"\x01\x11\x00") +
        marker(0xC4, b"\x00" + bytes([1] + [0] * 15) + b"\x00") +
        marker(0xDA, b"\x01\x01\x00\x00\x00\x00") + b"\0" * 16 + b"\xff\xd9")
with open(os.path.join(out, "huge_progressive.jpeg"), "wb") as f:
    f.write(jpeg)
table.append(("huge_progressive.jpeg", "内存不足，无法读取图片："))

# A lossless WebP of 98 megapixels in a few bytes: one symbol per code, so no bit per pixel.
def bits_le(fields):
    value, at = 0, 0
    for v, n in fields:
        value |= v << at
        at += n
    return value.to_bytes((at + 7) // 8, "little")


def webp_lossless(width, height):
    fields = [(0x2F, 8), (width - 1, 14), (height - 1, 14), (0, 1), (0, 3)]
    fields += [(0, 1), (0, 1), (0, 1)]  # no transform, no colour cache, one group of codes
    fields += [(1, 1), (0, 1), (0, 1), (0, 1)] * 5  # five simple codes of one symbol each
    body = bits_le(fields) + b"\0" * 8
    if len(body) % 2:
        body += b"\0"
    vp8l = b"VP8L" + struct.pack("<I", len(body)) + body
    return b"RIFF" + struct.pack("<I", 4 + len(vp8l)) + b"WEBP" + vp8l


with open(os.path.join(out, "huge_lossless.webp"), "wb") as f:
    f.write(webp_lossless(16383, 6000))
table.append(("huge_lossless.webp", "内存不足，无法读取图片："))

# A BMP one row wide beyond the limit, its pixels absent.
bmp = bytearray(b"BM" + struct.pack("<IHHI", 54, 0, 0, 54))
bmp += struct.pack("<IiiHHIIiiII", 40, 150_000_000, 1, 1, 32, 0, 0, 2835, 2835, 0, 0)
with open(os.path.join(out, "wide.bmp"), "wb") as f:
    f.write(bmp)
table.append(("wide.bmp", too_big + "150000000×1）：每行最多支持"))

for name, expect in table:
    print("%s\t%s" % (name, expect))
