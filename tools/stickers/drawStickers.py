#!/usr/bin/env python3
"""Draws the chat's own sticker packages into app/assets/files/custom_face_resource/.

Package 4351 ("ys", round faces) and package 4352 ("gcs", a little camera), eight stickers each,
160 x 160 pixels (shown at 80 x 80, hence "@2x"). Everything is drawn here from circles, ellipses,
rounded boxes and strokes with 4 x 4 supersampling; the PNG files are written with zlib alone, so
the script needs nothing beyond Python itself. Run it again after changing a drawing.
"""
import math
import os
import struct
import zlib

SIZE = 160
SAMPLES = 4
OUT = os.path.join(os.path.dirname(__file__), "..", "..", "app", "assets", "files", "custom_face_resource")


def circle(cx, cy, r):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def ellipse(cx, cy, rx, ry):
    return lambda x, y: ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2 <= 1


def box(x0, y0, x1, y1, r):
    def inside(x, y):
        qx = max(x0 + r - x, 0, x - (x1 - r))
        qy = max(y0 + r - y, 0, y - (y1 - r))
        return x0 <= x <= x1 and y0 <= y <= y1 and qx * qx + qy * qy <= r * r
    return inside


def segment(ax, ay, bx, by, w):
    def inside(x, y):
        dx, dy = bx - ax, by - ay
        t = max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy)))
        px, py = ax + t * dx - x, ay + t * dy - y
        return px * px + py * py <= (w / 2) ** 2
    return inside


def arc(cx, cy, r, start, end, w):
    """A stroke along the circle from `start` to `end` degrees (0 = right, 90 = down)."""
    def inside(x, y):
        d = math.hypot(x - cx, y - cy)
        if abs(d - r) > w / 2:
            return False
        a = math.degrees(math.atan2(y - cy, x - cx)) % 360
        return (a - start) % 360 <= (end - start) % 360
    return inside


def heart(cx, cy, s):
    def inside(x, y):
        u, v = (x - cx) / s, -(y - cy) / s
        return (u * u + v * v - 1) ** 3 - u * u * v ** 3 <= 0
    return inside


def render(shapes):
    """`shapes`: (inside, (r, g, b, a)) painted in order; returns RGBA rows."""
    rows = []
    step = 1.0 / SAMPLES
    for py in range(SIZE):
        row = bytearray()
        for px in range(SIZE):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    x, y = px + (sx + 0.5) * step, py + (sy + 0.5) * step
                    colour = None
                    for inside, c in shapes:
                        if inside(x, y):
                            colour = c
                    if colour:
                        a = colour[3] / 255
                        acc[0] += colour[0] * a
                        acc[1] += colour[1] * a
                        acc[2] += colour[2] * a
                        acc[3] += a
            n = SAMPLES * SAMPLES
            alpha = acc[3] / n
            if alpha > 0:
                row += bytes([round(acc[0] / acc[3]), round(acc[1] / acc[3]), round(acc[2] / acc[3]),
                              round(alpha * 255)])
            else:
                row += b"\0\0\0\0"
        rows.append(bytes(row))
    return rows


def write_png(path, rows):
    raw = b"".join(b"\0" + row for row in rows)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(png)


INK = (58, 42, 30, 255)
YELLOW = (255, 205, 64, 255)
ORANGE = (245, 150, 40, 255)
BLUSH = (250, 120, 110, 160)
RED = (232, 60, 70, 255)
WHITE = (255, 255, 255, 255)
BLUE = (90, 170, 240, 230)


def face(extra):
    return [(circle(80, 82, 68), ORANGE), (circle(80, 80, 66), YELLOW)] + extra


def eyes_dots():
    return [(ellipse(56, 66, 7, 10), INK), (ellipse(104, 66, 7, 10), INK)]


ROUND_FACES = {
    "ys01": face(eyes_dots() + [(arc(80, 84, 32, 20, 160, 7), INK)]),  # smile
    "ys02": face([(arc(56, 70, 10, 200, 340, 6), INK), (arc(104, 70, 10, 200, 340, 6), INK),
                  (ellipse(80, 104, 26, 18), INK), (ellipse(80, 112, 16, 8), RED)]),  # laugh
    "ys03": face([(ellipse(56, 66, 7, 10), INK), (segment(94, 68, 114, 68, 6), INK),
                  (arc(80, 86, 28, 25, 155, 7), INK), (circle(50, 96, 9), BLUSH), (circle(110, 96, 9), BLUSH)]),  # wink
    "ys04": face(eyes_dots() + [(ellipse(80, 108, 12, 15), INK)]),  # surprised
    "ys05": face(eyes_dots() + [(arc(80, 128, 28, 220, 320, 7), INK), (ellipse(110, 86, 6, 11), BLUE)]),  # sad
    "ys06": face([(heart(56, 64, 13), RED), (heart(104, 64, 13), RED), (arc(80, 86, 30, 25, 155, 7), INK)]),  # in love
    "ys07": face([(segment(44, 64, 68, 64, 7), INK), (segment(92, 64, 116, 64, 7), INK),
                  (segment(60, 106, 100, 106, 7), INK)]),  # unmoved
    "ys08": face(eyes_dots() + [(arc(80, 84, 32, 20, 160, 7), INK), (circle(48, 92, 10), BLUSH),
                                (circle(112, 92, 10), BLUSH)]),  # shy smile
}

BODY = (70, 80, 96, 255)
BODY_LIGHT = (98, 110, 130, 255)
LENS = (32, 36, 44, 255)
GLASS = (120, 190, 250, 255)


def camera(body, expression, flash=False):
    shapes = [
        (box(54, 26, 92, 50, 6), BODY_LIGHT),
        (box(14, 40, 146, 136, 16), body),
        (circle(80, 88, 38), LENS),
        (circle(80, 88, 30), GLASS),
        (box(116, 50, 136, 62, 4), (255, 220, 120, 255)),
    ]
    if flash:
        shapes += [(segment(126, 20, 146, 4, 6), (255, 220, 120, 255)), (segment(138, 30, 156, 22, 6),
                                                                         (255, 220, 120, 255))]
    return shapes + expression


CAMERAS = {
    "gcs01": camera(BODY, [(circle(68, 82, 5), INK), (circle(92, 82, 5), INK), (arc(80, 92, 12, 20, 160, 4), INK)]),
    "gcs02": camera((210, 90, 90, 255), [(arc(68, 86, 6, 200, 340, 4), INK), (arc(92, 86, 6, 200, 340, 4), INK),
                                          (ellipse(80, 100, 9, 6), INK)], flash=True),
    "gcs03": camera((80, 150, 110, 255), [(circle(68, 82, 5), INK), (segment(86, 82, 98, 82, 4), INK),
                                           (arc(80, 94, 10, 25, 155, 4), INK)]),
    "gcs04": camera(BODY, [(circle(68, 82, 5), INK), (circle(92, 82, 5), INK), (ellipse(80, 102, 5, 7), INK)],
                    flash=True),
    "gcs05": camera((120, 110, 200, 255), [(heart(68, 84, 6), RED), (heart(92, 84, 6), RED),
                                            (arc(80, 94, 10, 25, 155, 4), INK)]),
    "gcs06": camera(BODY, [(circle(68, 82, 5), INK), (circle(92, 82, 5), INK), (arc(80, 108, 10, 220, 320, 4), INK),
                           (ellipse(100, 94, 3, 6), BLUE)]),
    "gcs07": camera((230, 160, 60, 255), [(segment(62, 82, 74, 82, 4), INK), (segment(86, 82, 98, 82, 4), INK),
                                           (segment(72, 100, 88, 100, 4), INK)]),
    "gcs08": camera((90, 160, 200, 255), [(circle(68, 82, 5), INK), (circle(92, 82, 5), INK),
                                           (arc(80, 92, 12, 20, 160, 4), INK), (circle(60, 96, 5), BLUSH),
                                           (circle(100, 96, 5), BLUSH)], flash=True),
}


def main():
    for folder, stickers in (("4351", ROUND_FACES), ("4352", CAMERAS)):
        for name, shapes in stickers.items():
            write_png(os.path.join(OUT, folder, name + "@2x.png"), render(shapes))


if __name__ == "__main__":
    main()
