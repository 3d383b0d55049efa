#!/usr/bin/python3
"""Draws the main window's toolbar pictures and writes them as XPM files.

Every picture is drawn at 8x its final 32 x 32 size and scaled down with an
area filter, so edges come out smooth. The same drawing scaled down to 48 x 48
and 64 x 64 gives the pictures for screens at 1.5 and 2 times the usual
density (NAME_1_5x.xpm, NAME_2x.xpm beside NAME.xpm). The toolbar behind the pictures is a
light blue-grey gradient and XPM knows only opaque pixels and "None", so the
edge pixels are blended with the gradient's middle colour: pixels that are
mostly transparent become None, the others opaque.

The style is shared: a one-pixel dark outline around every part, light from
the top left, saturated colours only where the subject calls for them. The
disabled pictures are greyscale renderings of the normal ones, lightened and
flattened so that they read as inactive.

Pictures (file names below resources/toolbar/):
  quit            round power switch, grey
  plug            plug with bare yellow pins (disconnected)
  plug_connected  the plug pushed into its socket (connected)
  plug_disabled   grey plug
  save_as         floppy disk with a pencil
  cut             scissors with orange handles
  copy            two sheets of paper
  settings        wrench with an orange handle
and a *_disabled greyscale version of save_as, cut, copy and settings.

Usage: scripts/make-toolbar-icons.py [output directory] [--preview file.png]
(needs python3-pil)
"""

import math
import os
import sys

from PIL import Image, ImageChops, ImageDraw, ImageFilter

SIZE = 32
SCALE = 8

# What the pictures stand on: the middle of the toolbar's gradient.
BACKDROP = (226, 233, 239)
# Below this coverage (of 255) a pixel is left transparent.
ALPHA_CUT = 96

OUTLINE_DARK = (52, 56, 64)

ORANGE_LIGHT = (255, 178, 74)
ORANGE_DARK = (226, 104, 12)
ORANGE_LINE = (146, 64, 6)

STEEL_LIGHT = (246, 248, 251)
STEEL_DARK = (142, 150, 162)
STEEL_LINE = (74, 80, 92)


def px(v):
    return int(round(v * SCALE))


class Layer:
    """A picture under construction, in units of final pixels."""

    def __init__(self, units=SIZE):
        self.units = units
        n = units * SCALE
        self.img = Image.new("RGBA", (n, n), (0, 0, 0, 0))

    def mask(self):
        return Image.new("L", self.img.size, 0)

    def paint(self, mask, colour):
        """Covers the mask's area with a colour or a gradient (see gradient)."""
        if isinstance(colour, Image.Image):
            src = colour
        else:
            src = Image.new("RGBA", self.img.size, tuple(colour) + (255,))
        part = Image.new("RGBA", self.img.size, (0, 0, 0, 0))
        part.paste(src, (0, 0), mask)
        self.img = Image.alpha_composite(self.img, part)

    def shape(self, mask, fill, outline=None, width=1.0):
        """A filled part with an outline of `width` pixels inside its edge."""
        if outline is None:
            self.paint(mask, fill)
            return
        self.paint(mask, outline)
        self.paint(erode(mask, width), fill)

    def gradient(self, c0, c1, y0, y1, angle=0.0):
        """Linear gradient from c0 at y0 to c1 at y1 (units), measured along
        a direction turned by `angle` degrees from straight down."""
        n = self.img.size[0]
        ramp = Image.linear_gradient("L")  # 256 x 256, 0 at the top
        top, bottom = px(y0), px(y1)
        span = max(1, bottom - top)
        g = Image.new("L", (n * 3, n * 3), 0)
        g.paste(255, (0, n + top + span, n * 3, n * 3))
        g.paste(ramp.resize((n * 3, span)), (0, n + top))
        if angle:
            g = g.rotate(angle, resample=Image.BILINEAR, center=(n * 1.5, n * 1.5))
        g = g.crop((n, n, 2 * n, 2 * n))
        a = Image.new("RGBA", (n, n), tuple(c0) + (255,))
        b = Image.new("RGBA", (n, n), tuple(c1) + (255,))
        return Image.composite(b, a, g)

    def rotated(self, degrees, units=SIZE):
        """This layer turned counter-clockwise about its centre, cropped to
        the middle `units` x `units`."""
        r = self.img.rotate(degrees, resample=Image.BICUBIC)
        off = px((self.units - units) / 2)
        return r.crop((off, off, off + px(units), off + px(units)))


def erode(mask, width):
    r = px(width)
    if r <= 0:
        return mask
    return mask.filter(ImageFilter.MinFilter(2 * r + 1))


def ellipse_mask(layer, box):
    m = layer.mask()
    ImageDraw.Draw(m).ellipse([px(v) for v in box], fill=255)
    return m


def rect_mask(layer, box, radius=0.0):
    m = layer.mask()
    d = ImageDraw.Draw(m)
    box = [px(v) for v in box]
    if radius:
        d.rounded_rectangle(box, radius=px(radius), fill=255)
    else:
        d.rectangle(box, fill=255)
    return m


def poly_mask(layer, points):
    m = layer.mask()
    ImageDraw.Draw(m).polygon([(px(x), px(y)) for x, y in points], fill=255)
    return m


def line_mask(layer, points, width):
    """A stroke with round ends through the points."""
    m = layer.mask()
    d = ImageDraw.Draw(m)
    pts = [(px(x), px(y)) for x, y in points]
    d.line(pts, fill=255, width=px(width), joint="curve")
    r = px(width) / 2
    for x, y in (pts[0], pts[-1]):
        d.ellipse([x - r, y - r, x + r, y + r], fill=255)
    return m


def union(*masks):
    out = masks[0]
    for m in masks[1:]:
        out = ImageChops.lighter(out, m)
    return out


def minus(a, b):
    return ImageChops.subtract(a, b)


def over(base, top):
    """Stacks two RGBA pictures of the same size."""
    return Image.alpha_composite(base, top)


# --- the pictures -----------------------------------------------------------


def draw_quit():
    L = Layer()
    cx, cy, r = 16.0, 15.0, 13.5
    disc = ellipse_mask(L, (cx - r, cy - r, cx + r, cy + r))
    L.shape(disc, L.gradient((250, 251, 252), (168, 172, 180), cy - r, cy + r), STEEL_LINE)
    # A soft inner rim: lighter at the top, as on a moulded switch.
    rim = minus(erode(disc, 1.0), erode(disc, 2.0))
    L.paint(rim, L.gradient((255, 255, 255), (196, 200, 206), cy - r, cy + r))

    ink = (72, 76, 84)
    ring = L.mask()
    d = ImageDraw.Draw(ring)
    rr, w = 7.2, 2.6
    box = [px(cx - rr), px(cy + 0.6 - rr), px(cx + rr), px(cy + 0.6 + rr)]
    d.arc(box, start=-52, end=232, fill=255, width=px(w))
    # Round ends on the ring's opening.
    for ang in (-52, 232):
        a = math.radians(ang)
        ex = cx + (rr - w / 2) * math.cos(a)
        ey = cy + 0.6 + (rr - w / 2) * math.sin(a)
        d.ellipse([px(ex - w / 2), px(ey - w / 2), px(ex + w / 2), px(ey + w / 2)], fill=255)
    bar = line_mask(L, [(cx, cy - 7.6), (cx, cy + 0.6)], w)
    # Lighter ghost one pixel below-right gives the symbol an engraved edge.
    sym = union(ring, bar)
    L.paint(sym.transform(sym.size, Image.AFFINE, (1, 0, -px(0.8), 0, 1, -px(0.8))),
            (255, 255, 255))
    L.paint(sym, ink)
    return L.img


def plug_body(L, x0, axis):
    """Cable, strain relief and the moulded body of a plug whose front face
    is at x0 + 13 (units), lying along the horizontal line y = axis."""
    cable = rect_mask(L, (-8, axis - 1.9, x0 + 2, axis + 1.9), 1.9)
    L.shape(cable, L.gradient((120, 126, 138), (34, 38, 46), axis - 1.9, axis + 1.9), OUTLINE_DARK)
    relief = poly_mask(L, [(x0 - 1, axis - 2.6), (x0 + 4, axis - 3.6), (x0 + 4, axis + 3.6),
                           (x0 - 1, axis + 2.6)])
    L.shape(relief, L.gradient((132, 138, 150), (40, 44, 52), axis - 3.6, axis + 3.6), OUTLINE_DARK)
    body = rect_mask(L, (x0 + 3.5, axis - 5.5, x0 + 12.5, axis + 5.5), 1.6)
    L.shape(body, L.gradient((150, 158, 172), (40, 44, 54), axis - 5.5, axis + 5.5), OUTLINE_DARK)
    # Grip ridges across the body.
    for gx in (x0 + 6.0, x0 + 8.0):
        L.paint(rect_mask(L, (gx, axis - 4.5, gx + 0.7, axis + 4.5)), (38, 42, 50))
    face = rect_mask(L, (x0 + 11.5, axis - 6.4, x0 + 14.0, axis + 6.4), 0.8)
    L.shape(face, L.gradient((170, 178, 192), (54, 58, 68), axis - 6.4, axis + 6.4), OUTLINE_DARK)


def plug_pins(L, x, axis, length):
    for py in (axis - 3.5, axis + 1.5):
        pin = rect_mask(L, (x, py, x + length, py + 2.0), 0.5)
        L.shape(pin, L.gradient((255, 246, 150), (236, 178, 10), py, py + 2.0), (150, 104, 0), 0.8)


def draw_plug():
    units = 46
    L = Layer(units)
    axis = units / 2
    plug_body(L, 10.5, axis)
    plug_pins(L, 24.5, axis, 7.5)
    return L.rotated(45)


def draw_plug_connected():
    # A wall socket seen from the front in the top right corner, and the
    # plug of the other picture pushed into it: its pins are inside.
    S = Layer()
    plate = rect_mask(S, (12.5, 1.0, 31.0, 19.5), 3.2)
    S.shape(plate, S.gradient((255, 255, 255), (200, 206, 216), 1.0, 19.5), STEEL_LINE)
    cx, cy, r = 22.0, 10.0, 6.6
    recess = ellipse_mask(S, (cx - r, cy - r, cx + r, cy + r))
    S.shape(recess, S.gradient((176, 184, 196), (236, 240, 245), cy - r, cy + r), (110, 118, 132), 0.9)
    # A green light on the plate shows the live connection.
    led = ellipse_mask(S, (26.6, 15.0, 29.6, 18.0))
    S.shape(led, S.gradient((200, 255, 190), (20, 160, 40), 15.0, 18.0), (16, 96, 28), 0.7)

    units = 46
    L = Layer(units)
    axis = units / 2
    plug_body(L, 17.3, axis)
    return over(S.img, L.rotated(45))


def draw_save_as():
    L = Layer()
    # The disk: a blue square with a bevelled corner.
    body = poly_mask(L, [(2.5, 2.5), (23.5, 2.5), (26.5, 5.5), (26.5, 26.5), (2.5, 26.5)])
    L.shape(body, L.gradient((92, 138, 226), (26, 58, 150), 2.5, 26.5), (18, 36, 96))
    # Metal shutter with its slot.
    shutter = rect_mask(L, (7.5, 2.5, 21.0, 10.5))
    L.shape(shutter, L.gradient(STEEL_LIGHT, STEEL_DARK, 2.5, 10.5), STEEL_LINE)
    L.paint(rect_mask(L, (16.0, 4.0, 18.5, 8.8)), (60, 66, 78))
    # The label with two lines of writing.
    label = rect_mask(L, (5.5, 14.5, 23.5, 26.5), 0.6)
    L.shape(label, L.gradient((255, 255, 255), (226, 230, 236), 14.5, 26.5), (18, 36, 96))
    for ly in (17.8, 20.8):
        L.paint(rect_mask(L, (8.0, ly, 20.5, ly + 0.9)), (150, 168, 200))

    # The pencil, lying from the lower left up to the right.
    P = Layer(48)
    axis = 24.0
    x0, x1 = 12.0, 34.0  # sharpened end, eraser end
    tip = poly_mask(P, [(x0, axis), (x0 + 5.5, axis - 2.6), (x0 + 5.5, axis + 2.6)])
    P.shape(tip, P.gradient((250, 226, 190), (206, 160, 110), axis - 2.6, axis + 2.6), (90, 60, 30), 0.9)
    lead = poly_mask(P, [(x0 - 0.2, axis), (x0 + 2.0, axis - 1.05), (x0 + 2.0, axis + 1.05)])
    P.paint(lead, (50, 50, 56))
    shaft = rect_mask(P, (x0 + 5.2, axis - 2.6, x1 - 4.5, axis + 2.6))
    P.shape(shaft, P.gradient((255, 222, 96), (222, 140, 14), axis - 2.6, axis + 2.6), (120, 70, 6), 0.9)
    P.paint(rect_mask(P, (x0 + 5.6, axis - 0.35, x1 - 4.8, axis + 0.35)), (236, 170, 30))
    ferrule = rect_mask(P, (x1 - 4.8, axis - 2.7, x1 - 2.4, axis + 2.7))
    P.shape(ferrule, P.gradient(STEEL_LIGHT, STEEL_DARK, axis - 2.7, axis + 2.7), STEEL_LINE, 0.9)
    eraser = rect_mask(P, (x1 - 2.6, axis - 2.6, x1, axis + 2.6), 1.0)
    P.shape(eraser, P.gradient((255, 190, 196), (222, 110, 124), axis - 2.6, axis + 2.6), (130, 50, 60), 0.9)
    pencil = P.rotated(40)
    shifted = Image.new("RGBA", pencil.size, (0, 0, 0, 0))
    shifted.paste(pencil, (px(5.5), px(5.5)))
    return over(L.img, shifted)


def draw_cut():
    L = Layer()
    pivot = (16.0, 15.5)

    def blade(tip, heel_side):
        # A long narrow blade from the pivot to its point, widest near the
        # pivot; heel_side says which edge is the straight cutting edge.
        tx, ty = tip
        px_, py_ = pivot
        dx, dy = tx - px_, ty - py_
        n = math.hypot(dx, dy)
        ux, uy = dx / n, dy / n
        nx, ny = -uy * heel_side, ux * heel_side
        pts = [
            (px_ - ux * 2.5 + nx * 1.9, py_ - uy * 2.5 + ny * 1.9),
            (px_ + ux * 6.0 + nx * 2.3, py_ + uy * 6.0 + ny * 2.3),
            (tx + nx * 0.2, ty + ny * 0.2),
            (tx - nx * 0.5, ty - ny * 0.5),
            (px_ - ux * 2.5 - nx * 1.2, py_ - uy * 2.5 - ny * 1.2),
        ]
        return poly_mask(L, pts)

    def handle(centre, towards):
        cx, cy = centre
        ring = minus(ellipse_mask(L, (cx - 5.0, cy - 4.6, cx + 5.0, cy + 4.6)),
                     ellipse_mask(L, (cx - 2.6, cy - 2.3, cx + 2.6, cy + 2.3)))
        shank = line_mask(L, [towards, (cx + (towards[0] - cx) * 0.45, cy - 3.2)], 3.2)
        return union(ring, shank)

    left_ring, right_ring = (9.5, 24.6), (22.5, 24.6)
    # Each blade continues through the pivot into the handle on the other side.
    back_blade = blade((25.0, 1.8), -1)
    front_blade = blade((7.0, 1.8), 1)
    back_handle = handle(left_ring, (pivot[0] - 0.5, pivot[1] + 1.0))
    front_handle = handle(right_ring, (pivot[0] + 0.5, pivot[1] + 1.0))

    steel = L.gradient(STEEL_LIGHT, STEEL_DARK, 1.0, 19.0, angle=-20)
    orange = L.gradient(ORANGE_LIGHT, ORANGE_DARK, 19.0, 29.5)
    L.shape(back_handle, orange, ORANGE_LINE)
    L.shape(back_blade, steel, STEEL_LINE)
    L.shape(front_handle, orange, ORANGE_LINE)
    L.shape(front_blade, L.gradient(STEEL_LIGHT, STEEL_DARK, 1.0, 19.0, angle=20), STEEL_LINE)
    screw = ellipse_mask(L, (pivot[0] - 1.6, pivot[1] - 1.6, pivot[0] + 1.6, pivot[1] + 1.6))
    L.shape(screw, L.gradient((220, 224, 230), (110, 116, 126), pivot[1] - 1.6, pivot[1] + 1.6), STEEL_LINE, 0.8)
    return L.img


def sheet(L, x0, y0, x1, y1, fold, tint):
    body = poly_mask(L, [(x0, y0), (x1 - fold, y0), (x1, y0 + fold), (x1, y1), (x0, y1)])
    L.shape(body, L.gradient((255, 255, 255), tint, y0, y1), (92, 102, 122))
    corner = poly_mask(L, [(x1 - fold, y0), (x1 - fold, y0 + fold), (x1, y0 + fold)])
    L.shape(corner, L.gradient((244, 246, 250), (196, 204, 218), y0, y0 + fold), (92, 102, 122), 0.9)
    for i, ly in enumerate(range(int(y0 + fold + 2), int(y1 - 2), 3)):
        end = x1 - 3.0 if i % 3 != 2 else x0 + (x1 - x0) * 0.55
        L.paint(rect_mask(L, (x0 + 2.5, ly, end, ly + 0.9)), (140, 158, 190))


def draw_copy():
    L = Layer()
    sheet(L, 3.5, 2.5, 19.5, 22.5, 4.5, (222, 228, 238))
    # A soft shadow of the front sheet on the back one.
    L.paint(rect_mask(L, (11.0, 9.0, 12.0, 23.0)), (150, 160, 180))
    sheet(L, 12.0, 8.5, 28.5, 29.0, 4.5, (230, 235, 244))
    return L.img


def draw_settings():
    units = 46
    L = Layer(units)
    axis = units / 2
    metal = L.gradient(STEEL_LIGHT, STEEL_DARK, axis - 6.5, axis + 6.5)
    # Open-ended head on the right: a disc with the jaw cut out of its end.
    hx = 34.5
    head = ellipse_mask(L, (hx - 6.3, axis - 6.3, hx + 6.3, axis + 6.3))
    jaw = poly_mask(L, [(hx - 1.2, axis - 2.4), (hx + 8.0, axis - 2.4), (hx + 8.0, axis + 2.4),
                        (hx - 1.2, axis + 2.4)])
    notch = poly_mask(L, [(hx - 1.2, axis - 2.4), (hx - 3.0, axis), (hx - 1.2, axis + 2.4)])
    shaft = poly_mask(L, [(17.0, axis - 2.4), (hx - 3.5, axis - 3.0), (hx - 3.5, axis + 3.0),
                          (17.0, axis + 2.4)])
    steel = minus(union(head, shaft), union(jaw, notch))
    L.shape(steel, metal, STEEL_LINE)
    # Orange grip over the lower end of the shaft.
    grip = rect_mask(L, (5.5, axis - 3.5, 21.5, axis + 3.5), 3.0)
    L.shape(grip, L.gradient(ORANGE_LIGHT, ORANGE_DARK, axis - 3.5, axis + 3.5), ORANGE_LINE)
    L.paint(rect_mask(L, (8.0, axis - 1.6, 19.0, axis - 0.9), 0.3), (255, 206, 140))
    hole = ellipse_mask(L, (7.2, axis - 1.0, 9.2, axis + 1.0))
    L.shape(hole, (214, 220, 228), ORANGE_LINE, 0.7)
    return L.rotated(45)


# --- output -----------------------------------------------------------------


# The sizes written: (file name suffix, edge length in pixels).
SCALES = (("", SIZE), ("_1_5x", SIZE * 3 // 2), ("_2x", SIZE * 2))


def shrink(img, size=SIZE):
    # Image.resize works on premultiplied alpha, so colours at the edges do
    # not bleed towards black.
    return img.resize((size, size), Image.BOX)


def greyed(pix):
    """Greyscale rendering for the disabled look: luminance, lifted towards
    a light grey so contrast drops, with the outline still readable."""
    def grey(c):
        if c is None:
            return None
        v = int(round(118 + (0.299 * c[0] + 0.587 * c[1] + 0.114 * c[2]) * 0.5))
        return (v, v, v)
    return [[grey(c) for c in row] for row in pix]


def flatten(small):
    """Opaque pixels blended with the toolbar colour, or None (returned as
    None) where the picture is mostly transparent."""
    pix = []
    width, height = small.size
    for y in range(height):
        row = []
        for x in range(width):
            r, g, b, a = small.getpixel((x, y))
            if a < ALPHA_CUT:
                row.append(None)
                continue
            k = a / 255.0
            row.append(tuple(int(round(c * k + bg * (1 - k))) for c, bg in zip((r, g, b), BACKDROP)))
        pix.append(row)
    return pix


CHARS = ".#abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789+@$%&*=-;:<>,/?|~^()[]{}!"


def to_xpm(pix, name):
    colours = sorted({c for row in pix for c in row if c is not None})
    count = len(colours) + 1
    cpp = 1 if count <= len(CHARS) else 2

    def code(i):
        if cpp == 1:
            return CHARS[i]
        return CHARS[i // len(CHARS)] + CHARS[i % len(CHARS)]

    none = " " * cpp
    keys = {c: code(i) for i, c in enumerate(colours)}
    out = ["/* XPM */", "static const char* const %s_xpm[] = {" % name,
           '"%d %d %d %d",' % (len(pix[0]), len(pix), count, cpp), '"%s c None",' % none]
    out += ['"%s c #%02X%02X%02X",' % ((keys[c],) + c) for c in colours]
    rows = ["".join(none if c is None else keys[c] for c in row) for row in pix]
    out += ['"%s",' % r for r in rows[:-1]] + ['"%s"' % rows[-1], "};", ""]
    return "\n".join(out)


def gradient_strip(width, height):
    """The toolbar's gradient, for the preview."""
    steps = [(243, 247, 249), (238, 243, 247), (234, 240, 244), (230, 236, 241),
             (226, 233, 239), (221, 229, 236), (217, 226, 234)]
    img = Image.new("RGB", (width, height), steps[-1])
    d = ImageDraw.Draw(img)
    for i in range(14):
        c = steps[i // 2]
        d.line([(0, i), (width - 1, i)], fill=c)
        d.line([(0, height - 1 - i), (width - 1, height - 1 - i)], fill=c)
    return img


def pictures(size=SIZE):
    """The pictures at an edge length of `size` pixels, by name."""
    normal = {
        "quit": draw_quit(),
        "plug": draw_plug(),
        "plug_connected": draw_plug_connected(),
        "save_as": draw_save_as(),
        "cut": draw_cut(),
        "copy": draw_copy(),
        "settings": draw_settings(),
    }
    out = {}
    for name, big in normal.items():
        small = shrink(big, size)
        out[name] = flatten(small)
        if name in ("plug", "save_as", "cut", "copy", "settings"):
            out[name + "_disabled"] = greyed(out[name])
    return out


def preview(pics, path):
    order = ["quit", "plug", "plug_connected", "plug_disabled", "save_as", "cut", "copy",
             "settings", "save_as_disabled", "cut_disabled", "copy_disabled", "settings_disabled"]
    scale = 4
    w = (len(order) * 40 + 8)
    strip = gradient_strip(w, 44)
    for i, name in enumerate(order):
        for y, row in enumerate(pics[name]):
            for x, c in enumerate(row):
                if c is not None:
                    strip.putpixel((8 + i * 40 + x, 6 + y), c)
    big = strip.resize((w * scale, 44 * scale), Image.NEAREST)
    sheet_ = Image.new("RGB", (w * scale, 44 * scale + 44), (255, 255, 255))
    sheet_.paste(strip, (0, 0))
    sheet_.paste(big, (0, 44))
    sheet_.save(path)


def main():
    args = sys.argv[1:]
    preview_path = None
    if "--preview" in args:
        i = args.index("--preview")
        preview_path = args[i + 1]
        del args[i:i + 2]
    here = os.path.dirname(os.path.abspath(__file__))
    target = args[0] if args else os.path.join(here, "..", "resources", "toolbar")
    os.makedirs(target, exist_ok=True)
    for suffix, size in SCALES:
        pics = pictures(size)
        for name, pix in pics.items():
            with open(os.path.join(target, name + suffix + ".xpm"), "w") as f:
                f.write(to_xpm(pix, name + suffix))
        if preview_path and size == SIZE:
            preview(pics, preview_path)


if __name__ == "__main__":
    main()
