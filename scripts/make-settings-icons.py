#!/usr/bin/python3
"""Draws the settings dialog's pictures and writes them as XPM sources.

    resources/settings/connection_icon.xpm     48 x 48 icon-bar picture: a
                                               serial connector with its cable
    resources/settings/about_icon.xpm          48 x 48 icon-bar picture: an
                                               information sign
    resources/settings/pictures_icon.xpm       48 x 48 icon-bar picture: a
                                               framed picture going down into
                                               a folder
    resources/settings/connection_picture.xpm  48 x 48 picture of the
                                               Connection page: instrument,
                                               cable and computer, on the mask
                                               colour (230, 231, 230)

Everything is drawn at eight times the size and then averaged down, which
gives smooth edges. The same drawings averaged down to 72 x 72 and 96 x 96 are
the pictures for screens at 1.5 and 2 times the usual density
(NAME_1_5x.xpm, NAME_2x.xpm beside each NAME.xpm). The icon-bar pictures have a transparent background; their
edge pixels are blended towards white, the bar's background, and they carry
no soft shadows (XPM transparency is all or nothing). The connection
picture's background is exactly the mask colour, which the program makes
transparent; no drawn pixel has that colour.

Needs python3-pil. Usage: scripts/make-settings-icons.py [output-dir]
"""

import math
import os
import sys

from PIL import Image, ImageChops, ImageDraw, ImageFilter

S = 8          # supersampling factor
N = 48         # output size
HI = N * S     # drawing size
MASK_COLOUR = (230, 231, 230)


def u(v):
    """Output units (fractions allowed) to drawing pixels."""
    return v * S


def box(x0, y0, x1, y1):
    return [u(x0), u(y0), u(x1), u(y1)]


def new_mask():
    return Image.new("L", (HI, HI), 0)


def shape(draw_fn):
    m = new_mask()
    draw_fn(ImageDraw.Draw(m))
    return m


def solid(colour):
    return Image.new("RGBA", (HI, HI), tuple(colour) + (255,))


def linear(c0, c1, y0, y1, x_axis=False):
    """A gradient from c0 at y0 to c1 at y1 (output units) over the canvas."""
    ramp = Image.new("L", (HI, 1) if x_axis else (1, HI))
    a, b = u(y0), u(y1)
    for i in range(HI):
        t = 0.0 if i <= a else 1.0 if i >= b else (i - a) / float(b - a)
        ramp.putpixel((i, 0) if x_axis else (0, i), int(round(255 * t)))
    ramp = ramp.resize((HI, HI))
    return Image.composite(solid(c1), solid(c0), ramp)


def radial(c_inner, c_outer, cx, cy, r):
    """A radial gradient around (cx, cy) with radius r (output units)."""
    small = 96
    ramp = Image.new("L", (small, small))
    k = small / float(N)
    for y in range(small):
        for x in range(small):
            d = math.hypot(x / k - cx, y / k - cy) / r
            ramp.putpixel((x, y), int(round(255 * min(1.0, d))))
    ramp = ramp.resize((HI, HI), Image.BILINEAR)
    return Image.composite(solid(c_outer), solid(c_inner), ramp)


def paint(canvas, mask, fill, opacity=1.0):
    """Paints `fill` (a colour or an RGBA image) through `mask`."""
    src = solid(fill) if isinstance(fill, tuple) else fill.copy()
    alpha = mask if opacity >= 1.0 else mask.point(lambda v: int(v * opacity))
    src.putalpha(ImageChops.multiply(alpha, src.getchannel("A")))
    canvas.alpha_composite(src)


def outline_of(mask, width):
    """A ring of `width` output pixels along the inside edge of `mask`."""
    inner = mask.filter(ImageFilter.MinFilter(2 * int(u(width)) + 1))
    return ImageChops.subtract(mask, inner)


def stroke(canvas, points, width, colour):
    m = shape(lambda d: d.line([(u(x), u(y)) for x, y in points], fill=255,
                               width=int(u(width)), joint="curve"))
    for x, y in (points[0], points[-1]):
        r = u(width) / 2.0
        ImageDraw.Draw(m).ellipse([u(x) - r, u(y) - r, u(x) + r, u(y) + r], fill=255)
    paint(canvas, m, colour)


def bezier(p0, p1, p2, p3, steps=60):
    pts = []
    for i in range(steps + 1):
        t = i / float(steps)
        a, b, c, d = (1 - t) ** 3, 3 * t * (1 - t) ** 2, 3 * t * t * (1 - t), t ** 3
        pts.append((a * p0[0] + b * p1[0] + c * p2[0] + d * p3[0],
                    a * p0[1] + b * p1[1] + c * p2[1] + d * p3[1]))
    return pts


def shadow(canvas, mask, dx, dy, blur, opacity):
    m = ImageChops.offset(mask, int(u(dx)), int(u(dy)))
    m = m.filter(ImageFilter.GaussianBlur(u(blur)))
    paint(canvas, m, (0, 0, 0), opacity)


def cable(canvas, points, width):
    """A round cable: dark body, lighter core, thin highlight."""
    stroke(canvas, points, width, (40, 44, 52))
    stroke(canvas, points, width * 0.62, (92, 98, 112))
    hl = [(x - width * 0.12, y - width * 0.12) for x, y in points]
    stroke(canvas, hl, width * 0.18, (170, 176, 190))


# --- connection icon ------------------------------------------------------

def connection_icon():
    c = Image.new("RGBA", (HI, HI), (255, 255, 255, 0))

    # Cable leaving the connector at the bottom.
    cable(c, bezier((24, 33), (24, 41), (34, 45), (50, 44)), 5.2)

    # Mounting flange with its two screws.
    flange = shape(lambda d: d.rounded_rectangle(box(1.5, 11, 46.5, 35), radius=u(3.5), fill=255))
    paint(c, flange, linear((214, 220, 230), (118, 126, 142), 11, 35))
    paint(c, outline_of(flange, 0.9), (52, 58, 72))
    for sx in (6.5, 41.5):
        screw = shape(lambda d, sx=sx: d.ellipse(box(sx - 3, 20, sx + 3, 26), fill=255))
        paint(c, screw, radial((236, 238, 244), (104, 110, 126), sx - 0.8, 22.2, 3.4))
        paint(c, outline_of(screw, 0.7), (52, 58, 72))
        slot = shape(lambda d, sx=sx: d.line([(u(sx - 2), u(24.2)), (u(sx + 2), u(21.8))],
                                             fill=255, width=int(u(0.9))))
        paint(c, slot, (60, 64, 78))

    # D-shaped shell, then the insulator inside it.
    def d_shape(x0, x1, y0, y1, slant, r):
        def draw(d):
            pts = [(u(x0), u(y0)), (u(x1), u(y0)), (u(x1 - slant), u(y1)), (u(x0 + slant), u(y1))]
            d.polygon(pts, fill=255)
        m = shape(draw)
        # round the corners: close then open a little
        m = m.filter(ImageFilter.GaussianBlur(u(r))).point(lambda v: 255 if v >= 128 else 0)
        return m

    shell = d_shape(10, 38, 14, 32, 3.2, 0.9)
    paint(c, shell, linear((246, 248, 252), (150, 158, 174), 14, 32))
    paint(c, outline_of(shell, 0.9), (44, 50, 64))
    insulator = d_shape(12.6, 35.4, 16.4, 29.6, 2.4, 0.7)
    paint(c, insulator, linear((30, 36, 58), (66, 74, 104), 16.4, 29.6))

    # Nine gold pins: five above, four below.
    pins = [(16 + 4 * i, 20.1) for i in range(5)] + [(18 + 4 * i, 25.9) for i in range(4)]
    for px, py in pins:
        pin = shape(lambda d, px=px, py=py: d.ellipse(box(px - 1.45, py - 1.45, px + 1.45, py + 1.45),
                                                       fill=255))
        paint(c, pin, radial((255, 244, 190), (184, 128, 28), px - 0.5, py - 0.5, 1.9))
        glint = shape(lambda d, px=px, py=py: d.ellipse(box(px - 0.9, py - 0.95, px - 0.1, py - 0.3),
                                                         fill=255))
        paint(c, glint, (255, 255, 240), 0.8)

    # Sheen across the top of the flange.
    sheen = shape(lambda d: d.rounded_rectangle(box(2.5, 11.8, 45.5, 15), radius=u(2.5), fill=255))
    paint(c, ImageChops.subtract(sheen, shell), (255, 255, 255), 0.35)
    return c


# --- about icon -------------------------------------------------------------

def about_icon():
    c = Image.new("RGBA", (HI, HI), (255, 255, 255, 0))
    disc = shape(lambda d: d.ellipse(box(3, 3, 45, 45), fill=255))
    paint(c, disc, radial((132, 196, 255), (18, 72, 176), 20, 15, 30))

    # Glassy highlight over the upper half, fading out downwards.
    glow = shape(lambda d: d.ellipse(box(9, 5, 39, 24), fill=255))
    fade = solid((255, 255, 255))
    ramp = Image.new("L", (1, HI))
    for y in range(HI):
        t = (y - u(5)) / float(u(19))
        ramp.putpixel((0, y), int(255 * max(0.0, min(1.0, 0.62 * (1.0 - t)))))
    fade.putalpha(ramp.resize((HI, HI)))
    paint(c, glow, fade)
    paint(c, outline_of(disc, 1.0), (14, 48, 124))

    # The "i": a dot and a stem with a small foot, with a faint shadow.
    letter = shape(lambda d: (
        d.ellipse(box(20.6, 9.4, 27.4, 16.2), fill=255),
        d.rounded_rectangle(box(21.0, 19.5, 27.0, 37.5), radius=u(1.2), fill=255),
        d.rounded_rectangle(box(17.5, 19.5, 27.0, 22.5), radius=u(1.0), fill=255),
        d.rounded_rectangle(box(17.5, 34.5, 30.5, 37.8), radius=u(1.2), fill=255)))
    shadow(c, letter, 0.6, 0.8, 0.5, 0.45)
    paint(c, letter, linear((255, 255, 255), (222, 232, 248), 9, 38))
    return c


# --- pictures icon ------------------------------------------------------------

def pictures_icon():
    c = Image.new("RGBA", (HI, HI), (255, 255, 255, 0))

    # The folder at the bottom: back flap with its tab, then the front.
    back = shape(lambda d: (d.rounded_rectangle(box(3, 24, 45, 45), radius=u(2.2), fill=255),
                            d.rounded_rectangle(box(3, 21, 19, 27), radius=u(1.6), fill=255)))
    paint(c, back, linear((236, 190, 84), (198, 142, 40), 21, 45))
    paint(c, outline_of(back, 0.8), (132, 90, 20))

    # The picture: a white frame holding sky, sun and two hills, tilted
    # slightly as if it were being dropped into the folder.
    frame = shape(lambda d: d.polygon([(u(9), u(6)), (u(39), u(3)), (u(41.5), u(29)),
                                       (u(11.5), u(32))], fill=255))
    shadow(c, frame, 0.8, 1.0, 0.8, 0.35)
    paint(c, frame, (250, 250, 252))
    paint(c, outline_of(frame, 0.7), (110, 116, 130))
    inner = shape(lambda d: d.polygon([(u(12), u(8.8)), (u(36.4), u(6.3)), (u(38.4), u(26.3)),
                                       (u(14), u(28.8))], fill=255))
    paint(c, inner, linear((96, 170, 242), (196, 228, 255), 6, 28))
    sun = shape(lambda d: d.ellipse(box(28.5, 9.5, 33.5, 14.5), fill=255))
    paint(c, sun, radial((255, 248, 196), (250, 196, 40), 30.5, 11.5, 3))
    hills = shape(lambda d: (d.polygon([(u(13), u(29)), (u(21), u(16)), (u(30), u(28))], fill=255),
                             d.polygon([(u(22), u(28)), (u(30.5), u(18.5)), (u(39), u(27))],
                                       fill=255)))
    hills = ImageChops.multiply(hills, inner)
    paint(c, hills, linear((92, 168, 72), (40, 110, 40), 16, 29))

    # The folder's front, over the lower part of the picture.
    front = shape(lambda d: d.polygon([(u(3), u(45)), (u(45), u(45)), (u(47), u(28)),
                                       (u(6), u(28))], fill=255))
    shadow(c, front, 0, -0.6, 0.7, 0.3)
    paint(c, front, linear((252, 214, 120), (222, 166, 60), 28, 45))
    paint(c, outline_of(front, 0.8), (132, 90, 20))
    return c


# --- connection picture -------------------------------------------------------

def connection_picture():
    c = Image.new("RGBA", (HI, HI), (255, 255, 255, 0))

    # Cable from the instrument to the computer, under both.
    cable(c, bezier((13, 36), (13, 45), (37, 46), (37, 35.5)), 2.6)

    # The instrument: a grey case with a screen, knobs and keys.
    case = shape(lambda d: d.rounded_rectangle(box(1, 13, 24, 37), radius=u(2.4), fill=255))
    shadow(c, case, 0.7, 0.9, 0.7, 0.25)
    paint(c, case, linear((138, 150, 168), (62, 70, 86), 13, 37))
    paint(c, outline_of(case, 0.8), (32, 36, 48))
    screen = shape(lambda d: d.rounded_rectangle(box(3.2, 15.4, 16.6, 27.4), radius=u(0.8), fill=255))
    paint(c, screen, linear((30, 60, 44), (12, 34, 24), 15.4, 27.4))
    paint(c, outline_of(screen, 0.6), (16, 20, 26))
    wave = [(3.8 + i * 0.2, 21.4 - 3.6 * math.sin(i * 0.2 * 0.95) * math.exp(-i * 0.004))
            for i in range(0, 63)]
    stroke(c, wave, 0.9, (120, 255, 150))
    for ky in (16.8, 21.4):
        knob = shape(lambda d, ky=ky: d.ellipse(box(18.2, ky, 22.4, ky + 4.2), fill=255))
        paint(c, knob, radial((238, 240, 246), (96, 102, 116), 19.6, ky + 1.2, 3.2))
        paint(c, outline_of(knob, 0.5), (30, 34, 44))
    for i, colour in enumerate(((230, 70, 60), (250, 200, 60), (90, 200, 90), (220, 224, 232))):
        key = shape(lambda d, i=i: d.rounded_rectangle(box(3.4 + i * 4.4, 30, 6.6 + i * 4.4, 33.6),
                                                        radius=u(0.6), fill=255))
        paint(c, key, colour)
        paint(c, outline_of(key, 0.4), (30, 34, 44))

    # The computer: a monitor on a stand showing a received picture.
    stand = shape(lambda d: (d.polygon([(u(35), u(28)), (u(39), u(28)), (u(40), u(33)), (u(34), u(33))],
                                        fill=255),
                             d.rounded_rectangle(box(30.5, 32.4, 43.5, 35.2), radius=u(1.2), fill=255)))
    paint(c, stand, linear((150, 156, 170), (78, 84, 98), 28, 35.2))
    paint(c, outline_of(stand, 0.6), (36, 40, 52))
    frame = shape(lambda d: d.rounded_rectangle(box(26.5, 6, 47, 29), radius=u(1.8), fill=255))
    shadow(c, frame, 0.7, 0.9, 0.7, 0.25)
    paint(c, frame, linear((80, 86, 100), (34, 38, 48), 6, 29))
    paint(c, outline_of(frame, 0.7), (20, 22, 30))
    glass = shape(lambda d: d.rectangle(box(28.4, 7.9, 45.1, 25.6), fill=255))
    paint(c, glass, linear((246, 250, 255), (200, 216, 236), 7.9, 25.6))
    trace = [(29.2 + i * 0.2, 17.2 - 4.2 * math.sin(i * 0.2 * 0.95)) for i in range(0, 78)]
    stroke(c, trace, 0.8, (30, 90, 200))
    grid = shape(lambda d: [d.line([(u(28.4), u(y)), (u(45.1), u(y))], fill=255, width=int(u(0.25)))
                            for y in (12.3, 17.2, 22.1)])
    paint(c, grid, (120, 140, 170), 0.6)
    paint(c, ImageChops.subtract(glass, glass.filter(ImageFilter.MinFilter(3))), (60, 66, 80))
    led = shape(lambda d: d.ellipse(box(42.6, 26.6, 44.2, 28.2), fill=255))
    paint(c, led, (110, 240, 120))
    return c


# --- output ---------------------------------------------------------------------

CODE_CHARS = ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"
              ".#+@$%&*=-;:>,<!~^/()[]{}|_'`")


# The sizes written: (file and array name suffix, edge length in pixels).
SCALES = (("", N), ("_1_5x", N * 3 // 2), ("_2x", N * 2))


def downsample(img, n=N):
    if n == N:
        return img.reduce(S)
    return img.resize((n, n), Image.BOX)


def to_pixels(img, background=None, n=N):
    """RGBA drawing -> list of rows of (r, g, b) or None (transparent), n x n."""
    small = downsample(img, n)
    rows = []
    for y in range(n):
        row = []
        for x in range(n):
            r, g, b, a = small.getpixel((x, y))
            if background is None:
                # Transparent canvas pixels are white, so the average is
                # already the pixel blended over white.
                row.append((r, g, b) if a >= 64 else None)
            else:
                if a == 0:
                    row.append(background)
                    continue
                t = a / 255.0
                # un-blend from white, then blend over the background colour
                base = [(ch - (1 - t) * 255) / t if t > 0 else 0 for ch in (r, g, b)]
                px = tuple(int(round(max(0, min(255, t * bc + (1 - t) * bg))))
                           for bc, bg in zip(base, background))
                if px == background:  # never the mask colour where something is drawn
                    px = (px[0] - 1, px[1], px[2])
                row.append(px)
        rows.append(row)
    return rows


def write_xpm(path, name, rows):
    colours = sorted({px for row in rows for px in row if px is not None})
    codes = [a + b for a in CODE_CHARS for b in CODE_CHARS]
    has_none = any(px is None for row in rows for px in row)
    assert len(colours) + has_none <= len(codes)
    table = {}
    lines = []
    if has_none:
        table[None] = codes[0]
        lines.append('"%s c None",' % codes[0])
    for i, px in enumerate(colours):
        code = codes[i + has_none]
        table[px] = code
        lines.append('"%s c #%02X%02X%02X",' % ((code,) + px))
    with open(path, "w") as f:
        f.write("/* XPM */\n")
        f.write("/* Generated by scripts/make-settings-icons.py; edit the script, not this file. */\n")
        f.write("static const char* const %s[] = {\n" % name)
        f.write('"%d %d %d 2",\n' % (len(rows[0]), len(rows), len(table)))
        f.write("\n".join(lines) + "\n")
        for i, row in enumerate(rows):
            f.write('"%s"%s\n' % ("".join(table[px] for px in row), "," if i < len(rows) - 1 else ""))
        f.write("};\n")
    return len(table)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "resources", "settings")
    os.makedirs(out, exist_ok=True)
    jobs = [
        ("connection_icon.xpm", "connection_icon_xpm", connection_icon(), None),
        ("about_icon.xpm", "about_icon_xpm", about_icon(), None),
        ("pictures_icon.xpm", "pictures_icon_xpm", pictures_icon(), None),
        ("connection_picture.xpm", "connection_picture_xpm", connection_picture(), MASK_COLOUR),
    ]
    for filename, name, img, background in jobs:
        for suffix, size in SCALES:
            path = os.path.join(out, filename.replace(".xpm", suffix + ".xpm"))
            array = name.replace("_xpm", suffix + "_xpm")
            n = write_xpm(path, array, to_pixels(img, background, size))
            print("%s: %d colours" % (os.path.basename(path), n))


if __name__ == "__main__":
    main()
