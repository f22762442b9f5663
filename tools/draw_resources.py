#!/usr/bin/env python3
"""Draws the main window's background picture and the program's icon.

resources/background.bmp: 158 x 58, 24-bit, dark so the green labels stand out.
resources/icon.png: 32 x 32, a green "R" on black.
resources/icons/: the same icon at the sizes desktops and software centres
ask for (rovanta-SIZE.png, 16 to 256; icon.png is the 32 x 32 one) and
drawn to scale (rovanta.svg).
Standard library only; run from the repository's top folder.
"""
import math
import struct
import zlib


def background(width=158, height=58):
    pixels = []
    for y in range(height):
        for x in range(width):
            # A dark green glow towards the middle, faint scan lines, a thin frame.
            dx = (x - width / 2) / (width / 2)
            dy = (y - height / 2) / (height / 2)
            glow = max(0.0, 1.0 - math.sqrt(dx * dx * 0.8 + dy * dy * 1.6))
            g = int(10 + 26 * glow)
            if y % 2 == 1:
                g = int(g * 0.6)
            if (x + y) % 19 == 0:
                g += 6
            if x in (0, width - 1) or y in (0, height - 1):
                g = 96
            pixels.append((0, min(g, 255), int(g * 0.25)))
    return pixels


def write_bmp(path, width, height, pixels):
    stride = (width * 3 + 3) & ~3
    data = bytearray()
    for y in range(height - 1, -1, -1):  # bottom-up
        line = bytearray()
        for x in range(width):
            r, g, b = pixels[y * width + x]
            line += bytes((b, g, r))
        line += b"\0" * (stride - len(line))
        data += line
    header = struct.pack("<2sIHHI", b"BM", 54 + len(data), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(data), 3780, 3780, 0, 0)
    with open(path, "wb") as f:
        f.write(header + info + data)


GLYPH_R = [
    "11110",
    "10001",
    "10001",
    "11110",
    "10100",
    "10010",
    "10001",
]


ICON_SIZES = (16, 24, 32, 48, 64, 128, 256)  # packaging/CMakeLists.txt installs each


def icon(size=32):
    # The glyph and the frame grow with the icon: at 32 x 32, cells of 4
    # pixels and a frame of 1.
    scale = size // 8
    frame = max(1, size // 32)
    pixels = []
    ox = (size - 5 * scale) // 2
    oy = (size - 7 * scale) // 2
    for y in range(size):
        for x in range(size):
            edge = min(x, y, size - 1 - x, size - 1 - y) < frame
            gx, gy = (x - ox) // scale, (y - oy) // scale
            lit = 0 <= gx < 5 and 0 <= gy < 7 and GLYPH_R[gy][gx] == "1"
            if lit:
                pixels.append((0, 255, 0, 255))
            elif edge:
                pixels.append((0, 120, 0, 255))
            else:
                pixels.append((0, 0, 0, 255))
    return pixels


def write_png(path, width, height, pixels):
    raw = bytearray()
    for y in range(height):
        raw.append(0)
        for x in range(width):
            raw += bytes(pixels[y * width + x])

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(raw), 9))
    png += chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


def write_svg(path):
    # On a 32 x 32 grid, as the 32 x 32 picture is drawn.
    cells = "".join('<rect x="%d" y="%d" width="4" height="4"/>' % (6 + 4 * gx, 2 + 4 * gy)
                    for gy, row in enumerate(GLYPH_R) for gx, c in enumerate(row) if c == "1")
    with open(path, "w") as f:
        f.write('<svg xmlns="http://www.w3.org/2000/svg" width="32" height="32" viewBox="0 0 32 32">\n'
                '<rect width="32" height="32" fill="#007800"/>\n'
                '<rect x="1" y="1" width="30" height="30" fill="#000000"/>\n'
                '<g fill="#00ff00">%s</g>\n</svg>\n' % cells)


if __name__ == "__main__":
    write_bmp("resources/background.bmp", 158, 58, background())
    write_png("resources/icon.png", 32, 32, icon())
    for size in ICON_SIZES:
        if size != 32:
            write_png("resources/icons/rovanta-%d.png" % size, size, size, icon(size))
    write_svg("resources/icons/rovanta.svg")
