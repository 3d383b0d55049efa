#!/usr/bin/python3
"""Draws the program icon and writes it as resources/grabix.xpm (compiled into
the program), as PNG files for the desktop's icon theme
(resources/icons/grabix-<n>.png, 16 to 256 pixels) and as the Windows icon
resources/windows/grabix.ico (16, 32, 48 and 256 pixels).

The picture is an instrument screen showing a trace, with an arrow that
carries the screen down into a picture frame: "grab the instrument's screen".
It is drawn at 8x the final size and scaled down, so the edges come out
smooth; pixels that are mostly transparent become the XPM colour None.

Usage: scripts/make-app-icon.py   (needs python3-pil)
"""

import math
import os
import sys

from PIL import Image, ImageDraw

SIZE = 32
SCALE = 8
S = SIZE * SCALE


def px(v):
    return int(round(v * SCALE))


def draw():
    img = Image.new("RGBA", (S, S), (0, 0, 0, 0))
    d = ImageDraw.Draw(img)

    # Instrument: a dark housing with a rounded outline and a greenish screen.
    d.rounded_rectangle([px(1), px(2), px(26), px(21)], radius=px(2.5),
                        fill=(58, 66, 82, 255), outline=(24, 28, 36, 255), width=px(1))
    d.rectangle([px(3.5), px(4.5), px(19.5), px(17)], fill=(20, 36, 30, 255))
    # Grid lines on the screen.
    for x in (7.5, 11.5, 15.5):
        d.line([px(x), px(4.5), px(x), px(17)], fill=(36, 70, 56, 255), width=px(0.4))
    for y in (8.5, 12.5):
        d.line([px(3.5), px(y), px(19.5), px(y)], fill=(36, 70, 56, 255), width=px(0.4))
    # The trace: a damped sine.
    pts = []
    for i in range(0, 161):
        t = i / 160.0
        x = 4 + t * 15
        y = 10.75 - 5.0 * math.exp(-2.2 * t) * math.sin(t * 4 * math.pi)
        pts.append((px(x), px(y)))
    d.line(pts, fill=(110, 255, 140, 255), width=px(1.3), joint="curve")
    # Knobs and keys beside the screen.
    d.ellipse([px(21), px(5), px(24.5), px(8.5)], fill=(200, 204, 212, 255),
              outline=(24, 28, 36, 255), width=px(0.5))
    d.ellipse([px(21), px(10), px(24.5), px(13.5)], fill=(200, 204, 212, 255),
              outline=(24, 28, 36, 255), width=px(0.5))
    d.rectangle([px(21), px(15.5), px(24.5), px(17.5)], fill=(230, 120, 40, 255))

    # The picture the dump turns into: a white sheet with a blue trace,
    # overlapping the instrument's lower right corner.
    d.rectangle([px(17), px(17), px(31), px(31)], fill=(250, 250, 250, 255),
                outline=(30, 60, 140, 255), width=px(1.2))
    pts = []
    for i in range(0, 81):
        t = i / 80.0
        x = 18.8 + t * 10.4
        y = 25.5 - 3.5 * math.exp(-2.2 * t) * math.sin(t * 4 * math.pi)
        pts.append((px(x), px(y)))
    d.line(pts, fill=(30, 90, 220, 255), width=px(1.2), joint="curve")

    # The arrow from the screen down into the picture.
    d.line([px(9), px(21), px(9), px(27), px(13.5), px(27)], fill=(230, 120, 40, 255),
           width=px(2.2), joint="curve")
    d.polygon([(px(12.5), px(23.5)), (px(17), px(27)), (px(12.5), px(30.5))],
              fill=(230, 120, 40, 255))
    return img


def to_xpm(img, name):
    small = img.resize((SIZE, SIZE), Image.LANCZOS)
    # Keep the palette small and the result stable: quantise the opaque
    # pixels, then map the nearly transparent ones to None.
    rgb = Image.new("RGB", small.size, (255, 255, 255))
    rgb.paste(small, mask=small.getchannel("A"))
    pal = rgb.quantize(colors=60, method=Image.Quantize.MEDIANCUT, dither=Image.Dither.NONE)
    palette = pal.getpalette()
    alpha = small.getchannel("A")

    chars = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789#$%&*+=-@"
    used = sorted(set(pal.getdata()))
    code = {idx: chars[i] for i, idx in enumerate(used)}
    rows = []
    for y in range(SIZE):
        row = ""
        for x in range(SIZE):
            row += " " if alpha.getpixel((x, y)) < 110 else code[pal.getpixel((x, y))]
        rows.append(row)
    present = {c for r in rows for c in r}
    colours = [(" ", "None")]
    for idx in used:
        if code[idx] in present:
            r, g, b = palette[idx * 3: idx * 3 + 3]
            colours.append((code[idx], "#%02X%02X%02X" % (r, g, b)))

    out = ["/* XPM */", "static const char* const %s_xpm[] = {" % name,
           '"%d %d %d 1",' % (SIZE, SIZE, len(colours))]
    out += ['"%s c %s",' % c for c in colours]
    out += ['"%s",' % r for r in rows[:-1]] + ['"%s"' % rows[-1], "};", ""]
    return "\n".join(out)


# Sizes of the desktop's icon theme, and those a Windows icon carries.
THEME_SIZES = (16, 24, 32, 48, 64, 128, 256)
ICO_SIZES = (16, 32, 48, 256)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    resources = os.path.join(here, "..", "resources")
    master = draw()  # drawn at 256 x 256
    with open(os.path.join(resources, "grabix.xpm"), "w") as f:
        f.write(to_xpm(master, "grabix"))
    os.makedirs(os.path.join(resources, "icons"), exist_ok=True)
    for n in THEME_SIZES:
        small = master if n == S else master.resize((n, n), Image.LANCZOS)
        small.save(os.path.join(resources, "icons", "grabix-%d.png" % n), optimize=True)
    os.makedirs(os.path.join(resources, "windows"), exist_ok=True)
    master.save(os.path.join(resources, "windows", "grabix.ico"),
                sizes=[(n, n) for n in ICO_SIZES])


if __name__ == "__main__":
    main()
