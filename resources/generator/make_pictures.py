#!/usr/bin/env python3
"""Draws the editor's pictures as SVG and converts them to PNG with rsvg-convert.

Pictures (all 8 bits per channel):
  QUMA2_BG3_B.png       1560 x 1932 RGB   editor background, three times the 520 x 644 view
  QUMA2_Bypass.png      1560 x 1932 RGBA  overlay shown while the plug-in is bypassed
  Tweak_Button.png       258 x 1176 RGBA  14 frames of 258 x 84, closed (top) to open (bottom)
  DRUX_ZV_Logo_B.png     252 x 162  RGBA  logo: row 0 hovered, row 1 spare, row 2 resting
  QUMA2_*.png             54 x 162  RGBA  preset-bar icons: row 0 resting, row 1 lit, row 2 spare

The background is drawn in the view's own 520 x 644 coordinates, so every place below can be
read against the editor layout. Text uses the embedded fonts (family "Cabin" is the file
compiled in as GalanoGrotesqueRegular.otf); run through resources/generate.sh, which points
fontconfig at resources/fonts only.

Usage: make_pictures.py OUTDIR
"""

import math
import os
import subprocess
import sys
import tempfile

from PIL import Image

# ---------------------------------------------------------------------------------------------
# Look

TEXT = "#c7c7c7"          # palette: textDarkMode
YELLOW = "#fdfb97"        # palette: yellow
OUTLINE = "#606060"       # palette: dropdownOutline
DROPDOWN = "#393939"      # palette: dropdownBackground
PAD_FRAME = "#424242"     # the pad's own frame colour
ICON_REST = "#9a9a9a"
ICON_SPARE = "#5a5a5a"
FONT = "Cabin"

VIEW_W, VIEW_H = 520, 644
SCALE = 3

# Layout of the main view (x, y, w, h) in view coordinates; only what the background marks.
PRESET_STRIP = (105, 56, 310, 17)
PRESET_ICONS_LEFT = 380           # previous / next buttons sit inside the strip from here
DROPDOWN_BOX = (8, 56, 21, 19)
PAD = (75, 149, 370, 370)
AUTOGAIN_SLIDER = (88, 611, 98, 10)
OUTPUT_SLIDER = (331, 611, 99, 10)
SLIDER_THUMB_RADIUS = 5           # the slider track starts and ends this far inside its bounds
HEADER_BOTTOM = 86
FOOTER_TOP = 590


def svg(width, height, body, view=None):
    vb = view or (width, height)
    return ('<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="0 0 %g %g">\n%s\n</svg>\n'
            % (width, height, vb[0], vb[1], body))


def text(x, y, s, size, colour, anchor="middle", spacing=0.0, extra=""):
    return ('<text x="%g" y="%g" font-family="%s" font-size="%g" fill="%s" text-anchor="%s" '
            'letter-spacing="%g" %s>%s</text>' % (x, y, FONT, size, colour, anchor, spacing, extra, s))


def mix(c0, c1, t):
    a = [int(c0[i:i + 2], 16) for i in (1, 3, 5)]
    b = [int(c1[i:i + 2], 16) for i in (1, 3, 5)]
    return "#%02x%02x%02x" % tuple(int(round(a[i] + (b[i] - a[i]) * t)) for i in range(3))


# ---------------------------------------------------------------------------------------------
# Editor background

def background():
    px, py, pw, ph = PAD
    sx, sy, sw, sh = PRESET_STRIP
    dx, dy, dw, dh = DROPDOWN_BOX
    parts = ["""<defs>
  <linearGradient id="body" x1="0" y1="0" x2="0" y2="1">
    <stop offset="0" stop-color="#1d1d1d"/><stop offset="1" stop-color="#141414"/>
  </linearGradient>
  <linearGradient id="band" x1="0" y1="0" x2="0" y2="1">
    <stop offset="0" stop-color="#1a1a1a"/><stop offset="1" stop-color="#161616"/>
  </linearGradient>
  <radialGradient id="well" cx="%g" cy="%g" r="%g" gradientUnits="userSpaceOnUse">
    <stop offset="0" stop-color="#232323" stop-opacity="0.9"/>
    <stop offset="0.55" stop-color="#1c1c1c" stop-opacity="0.35"/>
    <stop offset="1" stop-color="#1c1c1c" stop-opacity="0"/>
  </radialGradient>
</defs>""" % (px + pw / 2, py + ph / 2, pw * 0.62)]

    parts.append('<rect width="%d" height="%d" fill="url(#body)"/>' % (VIEW_W, VIEW_H))

    # Header band with the product name on the right (the logo button sits on the left).
    parts.append('<rect width="%d" height="%d" fill="url(#band)"/>' % (VIEW_W, HEADER_BOTTOM))
    parts.append('<rect y="%d" width="%d" height="0.6" fill="#2e2e2e"/>' % (HEADER_BOTTOM, VIEW_W))
    parts.append(text(511, 37, 'QUMA<tspan fill="%s">-2</tspan>' % YELLOW, 19, TEXT, "end", 2.4))
    parts.append(text(511, 47.5, "parallel compressor", 7.5, "#7a7a7a", "end", 1.1))

    # Oversampling box: the drop-down draws only its outline and text.
    parts.append('<rect x="%g" y="%g" width="%g" height="%g" rx="4" fill="%s"/>'
                 % (dx + 2, dy + 2, dw - 4, dh - 4, DROPDOWN))

    # Frame of the preset strip; the strip draws only the preset name, centred.
    parts.append('<rect x="%g" y="%g" width="%g" height="%g" rx="%g" fill="#202020" stroke="#3e3e3e" stroke-width="0.8"/>'
                 % (sx + 0.4, sy + 0.4, sw - 0.8, sh - 0.8, (sh - 0.8) / 2))
    parts.append('<rect x="%g" y="%g" width="0.8" height="%g" fill="#343434"/>'
                 % (PRESET_ICONS_LEFT - 3.4, sy + 3.5, sh - 7))

    # A soft glow behind the pad. It has no edges: the pad draws its own frame and crosshair, and
    # its height shrinks from 370 to 295 while the tweak panel is open.
    parts.append('<rect x="%g" y="%g" width="%g" height="%g" fill="url(#well)"/>'
                 % (px - pw * 0.5, py - ph * 0.5, pw * 2, ph * 2))

    # Footer band: the two panel sliders draw only their lit track and thumb, so their grooves
    # are part of the background.
    parts.append('<rect y="%d" width="%d" height="%d" fill="url(#band)"/>' % (FOOTER_TOP, VIEW_W, VIEW_H - FOOTER_TOP))
    parts.append('<rect y="%d" width="%d" height="0.6" fill="#2e2e2e"/>' % (FOOTER_TOP, VIEW_W))
    for x, y, w, h in (AUTOGAIN_SLIDER, OUTPUT_SLIDER):
        x0, x1, cy = x + SLIDER_THUMB_RADIUS, x + w - SLIDER_THUMB_RADIUS, y + h / 2.0
        parts.append('<line x1="%g" y1="%g" x2="%g" y2="%g" stroke="#3a3a3a" stroke-width="1.5" stroke-linecap="round"/>'
                     % (x0, cy, x1, cy))

    # Grip of the resize corner (the corner itself draws nothing).
    grip = []
    for n in range(3):
        d = 5 + 5 * n
        grip.append('<line x1="%g" y1="%g" x2="%g" y2="%g"/>' % (VIEW_W - 4, VIEW_H - 4 - d, VIEW_W - 4 - d, VIEW_H - 4))
    parts.append('<g stroke="#3c3c3c" stroke-width="1" stroke-linecap="round">%s</g>' % "".join(grip))

    return svg(VIEW_W * SCALE, VIEW_H * SCALE, "\n".join(parts), (VIEW_W, VIEW_H))


# ---------------------------------------------------------------------------------------------
# Bypass overlay: a dark veil with a power mark; the overlay adds "v1.2" 42 points below its middle.

def power_mark(cx, cy, r, width, colour):
    gap = 40.0
    a0, a1 = math.radians(-90 + gap), math.radians(-90 - gap + 360)
    x0, y0 = cx + r * math.cos(a0), cy + r * math.sin(a0)
    x1, y1 = cx + r * math.cos(a1), cy + r * math.sin(a1)
    return ('<path d="M %g %g A %g %g 0 1 1 %g %g" fill="none" stroke="%s" stroke-width="%g" stroke-linecap="round"/>'
            '<line x1="%g" y1="%g" x2="%g" y2="%g" stroke="%s" stroke-width="%g" stroke-linecap="round"/>'
            % (x0, y0, r, r, x1, y1, colour, width, cx, cy - r * 1.15, cx, cy - r * 0.2, colour, width))


def bypass():
    cx, cy = VIEW_W / 2, VIEW_H / 2
    # A darker patch behind the message keeps it clear of the pad's thumb underneath.
    parts = ['<defs><radialGradient id="hush" cx="%g" cy="%g" r="130" gradientUnits="userSpaceOnUse">'
             '<stop offset="0" stop-color="#0b0b0b" stop-opacity="1"/>'
             '<stop offset="0.6" stop-color="#0b0b0b" stop-opacity="0.9"/>'
             '<stop offset="1" stop-color="#0b0b0b" stop-opacity="0"/></radialGradient></defs>' % (cx, cy - 4),
             '<rect width="%d" height="%d" fill="#0c0c0c" fill-opacity="0.88"/>' % (VIEW_W, VIEW_H),
             '<rect width="%d" height="%d" fill="url(#hush)"/>' % (VIEW_W, VIEW_H),
             power_mark(cx, cy - 38, 16, 3, "#8c8c8c"),
             text(cx, cy + 8, "bypassed", 16, "#b4b4b4", "middle", 2.5),
             text(cx, cy + 25, "click to switch the plug-in back on", 9, "#7a7a7a", "middle", 0.6)]
    return svg(VIEW_W * SCALE, VIEW_H * SCALE, "\n".join(parts), (VIEW_W, VIEW_H))


# ---------------------------------------------------------------------------------------------
# Tweak-panel button: 14 frames, the chevron turns from up (panel closed) to down (panel open).

TWEAK_FRAMES = 14
TWEAK_W, TWEAK_H = 258, 84


def tweak_button():
    parts = []
    for f in range(TWEAK_FRAMES):
        t = f / (TWEAK_FRAMES - 1.0)
        ease = 0.5 - 0.5 * math.cos(math.pi * t)
        y = f * TWEAK_H
        ink = mix(TEXT, YELLOW, ease)
        rim = mix(OUTLINE, "#8f8d5a", ease)
        fill = mix("#1e1e1e", "#25251f", ease)
        parts.append('<g transform="translate(0 %d)">' % y)
        parts.append('<rect x="7.5" y="10.5" width="243" height="63" rx="31.5" fill="%s" stroke="%s" stroke-width="3"/>'
                     % (fill, rim))
        parts.append(text(112, 53.5, "tweak", 31, ink, "middle", 2.0))
        parts.append('<g transform="translate(196 42) rotate(%g)"><path d="M -11 5 L 0 -6 L 11 5" fill="none" '
                     'stroke="%s" stroke-width="4.5" stroke-linecap="round" stroke-linejoin="round"/></g>'
                     % (180.0 * ease, ink))
        parts.append('</g>')
    return svg(TWEAK_W, TWEAK_H * TWEAK_FRAMES, "\n".join(parts))


# ---------------------------------------------------------------------------------------------
# Logo: power mark and the ZUBO letters; rows hovered, spare, resting.

def zubo_letters(x, y, colour, width):
    w, h = 34.0, 30.0
    gap = 14.0
    xs = [x + n * (w + gap) for n in range(4)]
    z = "M %g %g H %g L %g %g H %g" % (xs[0], y, xs[0] + w, xs[0], y + h, xs[0] + w)
    u = "M %g %g V %g A %g %g 0 0 0 %g %g V %g" % (xs[1], y, y + h - w / 2, w / 2, w / 2, xs[1] + w, y + h - w / 2, y)
    bx = xs[2]
    b = ("M %g %g V %g H %g A 7 7 0 0 1 %g %g H %g M %g %g H %g A 8 8 0 0 1 %g %g H %g"
         % (bx, y + h, y, bx + w - 12, bx + w - 12, y + 14, bx, bx + w - 10, y + 14, bx + w - 10, bx + w - 10, y + h, bx))
    o = '<ellipse cx="%g" cy="%g" rx="%g" ry="%g"/>' % (xs[3] + w / 2, y + h / 2, w / 2, h / 2)
    return ('<g fill="none" stroke="%s" stroke-width="%g" stroke-linejoin="round" stroke-linecap="round">'
            '<path d="%s"/><path d="%s"/><path d="%s"/>%s</g>' % (colour, width, z, u, b, o))


def logo():
    rows = [(YELLOW, "#ececec"), (ICON_SPARE, ICON_SPARE), ("#8c8c8c", TEXT)]
    parts = []
    for n, (mark, letters) in enumerate(rows):
        parts.append('<g transform="translate(0 %d)">' % (54 * n))
        parts.append(power_mark(27, 29, 14.5, 5, mark))
        parts.append(zubo_letters(62, 12, letters, 5.5))
        parts.append('</g>')
    return svg(252, 162, "\n".join(parts))


# ---------------------------------------------------------------------------------------------
# Preset-bar icons, each drawn in a 54 x 54 cell by a function of (colour, lit).

def icon_prev(c, lit):
    return '<path d="M 31 15 L 19 27 L 31 39" fill="none" stroke="%s" stroke-width="5.5" stroke-linecap="round" stroke-linejoin="round"/>' % c


def icon_next(c, lit):
    return '<path d="M 23 15 L 35 27 L 23 39" fill="none" stroke="%s" stroke-width="5.5" stroke-linecap="round" stroke-linejoin="round"/>' % c


def icon_save(c, lit):
    # arrow down into a tray
    return ('<g fill="none" stroke="%s" stroke-width="4.5" stroke-linecap="round" stroke-linejoin="round">'
            '<path d="M 27 9 V 31"/><path d="M 18 23 L 27 32 L 36 23"/><path d="M 10 32 V 44 H 44 V 32"/></g>' % c)


def icon_load(c, lit):
    # folder
    return ('<path d="M 9 16 V 42 H 45 V 21 H 27 L 23 15 H 10 Z" fill="none" stroke="%s" stroke-width="4.5" '
            'stroke-linejoin="round"/><path d="M 9 26 H 45" stroke="%s" stroke-width="3.5"/>' % (c, c))


def icon_reset(c, lit):
    # arrow turning back to the start
    r, cx, cy = 15.0, 27.0, 28.0
    a0, a1 = math.radians(-60), math.radians(200)
    x0, y0 = cx + r * math.cos(a0), cy + r * math.sin(a0)
    x1, y1 = cx + r * math.cos(a1), cy + r * math.sin(a1)
    return ('<path d="M %g %g A %g %g 0 1 1 %g %g" fill="none" stroke="%s" stroke-width="4.5" stroke-linecap="round"/>'
            '<path d="M %g %g L %g %g L %g %g Z" fill="%s" stroke="%s" stroke-width="2" stroke-linejoin="round"/>'
            % (x0, y0, r, r, x1, y1, c, x0 - 8, y0 - 7, x0 + 5, y0 - 1, x0 - 4, y0 + 8, c, c))


def icon_save_default(c, lit):
    # floppy disk
    return ('<g fill="none" stroke="%s" stroke-width="4.5" stroke-linejoin="round">'
            '<path d="M 10 10 H 37 L 44 17 V 44 H 10 Z"/><path d="M 18 10 V 20 H 34 V 10"/>'
            '<rect x="17" y="30" width="20" height="14"/></g>' % c)


def icon_solo(c, lit):
    if lit:
        return ('<rect x="8" y="8" width="38" height="38" rx="8" fill="%s"/>' % c
                + text(27, 38, "S", 29, "#1a1a1a", "middle", 0))
    return ('<rect x="9.5" y="9.5" width="35" height="35" rx="7" fill="none" stroke="%s" stroke-width="3.5"/>' % c
            + text(27, 38, "S", 29, c, "middle", 0))


def icon_info(c, lit):
    return ('<circle cx="27" cy="27" r="17.5" fill="none" stroke="%s" stroke-width="4"/>'
            '<circle cx="27" cy="18.5" r="3.2" fill="%s"/>'
            '<path d="M 27 25 V 37" stroke="%s" stroke-width="5" stroke-linecap="round"/>' % (c, c, c))


ICONS = [
    ("QUMA2_Icon_Prev", icon_prev),
    ("QUMA2_Icon_Next", icon_next),
    ("QUMA2_Icon_Save", icon_save),
    ("QUMA2_Icon_Load", icon_load),
    ("QUMA2_Reset", icon_reset),
    ("QUMA2_Icon_Save2", icon_save_default),
    ("QUMA2_Icon_S", icon_solo),
    ("QUMA2_Info", icon_info),
]


def icon(draw):
    rows = [(ICON_REST, False), (YELLOW, True), (ICON_SPARE, False)]
    parts = []
    for n, (colour, lit) in enumerate(rows):
        parts.append('<g transform="translate(0 %d)">%s</g>' % (54 * n, draw(colour, lit)))
    return svg(54, 162, "\n".join(parts))


# ---------------------------------------------------------------------------------------------

def render(svg_text, out_png, width, height, rgb=False):
    with tempfile.NamedTemporaryFile("w", suffix=".svg", delete=False) as f:
        f.write(svg_text)
        source = f.name
    try:
        subprocess.run(["rsvg-convert", "-w", str(width), "-h", str(height), "-f", "png", "-o", out_png, source],
                       check=True)
    finally:
        os.unlink(source)
    image = Image.open(out_png)
    image.load()
    assert image.size == (width, height), (out_png, image.size)
    image = image.convert("RGB" if rgb else "RGBA")
    image.save(out_png, optimize=True)


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    render(background(), os.path.join(out, "QUMA2_BG3_B.png"), VIEW_W * SCALE, VIEW_H * SCALE, rgb=True)
    render(bypass(), os.path.join(out, "QUMA2_Bypass.png"), VIEW_W * SCALE, VIEW_H * SCALE)
    render(tweak_button(), os.path.join(out, "Tweak_Button.png"), TWEAK_W, TWEAK_H * TWEAK_FRAMES)
    render(logo(), os.path.join(out, "DRUX_ZV_Logo_B.png"), 252, 162)
    for name, draw in ICONS:
        render(icon(draw), os.path.join(out, name + ".png"), 54, 162)


if __name__ == "__main__":
    main()
