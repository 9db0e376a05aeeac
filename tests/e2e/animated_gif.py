#!/usr/bin/env python3
"""Animated GIFs for the end-to-end tests, written and read without any imaging library.

  animated_gif.py make OUT FRAMES DELAY [SIDE]   a moving picture, DELAY hundredths a frame, looping
  animated_gif.py info FILE                      "frames=N delays=D,D,... loops=L width=W height=H"

The pixels are stored as LZW literals with a clear code often enough that codes stay 9 bits
wide: a valid GIF any reader takes, only larger than it need be.
"""
import struct
import sys


def palette():
    out = bytearray()
    for r in range(6):
        for g in range(6):
            for b in range(6):
                out += bytes((r * 51, g * 51, b * 51))
    return bytes(out + bytes(768 - len(out)))


def pixels(side, frame, frames):
    shift = frame * side // frames
    cx, cy, radius = (side // 4 + shift) % side, side // 2, side // 5
    out = bytearray()
    for y in range(side):
        for x in range(side):
            u = (x + shift) % side
            r, g, b = 255 * u // side, 255 * y // side, 200 - 150 * u // side
            if (x - cx) ** 2 + (y - cy) ** 2 < radius ** 2:
                r, g, b = 250, 230, 40
            out.append(((r + 25) // 51) * 36 + ((g + 25) // 51) * 6 + (b + 25) // 51)
    return out


def lzw_literals(indices):
    codes = []
    for i, value in enumerate(indices):
        if i % 250 == 0:
            codes.append(256)  # clear: the table never grows past 9-bit codes
        codes.append(value)
    codes.append(257)
    bits, count, data = 0, 0, bytearray()
    for code in codes:
        bits |= code << count
        count += 9
        while count >= 8:
            data.append(bits & 0xFF)
            bits >>= 8
            count -= 8
    if count:
        data.append(bits & 0xFF)
    blocks = bytearray([8])
    for at in range(0, len(data), 255):
        piece = data[at:at + 255]
        blocks += bytes([len(piece)]) + piece
    return bytes(blocks + b"\0")


def make(out, frames, delay, side):
    data = bytearray(b"GIF89a" + struct.pack("<HHBBB", side, side, 0xF7, 0, 0) + palette())
    data += b"\x21\xff\x0bNETSCAPE2.0\x03\x01\x00\x00\x00"
    for frame in range(frames):
        data += b"\x21\xf9\x04" + struct.pack("<BHBB", 1 << 2, delay, 0, 0)
        data += b"\x2c" + struct.pack("<HHHHB", 0, 0, side, side, 0)
        data += lzw_literals(pixels(side, frame, frames))
    data += b"\x3b"
    with open(out, "wb") as f:
        f.write(data)


def info(path):
    data = open(path, "rb").read()
    if data[:6] not in (b"GIF87a", b"GIF89a"):
        return "not a GIF"
    width, height, flags = struct.unpack("<HHB", data[6:11])
    at = 13 + (3 << ((flags & 7) + 1) if flags & 0x80 else 0)
    frames, delays, loops, delay = 0, [], None, None

    def skip_blocks(at):
        while data[at]:
            at += data[at] + 1
        return at + 1

    while at < len(data):
        kind = data[at]
        if kind == 0x3B:
            break
        if kind == 0x21:
            label, size = data[at + 1], data[at + 2]
            body = data[at + 3:at + 3 + size]
            if label == 0xF9:
                delay = struct.unpack("<H", body[1:3])[0]
            if label == 0xFF and body in (b"NETSCAPE2.0", b"ANIMEXTS1.0"):
                sub = data[at + 3 + size:]
                loops = struct.unpack("<H", sub[2:4])[0]
            at = skip_blocks(at + 3 + size)
        elif kind == 0x2C:
            packed = data[at + 9]
            at += 10 + (3 << ((packed & 7) + 1) if packed & 0x80 else 0)
            at = skip_blocks(at + 1)  # the LZW code size, then the blocks
            frames += 1
            delays.append(delay)
            delay = None
        else:
            return "damaged"
    return "frames=%d delays=%s loops=%s width=%d height=%d" % (
        frames, ",".join(str(d) for d in delays), loops, width, height)


if __name__ == "__main__":
    if sys.argv[1] == "make":
        make(sys.argv[2], int(sys.argv[3]), int(sys.argv[4]), int(sys.argv[5]) if len(sys.argv) > 5 else 160)
    else:
        print(info(sys.argv[2]))
