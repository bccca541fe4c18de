#!/usr/bin/env python3
"""Draws the game's interface sprites as PNG files under assets/UI/Sprites/.

Only the standard library: shapes are signed-distance functions sampled 4x4 per pixel (smooth
edges), and the PNG is written through zlib. Run it again after changing a shape:

    python3 tools/assets/make_sprites.py

Sprites are white or coloured on a transparent background; images tint them with their colour,
so a white arrow can be shown in any colour.
"""

import math
import os
import struct
import zlib

OUT = os.path.join(os.path.dirname(__file__), "..", "..", "assets", "UI", "Sprites")
SAMPLES = 4


def write_png(path, width, height, pixels):
    """pixels: rows top first, each a list of (r, g, b, a) bytes."""
    raw = bytearray()
    for row in pixels:
        raw.append(0)  # filter: none
        for r, g, b, a in row:
            raw += bytes((r, g, b, a))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(raw), 9))
    png += chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


def render(width, height, shade):
    """shade(x, y) -> (r, g, b, a) floats 0..1 at a point in pixels (y downwards), or None."""
    rows = []
    for py in range(height):
        row = []
        for px in range(width):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    c = shade(px + (sx + 0.5) / SAMPLES, py + (sy + 0.5) / SAMPLES)
                    if c is None:
                        continue
                    r, g, b, a = c
                    acc[0] += r * a
                    acc[1] += g * a
                    acc[2] += b * a
                    acc[3] += a
            n = SAMPLES * SAMPLES
            alpha = acc[3] / n
            if alpha <= 0.0:
                row.append((0, 0, 0, 0))
                continue
            # Colour un-premultiplied, so edges keep their colour when tinted and blended.
            row.append(tuple(int(round(min(1.0, v) * 255)) for v in (acc[0] / acc[3], acc[1] / acc[3], acc[2] / acc[3], alpha)))
        rows.append(row)
    return rows


# --- Signed distances (negative inside) ---------------------------------------------------------

def rounded_box(x, y, cx, cy, hw, hh, radius):
    qx = abs(x - cx) - hw + radius
    qy = abs(y - cy) - hh + radius
    outside = math.hypot(max(qx, 0.0), max(qy, 0.0))
    return outside + min(max(qx, qy), 0.0) - radius


def circle(x, y, cx, cy, r):
    return math.hypot(x - cx, y - cy) - r


def polygon(x, y, points):
    """Distance to a simple polygon (even-odd inside test)."""
    d = float("inf")
    inside = False
    n = len(points)
    for i in range(n):
        ax, ay = points[i]
        bx, by = points[(i + 1) % n]
        ex, ey = bx - ax, by - ay
        wx, wy = x - ax, y - ay
        t = max(0.0, min(1.0, (wx * ex + wy * ey) / (ex * ex + ey * ey)))
        d = min(d, math.hypot(wx - ex * t, wy - ey * t))
        if (ay > y) != (by > y) and x < ax + (y - ay) * ex / ey:
            inside = not inside
    return -d if inside else d


# --- Sprites ------------------------------------------------------------------------------------

def arrow_up(size=192):
    s = size
    points = [(s * 0.5, s * 0.06), (s * 0.94, s * 0.52), (s * 0.66, s * 0.52), (s * 0.66, s * 0.94),
              (s * 0.34, s * 0.94), (s * 0.34, s * 0.52), (s * 0.06, s * 0.52)]
    return s, s, points


def arrow_shade(points, transform):
    def shade(x, y):
        tx, ty = transform(x, y)
        d = polygon(tx, ty, points)
        if d < -6.0:
            return (1.0, 1.0, 1.0, 1.0)
        if d < 0.0:
            return (0.15, 0.15, 0.2, 1.0)  # dark rim: readable on snow
        return None
    return shade


def coin(size=128):
    c = size / 2.0

    def shade(x, y):
        d = circle(x, y, c, c, size * 0.46)
        if d > 0.0:
            return None
        if d > -size * 0.06:
            return (0.80, 0.55, 0.05, 1.0)  # rim
        inner = circle(x, y, c, c, size * 0.24)
        shine = max(0.0, 1.0 - math.hypot(x - c * 0.7, y - c * 0.7) / (size * 0.5))
        if abs(inner) < size * 0.03:
            return (0.85, 0.62, 0.08, 1.0)  # engraved ring
        return (min(1.0, 0.98 + shine * 0.1), min(1.0, 0.78 + shine * 0.2), 0.15 + shine * 0.3, 1.0)
    return size, size, shade


def hand(size=192):
    s = size

    def shade(x, y):
        # Palm, an index finger pointing up, and a thumb, joined smoothly.
        palm = rounded_box(x, y, s * 0.55, s * 0.70, s * 0.22, s * 0.20, s * 0.10)
        finger = rounded_box(x, y, s * 0.45, s * 0.36, s * 0.075, s * 0.26, s * 0.075)
        thumb = rounded_box(x, y, s * 0.30, s * 0.66, s * 0.12, s * 0.06, s * 0.06)
        d = min(palm, finger, thumb)
        if d > 0.0:
            return None
        if d > -s * 0.03:
            return (0.12, 0.12, 0.16, 1.0)  # outline
        return (1.0, 0.86, 0.72, 1.0)
    return s, s, shade


def button(width=384, height=128, colour=(0.20, 0.72, 0.30)):
    def shade(x, y):
        d = rounded_box(x, y, width / 2, height / 2, width / 2 - 2, height / 2 - 2, height * 0.3)
        if d > 0.0:
            return None
        light = 1.0 + 0.18 * (1.0 - y / height)  # lighter towards the top
        if d > -6.0:
            return tuple(v * 0.6 for v in colour) + (1.0,)
        return tuple(min(1.0, v * light) for v in colour) + (1.0,)
    return width, height, shade


def panel(size=256):
    def shade(x, y):
        d = rounded_box(x, y, size / 2, size / 2, size / 2 - 2, size / 2 - 2, size * 0.12)
        if d > 0.0:
            return None
        if d > -10.0:
            return (0.95, 0.80, 0.35, 1.0)  # frame
        return (0.10, 0.13, 0.22, 0.88)  # dark, a little see-through
    return size, size, shade


def white(size=8):
    return size, size, lambda x, y: (1.0, 1.0, 1.0, 1.0)


def main():
    os.makedirs(OUT, exist_ok=True)
    w, h, up = arrow_up()
    sprites = {
        "ArrowUp": (w, h, arrow_shade(up, lambda x, y: (x, y))),
        "ArrowLeft": (w, h, arrow_shade(up, lambda x, y: (w - y, x))),
        "ArrowRight": (w, h, arrow_shade(up, lambda x, y: (y, w - x))),
        "Coin": coin(),
        "Hand": hand(),
        "ButtonGreen": button(),
        "ButtonRed": button(colour=(0.85, 0.25, 0.20)),
        "Panel": panel(),
        "White": white(),
    }
    for name, (width, height, shade) in sprites.items():
        path = os.path.join(OUT, name + ".png")
        write_png(path, width, height, render(width, height, shade))
        print("wrote", os.path.relpath(path))


if __name__ == "__main__":
    main()
