#!/usr/bin/env python3
"""Draw Quarnel's pictures: the icons, the toolbar strip and the PNGs for
the Linux desktop entry.

Everything is drawn here, pixel by pixel, in the 16-colour Windows palette,
and written with the standard library only (struct + zlib). The output is
the same bytes on every run.

    python3 res/pictures/draw.py            # rewrite all pictures
    python3 res/pictures/draw.py --preview  # ... and preview.png (x4 view)
"""

import os
import struct
import sys
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))

# The classic 16-colour palette, in its usual order.
PALETTE = [
    (0, 0, 0),        # 0  black
    (128, 0, 0),      # 1  dark red
    (0, 128, 0),      # 2  dark green
    (128, 128, 0),    # 3  dark yellow (olive)
    (0, 0, 128),      # 4  dark blue
    (128, 0, 128),    # 5  dark magenta
    (0, 128, 128),    # 6  dark cyan
    (192, 192, 192),  # 7  light grey
    (128, 128, 128),  # 8  dark grey
    (255, 0, 0),      # 9  red
    (0, 255, 0),      # 10 green
    (255, 255, 0),    # 11 yellow
    (0, 0, 255),      # 12 blue
    (255, 0, 255),    # 13 magenta
    (0, 255, 255),    # 14 cyan
    (255, 255, 255),  # 15 white
]

BLACK, DRED, DGREEN, OLIVE, DBLUE, DMAGENTA, DCYAN, LGREY, DGREY, \
    RED, GREEN, YELLOW, BLUE, MAGENTA, CYAN, WHITE = range(16)

# Letters used by the little glyph drawings below; '.' leaves a pixel alone.
INK = {
    'K': BLACK, 'r': DRED, 'g': DGREEN, 'y': OLIVE, 'b': DBLUE,
    'm': DMAGENTA, 'c': DCYAN, 'L': LGREY, 'D': DGREY, 'R': RED,
    'G': GREEN, 'Y': YELLOW, 'B': BLUE, 'M': MAGENTA, 'C': CYAN,
    'W': WHITE,
}


# ---------------------------------------------------------------- canvas

class Canvas:
    """A grid of palette indices; None marks a transparent pixel."""

    def __init__(self, w, h, bg=None):
        self.w, self.h = w, h
        self.px = [[bg] * w for _ in range(h)]

    def set(self, x, y, c):
        if 0 <= x < self.w and 0 <= y < self.h:
            self.px[y][x] = c

    def get(self, x, y):
        return self.px[y][x]

    def fill(self, x0, y0, x1, y1, c):
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                self.set(x, y, c)

    def box(self, x0, y0, x1, y1, edge, inside):
        self.fill(x0, y0, x1, y1, edge)
        if x1 - x0 >= 2 and y1 - y0 >= 2:
            self.fill(x0 + 1, y0 + 1, x1 - 1, y1 - 1, inside)

    def hline(self, x0, x1, y, c):
        self.fill(x0, y, x1, y, c)

    def vline(self, x, y0, y1, c):
        self.fill(x, y0, x, y1, c)

    def glyph(self, x, y, rows):
        for dy, row in enumerate(rows):
            for dx, ch in enumerate(row):
                if ch != '.':
                    self.set(x + dx, y + dy, INK[ch])

    def paste(self, other, x, y):
        for yy in range(other.h):
            for xx in range(other.w):
                c = other.px[yy][xx]
                if c is not None:
                    self.set(x + xx, y + yy, c)


# ---------------------------------------------------------------- shapes

# 3x5 digits for the numbered pieces.
DIGITS = {
    1: [".K.", "KK.", ".K.", ".K.", "KKK"],
    2: ["KK.", "..K", ".K.", "K..", "KKK"],
    3: ["KK.", "..K", ".K.", "..K", "KK."],
}

PIECE_INK = {1: BLUE, 2: DGREEN, 3: RED}


def corner(cv, x1, y0, ear, fold=True, shadow=False):
    """Cut the top right corner off a sheet; fold it down if there is room."""
    edge = x1 + 1 if shadow else x1
    for i in range(ear + 1):
        for x in range(x1 - ear + i, edge + 1):
            cv.set(x, y0 + i, None)
        cv.set(x1 - ear + i, y0 + i, BLACK)
    if shadow:
        cv.set(x1 + 1, y0 + ear + 1, DGREY)
    if fold:
        for i in range(1, ear):
            for x in range(x1 - ear + 1, x1 - ear + i):
                cv.set(x, y0 + i, LGREY)
        cv.vline(x1 - ear, y0, y0 + ear, BLACK)
        cv.hline(x1 - ear, x1, y0 + ear, BLACK)


def page(cv, x0, y0, x1, y1, ear, shadow=False):
    """A sheet of paper with lines of text and a dog-eared corner."""
    if shadow:
        cv.vline(x1 + 1, y0 + ear + 1, y1 + 1, DGREY)
        cv.hline(x0 + 1, x1 + 1, y1 + 1, DGREY)
    cv.box(x0, y0, x1, y1, BLACK, WHITE)
    big = ear >= 3
    corner(cv, x1, y0, ear, fold=big, shadow=shadow)
    # text lines; small sheets get them right up to the edge
    left = x0 + 2 if big else x0 + 1
    y = y0 + ear + 1 if not big else y0 + 2
    while y <= y1 - 2:
        right = x1 - (2 if big else 1)
        if y <= y0 + ear:
            right = x1 - ear - 2
        if right >= left:
            cv.hline(left, right, y, DGREY)
        y += 2


def piece(cv, x0, y0, x1, y1, n, digit=True, shadow=False):
    """One numbered piece: a short strip of paper with a coloured tab."""
    if shadow:
        cv.vline(x1 + 1, y0 + 1, y1 + 1, DGREY)
        cv.hline(x0 + 1, x1 + 1, y1 + 1, DGREY)
    ink = PIECE_INK[n]
    cv.box(x0, y0, x1, y1, BLACK, WHITE)
    inner_h = y1 - y0 - 1
    if digit and inner_h >= 5:
        # coloured tab with the piece number in white
        s = 2 if inner_h >= 11 else 1
        tab = 3 * s + 2
        cv.fill(x0 + 1, y0 + 1, x0 + tab, y1 - 1, ink)
        cv.vline(x0 + tab + 1, y0 + 1, y1 - 1, BLACK)
        dx = x0 + 2
        dy = y0 + 1 + (inner_h - 5 * s) // 2
        for gy, row in enumerate(DIGITS[n]):
            for gx, ch in enumerate(row):
                if ch == 'K':
                    cv.fill(dx + gx * s, dy + gy * s,
                            dx + gx * s + s - 1, dy + gy * s + s - 1, WHITE)
        tx = x0 + tab + 3
    else:
        tab = 2 if x1 - x0 >= 6 else 1
        cv.fill(x0 + 1, y0 + 1, x0 + tab, y1 - 1, ink)
        tx = x0 + tab + 2
        if inner_h == 2:
            # too low for a margin: one line of text, edge to edge
            cv.hline(x0 + tab + 1, x1 - 1, y0 + 1, DGREY)
            return
    y = y0 + 2
    while y <= y1 - 2:
        if x1 - 2 >= tx:
            cv.hline(tx, x1 - 2, y, DGREY)
        y += 2


# Arrows: outlined in black, filled with the colour letter given.
ARROW_32 = [
    "...K....",
    "...KK...",
    "KKKKXK..",
    "KXXXXXK.",
    "KXXXXXXK",
    "KXXXXXK.",
    "KKKKXK..",
    "...KK...",
    "...K....",
]

ARROW_16 = [
    "..X..",
    "..XX.",
    "XXXX.",
    "XXXXX",
    "XXXX.",
    "..XX.",
    "..X..",
]


def arrow(cv, x, y, rows, fill):
    cv.glyph(x, y, [r.replace('X', fill) for r in rows])


# ---------------------------------------------------------------- pictures

def icon_main(size):
    """Program icon: a document cut into three numbered pieces that have
    slid apart, each one a step further to the right."""
    cv = Canvas(size, size)
    if size == 16:
        piece(cv, 0, 0, 10, 4, 1, digit=False)
        piece(cv, 2, 5, 12, 9, 2, digit=False)
        piece(cv, 4, 10, 14, 14, 3, digit=False)
        cv.vline(11, 1, 4, DGREY)
        cv.vline(13, 6, 9, DGREY)
        cv.vline(15, 11, 15, DGREY)
        cv.hline(5, 15, 15, DGREY)
        return cv
    if size == 32:
        w, h, step, gap, ear = 20, 9, 4, 1, 3
    else:
        w, h, step, gap, ear = 32, 14, 7, 2, 5
    for n in (1, 2, 3):
        x0 = 1 + (n - 1) * step
        y0 = 1 + (n - 1) * (h + gap)
        piece(cv, x0, y0, x0 + w - 1, y0 + h - 1, n, shadow=True)
    # the first piece still has the folded corner of the whole sheet
    corner(cv, w, 1, ear, shadow=True)
    return cv


def divide_32():
    """A whole sheet on the left, a red arrow, three pieces on the right."""
    cv = Canvas(32, 32)
    page(cv, 0, 6, 10, 25, 3, shadow=True)
    arrow(cv, 12, 11, ARROW_32, 'R')
    piece(cv, 21, 1, 30, 8, 1, shadow=True)
    piece(cv, 21, 12, 30, 19, 2, shadow=True)
    piece(cv, 21, 23, 30, 30, 3, shadow=True)
    return cv


def unite_32():
    """Three pieces on the left, a green arrow, one whole sheet."""
    cv = Canvas(32, 32)
    piece(cv, 0, 1, 9, 8, 1, shadow=True)
    piece(cv, 0, 12, 9, 19, 2, shadow=True)
    piece(cv, 0, 23, 9, 30, 3, shadow=True)
    arrow(cv, 11, 11, ARROW_32, 'g')
    page(cv, 20, 6, 30, 25, 3, shadow=True)
    return cv


def divide_16(bg=None):
    cv = Canvas(16, 15, bg)
    page(cv, 0, 2, 4, 12, 2)
    arrow(cv, 5, 4, ARROW_16, 'R')
    piece(cv, 11, 0, 15, 3, 1, digit=False)
    piece(cv, 11, 5, 15, 8, 2, digit=False)
    piece(cv, 11, 10, 15, 13, 3, digit=False)
    return cv


def unite_16(bg=None):
    cv = Canvas(16, 15, bg)
    piece(cv, 0, 0, 4, 3, 1, digit=False)
    piece(cv, 0, 5, 4, 8, 2, digit=False)
    piece(cv, 0, 10, 4, 13, 3, digit=False)
    arrow(cv, 6, 4, ARROW_16, 'g')
    page(cv, 11, 2, 15, 12, 2)
    return cv


ABOUT_16 = [
    "....KKKKKK......",
    "..KKBBBBBBKK....",
    ".KBBBBWWBBBBK...",
    ".KBBBBWWBBBBK...",
    "KBBBBBBBBBBBBK..",
    "KBBBBWWWBBBBBK..",
    "KBBBBBWWBBBBBK..",
    "KBBBBBWWBBBBBK..",
    "KBBBBBWWBBBBBK..",
    "KBBBBBWWBBBBBK..",
    ".KBBBWWWWBBBK...",
    ".KBBBBBBBBBBK...",
    "..KKBBBBBBKK....",
    "....KKKKKK......",
    "................",
]


def about_16(bg=None):
    cv = Canvas(16, 15, bg)
    cv.glyph(1, 0, ABOUT_16)
    return cv


def toolbar():
    cv = Canvas(48, 15, LGREY)
    cv.paste(divide_16(), 0, 0)
    cv.paste(unite_16(), 16, 0)
    cv.paste(about_16(), 32, 0)
    return cv


def padded16(cv):
    """Put a 16x15 drawing into a 16x16 icon image, one row down."""
    out = Canvas(16, 16)
    out.paste(cv, 0, 1)
    return out


# ---------------------------------------------------------------- writers

def palette_bytes():
    return b''.join(struct.pack('<BBBB', b, g, r, 0) for r, g, b in PALETTE)


def dib_4bpp(cv, with_mask):
    """BITMAPINFOHEADER + palette + 4-bit rows (+ AND mask for icons)."""
    row_bytes = ((cv.w * 4 + 31) // 32) * 4
    xor = bytearray()
    for y in range(cv.h - 1, -1, -1):
        row = bytearray(row_bytes)
        for x in range(cv.w):
            c = cv.get(x, y)
            c = BLACK if c is None else c
            row[x // 2] |= c << (4 if x % 2 == 0 else 0)
        xor += row
    mask = bytearray()
    if with_mask:
        mask_bytes = ((cv.w + 31) // 32) * 4
        for y in range(cv.h - 1, -1, -1):
            row = bytearray(mask_bytes)
            for x in range(cv.w):
                if cv.get(x, y) is None:
                    row[x // 8] |= 0x80 >> (x % 8)
            mask += row
    height = cv.h * 2 if with_mask else cv.h
    header = struct.pack('<IiiHHIIiiII', 40, cv.w, height, 1, 4, 0,
                         len(xor) + len(mask), 0, 0, 16, 0)
    return header + palette_bytes() + bytes(xor) + bytes(mask)


def ico(images):
    out = struct.pack('<HHH', 0, 1, len(images))
    blobs = [dib_4bpp(cv, True) for cv in images]
    offset = 6 + 16 * len(images)
    for cv, blob in zip(images, blobs):
        out += struct.pack('<BBBBHHII', cv.w % 256, cv.h % 256, 16, 0,
                           1, 4, len(blob), offset)
        offset += len(blob)
    return out + b''.join(blobs)


def bmp(cv):
    for y in range(cv.h):
        for x in range(cv.w):
            assert cv.get(x, y) is not None
    dib = dib_4bpp(cv, False)
    off = 14 + 40 + 64
    return struct.pack('<2sIHHI', b'BM', 14 + len(dib), 0, 0, off) + dib


def png(w, h, rgba_rows, alpha=True):
    def chunk(kind, data):
        body = kind + data
        return (struct.pack('>I', len(data)) + body
                + struct.pack('>I', zlib.crc32(body) & 0xffffffff))
    raw = b''.join(b'\x00' + bytes(r) for r in rgba_rows)
    ihdr = struct.pack('>IIBBBBB', w, h, 8, 6 if alpha else 2, 0, 0, 0)
    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', ihdr)
            + chunk(b'IDAT', zlib.compress(raw, 9)) + chunk(b'IEND', b''))


def rgba_rows(cv, scale=1):
    rows = []
    for y in range(cv.h):
        row = bytearray()
        for x in range(cv.w):
            c = cv.get(x, y)
            px = b'\0\0\0\0' if c is None else bytes(PALETTE[c]) + b'\xff'
            row += px * scale
        for _ in range(scale):
            rows.append(row)
    return rows


def write(name, data):
    with open(os.path.join(HERE, name), 'wb') as f:
        f.write(data)


# ---------------------------------------------------------------- preview

def preview(pictures):
    """Every picture blown up (x8 for the small ones, x4 for the rest) and
    at its real size, on a light and on a dark ground."""
    GAP = 8
    light, dark = (236, 233, 216), (58, 58, 58)
    scale = [8 if cv.h <= 16 else 4 for cv in pictures]
    width = GAP + sum(cv.w * s + GAP for cv, s in zip(pictures, scale))
    big = max(cv.h * s for cv, s in zip(pictures, scale))
    small = max(cv.h for cv in pictures)
    height = GAP + big + GAP + small + GAP + small + GAP
    img = [[light] * width for _ in range(height)]
    for y in range(GAP + big + GAP + small + GAP // 2, height):
        img[y] = [dark] * width

    def put(cv, ox, oy, s):
        for y in range(cv.h):
            for x in range(cv.w):
                c = cv.get(x, y)
                if c is None:
                    continue
                for j in range(s):
                    for i in range(s):
                        img[oy + y * s + j][ox + x * s + i] = PALETTE[c]

    x = GAP
    for cv, s in zip(pictures, scale):
        put(cv, x, GAP, s)
        put(cv, x, GAP + big + GAP, 1)
        put(cv, x, GAP + big + GAP + small + GAP, 1)
        x += cv.w * s + GAP
    rows = [b''.join(bytes(p) for p in r) for r in img]
    write('preview.png', png(width, height, rows, alpha=False))


# ---------------------------------------------------------------- main

def main(argv):
    main16, main32, main48 = icon_main(16), icon_main(32), icon_main(48)
    div32, div16 = divide_32(), padded16(divide_16())
    uni32 = unite_32()
    bar = toolbar()

    write('icon128.ico', ico([main32, main16]))
    write('icon129.ico', ico([div32, div16]))
    write('icon131.ico', ico([uni32]))
    write('toolbar128.bmp', bmp(bar))
    write('quarnel-16.png', png(16, 16, rgba_rows(main16)))
    write('quarnel-32.png', png(32, 32, rgba_rows(main32)))
    write('quarnel-48.png', png(48, 48, rgba_rows(main48)))
    # the larger desktop sizes: the 32x32 icon with every pixel a square
    for scale in (2, 4, 8):
        size = 32 * scale
        write('quarnel-%d.png' % size,
              png(size, size, rgba_rows(main32, scale)))
    if '--preview' in argv:
        preview([main48, main32, main16, div32, div16, uni32, bar])


if __name__ == '__main__':
    main(sys.argv[1:])
