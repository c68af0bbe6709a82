#!/usr/bin/env python3
"""Draws Ornilo's embedded artwork and sounds.

Writes the slot textures, the arrow faces, the icons and the two sounds as
complete Windows files (BMP, ICO, WAV). Everything is computed here with
fixed seeds, so every run writes the same bytes.

Usage: gen_assets.py [OUTPUT_DIR]   (default: the assets folder of the repo)
"""

import math
import os
import random
import struct
import sys

# ---------------------------------------------------------------------------
# Colour and geometry helpers. Colours are (r, g, b) floats in 0..1.


def rgb(r, g, b):
    return (r / 255.0, g / 255.0, b / 255.0)


def clamp(v, lo=0.0, hi=1.0):
    return lo if v < lo else hi if v > hi else v


def mix(a, b, t):
    return tuple(x + (y - x) * t for x, y in zip(a, b))


def scale(c, k):
    return tuple(x * k for x in c)


def add(c, d):
    return tuple(x + y for x, y in zip(c, d))


def smoothstep(e0, e1, x):
    t = clamp((x - e0) / (e1 - e0))
    return t * t * (3.0 - 2.0 * t)


def to_byte(v):
    return int(clamp(v) * 255.0 + 0.5)


# Signed distance functions: negative inside, positive outside, in pixels.


def sd_circle(px, py, cx, cy, r):
    return math.hypot(px - cx, py - cy) - r


def sd_round_box(px, py, x0, y0, x1, y1, r):
    cx, cy = (x0 + x1) / 2.0, (y0 + y1) / 2.0
    hx, hy = (x1 - x0) / 2.0 - r, (y1 - y0) / 2.0 - r
    qx, qy = abs(px - cx) - hx, abs(py - cy) - hy
    out = math.hypot(max(qx, 0.0), max(qy, 0.0))
    return out + min(max(qx, qy), 0.0) - r


def sd_segment(px, py, ax, ay, bx, by, r):
    dx, dy = bx - ax, by - ay
    l2 = dx * dx + dy * dy
    t = 0.0 if l2 == 0 else clamp(((px - ax) * dx + (py - ay) * dy) / l2)
    return math.hypot(px - ax - dx * t, py - ay - dy * t) - r


def sd_polygon(px, py, pts):
    d = (px - pts[0][0]) ** 2 + (py - pts[0][1]) ** 2
    s = 1.0
    n = len(pts)
    j = n - 1
    for i in range(n):
        ex, ey = pts[j][0] - pts[i][0], pts[j][1] - pts[i][1]
        wx, wy = px - pts[i][0], py - pts[i][1]
        t = clamp((wx * ex + wy * ey) / (ex * ex + ey * ey))
        bx, by = wx - ex * t, wy - ey * t
        d = min(d, bx * bx + by * by)
        c1 = py >= pts[i][1]
        c2 = py < pts[j][1]
        c3 = ex * wy > ey * wx
        if (c1 and c2 and c3) or (not c1 and not c2 and not c3):
            s = -s
        j = i
    return s * math.sqrt(d)


# ---------------------------------------------------------------------------
# A straight-alpha RGBA canvas.


class Canvas:
    def __init__(self, w, h, colour=(0.0, 0.0, 0.0), alpha=1.0):
        self.w, self.h = w, h
        self.px = [[colour[0], colour[1], colour[2], alpha] for _ in range(w * h)]

    def blend(self, x, y, colour, a):
        if a <= 0.0:
            return
        p = self.px[y * self.w + x]
        da = p[3]
        oa = a + da * (1.0 - a)
        if oa <= 0.0:
            return
        for k in range(3):
            p[k] = (colour[k] * a + p[k] * da * (1.0 - a)) / oa
        p[3] = oa

    def shade(self, fn, ss=4):
        """Paints every pixel with fn(x, y) -> colour, averaged over ss*ss samples."""
        for y in range(self.h):
            for x in range(self.w):
                acc = [0.0, 0.0, 0.0]
                for j in range(ss):
                    for i in range(ss):
                        c = fn(x + (i + 0.5) / ss, y + (j + 0.5) / ss)
                        acc[0] += c[0]
                        acc[1] += c[1]
                        acc[2] += c[2]
                n = float(ss * ss)
                self.px[y * self.w + x] = [acc[0] / n, acc[1] / n, acc[2] / n, 1.0]

    def fill(self, sdf, colour, opacity=1.0, box=None, soft=1.0):
        """Covers the shape sdf(x, y) <= 0 with an anti-aliased edge.

        colour is a tuple or a function of (x, y); soft widens the edge ramp."""
        x0, y0, x1, y1 = box if box else (0, 0, self.w, self.h)
        x0, y0 = max(0, int(x0)), max(0, int(y0))
        x1, y1 = min(self.w, int(math.ceil(x1))), min(self.h, int(math.ceil(y1)))
        for y in range(y0, y1):
            for x in range(x0, x1):
                cx, cy = x + 0.5, y + 0.5
                d = sdf(cx, cy)
                cov = clamp(0.5 - d / soft)
                if cov <= 0.0:
                    continue
                col = colour(cx, cy) if callable(colour) else colour
                self.blend(x, y, col, cov * opacity)

    def glow(self, sdf, colour, radius, strength):
        """A soft halo that fades with the distance outside the shape."""
        for y in range(self.h):
            for x in range(self.w):
                d = max(sdf(x + 0.5, y + 0.5), 0.0)
                a = strength * math.exp(-(d * d) / (2.0 * radius * radius))
                self.blend(x, y, colour, a)

    def rgb_rows(self):
        """Rows top-down of (r, g, b) bytes, composited over black."""
        rows = []
        for y in range(self.h):
            row = []
            for x in range(self.w):
                p = self.px[y * self.w + x]
                row.append((to_byte(p[0] * p[3]), to_byte(p[1] * p[3]), to_byte(p[2] * p[3])))
            rows.append(row)
        return rows


# Tileable value noise: a random lattice of period cells across size pixels.


class TileNoise:
    def __init__(self, seed, cells, size):
        rng = random.Random(seed)
        self.cells, self.size = cells, size
        self.v = [[rng.random() for _ in range(cells)] for _ in range(cells)]

    def __call__(self, x, y):
        fx = (x / self.size * self.cells) % self.cells
        fy = (y / self.size * self.cells) % self.cells
        ix, iy = int(fx), int(fy)
        tx, ty = fx - ix, fy - iy
        tx = tx * tx * tx * (tx * (tx * 6 - 15) + 10)
        ty = ty * ty * ty * (ty * (ty * 6 - 15) + 10)
        n = self.cells
        a = self.v[iy % n][ix % n]
        b = self.v[iy % n][(ix + 1) % n]
        c = self.v[(iy + 1) % n][ix % n]
        d = self.v[(iy + 1) % n][(ix + 1) % n]
        return (a + (b - a) * tx) * (1 - ty) + (c + (d - c) * tx) * ty


def lit(height, x, y, strength, light=(-0.55, -0.65, 0.52)):
    """Diffuse and specular terms of a height field lit from the top left."""
    e = 0.25
    dx = (height(x + e, y) - height(x - e, y)) / (2 * e) * strength
    dy = (height(x, y + e) - height(x, y - e)) / (2 * e) * strength
    nx, ny, nz = -dx, -dy, 1.0
    nl = math.sqrt(nx * nx + ny * ny + nz * nz)
    nx, ny, nz = nx / nl, ny / nl, nz / nl
    ll = math.sqrt(sum(c * c for c in light))
    lx, ly, lz = (c / ll for c in light)
    diff = nx * lx + ny * ly + nz * lz
    # Blinn half vector with the viewer straight above.
    hx, hy, hz = lx, ly, lz + 1.0
    hl = math.sqrt(hx * hx + hy * hy + hz * hz)
    specular = max(0.0, (nx * hx + ny * hy + nz * hz) / hl)
    return diff, specular


# ---------------------------------------------------------------------------
# File writers.


def bmp_bytes(canvas):
    """24-bit uncompressed BMP, BITMAPINFOHEADER, bottom-up rows padded to 4 bytes."""
    w, h = canvas.w, canvas.h
    stride = (w * 3 + 3) & ~3
    pixels = bytearray()
    rows = canvas.rgb_rows()
    for row in reversed(rows):
        line = bytearray()
        for r, g, b in row:
            line += bytes((b, g, r))
        line += bytes(stride - len(line))
        pixels += line
    info = struct.pack('<IiiHHIIiiII', 40, w, h, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    head = struct.pack('<2sIHHI', b'BM', 14 + 40 + len(pixels), 0, 0, 14 + 40)
    return head + info + bytes(pixels)


def and_mask_rows(alpha_rows):
    """1-bit rows (1 = transparent), each padded to 4 bytes, bottom-up."""
    out = bytearray()
    for row in reversed(alpha_rows):
        bits = bytearray((len(row) + 31) // 32 * 4)
        for x, opaque in enumerate(row):
            if not opaque:
                bits[x // 8] |= 0x80 >> (x % 8)
        out += bits
    return out


def icon_image(canvas, depth):
    """One icon image (header, palette, XOR bitmap, AND mask) from a canvas.

    Pixels at least half covered become opaque, showing their own colour;
    the rest are transparent and black in the XOR bitmap."""
    w, h = canvas.w, canvas.h
    opaque = [[canvas.px[y * w + x][3] >= 0.5 for x in range(w)] for y in range(h)]
    colours = []
    for y in range(h):
        row = []
        for x in range(w):
            p = canvas.px[y * w + x]
            row.append((to_byte(p[0]), to_byte(p[1]), to_byte(p[2])) if opaque[y][x] else (0, 0, 0))
        colours.append(row)
    palette = b''
    if depth == 24:
        stride = (w * 3 + 3) & ~3
        xor = bytearray()
        for row in reversed(colours):
            line = bytearray()
            for r, g, b in row:
                line += bytes((b, g, r))
            xor += line + bytes(stride - len(line))
    elif depth == 8:
        pal = build_palette([c for y in range(h) for x, c in enumerate(colours[y]) if opaque[y][x]])
        index = {}
        stride = (w + 3) & ~3
        xor = bytearray()
        for y in range(h - 1, -1, -1):
            line = bytearray()
            for x in range(w):
                c = colours[y][x]
                if not opaque[y][x]:
                    line.append(0)
                    continue
                if c not in index:
                    index[c] = nearest(pal, c, skip_first=True)
                line.append(index[c])
            xor += line + bytes(stride - len(line))
        palette = b''.join(bytes((b, g, r, 0)) for r, g, b in pal)
    else:
        raise ValueError(depth)
    mask = and_mask_rows(opaque)
    info = struct.pack('<IiiHHIIiiII', 40, w, h * 2, 1, depth, 0, len(xor) + len(mask), 0, 0,
                       256 if depth == 8 else 0, 0)
    return info + palette + bytes(xor) + bytes(mask)


def build_palette(colours):
    """256 entries: black first (the XOR colour of transparent pixels), then
    the icon's own colours, reduced by median cut when there are too many."""
    counts = {}
    for c in colours:
        counts[c] = counts.get(c, 0) + 1
    unique = sorted(counts)
    if len(unique) <= 255:
        chosen = unique
    else:
        boxes = [unique]
        while len(boxes) < 255:
            # Split the box with the widest channel range (ties: the first).
            best, best_range, best_ch = -1, -1, 0
            for i, box in enumerate(boxes):
                if len(box) < 2:
                    continue
                for ch in range(3):
                    rg = max(c[ch] for c in box) - min(c[ch] for c in box)
                    if rg > best_range:
                        best, best_range, best_ch = i, rg, ch
            if best < 0:
                break
            box = sorted(boxes[best], key=lambda c: (c[best_ch], c))
            half = len(box) // 2
            boxes[best:best + 1] = [box[:half], box[half:]]
        chosen = []
        for box in boxes:
            n = sum(counts[c] for c in box)
            chosen.append(tuple(int(sum(c[k] * counts[c] for c in box) / n + 0.5) for k in range(3)))
    pal = [(0, 0, 0)] + list(chosen)
    pal += [(0, 0, 0)] * (256 - len(pal))
    return pal


def nearest(pal, c, skip_first=False):
    best, best_d = 0, None
    for i, p in enumerate(pal):
        if skip_first and i == 0 and c != (0, 0, 0):
            continue
        d = (p[0] - c[0]) ** 2 + (p[1] - c[1]) ** 2 + (p[2] - c[2]) ** 2
        if best_d is None or d < best_d:
            best, best_d = i, d
    return best


def ico_bytes(images):
    """An icon file from (canvas, depth) pairs."""
    blobs = [(c, d, icon_image(c, d)) for c, d in images]
    head = struct.pack('<HHH', 0, 1, len(blobs))
    offset = 6 + 16 * len(blobs)
    entries = b''
    for c, d, blob in blobs:
        entries += struct.pack('<BBBBHHII', c.w % 256, c.h % 256, 0, 0, 1, d, len(blob), offset)
        offset += len(blob)
    return head + entries + b''.join(b for _, _, b in blobs)


def wav_bytes(samples, rate=22050):
    """Canonical 44-byte header, PCM mono 16-bit."""
    data = bytearray()
    for v in samples:
        data += struct.pack('<h', int(round(clamp(v, -1.0, 1.0) * 32767)))
    fmt = struct.pack('<4sIHHIIHH', b'fmt ', 16, 1, 1, rate, rate * 2, 2, 16)
    return (struct.pack('<4sI4s', b'RIFF', 36 + len(data), b'WAVE') + fmt +
            struct.pack('<4sI', b'data', len(data)) + bytes(data))


# ---------------------------------------------------------------------------
# Textures, 40 x 40. Each repeats seamlessly from slot to slot.

T = 40.0
TAU = 2.0 * math.pi


def tile_distance(x, y, cx, cy):
    """A distance to (cx, cy) that repeats every 40 pixels and stays smooth."""
    sx = math.sin(math.pi * (x - cx) / T)
    sy = math.sin(math.pi * (y - cy) / T)
    return T / math.pi * math.sqrt(sx * sx + sy * sy)


def texture_water():
    # Rings spreading from three drops; where they meet they interfere.
    drops = [(12.0, 14.0, 8.5, 0.0, 1.0), (30.0, 30.0, 7.5, 1.3, 0.8), (33.0, 6.0, 6.5, 2.6, 0.45)]

    def height(x, y):
        h = 0.0
        for cx, cy, wave, phase, amp in drops:
            d = tile_distance(x, y, cx, cy)
            # Calm at the very centre, fading with the distance.
            h += amp * math.sin(TAU * d / wave - phase) * smoothstep(0.0, 5.0, d) / (1.0 + d / 12.0)
        return h

    deep, light = rgb(84, 122, 124), rgb(178, 206, 204)

    def colour(x, y):
        diff, specular = lit(height, x, y, 1.2)
        base = mix(deep, light, clamp(0.5 + 0.9 * (diff - 0.62)))
        return mix(base, rgb(236, 248, 246), 0.35 * specular ** 12)

    c = Canvas(40, 40)
    c.shade(colour)
    return c


def texture_diamond_plate():
    def bump(x, y):
        cx, cy = (x % 10.0) - 5.0, (y % 10.0) - 5.0
        flip = (int(x // 10) + int(y // 10)) % 2
        s = math.sqrt(0.5)
        u = (cx + cy) * s if flip else (cx - cy) * s
        v = (cx - cy) * s if flip else (cx + cy) * s
        d = (u / 4.6) ** 2 + (v / 1.7) ** 2
        return math.sqrt(max(0.0, 1.0 - d))

    dark, light = rgb(38, 72, 128), rgb(150, 190, 240)

    def colour(x, y):
        diff, specular = lit(bump, x, y, 1.3)
        sheen = 0.06 * math.sin(TAU * (x + y) / 40.0)
        base = mix(dark, light, clamp(0.30 + 0.6 * (diff - 0.52) + 0.4 + sheen - 0.4))
        return add(base, scale((1, 1, 1), 0.45 * specular ** 30))

    c = Canvas(40, 40)
    c.shade(colour)
    return c


def texture_vents():
    panel_top, panel_bottom = rgb(176, 180, 186), rgb(146, 150, 157)

    def colour(x, y):
        base = mix(panel_top, panel_bottom, y / 40.0)
        # Thin bevel so neighbouring slots read as separate plates.
        if x < 1 or y < 1:
            base = mix(base, (1, 1, 1), 0.35)
        elif x >= 39 or y >= 39:
            base = mix(base, (0, 0, 0), 0.25)
        for cy in (8.0, 16.0, 24.0, 32.0):
            d = sd_round_box(x, y, 6.0, cy - 2.0, 34.0, cy + 2.0, 2.0)
            if d < 0.0:
                # Inside the slot: dark, lit a little from below.
                t = clamp((y - (cy - 2.0)) / 4.0)
                return mix(rgb(30, 32, 36), rgb(70, 74, 80), t)
            if d < 1.2:
                # Rim: shadowed above the slot, bright lip below it.
                return mix(base, rgb(235, 238, 242) if y > cy else rgb(95, 99, 106), 0.7 * (1.0 - d / 1.2))
        return base

    c = Canvas(40, 40)
    c.shade(colour)
    return c


def texture_glass_block():
    glass, pale = rgb(170, 214, 182), rgb(222, 242, 226)

    def colour(x, y):
        if x < 1 or y < 1 or x >= 39 or y >= 39:
            return rgb(205, 216, 208)  # mortar
        left, top, right, bottom = x - 1.0, y - 1.0, 39.0 - x, 39.0 - y
        edge = min(left, top, right, bottom)
        ripple = math.sin(TAU * (x / 10.0 + 0.18 * math.sin(TAU * y / 40.0)))
        base = mix(glass, pale, 0.45 + 0.18 * ripple)
        # Gleam across the upper left of the block.
        gleam = math.exp(-((x + y - 26.0) ** 2) / 40.0) * 0.35
        base = mix(base, (1, 1, 1), gleam)
        if edge < 4.0:
            # Bevel: bright on the top and left faces, dark on the others.
            bright = edge in (left, top)
            base = mix(base, (1, 1, 1) if bright else rgb(100, 150, 115), 0.5 * (1.0 - edge / 4.0))
        return base

    c = Canvas(40, 40)
    c.shade(colour)
    return c


def texture_gradient():
    white, blue = rgb(250, 252, 255), rgb(48, 112, 214)

    def colour(x, y):
        t = (x + y) / 80.0
        return mix(white, blue, smoothstep(-0.15, 1.05, t))

    c = Canvas(40, 40)
    c.shade(colour)
    return c


def texture_metal_bands():
    dark, mid, light = rgb(22, 52, 110), rgb(70, 120, 196), rgb(200, 225, 255)

    def colour(x, y):
        s = ((x + y) % 20.0) / 20.0
        # Each band is a rounded bar: bright near its upper edge, dark below.
        prof = math.sin(math.pi * s)
        base = mix(dark, mid, prof)
        hl = math.exp(-((s - 0.33) ** 2) / 0.008)
        base = mix(base, light, 0.7 * hl)
        groove = math.exp(-(min(s, 1.0 - s) ** 2) / 0.002)
        return mix(base, rgb(12, 30, 68), 0.6 * groove)

    c = Canvas(40, 40)
    c.shade(colour)
    return c


def texture_swoosh():
    top, bottom = rgb(76, 146, 234), rgb(16, 60, 156)

    def bg(x, y):
        return mix(top, bottom, smoothstep(0.0, 1.0, (0.5 * x + y) / 56.0))

    c = Canvas(40, 40)
    c.shade(bg, ss=2)
    # A tapered stroke along a curve from the lower left to the upper right.
    def stroke(a, ctrl, b, width):
        spine = []
        for k in range(81):
            t = k / 80.0
            px, py = quad(a[0], a[1], ctrl[0], ctrl[1], b[0], b[1], t)
            spine.append((px, py, 0.2 + width * math.sin(math.pi * t) ** 0.8 * (1.0 - 0.3 * t)))
        return lambda x, y: min(math.hypot(x - px, y - py) - w for px, py, w in spine)

    main = stroke((2.0, 34.0), (14.0, 14.0), (39.0, 9.0), 3.3)
    echo = stroke((8.0, 38.0), (20.0, 22.0), (38.0, 19.0), 1.1)
    c.glow(main, rgb(190, 225, 255), 2.4, 0.4)
    c.fill(echo, rgb(200, 228, 255), 0.55)
    c.fill(main, lambda x, y: mix((1, 1, 1), rgb(205, 230, 255), clamp((x - 8.0) / 30.0)))
    return c


def texture_grass():
    rng = random.Random(8008)
    soil, low = rgb(28, 70, 22), rgb(52, 110, 34)

    c = Canvas(40, 40)
    c.shade(lambda x, y: mix(soil, low, 0.35 + 0.3 * math.sin(TAU * (x / 40.0 + y / 40.0))), ss=1)
    blades = []
    for i in range(110):
        bx, by = rng.uniform(0, 40), rng.uniform(0, 40)
        length = rng.uniform(8.0, 17.0)
        lean = rng.uniform(-0.5, 0.5)
        width = rng.uniform(0.9, 1.5)
        shade = rng.uniform(0.0, 1.0)
        blades.append((by, bx, length, lean, width, shade))
    blades.sort()  # blades nearer the bottom of the tile are drawn last
    dark, bright, tip = rgb(46, 112, 34), rgb(106, 178, 60), rgb(176, 220, 110)
    for by, bx, length, lean, width, shade in blades:
        tx, ty = bx + lean * length, by - length
        mx, my = bx + lean * length * 0.2, by - length * 0.6
        pts = [quad(bx, by, mx, my, tx, ty, k / 6.0) for k in range(7)]
        col_base = mix(dark, bright, shade)

        def colour(x, y, by=by, length=length, cb=col_base):
            return mix(cb, tip, clamp((by - y) / length) ** 2 * 0.8)

        for ox in (-40.0, 0.0, 40.0):
            for oy in (-40.0, 0.0, 40.0):
                seg = [(p[0] + ox, p[1] + oy) for p in pts]
                xs = [p[0] for p in seg]
                ys = [p[1] for p in seg]
                box = (min(xs) - 2, min(ys) - 2, max(xs) + 2, max(ys) + 2)
                if box[2] < 0 or box[0] > 40 or box[3] < 0 or box[1] > 40:
                    continue

                def sdf(x, y, seg=seg, width=width):
                    d = 1e9
                    for k in range(6):
                        r = width * (1.0 - (k + 0.5) / 6.0) * 0.9 + 0.15
                        d = min(d, sd_segment(x, y, seg[k][0], seg[k][1], seg[k + 1][0], seg[k + 1][1], r))
                    return d

                c.fill(sdf, lambda x, y, ox=ox, oy=oy, f=colour: f(x - ox, y - oy), 0.92, box)
    return c


def quad(ax, ay, bx, by, cx, cy, t):
    u = 1.0 - t
    return (u * u * ax + 2 * u * t * bx + t * t * cx, u * u * ay + 2 * u * t * by + t * t * cy)


def texture_pink_blur():
    green_lt, green_dk = rgb(30, 92, 54), rgb(10, 46, 26)
    pink, core = rgb(236, 102, 168), rgb(255, 200, 226)

    def colour(x, y):
        base = mix(green_lt, green_dk, smoothstep(0.0, 1.0, math.hypot(x - 12.0, y - 10.0) / 40.0))
        d2 = (x - 25.0) ** 2 + (y - 17.0) ** 2 * 1.3
        base = mix(base, pink, 0.85 * math.exp(-d2 / (2 * 7.5 ** 2)))
        return mix(base, core, 0.55 * math.exp(-d2 / (2 * 3.0 ** 2)))

    c = Canvas(40, 40)
    c.shade(colour, ss=2)
    return c


# ---------------------------------------------------------------------------
# Arrow button faces, 20 x 40 on the bar's light blue.

BAR_BLUE = rgb(138, 197, 255)


def arrow(pointing_left):
    c = Canvas(20, 40)

    def bg(x, y):
        # The bar's own blue with a faint rounded sheen, darker at the edges.
        t = math.cos(math.pi * (y - 20.0) / 44.0)
        return mix(rgb(118, 178, 240), BAR_BLUE, 0.35 + 0.65 * t)

    c.shade(bg, ss=2)
    tip, back = (5.0, 13.5) if pointing_left else (14.0, 5.5)
    pts = [(tip, 20.0), (back, 12.0), (back, 28.0)]

    def tri(x, y):
        return sd_polygon(x, y, pts) - 0.8

    c.glow(lambda x, y: tri(x - 0.6, y - 0.9), rgb(40, 80, 140), 1.0, 0.35)
    c.fill(tri, lambda x, y: mix(rgb(48, 104, 188), rgb(16, 52, 120), clamp((y - 12.0) / 16.0)))
    # Light edge on the upper side keeps the arrow from looking flat.
    inner = lambda x, y: sd_polygon(x, y, pts) + 1.0
    c.fill(inner, lambda x, y: mix(rgb(92, 150, 230), rgb(30, 76, 156), clamp((y - 13.0) / 12.0)))
    return c


# ---------------------------------------------------------------------------
# Icons, 32 x 32 on a transparent background.


def blank(size=32):
    return Canvas(size, size, (0.0, 0.0, 0.0), 0.0)


def tile(c, top, bottom, border):
    """A rounded square with a dark rim, shaded top to bottom."""
    box = lambda x, y: sd_round_box(x, y, 1.0, 1.0, 31.0, 31.0, 5.0)
    c.fill(box, border)
    c.fill(lambda x, y: box(x, y) + 1.2, lambda x, y: mix(top, bottom, clamp((y - 2.0) / 28.0)))
    # Glossy upper half.
    c.fill(lambda x, y: max(box(x, y) + 2.2, y - 14.0), (1, 1, 1), 0.22)


def icon_restart():
    c = blank()
    tile(c, rgb(120, 214, 110), rgb(28, 132, 40), rgb(12, 70, 20))
    for k in range(12):
        a = TAU * k / 12.0
        ax, ay = 16 + 6.5 * math.cos(a), 16 + 6.5 * math.sin(a)
        bx, by = 16 + 11.0 * math.cos(a), 16 + 11.0 * math.sin(a)
        c.fill(lambda x, y, ax=ax, ay=ay, bx=bx, by=by: sd_segment(x, y, ax, ay, bx, by, 1.05),
               (1, 1, 1))
    c.fill(lambda x, y: abs(sd_circle(x, y, 16, 16, 3.6)) - 1.0, (1, 1, 1))
    return c


def icon_logoff():
    c = blank()
    tile(c, rgb(255, 236, 120), rgb(220, 168, 20), rgb(120, 86, 0))
    ink = rgb(58, 40, 10)
    bronze = lambda x, y: mix(rgb(150, 118, 54), rgb(92, 66, 22), clamp((x + y - 14.0) / 30.0))
    head = lambda x, y: max(sd_circle(x, y, 11.0, 12.0, 5.6), -sd_circle(x, y, 10.0, 11.0, 1.8))
    shaft = lambda x, y: sd_segment(x, y, 14.5, 15.5, 24.0, 25.0, 1.5)
    tooth1 = lambda x, y: sd_segment(x, y, 20.5, 21.5, 18.2, 23.8, 1.2)
    tooth2 = lambda x, y: sd_segment(x, y, 23.0, 24.0, 21.0, 26.0, 1.2)
    key = lambda x, y: min(head(x, y), shaft(x, y), tooth1(x, y), tooth2(x, y))
    c.fill(key, ink)
    c.fill(lambda x, y: key(x, y) + 0.9, bronze)
    c.fill(lambda x, y: sd_segment(x, y, 8.0, 9.5, 11.0, 8.0, 0.7), rgb(220, 200, 140), 0.8)
    return c


def icon_shutdown():
    c = blank()
    tile(c, rgb(250, 110, 96), rgb(176, 20, 20), rgb(90, 6, 6))

    def ring(x, y):
        d = abs(sd_circle(x, y, 16.0, 17.0, 8.0)) - 1.6
        # Open the ring at the top where the stroke passes through it.
        a = math.atan2(x - 16.0, -(y - 17.0))
        gap = abs(a) - 0.62
        return max(d, -gap * 8.0)

    bar = lambda x, y: sd_segment(x, y, 16.0, 6.5, 16.0, 16.0, 1.7)
    c.fill(lambda x, y: min(ring(x, y), bar(x, y)), (1, 1, 1))
    return c


def icon_documents():
    c = blank()
    back = lambda x, y: min(sd_round_box(x, y, 2.0, 7.0, 30.0, 28.0, 1.5),
                            sd_round_box(x, y, 2.0, 4.5, 13.0, 10.0, 1.5))
    c.fill(back, rgb(120, 84, 10))
    c.fill(lambda x, y: back(x, y) + 1.0, lambda x, y: mix(rgb(236, 190, 80), rgb(200, 148, 40), y / 30.0))
    # Two sheets of paper standing in the folder.
    for x0, y0, x1 in ((7.0, 5.0, 24.0), (10.0, 8.0, 27.0)):
        sheet = lambda x, y, x0=x0, y0=y0, x1=x1: sd_round_box(x, y, x0, y0, x1, 24.0, 0.6)
        c.fill(sheet, rgb(110, 110, 120))
        c.fill(lambda x, y, s=sheet: s(x, y) + 1.0, rgb(252, 252, 250))
        for ly in range(int(y0) + 3, 20, 2):
            c.fill(lambda x, y, ly=ly, x0=x0, x1=x1: sd_segment(x, y, x0 + 2.5, ly + 0.5, x1 - 2.5, ly + 0.5, 0.3),
                   rgb(120, 140, 190), 0.9)
    front = lambda x, y: sd_round_box(x, y, 2.5, 14.5, 29.5, 29.5, 1.2)
    c.fill(front, rgb(120, 84, 10))
    c.fill(lambda x, y: front(x, y) + 1.0,
           lambda x, y: mix(rgb(255, 222, 120), rgb(226, 170, 50), clamp((y - 15.0) / 14.0)))
    c.fill(lambda x, y: sd_segment(x, y, 5.0, 16.5, 27.0, 16.5, 0.4), rgb(255, 244, 200), 0.9)
    return c


GLYPHS = {
    'E': ["11111", "10000", "10000", "11110", "10000", "10000", "11111"],
    'X': ["10001", "10001", "01010", "00100", "01010", "10001", "10001"],
}


def icon_fallback():
    c = blank()
    win = lambda x, y: sd_round_box(x, y, 2.0, 4.0, 30.0, 28.0, 1.0)
    c.fill(win, rgb(40, 60, 110))
    c.fill(lambda x, y: sd_round_box(x, y, 3.0, 5.0, 29.0, 10.0, 0.5),
           lambda x, y: mix(rgb(60, 120, 230), rgb(20, 60, 170), clamp((x - 3) / 26.0)))
    c.fill(lambda x, y: sd_round_box(x, y, 3.0, 10.0, 29.0, 27.0, 0.0), rgb(252, 252, 252))
    # Title bar buttons.
    c.fill(lambda x, y: sd_round_box(x, y, 24.5, 6.0, 27.5, 9.0, 0.5), rgb(230, 236, 248))
    text = "EXE"
    x0, y0 = 16 - (len(text) * 6 - 1) // 2, 15
    for i, ch in enumerate(text):
        for gy, line in enumerate(GLYPHS[ch]):
            for gx, bit in enumerate(line):
                if bit == '1':
                    c.px[(y0 + gy) * 32 + x0 + i * 6 + gx] = [0.0, 0.0, 0.0, 1.0]
    return c


def icon_app(size):
    """The bar with three filled slots and its arrow; fewer slots at 16 x 16."""
    c = blank(size)
    if size >= 32:
        frame, radius, inset, slots, slot_w, gap, arrow_x = (1.0, 8.0, 31.0, 24.0), 3.0, 1.2, 3, 6.0, 1.0, 24.0
    else:
        frame, radius, inset, slots, slot_w, gap, arrow_x = (0.0, 3.0, 16.0, 13.0), 1.5, 1.0, 2, 4.0, 1.0, 11.5
    x0, y0, x1, y1 = frame
    bar = lambda x, y: sd_round_box(x, y, x0, y0, x1, y1, radius)
    c.fill(bar, rgb(30, 70, 140))
    c.fill(lambda x, y: bar(x, y) + inset,
           lambda x, y: mix(rgb(196, 230, 255), rgb(110, 172, 240), clamp((y - y0) / (y1 - y0))))
    colours = [rgb(60, 170, 70), rgb(240, 190, 40), rgb(220, 60, 50)]
    margin = 3.0 if size >= 32 else 2.0
    for i in range(slots):
        # Whole-pixel edges keep the small slots crisp.
        sx = x0 + 2.0 + i * (slot_w + gap)
        sq = lambda x, y, sx=sx: sd_round_box(x, y, sx, y0 + margin, sx + slot_w, y1 - margin, 0.6)
        c.fill(sq, mix(colours[i], (0, 0, 0), 0.35))
        if size >= 32:
            c.fill(lambda x, y, s=sq: s(x, y) + 1.0, colours[i])
        else:
            c.fill(sq, colours[i], box=(sx + 1, y0 + margin + 1, sx + slot_w - 1, y1 - margin - 1))
    mid = (y0 + y1) / 2.0
    half = (y1 - y0) * 0.3
    tip_w = half * 1.0
    tri = lambda x, y: sd_polygon(x, y, [(arrow_x, mid), (arrow_x + tip_w, mid - half), (arrow_x + tip_w, mid + half)])
    c.fill(lambda x, y: tri(x, y) - 0.3, rgb(20, 56, 130))
    return c


# ---------------------------------------------------------------------------
# Sounds.

RATE = 22050


def sound_slide():
    """A soft whoosh: noise through a band-pass whose centre rises and falls."""
    n = 50176 // 2
    rng = random.Random(4711)
    out = []
    lp1 = lp2 = 0.0
    low = band = 0.0
    for i in range(n):
        t = i / float(n)
        env = math.sin(math.pi * t ** 0.7) ** 2 * (1.0 - t) ** 0.3
        freq = 250.0 + 1500.0 * math.sin(math.pi * t ** 0.8) ** 1.5
        f = 2.0 * math.sin(math.pi * freq / RATE)
        noise = rng.random() * 2.0 - 1.0
        # State variable filter, moderate resonance.
        low += f * band
        high = noise - low - 0.9 * band
        band += f * high
        # Two gentle low-pass stages take the hiss off.
        lp1 += 0.35 * (band - lp1)
        lp2 += 0.35 * (lp1 - lp2)
        out.append(lp2 * env)
    peak = max(abs(v) for v in out)
    return [v / peak * 0.45 for v in out]


def sound_added():
    """A short two-note chime: a bell tone and, a moment later, its major third."""
    n = 17054 // 2
    notes = [(0.0, 1046.5, 1.0), (0.075, 1318.5, 0.85)]
    partials = [(1.0, 1.0, 1.0), (2.0, 0.28, 0.6), (2.76, 0.12, 0.45), (4.07, 0.05, 0.3)]
    out = []
    for i in range(n):
        t = i / float(RATE)
        v = 0.0
        for start, freq, amp in notes:
            u = t - start
            if u < 0.0:
                continue
            attack = min(1.0, u / 0.004)
            for mult, pa, decay_k in partials:
                v += amp * pa * attack * math.exp(-u / (0.11 * decay_k)) * math.sin(TAU * freq * mult * u)
        # Fade the tail to silence so the end does not click.
        v *= min(1.0, (n - 1 - i) / (0.03 * RATE))
        out.append(v)
    peak = max(abs(v) for v in out)
    return [v / peak * 0.5 for v in out]


# ---------------------------------------------------------------------------


def main(argv):
    here = os.path.dirname(os.path.abspath(__file__))
    out = argv[1] if len(argv) > 1 else os.path.join(here, '..', 'assets')
    os.makedirs(out, exist_ok=True)
    textures = [texture_water, texture_diamond_plate, texture_vents, texture_glass_block,
                texture_gradient, texture_metal_bands, texture_swoosh, texture_grass,
                texture_pink_blur]
    files = {}
    for i, make in enumerate(textures, 1):
        files['texture%d.bmp' % i] = bmp_bytes(make())
    files['arrow_parked.bmp'] = bmp_bytes(arrow(True))
    files['arrow_shown.bmp'] = bmp_bytes(arrow(False))
    files['restart.ico'] = ico_bytes([(icon_restart(), 24)])
    files['logoff.ico'] = ico_bytes([(icon_logoff(), 24)])
    files['shutdown.ico'] = ico_bytes([(icon_shutdown(), 24)])
    files['documents.ico'] = ico_bytes([(icon_documents(), 8)])
    files['fallback.ico'] = ico_bytes([(icon_fallback(), 8)])
    files['app.ico'] = ico_bytes([(icon_app(32), 24), (icon_app(16), 24)])
    files['slide.wav'] = wav_bytes(sound_slide())
    files['added.wav'] = wav_bytes(sound_added())
    for name in sorted(files):
        with open(os.path.join(out, name), 'wb') as f:
            f.write(files[name])
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
