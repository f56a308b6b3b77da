#!/usr/bin/env python3
"""Writes the Lottie animations of the nine tweak-panel knobs.

Every knob has two files: the knob layer "<Name>.json", whose value arc and pointer move from
one end of the dial (frame 0) to the other (frame 127), and the static dial face
"<Name>_BG.json". All animations are Lottie 5.8.1 at 30 fps with frames 0 to 127 (ip 0, op 128),
made of shape layers (plus null layers where noted), with no assets and no markers.

The look lives in STYLE and KNOBS below; change it there and run resources/generate.sh.

Usage: make_knobs.py OUTDIR
"""

import json
import math
import os
import sys

FRAMES = 128          # frames 0 .. 127
LAST = FRAMES - 1
SWEEP = 135.0         # the dial runs from -SWEEP to +SWEEP degrees, clockwise from 12 o'clock

# Colours as (r, g, b) in 0..255.
STYLE = {
    "track":        (0x3E, 0x3E, 0x3E),   # unlit part of the dial ring
    "tick":         (0x80, 0x80, 0x80),   # scale marks around the ring
    "tickCentre":   (0xC7, 0xC7, 0xC7),   # centre mark of bipolar dials
    "value":        (0xFD, 0xFB, 0x97),   # lit part of the ring (the palette's yellow)
    "bodyFill":     (0x2C, 0x2C, 0x2C),
    "bodyRim":      (0x55, 0x55, 0x55),
    "bodyShine":    (0x36, 0x36, 0x36),
    "pointer":      (0xFC, 0xFC, 0xFC),
}

# name, canvas width, canvas height, dial kind, ticks, rotate the pointer through a null layer
#   kind "uni": the lit arc grows from the left end; "bi": it grows out of the 12 o'clock centre.
KNOBS = [
    ("Punch_New2", 140, 120, "uni", 11, False),
    ("Attack",     128, 100, "uni", 11, False),
    ("Release",    128, 100, "uni", 11, False),
    ("Ratio",      120, 120, "uni", 11, True),
    ("Harmonics",  160, 120, "uni", 11, False),
    ("Shape",      180, 120, "uni", 11, False),
    ("Tilt",       160, 120, "bi",  11, True),
    ("Preserve_L",  86,  86, "uni",  7, False),
    ("Preserve_R",  86,  86, "uni",  7, False),
]

LINEAR = {"o": {"x": [0], "y": [0]}, "i": {"x": [1], "y": [1]}}


def rgba(c, alpha=1.0):
    return [round(c[0] / 255.0, 4), round(c[1] / 255.0, 4), round(c[2] / 255.0, 4), alpha]


def r3(v):
    return round(v, 3)


def static(v):
    return {"a": 0, "k": v}


def animated(keys):
    return {"a": 1, "k": keys}


def linear_keys(values_at):
    """values_at: list of (frame, value, hold). Linear between keys unless hold is set."""
    keys = []
    for n, (t, v, hold) in enumerate(values_at):
        key = {"t": t, "s": [v]}
        if n < len(values_at) - 1:
            if hold:
                key["h"] = 1
            else:
                key.update(LINEAR)
        keys.append(key)
    return keys


def group_transform():
    return {"ty": "tr", "p": static([0, 0]), "a": static([0, 0]), "s": static([100, 100]),
            "r": static(0), "o": static(100), "sk": static(0), "sa": static(0), "nm": "Transform"}


def layer_transform(position=(0, 0), rotation=None):
    return {"o": static(100),
            "r": rotation if rotation is not None else static(0),
            "p": static([r3(position[0]), r3(position[1]), 0]),
            "a": static([0, 0, 0]),
            "s": static([100, 100, 100])}


def point_on_dial(cx, cy, radius, degrees):
    a = math.radians(degrees)
    return (cx + radius * math.sin(a), cy - radius * math.cos(a))


def arc_path(cx, cy, radius, start, end):
    """Open cubic Bezier arc, clockwise from start to end degrees (12 o'clock = 0)."""
    segments = max(1, int(math.ceil(abs(end - start) / 90.0)))
    step = (end - start) / segments
    handle = 4.0 / 3.0 * math.tan(math.radians(abs(step)) / 4.0) * radius
    v, i, o = [], [], []
    for n in range(segments + 1):
        deg = start + step * n
        a = math.radians(deg)
        x, y = point_on_dial(cx, cy, radius, deg)
        tx, ty = math.cos(a) * handle, math.sin(a) * handle
        v.append([r3(x), r3(y)])
        i.append([0, 0] if n == 0 else [r3(-tx), r3(-ty)])
        o.append([0, 0] if n == segments else [r3(tx), r3(ty)])
    return {"ty": "sh", "nm": "Arc", "ks": static({"i": i, "o": o, "v": v, "c": False})}


def line_path(p0, p1, name="Line"):
    return {"ty": "sh", "nm": name,
            "ks": static({"i": [[0, 0], [0, 0]], "o": [[0, 0], [0, 0]],
                          "v": [[r3(p0[0]), r3(p0[1])], [r3(p1[0]), r3(p1[1])]], "c": False})}


def ellipse(cx, cy, d, name="Ellipse"):
    return {"ty": "el", "nm": name, "d": 1, "p": static([r3(cx), r3(cy)]), "s": static([r3(d), r3(d)])}


def stroke(colour, width, cap=2):
    return {"ty": "st", "nm": "Stroke", "c": static(rgba(colour)), "o": static(100),
            "w": static(r3(width)), "lc": cap, "lj": 2, "ml": 4, "bm": 0}


def fill(colour):
    return {"ty": "fl", "nm": "Fill", "c": static(rgba(colour)), "o": static(100), "r": 1, "bm": 0}


def group(name, items):
    return {"ty": "gr", "nm": name, "it": items + [group_transform()]}


def shape_layer(index, name, shapes, transform=None, parent=None):
    layer = {"ddd": 0, "ind": index, "ty": 4, "nm": name, "sr": 1,
             "ks": transform if transform is not None else layer_transform(),
             "ao": 0, "shapes": shapes, "ip": 0, "op": FRAMES, "st": 0, "bm": 0}
    if parent is not None:
        layer["parent"] = parent
    return layer


def null_layer(index, name, transform):
    return {"ddd": 0, "ind": index, "ty": 3, "nm": name, "sr": 1, "ks": transform,
            "ao": 0, "ip": 0, "op": FRAMES, "st": 0, "bm": 0}


def animation(name, w, h, layers):
    return {"v": "5.8.1", "fr": 30, "ip": 0, "op": FRAMES, "w": w, "h": h, "nm": name,
            "ddd": 0, "assets": [], "layers": layers}


class Dial:
    """Geometry shared by the two layers of one knob; everything scales with the canvas height."""

    def __init__(self, w, h):
        k = h / 120.0
        self.k = k
        self.ring = 41.0 * k                # radius of the dial ring
        self.ringWidth = 6.0 * k
        self.tickInner = self.ring + 7.0 * k
        self.tickOuter = self.ring + 11.5 * k
        self.tickWidth = 2.4 * k
        self.body = 29.0 * k                # knob cap
        self.pointerInner = 11.0 * k
        self.pointerOuter = 24.0 * k
        self.pointerWidth = 5.0 * k
        self.cx = w / 2.0
        # The dial's lowest points are the two ends of the ring at +-135 degrees; centre the
        # whole figure (ticks included) vertically on the canvas.
        top = self.tickOuter
        bottom = self.tickOuter * math.cos(math.radians(180 - SWEEP))
        self.cy = h / 2.0 + (top - bottom) / 2.0


def background_layers(dial, kind, ticks):
    d = dial
    track = group("Track", [arc_path(d.cx, d.cy, d.ring, -SWEEP, SWEEP),
                            stroke(STYLE["track"], d.ringWidth)])
    marks = []
    centre = []
    for n in range(ticks):
        deg = -SWEEP + 2 * SWEEP * n / (ticks - 1)
        is_centre = kind == "bi" and n == ticks // 2
        outer = d.tickOuter + (2.5 * d.k if is_centre else 0.0)
        path = line_path(point_on_dial(d.cx, d.cy, d.tickInner, deg),
                         point_on_dial(d.cx, d.cy, outer, deg), "Tick %d" % n)
        (centre if is_centre else marks).append(path)
    groups = []
    if centre:
        groups.append(group("Centre mark", centre + [stroke(STYLE["tickCentre"], d.tickWidth)]))
    groups.append(group("Scale", marks + [stroke(STYLE["tick"], d.tickWidth)]))
    groups.append(track)
    return [shape_layer(1, "Dial face", groups)]


def knob_layers(dial, kind, use_null):
    d = dial
    rotation = animated(linear_keys([(0, -SWEEP, False), (LAST, SWEEP, False)]))

    if kind == "bi":
        half = LAST / 2.0
        trim = {"ty": "tm", "nm": "Value", "m": 1, "o": static(0),
                "s": animated(linear_keys([(0, 0, False), (half, 50, False)])),
                "e": animated(linear_keys([(0, 50, True), (half, 50, False), (LAST, 100, False)]))}
    else:
        trim = {"ty": "tm", "nm": "Value", "m": 1, "o": static(0), "s": static(0),
                "e": animated(linear_keys([(0, 0, False), (LAST, 100, False)]))}

    value = group("Value arc", [arc_path(d.cx, d.cy, d.ring, -SWEEP, SWEEP), trim,
                                stroke(STYLE["value"], d.ringWidth)])
    body = [group("Shine", [ellipse(d.cx, d.cy - 1.5 * d.k, d.body * 1.55), fill(STYLE["bodyShine"])]),
            group("Cap", [ellipse(d.cx, d.cy, d.body * 2.0),
                          stroke(STYLE["bodyRim"], 1.8 * d.k), fill(STYLE["bodyFill"])])]
    pointer = [group("Pointer", [line_path((0, -d.pointerInner), (0, -d.pointerOuter)),
                                 stroke(STYLE["pointer"], d.pointerWidth)])]

    if use_null:
        pivot = null_layer(1, "Pivot", layer_transform((d.cx, d.cy), rotation))
        return [shape_layer(2, "Pointer", pointer, layer_transform((0, 0)), parent=1),
                pivot,
                shape_layer(3, "Value", [value]),
                shape_layer(4, "Cap", body)]

    return [shape_layer(1, "Pointer", pointer, layer_transform((d.cx, d.cy), rotation)),
            shape_layer(2, "Value", [value]),
            shape_layer(3, "Cap", body)]


def write(path, data):
    text = json.dumps(data, separators=(",", ":"), ensure_ascii=True)
    with open(path, "w", encoding="ascii", newline="\n") as f:
        f.write(text)


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    for name, w, h, kind, ticks, use_null in KNOBS:
        dial = Dial(w, h)
        write(os.path.join(out, name + ".json"), animation(name, w, h, knob_layers(dial, kind, use_null)))
        write(os.path.join(out, name + "_BG.json"),
              animation(name + " BG", w, h, background_layers(dial, kind, ticks)))


if __name__ == "__main__":
    main()
