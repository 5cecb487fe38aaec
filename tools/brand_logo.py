#!/usr/bin/env python3
"""Draws the brand logo, assets/brand/velkstra.png: the word in heavy block letters of ink on an
orange rounded plate with a paper rim, a chevron before it. Pure Python (zlib for the PNG), so the
picture is rebuilt anywhere with `tools/brand_logo.py [out.png]`; the output is committed."""
import struct
import sys
import zlib

INK = (0x20, 0x29, 0x36, 255)
PAPER = (0xF4, 0xF0, 0xE5, 255)
ORANGE = (0xFF, 0x6B, 0x35, 255)
CLEAR = (0, 0, 0, 0)

# 5 x 7 block letters, slanted when drawn.
GLYPHS = {
    "V": ["X...X", "X...X", "X...X", "X...X", ".X.X.", ".X.X.", "..X.."],
    "E": ["XXXXX", "X....", "X....", "XXXX.", "X....", "X....", "XXXXX"],
    "L": ["X....", "X....", "X....", "X....", "X....", "X....", "XXXXX"],
    "K": ["X...X", "X..X.", "X.X..", "XX...", "X.X..", "X..X.", "X...X"],
    "S": [".XXXX", "X....", "X....", ".XXX.", "....X", "....X", "XXXX."],
    "T": ["XXXXX", "..X..", "..X..", "..X..", "..X..", "..X..", "..X.."],
    "R": ["XXXX.", "X...X", "X...X", "XXXX.", "X.X..", "X..X.", "X...X"],
    "A": [".XXX.", "X...X", "X...X", "XXXXX", "X...X", "X...X", "X...X"],
}

W, H = 720, 160
CELL = 11  # pixels per letter cell
SLANT = 0.22


def inside_rounded(x, y, x0, y0, x1, y1, r):
    if x < x0 or x >= x1 or y < y0 or y >= y1:
        return False
    cx = min(max(x, x0 + r), x1 - r - 1)
    cy = min(max(y, y0 + r), y1 - r - 1)
    return (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def main(out):
    px = [[CLEAR] * W for _ in range(H)]
    for y in range(H):
        for x in range(W):
            if inside_rounded(x, y, 0, 0, W, H, 40):
                px[y][x] = PAPER
            if inside_rounded(x, y, 8, 8, W - 8, H - 8, 34):
                px[y][x] = ORANGE
    word = "VELKSTRA"
    top = (H - 7 * CELL) // 2
    left = 126
    # The chevron: two ink bars pointing forward.
    for y in range(top, top + 7 * CELL):
        d = abs(y - (top + 3.5 * CELL))
        for x in range(int(40 + (3.5 * CELL - d) * 0.6), int(40 + (3.5 * CELL - d) * 0.6 + 22)):
            px[y][x] = INK
        for x in range(int(70 + (3.5 * CELL - d) * 0.6), int(70 + (3.5 * CELL - d) * 0.6 + 14)):
            px[y][x] = INK
    for i, ch in enumerate(word):
        rows = GLYPHS[ch]
        gx = left + i * 6 * CELL * 0.96
        for r, row in enumerate(rows):
            for c, bit in enumerate(row):
                if bit != "X":
                    continue
                for dy in range(CELL):
                    y = top + r * CELL + dy
                    shift = (7 * CELL - (y - top)) * SLANT
                    for dx in range(CELL):
                        x = int(gx + c * CELL + dx + shift - 14)
                        if 0 <= x < W:
                            px[y][x] = INK
    raw = b"".join(b"\x00" + b"".join(struct.pack("BBBB", *p) for p in row) for row in px)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", W, H, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
    with open(out, "wb") as f:
        f.write(png)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "assets/brand/velkstra.png")
