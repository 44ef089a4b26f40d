#!/usr/bin/env python3
"""Draws the programs' images (flat shapes and glyphs) and writes them with a Qt resource file.

Usage: generate_images.py OUTPUT_DIR
Writes OUTPUT_DIR/Resources/... (PNG and ICO files) and OUTPUT_DIR/lumo.qrc. Standard library only.
"""
import math
import os
import struct
import sys
import zlib

# ---------------------------------------------------------------------------------------------
# Raster: shapes are tested per sub-sample (4 x 4 per pixel) and blended over the canvas.

SS = 4


def rgba(hexstr, alpha=255):
    hexstr = hexstr.lstrip('#')
    return (int(hexstr[0:2], 16), int(hexstr[2:4], 16), int(hexstr[4:6], 16), alpha)


def in_rounded_rect(x, y, x0, y0, x1, y1, r):
    """Whether (x, y) lies in the rectangle x0..x1, y0..y1 with corners rounded by radius r."""
    if x < x0 or x > x1 or y < y0 or y > y1:
        return False
    if r <= 0:
        return True
    cx = min(max(x, x0 + r), x1 - r)
    cy = min(max(y, y0 + r), y1 - r)
    return (x - cx) ** 2 + (y - cy) ** 2 <= r ** 2


class Canvas:
    def __init__(self, w, h, bg=(0, 0, 0, 0)):
        self.w, self.h = w, h
        self.px = [list(bg) for _ in range(w * h)]

    def blend(self, x, y, color, cover):
        if cover <= 0 or x < 0 or y < 0 or x >= self.w or y >= self.h:
            return
        a = color[3] / 255.0 * cover
        p = self.px[y * self.w + x]
        da = p[3] / 255.0
        oa = a + da * (1 - a)
        if oa <= 0:
            return
        for i in range(3):
            p[i] = (color[i] * a + p[i] * da * (1 - a)) / oa
        p[3] = oa * 255.0

    def shape(self, inside, color, box=None):
        """Fills every pixel whose sub-samples fall inside(x, y) (pixel units, centre at +0.5)."""
        x0, y0, x1, y1 = box if box else (0, 0, self.w, self.h)
        x0, y0 = max(0, int(math.floor(x0)) - 1), max(0, int(math.floor(y0)) - 1)
        x1, y1 = min(self.w, int(math.ceil(x1)) + 1), min(self.h, int(math.ceil(y1)) + 1)
        for y in range(y0, y1):
            for x in range(x0, x1):
                n = 0
                for sy in range(SS):
                    for sx in range(SS):
                        if inside(x + (sx + 0.5) / SS, y + (sy + 0.5) / SS):
                            n += 1
                if n:
                    self.blend(x, y, color, n / (SS * SS))

    # -- primitives (pixel coordinates) --
    def rect(self, x0, y0, x1, y1, color, radius=0.0):
        self.shape(lambda x, y: in_rounded_rect(x, y, x0, y0, x1, y1, radius), color, (x0, y0, x1, y1))

    def frame(self, x0, y0, x1, y1, color, width=1.0, radius=0.0):
        r_in = max(0.0, radius - width)
        self.shape(lambda x, y: in_rounded_rect(x, y, x0, y0, x1, y1, radius)
                   and not in_rounded_rect(x, y, x0 + width, y0 + width, x1 - width, y1 - width, r_in),
                   color, (x0, y0, x1, y1))

    def circle(self, cx, cy, r, color):
        self.shape(lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r, color, (cx - r, cy - r, cx + r, cy + r))

    def ring(self, cx, cy, r, width, color, a0=None, a1=None):
        def inside(x, y):
            d = math.hypot(x - cx, y - cy)
            if d > r or d < r - width:
                return False
            if a0 is None:
                return True
            ang = math.degrees(math.atan2(cy - y, x - cx)) % 360
            return (ang - a0) % 360 <= (a1 - a0) % 360
        self.shape(inside, color, (cx - r, cy - r, cx + r, cy + r))

    def line(self, xa, ya, xb, yb, width, color):
        dx, dy = xb - xa, yb - ya
        ll = dx * dx + dy * dy or 1e-9
        hw = width / 2.0

        def inside(x, y):
            t = max(0.0, min(1.0, ((x - xa) * dx + (y - ya) * dy) / ll))
            return (x - xa - t * dx) ** 2 + (y - ya - t * dy) ** 2 <= hw * hw
        self.shape(inside, color, (min(xa, xb) - hw, min(ya, yb) - hw, max(xa, xb) + hw, max(ya, yb) + hw))

    def poly(self, pts, color):
        def inside(x, y):
            c = False
            j = len(pts) - 1
            for i in range(len(pts)):
                xi, yi = pts[i]
                xj, yj = pts[j]
                if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
                    c = not c
                j = i
            return c
        xs = [p[0] for p in pts]
        ys = [p[1] for p in pts]
        self.shape(inside, color, (min(xs), min(ys), max(xs), max(ys)))

    def vgradient(self, top, bottom):
        for y in range(self.h):
            t = y / max(1, self.h - 1)
            c = tuple(top[i] + (bottom[i] - top[i]) * t for i in range(4))
            for x in range(self.w):
                self.px[y * self.w + x] = list(c)

    def rows(self):
        out = []
        for y in range(self.h):
            row = bytearray()
            for x in range(self.w):
                p = self.px[y * self.w + x]
                row += bytes(max(0, min(255, int(round(v)))) for v in p)
            out.append(bytes(row))
        return out


def png_bytes(canvas):
    raw = b''.join(b'\x00' + r for r in canvas.rows())

    def chunk(tag, data):
        c = struct.pack('>I', len(data)) + tag + data
        return c + struct.pack('>I', zlib.crc32(tag + data) & 0xffffffff)
    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', canvas.w, canvas.h, 8, 6, 0, 0, 0))
            + chunk(b'IDAT', zlib.compress(raw, 9)) + chunk(b'IEND', b''))


def ico_bytes(canvases):
    """Classic ICO with 32-bit BGRA DIB entries (and an all-zero AND mask)."""
    entries, images = [], []
    offset = 6 + 16 * len(canvases)
    for c in canvases:
        rows = c.rows()
        xor = b''.join(bytes(b for px in range(c.w) for b in (r[4 * px + 2], r[4 * px + 1], r[4 * px], r[4 * px + 3]))
                       for r in reversed(rows))
        mask_row = ((c.w + 31) // 32) * 4
        data = struct.pack('<IiiHHIIiiII', 40, c.w, c.h * 2, 1, 32, 0, len(xor), 0, 0, 0, 0) + xor + bytes(mask_row * c.h)
        entries.append(struct.pack('<BBBBHHII', c.w % 256, c.h % 256, 0, 0, 1, 32, len(data), offset))
        images.append(data)
        offset += len(data)
    return struct.pack('<HHH', 0, 1, len(canvases)) + b''.join(entries) + b''.join(images)


# ---------------------------------------------------------------------------------------------
# The look: one palette for every state.

BLUE = rgba('3e86e3')
BLUE_HOV = rgba('5a9af0')
BLUE_SEL = rgba('2d6cc0')
BLUE_DIS = rgba('a9c6ec')
DARK = rgba('333333')
GREY = rgba('666666')
LIGHT = rgba('cccccc')
WHITE = rgba('ffffff')
BORDER = rgba('c3c3c3')
RED = rgba('e04343')
GREEN = rgba('3cb371')
AMBER = rgba('f0a830')

GLYPH = {'': rgba('5b6b80'), '_hov': rgba('3876cb'), '_sel': rgba('2d5fa4'), '_dis': LIGHT,
         '_sel_hov': rgba('3876cb'), '_sel_dis': LIGHT}
STATES = ['', '_hov', '_sel', '_dis']
TOOL_GLYPH = {'': rgba('0a1830'), '_hov': rgba('0a1830'), '_sel': rgba('0a1830'), '_dis': rgba('7aacec')}


# -- glyphs, drawn into a square of side s at (ox, oy) --

def g_cross(c, ox, oy, s, col, w=None):
    w = w or max(1.5, s / 8)
    m = s * 0.28
    c.line(ox + m, oy + m, ox + s - m, oy + s - m, w, col)
    c.line(ox + s - m, oy + m, ox + m, oy + s - m, w, col)


def g_plus(c, ox, oy, s, col):
    w = max(1.5, s / 8)
    c.line(ox + s / 2, oy + s * 0.2, ox + s / 2, oy + s * 0.8, w, col)
    c.line(ox + s * 0.2, oy + s / 2, ox + s * 0.8, oy + s / 2, w, col)


def g_minus(c, ox, oy, s, col):
    c.line(ox + s * 0.25, oy + s / 2, ox + s * 0.75, oy + s / 2, max(1.5, s / 8), col)


def g_refresh(c, ox, oy, s, col):
    r = s * 0.36
    c.ring(ox + s / 2, oy + s / 2, r, max(1.4, s / 9), col, 40, 330)
    ax, ay = ox + s / 2 + r * math.cos(math.radians(40)), oy + s / 2 - r * math.sin(math.radians(40))
    h = s * 0.2
    c.poly([(ax - h, ay - h * 0.2), (ax + h * 0.6, ay - h * 0.9), (ax + h * 0.5, ay + h * 0.9)], col)


def g_copy(c, ox, oy, s, col):
    w = max(1.2, s / 12)
    c.frame(ox + s * 0.18, oy + s * 0.12, ox + s * 0.62, oy + s * 0.62, col, w, 1)
    c.frame(ox + s * 0.38, oy + s * 0.36, ox + s * 0.84, oy + s * 0.88, col, w, 1)


def g_trash(c, ox, oy, s, col):
    w = max(1.2, s / 12)
    c.line(ox + s * 0.2, oy + s * 0.25, ox + s * 0.8, oy + s * 0.25, w, col)
    c.line(ox + s * 0.4, oy + s * 0.15, ox + s * 0.6, oy + s * 0.15, w, col)
    c.frame(ox + s * 0.28, oy + s * 0.3, ox + s * 0.72, oy + s * 0.88, col, w, 1)


def g_play(c, ox, oy, s, col):
    c.poly([(ox + s * 0.3, oy + s * 0.18), (ox + s * 0.82, oy + s * 0.5), (ox + s * 0.3, oy + s * 0.82)], col)


def g_stop(c, ox, oy, s, col):
    c.rect(ox + s * 0.25, oy + s * 0.25, ox + s * 0.75, oy + s * 0.75, col, s * 0.06)


def g_record(c, ox, oy, s, col):
    c.ring(ox + s / 2, oy + s / 2, s * 0.4, max(1.4, s / 10), col)
    c.circle(ox + s / 2, oy + s / 2, s * 0.22, col)


def g_capture(c, ox, oy, s, col):
    w = max(1.4, s / 12)
    c.frame(ox + s * 0.1, oy + s * 0.28, ox + s * 0.9, oy + s * 0.82, col, w, s * 0.08)
    c.rect(ox + s * 0.34, oy + s * 0.16, ox + s * 0.62, oy + s * 0.3, col)
    c.ring(ox + s / 2, oy + s * 0.55, s * 0.17, w, col)


def g_connect(c, ox, oy, s, col, broken=False):
    w = max(1.6, s / 10)
    gap = s * 0.12 if broken else 0
    c.frame(ox + s * 0.08, oy + s * 0.36, ox + s * 0.44 - gap, oy + s * 0.64, col, w, s * 0.12)
    c.frame(ox + s * 0.56 + gap, oy + s * 0.36, ox + s * 0.92, oy + s * 0.64, col, w, s * 0.12)
    if not broken:
        c.line(ox + s * 0.32, oy + s / 2, ox + s * 0.68, oy + s / 2, w, col)


def g_magnifier(c, ox, oy, s, col, inner=None):
    w = max(1.4, s / 10)
    c.ring(ox + s * 0.42, oy + s * 0.42, s * 0.3, w, col)
    c.line(ox + s * 0.64, oy + s * 0.64, ox + s * 0.88, oy + s * 0.88, w * 1.3, col)
    if inner == '+':
        c.line(ox + s * 0.42, oy + s * 0.28, ox + s * 0.42, oy + s * 0.56, w * 0.8, col)
    if inner in ('+', '-'):
        c.line(ox + s * 0.28, oy + s * 0.42, ox + s * 0.56, oy + s * 0.42, w * 0.8, col)


def g_fit(c, ox, oy, s, col):
    w = max(1.4, s / 12)
    for (ax, ay, bx, by) in [(0.15, 0.15, 0.4, 0.15), (0.15, 0.15, 0.15, 0.4), (0.85, 0.15, 0.6, 0.15),
                             (0.85, 0.15, 0.85, 0.4), (0.15, 0.85, 0.4, 0.85), (0.15, 0.85, 0.15, 0.6),
                             (0.85, 0.85, 0.6, 0.85), (0.85, 0.85, 0.85, 0.6)]:
        c.line(ox + s * ax, oy + s * ay, ox + s * bx, oy + s * by, w, col)
    c.rect(ox + s * 0.32, oy + s * 0.32, ox + s * 0.68, oy + s * 0.68, col)


def g_oneone(c, ox, oy, s, col):
    w = max(1.4, s / 12)
    c.frame(ox + s * 0.08, oy + s * 0.2, ox + s * 0.92, oy + s * 0.8, col, w, 2)
    c.line(ox + s * 0.3, oy + s * 0.36, ox + s * 0.3, oy + s * 0.64, w, col)
    c.line(ox + s * 0.7, oy + s * 0.36, ox + s * 0.7, oy + s * 0.64, w, col)
    c.circle(ox + s * 0.5, oy + s * 0.42, w * 0.6, col)
    c.circle(ox + s * 0.5, oy + s * 0.58, w * 0.6, col)


def g_forceip(c, ox, oy, s, col):
    w = max(1.2, s / 12)
    c.frame(ox + s * 0.1, oy + s * 0.15, ox + s * 0.9, oy + s * 0.65, col, w, 1)
    c.line(ox + s * 0.5, oy + s * 0.65, ox + s * 0.5, oy + s * 0.82, w, col)
    c.line(ox + s * 0.25, oy + s * 0.85, ox + s * 0.75, oy + s * 0.85, w, col)
    c.line(ox + s * 0.3, oy + s * 0.4, ox + s * 0.7, oy + s * 0.4, w, col)


def g_folder(c, ox, oy, s, col):
    c.poly([(ox + s * 0.15, oy + s * 0.3), (ox + s * 0.4, oy + s * 0.3), (ox + s * 0.48, oy + s * 0.38),
            (ox + s * 0.85, oy + s * 0.38), (ox + s * 0.85, oy + s * 0.72), (ox + s * 0.15, oy + s * 0.72)], col)


def g_check(c, ox, oy, s, col):
    w = max(1.6, s / 7)
    c.line(ox + s * 0.22, oy + s * 0.52, ox + s * 0.42, oy + s * 0.72, w, col)
    c.line(ox + s * 0.42, oy + s * 0.72, ox + s * 0.78, oy + s * 0.3, w, col)


def tri(c, ox, oy, s, col, direction):
    a, b = s * 0.3, s * 0.7
    m = s * 0.5
    pts = {'down': [(a, s * 0.38), (b, s * 0.38), (m, s * 0.66)],
           'up': [(a, s * 0.62), (b, s * 0.62), (m, s * 0.34)],
           'right': [(s * 0.38, a), (s * 0.38, b), (s * 0.66, m)]}[direction]
    c.poly([(ox + x, oy + y) for x, y in pts], col)


# ---------------------------------------------------------------------------------------------

class Output:
    def __init__(self, root):
        self.root = root
        self.files = []  # (alias prefix, file path relative to root)

    def save(self, rel, data):
        path = os.path.join(self.root, 'Resources', rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, 'wb') as f:
            f.write(data)
        self.files.append(rel)

    def png(self, rel, canvas):
        self.save(rel, png_bytes(canvas))


def glyph_button(out, folder, name, size, draw, states=STATES, colors=GLYPH, back=None):
    w, h = size if isinstance(size, tuple) else (size, size)
    for st in states:
        c = Canvas(w, h)
        if back:
            back(c, st)
        s = min(w, h)
        draw(c, (w - s) / 2, (h - s) / 2, s, colors[st])
        out.png('%s%s%s.png' % (folder, name, st), c)


def draw_all(out):
    # dialog frame: title strip pieces, bottom bands, window buttons
    def title_piece(w):
        c = Canvas(w, 34)
        c.vgradient(rgba('4a8fe8'), rgba('2f74d0'))
        return c
    for part in ('left', 'middle', 'right'):
        out.png('dialog/dialog_title_%s.png' % part, title_piece(6))
    for prefix, top, bottom in (('dialog_bottom', rgba('f7f7f7'), rgba('ececec')),
                                ('dialog_bottom2', rgba('dfe5ee'), rgba('c9d3e0'))):
        for part in ('left', 'middle', 'right'):
            c = Canvas(6, 45)
            c.vgradient(top, bottom)
            c.rect(0, 0, 6, 1, BORDER)
            if part == 'left':
                c.rect(0, 0, 1, 45, rgba('004180'))
            if part == 'right':
                c.rect(5, 0, 6, 45, rgba('004180'))
            c.rect(0, 44, 6, 45, rgba('004180'))
            out.png('dialog/%s_%s.png' % (prefix, part), c)

    title_back = {'': None, '_hov': rgba('ffffff', 50), '_sel': rgba('000000', 50), '_dis': None}
    title_glyph = {'': WHITE, '_hov': WHITE, '_sel': rgba('e6eefc'), '_dis': rgba('ffffff', 110)}

    def window_button(name, size, draw, close=False):
        def back(c, st):
            if close and st in ('_hov', '_sel'):
                c.rect(0, 0, c.w, c.h, RED if st == '_hov' else rgba('b83232'))
            elif title_back[st]:
                c.rect(0, 0, c.w, c.h, title_back[st])
        glyph_button(out, 'dialog/', name, size, draw, colors=title_glyph, back=back)

    window_button('title_close', 28, lambda c, x, y, s, col: g_cross(c, x + s * 0.1, y + s * 0.1, s * 0.8, col, 1.6), True)
    window_button('max', 34, lambda c, x, y, s, col: c.frame(x + s * 0.32, y + s * 0.32, x + s * 0.68, y + s * 0.68, col, 1.5))
    window_button('min', 34, lambda c, x, y, s, col: c.line(x + s * 0.32, y + s * 0.6, x + s * 0.68, y + s * 0.6, 1.5, col))

    def recovery(c, x, y, s, col):
        c.frame(x + s * 0.38, y + s * 0.3, x + s * 0.7, y + s * 0.62, col, 1.4)
        c.rect(x + s * 0.3, y + s * 0.38, x + s * 0.62, y + s * 0.7, rgba('3e86e3'))
        c.frame(x + s * 0.3, y + s * 0.38, x + s * 0.62, y + s * 0.7, col, 1.4)
    window_button('recovery', 34, recovery)

    # small function buttons of docks, device list and feature tree
    for name, draw in (('del', lambda c, x, y, s, col: g_cross(c, x, y, s, col)), ('refresh', g_refresh),
                       ('copy', g_copy), ('del2', g_trash), ('add', g_plus)):
        glyph_button(out, 'function btn/', name, 20, draw)

    # input boxes of combo boxes, the folder chooser's browse button, drop-down arrows
    for st, border, fill in (('', BORDER, WHITE), ('_hov', BLUE, WHITE), ('_dis', rgba('e0e0e0'), rgba('f4f4f4'))):
        c = Canvas(30, 26)
        c.rect(0, 0, 30, 26, fill, 3)
        c.frame(0, 0, 30, 26, border, 1, 3)
        out.png('ComboBox/inputbox%s.png' % st, c)
    for name, col in (('DownArrow', GREY), ('DownArrowDisable', LIGHT)):
        c = Canvas(26, 26)
        tri(c, 6, 6, 14, col, 'down')
        out.png('ComboBox/%s.png' % name, c)
    for name, border, col in (('comboboxpathbtn', BORDER, GREY), ('comboboxpathbtnhov', BLUE, BLUE),
                              ('ComboBoxPathBtnDis', rgba('e0e0e0'), LIGHT)):
        c = Canvas(26, 26)
        c.rect(0, 0, 26, 26, WHITE, 3)
        c.frame(0, 0, 26, 26, border, 1, 3)
        g_folder(c, 3, 3, 20, col)
        out.png('ComboBox/%s.png' % name, c)

    # message icons and the recording dot
    c = Canvas(32, 32)
    c.circle(16, 16, 15, BLUE)
    c.circle(16, 9.5, 2.2, WHITE)
    c.rect(14, 13.5, 18, 25, WHITE, 1)
    out.png('Hint/figure.png', c)
    c = Canvas(32, 32)
    c.circle(16, 16, 15, RED)
    g_cross(c, 4, 4, 24, WHITE, 3)
    out.png('Hint/error.png', c)
    c = Canvas(32, 32)
    c.poly([(16, 2), (31, 29), (1, 29)], AMBER)
    c.rect(14.5, 10, 17.5, 21, WHITE, 1)
    c.circle(16, 25, 1.8, WHITE)
    out.png('Hint/warning.png', c)
    c = Canvas(12, 12)
    c.circle(6, 6, 5, RED)
    out.png('Hint/red.png', c)

    # push buttons (border images, sliced at 1 or 2 pixels)
    for st, fill in (('', BLUE), ('_hov', BLUE_HOV), ('_sel', BLUE_SEL), ('_dis', BLUE_DIS)):
        c = Canvas(20, 20)
        c.rect(0, 0, 20, 20, fill, 2)
        out.png('btn/btn%s.png' % st, c)
    for st, fill, border in (('', WHITE, BORDER), ('_hov', rgba('f3f8ff'), rgba('3876cb')),
                             ('_sel', rgba('e2ecfa'), rgba('2d5fa4')), ('_dis', rgba('f4f4f4'), rgba('e0e0e0'))):
        c = Canvas(20, 20)
        c.rect(0, 0, 20, 20, fill, 2)
        c.frame(0, 0, 20, 20, border, 1, 2)
        out.png('btn/btn1%s.png' % st, c)
    glyph_button(out, 'btn/', 'forceip', 16, g_forceip)
    glyph_button(out, 'btn/', 'refresh', 16, g_refresh)

    # tool bar (44 x 32), on the bar's blue (BLUE): a usable glyph is dark and stands out from it
    # (above 4.5:1), hovered or pressed on a lighter patch; a disabled one is a faint light shade.
    def tool_back(c, st):
        if st in ('_hov', '_sel'):
            c.rect(2, 1, 42, 31, rgba('ffffff', 70 if st == '_hov' else 110), 4)

    def tool(name, draw, colors=TOOL_GLYPH, states=STATES):
        glyph_button(out, 'btn2/', name, (44, 32), lambda c, x, y, s, col: draw(c, x + 3, y + 3, s - 6, col),
                     states=states, colors=colors, back=tool_back)
    tool('connect', lambda c, x, y, s, col: g_connect(c, x, y, s, col))
    tool('disconnect', lambda c, x, y, s, col: g_connect(c, x, y, s, col, True))
    tool('play', g_play)
    tool('stop', g_stop)
    tool('capture', g_capture)
    tool('enlarge', lambda c, x, y, s, col: g_magnifier(c, x, y, s, col, '+'))
    tool('narrow', lambda c, x, y, s, col: g_magnifier(c, x, y, s, col, '-'))
    tool('adaption', g_fit)
    tool('oneone', g_oneone)
    tool('record', g_record, states=['', '_hov', '_dis'])

    # recording: the dark ring around a red dot, shown for every state but disabled
    def recording(c, x, y, s, col):
        c.ring(x + s / 2, y + s / 2, s * 0.4, max(1.4, s / 10), col)
        c.circle(x + s / 2, y + s / 2, s * 0.24, RED)
    glyph_button(out, 'btn2/', 'record', (44, 32), lambda c, x, y, s, col: recording(c, x + 3, y + 3, s - 6, col),
                 states=['_sel'], colors={'_sel': TOOL_GLYPH['']})

    # title-bar menu buttons
    for st, col in (('_hov', rgba('ffffff', 45)), ('_sel', rgba('000000', 45))):
        c = Canvas(65, 30)
        c.rect(0, 0, 65, 30, col, 3)
        out.png('navigation/navigation%s.png' % st, c)

    # check boxes and radio buttons
    ind = {'': (BORDER, WHITE), '_hov': (BLUE, WHITE), '_dis': (rgba('e0e0e0'), rgba('f4f4f4')),
           '_sel': (BLUE, BLUE), '_sel_hov': (BLUE_HOV, BLUE_HOV), '_sel_dis': (BLUE_DIS, BLUE_DIS)}
    for st, (border, fill) in ind.items():
        c = Canvas(14, 14)
        c.rect(0, 0, 14, 14, fill, 2)
        c.frame(0, 0, 14, 14, border, 1, 2)
        if st.startswith('_sel'):
            g_check(c, 0, 0, 14, WHITE)
        out.png('checkbox/checkbox%s.png' % st, c)
        c = Canvas(14, 14)
        c.circle(7, 7, 6.8, border)
        c.circle(7, 7, 5.8, WHITE if st.startswith('_sel') else fill)
        if st.startswith('_sel'):
            c.circle(7, 7, 3.2, fill)
        out.png('radiobox/radiobox%s.png' % st, c)

    # scroll bars
    for st, col in (('', rgba('c8ccd2')), ('_hov', rgba('a8b0ba')), ('_sel', rgba('8892a0'))):
        c = Canvas(10, 40)
        c.rect(1, 1, 9, 39, col, 4)
        out.png('scrollbar/scrollbar%s.png' % st, c)
        c = Canvas(40, 10)
        c.rect(1, 1, 39, 9, col, 4)
        out.png('scrollbar/scrollbar2%s.png' % st, c)

    # slider
    for name, col in (('sliderbarnormal', rgba('d0d4da')), ('sliderbarnormal_act', BLUE), ('sliderbardis', rgba('e4e4e4'))):
        c = Canvas(20, 4)
        c.rect(0, 0, 20, 4, col, 1.5)
        out.png('slider/%s.png' % name, c)
    for st, col in (('', BLUE), ('_hov', BLUE_HOV), ('_sel', BLUE_SEL), ('_dis', LIGHT)):
        c = Canvas(9, 14)
        c.rect(0, 0, 9, 14, col, 2)
        c.rect(3, 4, 6, 10, rgba('ffffff', 120), 1)
        out.png('slider/sliderhorizontalthumb%s.png' % st, c)

    # spin box (states written hover, selected, dis in this group)
    for st, border, fill in (('', BORDER, WHITE), ('_hover', BLUE, WHITE), ('_sel', BLUE_SEL, WHITE),
                             ('_dis', rgba('e0e0e0'), rgba('f4f4f4'))):
        c = Canvas(40, 26)
        c.rect(0, 0, 40, 26, fill, 3)
        c.frame(0, 0, 40, 26, border, 1, 3)
        out.png('spinbox/spinbox%s.png' % st, c)
    for direction in ('up', 'down'):
        for st, col in (('', GREY), ('hover', rgba('3876cb')), ('selected', rgba('2d5fa4')), ('dis', LIGHT)):
            c = Canvas(12, 12)
            tri(c, 0, 0, 12, col, direction)
            out.png('spinbox/spinbox%s%s.png' % (direction, st), c)

    # tree branches
    c = Canvas(12, 12)
    tri(c, 0, 0, 12, GREY, 'down')
    out.png('tree/fold.png', c)
    c = Canvas(12, 12)
    tri(c, 0, 0, 12, GREY, 'right')
    out.png('tree/unfold.png', c)

    # loose images: logo, icons, search, status dots, the live view's background
    def logo(size, ring_col=BLUE):
        c = Canvas(size, size)
        s = size
        c.circle(s / 2, s / 2, s * 0.46, ring_col)
        c.circle(s / 2, s / 2, s * 0.3, WHITE)
        c.circle(s / 2, s / 2, s * 0.18, rgba('1f4f91'))
        c.circle(s * 0.44, s * 0.42, s * 0.06, WHITE)
        return c
    c = Canvas(34, 24)
    lg = logo(22)
    for y in range(22):
        for x in range(22):
            c.px[(y + 1) * 34 + x + 6] = lg.px[y * 22 + x]
    out.png('Lumo.png', c)
    out.save('Lumo.ico', ico_bytes([logo(16), logo(32), logo(48)]))
    out.save('tools/firmware.ico', ico_bytes([logo(16, GREEN), logo(32, GREEN)]))
    out.save('tools/ipconfig.ico', ico_bytes([logo(16, AMBER), logo(32, AMBER)]))

    for name, col in (('expand', GREY), ('expand_sel', BLUE)):
        c = Canvas(16, 16)
        tri(c, 0, 0, 16, col, 'up')
        out.png('%s.png' % name, c)
    for name, col in (('search', GREY), ('search_sel', BLUE), ('search_dis', LIGHT)):
        c = Canvas(16, 16)
        g_magnifier(c, 0, 0, 16, col)
        out.png('%s.png' % name, c)
    c = Canvas(16, 16)
    c.circle(8, 8, 6, GREEN)
    out.png('use.png', c)
    c = Canvas(16, 16)
    c.circle(8, 8, 6, rgba('a0a0a0'))
    out.png('notuse.png', c)
    c = Canvas(16, 16)
    c.ring(8, 8, 6.5, 2, RED)
    c.line(4, 12, 12, 4, 2, RED)
    out.png('notreach.png', c)

    c = Canvas(480, 320)
    c.vgradient(rgba('2b2f36'), rgba('15171b'))
    c.ring(240, 150, 70, 6, rgba('3e86e3', 90))
    c.circle(240, 150, 40, rgba('3e86e3', 50))
    c.circle(240, 150, 20, rgba('1f4f91', 120))
    out.png('backgroundImage.png', c)


def write_qrc(out):
    lines = ['<!DOCTYPE RCC><RCC version="1.0">', '<qresource prefix="/Lumo">']
    for rel in out.files:
        if not rel.startswith('tools/'):
            lines.append('  <file alias="Resources/%s">Resources/%s</file>' % (rel, rel))
    lines.append('</qresource>')
    # The tools name a few images under their own prefixes.
    lines.append('<qresource prefix="/Lumo_Firmware_Updator">')
    for name in ('use.png', 'notuse.png', 'notreach.png'):
        lines.append('  <file alias="Resources/%s">Resources/%s</file>' % (name, name))
    lines.append('  <file alias="Resources/main.ico">Resources/tools/firmware.ico</file>')
    lines.append('</qresource>')
    lines.append('<qresource prefix="/Lumo_Ip_Configrator">')
    lines.append('  <file alias="Resources/main.ico">Resources/tools/ipconfig.ico</file>')
    lines.append('</qresource>')
    lines.append('</RCC>')
    text = '\n'.join(lines) + '\n'
    path = os.path.join(out.root, 'lumo.qrc')
    # Unchanged text keeps its time stamp, so nothing downstream rebuilds.
    if not os.path.exists(path) or open(path).read() != text:
        with open(path, 'w') as f:
            f.write(text)


def main():
    if len(sys.argv) != 2:
        sys.stderr.write(__doc__)
        return 2
    out = Output(sys.argv[1])
    draw_all(out)
    write_qrc(out)
    return 0


if __name__ == '__main__':
    sys.exit(main())
