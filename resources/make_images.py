#!/usr/bin/env python3
"""Draw the setup program's images and write them as BMP and ICO files.

Outputs (next to this script unless a directory is given as the argument):
  logo.bmp    64x64 24-bit product logo on the dialog background
  menu.bmp    303x175 24-bit picture of a CAD menu bar with the add-in menu open
  quorin.ico  48/32/16 px at 4, 8 and 32 bits per pixel (9 images)
  small.ico   32x32 4-bit document glyph

Only the Python standard library is used, and nothing depends on the clock,
the environment or hash ordering, so every run writes the same bytes.
"""

import os
import struct
import sys

# ---------------------------------------------------------------------------
# Colours

DIALOG_BG = (160, 180, 220)
LOGO_GREEN = (10, 70, 40)
WHITE = (255, 255, 255)
BLACK = (0, 0, 0)

# The standard 16-colour VGA palette, in the usual Windows order.
VGA16 = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0),
    (0, 0, 128), (128, 0, 128), (0, 128, 128), (192, 192, 192),
    (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0),
    (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255),
]


def palette256():
    """VGA colours, a 6x6x6 colour cube, then a green-to-white ramp.

    The ramp holds the logo's own colours and the blends between them, so
    the anti-aliased edges of the 8-bit icons stay smooth.
    """
    pal = list(VGA16)
    levels = (0, 51, 102, 153, 204, 255)
    for r in levels:
        for g in levels:
            for b in levels:
                pal.append((r, g, b))
    steps = 256 - len(pal)
    for i in range(steps):
        t = i / (steps - 1)
        pal.append(tuple(int(c0 + (c1 - c0) * t + 0.5)
                         for c0, c1 in zip(LOGO_GREEN, WHITE)))
    assert len(pal) == 256
    return pal


def nearest(pal, rgb):
    """Index of the palette entry closest to rgb (ties go to the lower index)."""
    best, best_d = 0, None
    for i, p in enumerate(pal):
        d = (p[0] - rgb[0]) ** 2 + (p[1] - rgb[1]) ** 2 + (p[2] - rgb[2]) ** 2
        if best_d is None or d < best_d:
            best, best_d = i, d
    return best


def to_byte(v):
    v = int(v + 0.5)
    return 0 if v < 0 else 255 if v > 255 else v


# ---------------------------------------------------------------------------
# Vector shapes in unit coordinates (0..1 across the image, y pointing down)

def in_round_rect(x, y, x0, y0, x1, y1, r):
    if x < x0 or x > x1 or y < y0 or y > y1:
        return False
    dx = max(x0 + r - x, 0.0, x - (x1 - r))
    dy = max(y0 + r - y, 0.0, y - (y1 - r))
    return dx * dx + dy * dy <= r * r


def in_ring(x, y, cx, cy, r_in, r_out):
    d2 = (x - cx) ** 2 + (y - cy) ** 2
    return r_in * r_in <= d2 <= r_out * r_out


def in_segment(x, y, ax, ay, bx, by, half_width):
    """Inside a thick line from a to b with round ends."""
    vx, vy = bx - ax, by - ay
    t = ((x - ax) * vx + (y - ay) * vy) / (vx * vx + vy * vy)
    t = 0.0 if t < 0.0 else 1.0 if t > 1.0 else t
    px, py = ax + t * vx - x, ay + t * vy - y
    return px * px + py * py <= half_width * half_width


def logo_scene(x, y):
    """The logo: a dark-green rounded square with a white ring-and-tail Q.

    Returns an (r, g, b) colour, or None where the picture is transparent.
    """
    # The square's edges fall on whole pixels at 16, 32, 48 and 64 pixels.
    if not in_round_rect(x, y, 0.0625, 0.0625, 0.9375, 0.9375, 0.2):
        return None
    if in_ring(x, y, 0.48, 0.46, 0.16, 0.28):
        return WHITE
    # The tail starts inside the ring and crosses it at the lower right.
    if in_segment(x, y, 0.55, 0.56, 0.76, 0.78, 0.06):
        return WHITE
    return LOGO_GREEN


def document_scene(x, y):
    """A page with a folded top-right corner and a few lines of text."""
    x0, y0, x1, y1, fold = 0.16, 0.06, 0.84, 0.94, 0.24
    if x < x0 or x > x1 or y < y0 or y > y1:
        return None
    # Above the diagonal of the folded corner: outside the page.
    if x - (x1 - fold) > y - y0:
        return None
    # Outline of the page, including the diagonal edge of the fold.
    edge = 0.045
    if x < x0 + edge or x > x1 - edge or y < y0 + edge or y > y1 - edge:
        return BLACK
    if abs((x - (x1 - fold)) - (y - y0)) < edge:
        return BLACK
    # The fold itself: a lighter triangle under the diagonal.
    if x >= x1 - fold and y <= y0 + fold:
        return (0, 255, 0)
    # Text lines.
    for ly, lx1 in ((0.40, 0.72), (0.54, 0.72), (0.68, 0.72), (0.82, 0.56)):
        if 0.28 <= x <= lx1 and ly - 0.03 <= y <= ly + 0.03:
            return WHITE
    return LOGO_GREEN


def render(scene, size, samples):
    """Rasterise a scene into rows of (r, g, b, a) with a in 0..255.

    Each pixel is the average of samples x samples point samples, so the
    edges come out anti-aliased.  Colours are averaged by coverage.
    """
    rows = []
    n2 = samples * samples
    for py in range(size):
        row = []
        for px in range(size):
            r = g = b = 0.0
            hits = 0
            for sy in range(samples):
                y = (py + (sy + 0.5) / samples) / size
                for sx in range(samples):
                    x = (px + (sx + 0.5) / samples) / size
                    c = scene(x, y)
                    if c is not None:
                        r += c[0]
                        g += c[1]
                        b += c[2]
                        hits += 1
            if hits:
                row.append((to_byte(r / hits), to_byte(g / hits),
                            to_byte(b / hits), to_byte(255.0 * hits / n2)))
            else:
                row.append((0, 0, 0, 0))
        rows.append(row)
    return rows


def flatten(rows, bg):
    """Composite RGBA rows over a solid background colour."""
    out = []
    for row in rows:
        line = []
        for r, g, b, a in row:
            t = a / 255.0
            line.append((to_byte(r * t + bg[0] * (1 - t)),
                         to_byte(g * t + bg[1] * (1 - t)),
                         to_byte(b * t + bg[2] * (1 - t))))
        out.append(line)
    return out


# ---------------------------------------------------------------------------
# File writers

def bmp24(rows):
    """A 24-bit BMP file (BITMAPINFOHEADER, bottom-up rows)."""
    h = len(rows)
    w = len(rows[0])
    stride = (w * 3 + 3) & ~3
    pixels = bytearray()
    for row in reversed(rows):
        line = bytearray()
        for r, g, b in row:
            line += bytes((b, g, r))
        line += b"\0" * (stride - len(line))
        pixels += line
    info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 24, 0, len(pixels),
                       2835, 2835, 0, 0)
    offset = 14 + len(info)
    head = struct.pack("<2sIHHI", b"BM", offset + len(pixels), 0, 0, offset)
    return head + info + bytes(pixels)


def and_mask(rows):
    """1-bit mask, bottom-up, rows padded to 4 bytes: 1 = transparent."""
    w = len(rows[0])
    stride = ((w + 31) // 32) * 4
    out = bytearray()
    for row in reversed(rows):
        line = bytearray(stride)
        for x, px in enumerate(row):
            if px is None:
                line[x >> 3] |= 0x80 >> (x & 7)
        out += line
    return bytes(out)


def dib_header(size, bpp, image_bytes, colours):
    return struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, bpp, 0,
                       image_bytes, 0, 0, colours, 0)


def icon_image_paletted(rgba, bpp, pal, choices=None):
    """A 4- or 8-bit icon DIB: header, palette, XOR pixels, AND mask.

    Pixels under half covered become transparent; the rest take the
    palette colour nearest to the drawn colour, picked among the indices
    in choices when given (the whole palette otherwise).
    """
    if choices is None:
        choices = range(len(pal))
    size = len(rgba)
    cache = {}
    idx_rows = []
    for row in rgba:
        line = []
        for r, g, b, a in row:
            if a < 128:
                line.append(None)
            else:
                key = (r, g, b)
                if key not in cache:
                    sub = [pal[i] for i in choices]
                    cache[key] = choices[nearest(sub, key)]
                line.append(cache[key])
        idx_rows.append(line)
    stride = ((size * bpp + 31) // 32) * 4
    xor = bytearray()
    for line in reversed(idx_rows):
        buf = bytearray(stride)
        for x, i in enumerate(line):
            i = 0 if i is None else i
            if bpp == 8:
                buf[x] = i
            else:
                buf[x >> 1] |= i << 4 if x % 2 == 0 else i
        xor += buf
    mask = and_mask(idx_rows)
    palette = b"".join(bytes((b, g, r, 0)) for r, g, b in pal)
    header = dib_header(size, bpp, len(xor) + len(mask), len(pal))
    return header + palette + bytes(xor) + mask


def icon_image_32(rgba):
    """A 32-bit BGRA icon DIB with its AND mask (set where fully clear)."""
    size = len(rgba)
    xor = bytearray()
    for row in reversed(rgba):
        for r, g, b, a in row:
            xor += bytes((b, g, r, a))
    mask = and_mask([[None if p[3] == 0 else 1 for p in row] for row in rgba])
    header = dib_header(size, 32, len(xor) + len(mask), 0)
    return header + bytes(xor) + mask


def ico_file(images):
    """ICONDIR, one ICONDIRENTRY per image, then the image DIBs."""
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    body = b""
    for size, bpp, data in images:
        colours = 16 if bpp == 4 else 0
        out += struct.pack("<BBBBHHII", size % 256, size % 256, colours, 0,
                           1, bpp, len(data), offset + len(body))
        body += data
    return out + body


# ---------------------------------------------------------------------------
# The menu picture: a small pixel canvas with a 5x7 font

FONT_5X7 = {
    "F": ["#####", "#....", "#....", "####.", "#....", "#....", "#...."],
    "E": ["#####", "#....", "#....", "####.", "#....", "#....", "#####"],
    "V": ["#...#", "#...#", "#...#", "#...#", "#...#", ".#.#.", "..#.."],
    "D": ["####.", "#...#", "#...#", "#...#", "#...#", "#...#", "####."],
    "T": ["#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."],
    "Q": [".###.", "#...#", "#...#", "#...#", "#.#.#", "#..#.", ".##.#"],
    "a": [".....", ".....", ".###.", "....#", ".####", "#...#", ".####"],
    "d": ["....#", "....#", ".####", "#...#", "#...#", "#...#", ".####"],
    "e": [".....", ".....", ".###.", "#...#", "#####", "#....", ".###."],
    "i": ["..#..", ".....", ".##..", "..#..", "..#..", "..#..", ".###."],
    "l": [".##..", "..#..", "..#..", "..#..", "..#..", "..#..", ".###."],
    "n": [".....", ".....", "#.##.", "##..#", "#...#", "#...#", "#...#"],
    "o": [".....", ".....", ".###.", "#...#", "#...#", "#...#", ".###."],
    "r": [".....", ".....", "#.##.", "##..#", "#....", "#....", "#...."],
    "s": [".....", ".....", ".####", "#....", ".###.", "....#", "####."],
    "t": [".#...", ".#...", "###..", ".#...", ".#...", ".#..#", "..##."],
    "u": [".....", ".....", "#...#", "#...#", "#...#", "#..##", ".##.#"],
    "w": [".....", ".....", "#...#", "#...#", "#.#.#", "#.#.#", ".#.#."],
    " ": ["....."] * 7,
}
CHAR_ADVANCE = 6


class Canvas:
    def __init__(self, w, h, colour):
        self.w, self.h = w, h
        self.px = [[colour] * w for _ in range(h)]

    def put(self, x, y, colour):
        if 0 <= x < self.w and 0 <= y < self.h:
            self.px[y][x] = colour

    def rect(self, x0, y0, x1, y1, colour):
        """Fill the rectangle with corners (x0, y0) and (x1, y1) inclusive."""
        for y in range(max(y0, 0), min(y1, self.h - 1) + 1):
            row = self.px[y]
            for x in range(max(x0, 0), min(x1, self.w - 1) + 1):
                row[x] = colour

    def frame(self, x0, y0, x1, y1, colour):
        self.rect(x0, y0, x1, y0, colour)
        self.rect(x0, y1, x1, y1, colour)
        self.rect(x0, y0, x0, y1, colour)
        self.rect(x1, y0, x1, y1, colour)

    def darken(self, x0, y0, x1, y1, factor):
        for y in range(max(y0, 0), min(y1, self.h - 1) + 1):
            for x in range(max(x0, 0), min(x1, self.w - 1) + 1):
                self.px[y][x] = tuple(int(c * factor) for c in self.px[y][x])

    def line(self, x0, y0, x1, y1, colour):
        """A one-pixel line (simple DDA)."""
        n = max(abs(x1 - x0), abs(y1 - y0), 1)
        for i in range(n + 1):
            self.put(int(round(x0 + (x1 - x0) * i / n)),
                     int(round(y0 + (y1 - y0) * i / n)), colour)

    def circle(self, cx, cy, radius, colour):
        """A one-pixel circle outline."""
        for y in range(cy - radius - 1, cy + radius + 2):
            for x in range(cx - radius - 1, cx + radius + 2):
                d = ((x - cx) ** 2 + (y - cy) ** 2) ** 0.5
                if abs(d - radius) < 0.5:
                    self.put(x, y, colour)

    def text(self, x, y, s, colour):
        for ch in s:
            for gy, bits in enumerate(FONT_5X7[ch]):
                for gx, bit in enumerate(bits):
                    if bit == "#":
                        self.put(x + gx, y + gy, colour)
            x += CHAR_ADVANCE


def text_width(s):
    return len(s) * CHAR_ADVANCE - 1


# The mouse pointer: "#" outline, "o" fill.
ARROW = [
    "#",
    "##",
    "#o#",
    "#oo#",
    "#ooo#",
    "#oooo#",
    "#ooooo#",
    "#oooooo#",
    "#ooooo###",
    "#oo#oo#",
    "##.#oo#",
    "#...#oo#",
    "....#oo#",
    ".....##",
]


def draw_menu():
    w, h = 303, 175
    c = Canvas(w, h, (33, 40, 48))

    # Drawing area: a faint grid and a few pieces of geometry.
    grid = (44, 52, 62)
    for x in range(5, w, 12):
        c.rect(x, 18, x, h - 1, grid)
    for y in range(23, h, 12):
        c.rect(0, y, w - 1, y, grid)
    c.frame(18, 48, 128, 150, (230, 230, 230))
    c.frame(30, 60, 116, 138, (230, 230, 230))
    c.circle(73, 99, 26, (240, 220, 60))
    c.line(18, 48, 128, 150, (70, 200, 220))
    c.line(18, 150, 128, 48, (70, 200, 220))
    c.line(128, 99, 290, 99, (220, 80, 80))
    c.circle(240, 140, 18, (90, 210, 90))

    # Menu bar.
    bar = (214, 214, 214)
    c.rect(0, 0, w - 1, 17, bar)
    c.rect(0, 17, w - 1, 17, (160, 160, 160))
    titles = ["File", "Edit", "View", "Draw", "Tools", "Quorin"]
    x = 4
    open_x = 0
    for t in titles:
        tw = text_width(t) + 12
        if t == "Quorin":
            # The open menu's title is shown pressed.
            c.rect(x, 1, x + tw - 1, 16, (204, 228, 247))
            c.frame(x, 1, x + tw - 1, 16, (0, 120, 215))
            open_x = x
        c.text(x + 6, 5, t, (20, 20, 20))
        x += tw

    # The add-in's drop-down menu.
    mx0, my0 = open_x, 17
    mw = 112
    row_h = 16
    item_widths = [70, 58, 84, None, 64, 76, 50]
    highlighted = 2
    mh = 2 + sum(7 if wid is None else row_h for wid in item_widths) + 2
    mx1, my1 = mx0 + mw - 1, my0 + mh - 1
    c.darken(mx0 + 3, my0 + 3, mx1 + 3, my1 + 3, 0.55)
    c.rect(mx0, my0, mx1, my1, WHITE)
    c.frame(mx0, my0, mx1, my1, (120, 120, 120))
    y = my0 + 2
    for i, wid in enumerate(item_widths):
        if wid is None:
            c.rect(mx0 + 6, y + 3, mx1 - 6, y + 3, (200, 200, 200))
            y += 7
            continue
        ink = (120, 120, 120)
        if i == highlighted:
            c.rect(mx0 + 2, y, mx1 - 2, y + row_h - 1, (0, 120, 215))
            ink = WHITE
        # A small square where the item's icon would be, then its label.
        c.rect(mx0 + 7, y + 5, mx0 + 12, y + 10, ink)
        c.rect(mx0 + 20, y + 6, mx0 + 20 + wid - 1, y + 9, ink)
        y += row_h

    # The pointer resting on the highlighted item.
    ax, ay = mx0 + 70, my0 + 2 + 2 * row_h + 8
    for gy, bits in enumerate(ARROW):
        for gx, ch in enumerate(bits):
            if ch == "#":
                c.put(ax + gx, ay + gy, BLACK)
            elif ch == "o":
                c.put(ax + gx, ay + gy, WHITE)
    return c.px


# ---------------------------------------------------------------------------

def main():
    out_dir = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(
        os.path.abspath(__file__))

    files = {}
    files["logo.bmp"] = bmp24(flatten(render(logo_scene, 64, 4), DIALOG_BG))
    files["menu.bmp"] = bmp24(draw_menu())

    pal256 = palette256()
    images = []
    for bpp in (4, 8, 32):
        for size in (48, 32, 16):
            rgba = render(logo_scene, size, 4)
            if bpp == 4:
                # Green, grey, silver and white only: blends of the green
                # and the white then shade through greys, never other hues.
                data = icon_image_paletted(rgba, 4, VGA16, [2, 8, 7, 15])
            elif bpp == 8:
                data = icon_image_paletted(rgba, 8, pal256)
            else:
                data = icon_image_32(rgba)
            images.append((size, bpp, data))
    files["quorin.ico"] = ico_file(images)

    doc = render(document_scene, 32, 1)
    files["small.ico"] = ico_file([(32, 4, icon_image_paletted(doc, 4, VGA16))])

    for name in sorted(files):
        with open(os.path.join(out_dir, name), "wb") as f:
            f.write(files[name])
        print("%-11s %6d bytes" % (name, len(files[name])))


if __name__ == "__main__":
    main()
