#!/usr/bin/env python3
"""Draws the application icons: a dark tile (#0a0e14) with a pale ring, the mark of Ovra.

Writes icons/32x32.png, 128x128.png, 128x128@2x.png, icon.ico, icon.icns and the raw
32x32 RGBA pixels (32x32.rgba) that the build compiles in as the default window icon.
Run it only to change the picture; its outputs are committed.
"""
import math
import pathlib
import struct
import zlib

BACKGROUND = (0x0A, 0x0E, 0x14)
RING = (0xC9, 0xB2, 0x7C)


def pixels(size):
    rows = []
    centre = (size - 1) / 2
    outer, inner = size * 0.36, size * 0.24
    for y in range(size):
        row = bytearray()
        for x in range(size):
            distance = math.hypot(x - centre, y - centre)
            # Soft edges: mix the ring colour in over one pixel at each border.
            cover = max(0.0, min(1.0, outer - distance + 0.5)) * max(0.0, min(1.0, distance - inner + 0.5))
            colour = [round(b + (r - b) * cover) for b, r in zip(BACKGROUND, RING)]
            row += bytes(colour + [255])
        rows.append(bytes(row))
    return rows


def png(size):
    raw = b"".join(b"\x00" + row for row in pixels(size))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


def ico(png_bytes, size):
    entry = struct.pack("<BBBBHHII", size, size, 0, 0, 1, 32, len(png_bytes), 6 + 16)
    return struct.pack("<HHH", 0, 1, 1) + entry + png_bytes


def icns(png_bytes):
    body = b"ic07" + struct.pack(">I", 8 + len(png_bytes)) + png_bytes
    return b"icns" + struct.pack(">I", 8 + len(body)) + body


def main():
    out = pathlib.Path(__file__).resolve().parent.parent / "icons"
    out.mkdir(exist_ok=True)
    (out / "32x32.png").write_bytes(png(32))
    (out / "128x128.png").write_bytes(png(128))
    (out / "128x128@2x.png").write_bytes(png(256))
    (out / "icon.ico").write_bytes(ico(png(32), 32))
    (out / "icon.icns").write_bytes(icns(png(128)))
    (out / "32x32.rgba").write_bytes(b"".join(pixels(32)))


if __name__ == "__main__":
    main()
