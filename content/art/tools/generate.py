#!/usr/bin/env python3
"""Writes every picture of the game as SVG under content/art/ (run from anywhere):

    python3 content/art/tools/generate.py

The pictures are authored here, in code, from one palette and a few shapes (see
content/art/README.md); the city pictures follow the recipes in cities.json. The
SVG files are committed, so building the game needs no Python."""

import json
import math
import os
import random
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from svg import *  # noqa: E402,F401,F403
import icons  # noqa: E402

ART = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
WRITTEN = []

# Card geometry, shared with the card template (src/round/RoundTemplates.cpp).
CARD_W, CARD_H = 440, 520
PITCH, SQUARE = 82, 78
HEADER_Y = 36                    # centre of the B I N G O letters
GRID_Y = 290                     # centre of the middle row
GRID_X = 220


SHAPE = re.compile(r'<(rect|circle|ellipse|polygon|polyline|path|line)\b([^>]*?)/>')


def paint_opacity(match):
    """An opaque shape's own opacity as the opacity of its paint: the same picture, but
    drawn straight onto the canvas instead of through a group of its own (which the
    SVG renderer makes for every element with `opacity`, at the size of the whole
    picture: hundreds of such windows and stars made a city's background take half a
    second to draw)."""
    tag, attrs = match.groups()
    if ' opacity="' not in attrs or "filter=" in attrs:
        return match.group(0)
    stroked = 'stroke="' in attrs and 'stroke="none"' not in attrs
    filled = 'fill="none"' not in attrs
    if stroked and filled:
        return match.group(0)
    paint = "stroke-opacity" if stroked else "fill-opacity"
    return "<%s%s/>" % (tag, attrs.replace(' opacity="', ' %s="' % paint))


def write(name, svg):
    path = os.path.join(ART, name + ".svg")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write(SHAPE.sub(paint_opacity, svg.text()))
    WRITTEN.append(name)


# ---- backgrounds and panels --------------------------------------------------------

def game_background():
    s = Svg(1136, 852, "xMidYMid slice")
    s.add(rect(0, 0, 1136, 852, 0, s.linear([(0, NIGHT_700), (0.55, NIGHT_800), (1, NIGHT_950)])))
    s.add(circle(230, 180, 420, s.radial([(0, NIGHT_500, 0.55), (1, NIGHT_500, 0)])))
    s.add(circle(980, 700, 460, s.radial([(0, PINK, 0.22), (1, PINK, 0)])))
    rng = random.Random(7)
    for _ in range(70):
        x, y = rng.uniform(0, 1136), rng.uniform(0, 852)
        color = rng.choice(COLUMNS + [WHITE])
        size = rng.uniform(2, 6)
        kind = rng.random()
        if kind < 0.5:
            s.add(circle(x, y, size, color, ' opacity="%.2f"' % rng.uniform(0.12, 0.35)))
        else:
            s.add(rect(x, y, size * 2.2, size, size / 2, color,
                       ' opacity="%.2f" transform="rotate(%d %g %g)"' % (rng.uniform(0.12, 0.3), rng.randint(0, 180), x, y)))
    # Faint big rings, like balls seen through the haze.
    for cx, cy, r in ((120, 760, 150), (1050, 90, 120), (640, 430, 380)):
        s.add(ring(cx, cy, r, 2, WHITE, ' opacity="0.05"'))
    write("game_background", s)


def panel(name, w, h, top=NIGHT_600, bottom=NIGHT_800, border=NIGHT_300, aspect="none", soft_shadow=True):
    s = Svg(w, h, aspect)
    r = min(w, h) * 0.12
    if soft_shadow:
        s.add(rect(4, 8, w - 8, h - 10, r, "#000000", ' opacity="0.35" filter="%s"' % s.blur(4)))
    else:  # drawn anew at every size of a pop-in animation: no blur, which is slow to draw
        s.add(rect(4, 9, w - 8, h - 10, r, "#000000", ' opacity="0.3"'))
    s.add(rect(4, 4, w - 8, h - 10, r, s.linear([(0, top), (1, bottom)])))
    s.add(rect(4, 4, w - 8, h - 10, r, "none", ' stroke="%s" stroke-width="3" opacity="0.8"' % border))
    s.add(rect(4 + r * 0.6, 8, w - 8 - r * 1.2, h * 0.18, r * 0.6, s.linear([(0, WHITE, 0.18), (1, WHITE, 0)])))
    write(name, s)


def scrim():
    s = Svg(16, 16, "none")
    s.add(rect(0, 0, 16, 16, 0, WHITE))
    write("dialog_scrim", s)


def freeze_frost():
    """The frozen clock's frost: icy bands along the four edges of the screen, in four
    pictures so that the clear middle of the screen is not drawn over at all."""
    band, w, h = 100, 1136, 852
    side_h = h - 2 * band
    pieces = {
        "top": (Svg(w, band, "none"), 0, 0, (0, 0, 0, 1)),
        "bottom": (Svg(w, band, "none"), 0, h - band, (0, 1, 0, 0)),
        "left": (Svg(band, side_h, "none"), 0, band, (0, 0, 1, 0)),
        "right": (Svg(band, side_h, "none"), w - band, band, (1, 0, 0, 0)),
    }
    stops = [(0, WHITE, 0.55), (0.3, ICE, 0.3), (1, ICE, 0)]
    for name, (s, _, _, axis) in pieces.items():
        s.add(rect(0, 0, s.width, s.height, 0, s.linear(stops, *axis)))
        if name in ("top", "bottom"):
            # The side bands' frost goes on into the corners, so the bands meet smoothly.
            s.add(rect(0, 0, band, band, 0, s.linear(stops, 0, 0, 1, 0)))
            s.add(rect(w - band, 0, band, band, 0, s.linear(stops, 1, 0, 0, 0)))
    rng = random.Random(11)
    for _ in range(60):
        edge = rng.choice(("top", "bottom", "left", "right"))
        x = rng.uniform(0, w) if edge in ("top", "bottom") else (rng.uniform(0, 60) if edge == "left" else rng.uniform(w - 60, w))
        y = rng.uniform(0, h) if edge in ("left", "right") else (rng.uniform(0, 50) if edge == "top" else rng.uniform(h - 52, h))
        n = rng.uniform(14, 30)
        if y < band:
            edge = "top"
        elif y > h - band:
            edge = "bottom"
        s, ox, oy, _ = pieces[edge]
        s.add(group([icons.snowflake(s, x - ox - n / 2, y - oy - n / 2, n)], ' opacity="%.2f"' % rng.uniform(0.35, 0.8)))
    for name, (s, _, _, _) in pieces.items():
        write("freeze_frost_" + name, s)


def card_focus():
    s = Svg(468, 556, "none")
    s.add(rect(6, 6, 456, 544, 34, "none", ' stroke="%s" stroke-width="10" opacity="0.35" filter="%s"' % (GOLD, s.blur(5))))
    s.add(rect(8, 8, 452, 540, 32, "none", ' stroke="%s" stroke-width="6"' % GOLD))
    write("card_focus", s)


# ---- the card ------------------------------------------------------------------------

def squares(s, fill, edge, free_mark, stroke_scale=1.0):
    parts = []
    for row in range(5):
        for col in range(5):
            x = GRID_X + (col - 2) * PITCH - SQUARE / 2
            y = GRID_Y + (row - 2) * PITCH - SQUARE / 2
            parts.append(rect(x, y + 3, SQUARE, SQUARE, 14, edge))
            parts.append(rect(x, y, SQUARE, SQUARE, 14, fill))
            if row == 2 and col == 2:
                parts.append(free_mark(x + SQUARE / 2, y + SQUARE / 2))
    _ = stroke_scale
    return "".join(parts)


def board(name, frame_top, frame_bottom, inner, square, square_edge, header_colors, border, free_mark,
          sparkle=False, tablet=False):
    s = Svg(CARD_W, CARD_H)
    stroke = 4.5 if tablet else 3
    s.add(rect(6, 10, CARD_W - 12, CARD_H - 12, 30, "#000000", ' opacity="0.4" filter="%s"' % s.blur(6)))
    s.add(rect(4, 4, CARD_W - 8, CARD_H - 10, 30, s.linear([(0, frame_top), (1, frame_bottom)])))
    s.add(rect(4, 4, CARD_W - 8, CARD_H - 10, 30, "none", ' stroke="%s" stroke-width="%g"' % (border, stroke)))
    for col, color in enumerate(header_colors):
        cx = GRID_X + (col - 2) * PITCH
        s.add(circle(cx, HEADER_Y + 3, 27, shade(color, -0.4)))
        s.add(circle(cx, HEADER_Y, 27, s.radial([(0, shade(color, 0.25)), (1, color)], 0.4, 0.35, 0.7)))
    top = GRID_Y - 2 * PITCH - SQUARE / 2 - 10
    s.add(rect(14, top, CARD_W - 28, 5 * PITCH - (PITCH - SQUARE) + 22, 22, inner))
    s.add(squares(s, square, square_edge, free_mark))
    if sparkle:
        rng = random.Random(name)
        for _ in range(14):
            x, y = rng.uniform(20, CARD_W - 20), rng.uniform(12, 70)
            s.add(star(x, y, rng.uniform(3, 6), 1.5, GOLD, ' opacity="%.2f"' % rng.uniform(0.4, 0.9), points=4))
    write(name, s)


def free_star(color):
    return lambda cx, cy: star(cx, cy, 24, 10, color, ' opacity="0.9"')


def final_board(name, tablet=False):
    s = Svg(CARD_W, CARD_H)
    s.add(rect(6, 10, CARD_W - 12, CARD_H - 12, 30, "#000000", ' opacity="0.4" filter="%s"' % s.blur(6)))
    clip = s.uid("c")
    s.defs.append('<clipPath id="%s"><rect x="4" y="4" width="%g" height="%g" rx="30"/></clipPath>' % (clip, CARD_W - 8, CARD_H - 10))
    inside = []
    inside.append(rect(4, 4, CARD_W - 8, CARD_H - 10, 30, s.linear([(0, "#3A2A10"), (1, "#120C04")])))
    cx, cy = CARD_W / 2, CARD_H / 2 + 20
    for i in range(18):
        a = math.radians(i * 20)
        b = math.radians(i * 20 + 9)
        inside.append(polygon([(cx, cy), (cx + 400 * math.cos(a), cy + 400 * math.sin(a)),
                               (cx + 400 * math.cos(b), cy + 400 * math.sin(b))], GOLD, ' opacity="0.16"'))
    s.add(group(inside, ' clip-path="url(#%s)"' % clip))
    s.add(circle(cx, cy, 150, s.radial([(0, GOLD, 0.5), (1, GOLD, 0)])))
    s.add(star(cx, cy + 6, 120, 52, GOLD_DEEP))
    s.add(star(cx, cy, 120, 52, s.linear([(0, "#FFF1A8"), (1, GOLD)])))
    s.add(star(cx, cy, 70, 30, WHITE, ' opacity="0.35"'))
    # The 25 squares, all daubed, as a ring of small gold dots around the star.
    for i in range(25):
        a = math.radians(-90 + i * 360 / 25)
        s.add(circle(cx + 185 * math.cos(a), cy + 185 * math.sin(a) * 1.08, 9, GOLD, ' opacity="0.9"'))
    s.add(rect(4, 4, CARD_W - 8, CARD_H - 10, 30, "none", ' stroke="%s" stroke-width="%g"' % (GOLD, 6 if tablet else 4)))
    rng = random.Random(name)
    for _ in range(20):
        s.add(star(rng.uniform(20, CARD_W - 20), rng.uniform(20, CARD_H - 20), rng.uniform(3, 7), 1.6, WHITE,
                   ' opacity="%.2f"' % rng.uniform(0.4, 0.9), points=4))
    write(name, s)


def boards():
    for prefix, tablet in (("", False), ("tablet/", True)):
        board(prefix + "bingo_card", NIGHT_500, NIGHT_700, shade(NIGHT_800, -0.1), CREAM, "#D9CDB4",
              COLUMNS, NIGHT_300, free_star(VIOLET), tablet=tablet)
        board(prefix + "blackout_bingo_card", "#2A2418", "#0E0B06", "#000000", "#2C2740", "#120F1E",
              [GOLD] * 5, GOLD, free_star(GOLD), sparkle=True, tablet=tablet)
        final_board(prefix + "blackout_bingo_card_final", tablet)


def daubs():
    s = Svg(72, 72)
    blob = s.radial([(0, "#FF8CBB"), (0.7, PINK), (1, "#C81E63")], 0.42, 0.38, 0.62)
    s.add(circle(36, 37, 31, "#A3174F", ' opacity="0.5"'))
    s.add(circle(36, 36, 31, blob, ' opacity="0.92"'))
    s.add(ring(36, 36, 27, 2, WHITE, ' opacity="0.25"'))
    s.add('<ellipse cx="27" cy="24" rx="11" ry="6" fill="#FFFFFF" opacity="0.45" transform="rotate(-30 27 24)"/>')
    write("daub", s)

    s = Svg(72, 72)
    s.add(circle(36, 38, 31, GOLD_DEEP))
    s.add(circle(36, 36, 31, s.radial([(0, "#FFF1A8"), (0.7, GOLD), (1, GOLD_DEEP)], 0.4, 0.35, 0.7)))
    s.add(star(36, 37, 20, 8.5, WHITE, ' opacity="0.85"'))
    write("daub_blackout", s)

    s = Svg(72, 72)
    s.add(circle(36, 36, 31, RED, ' opacity="0.82"'))
    s.add(ring(36, 36, 28, 4, WHITE, ' opacity="0.5"'))
    s.add(path("M22 22 L50 50 M50 22 L22 50", "none", ' stroke="#FFFFFF" stroke-width="5" stroke-linecap="round" opacity="0.35"'))
    write("daub_invalid", s)

    s = Svg(84, 84)
    s.add(ring(42, 42, 36, 5, GOLD, ' stroke-dasharray="14 8"'))
    s.add(ring(42, 42, 36, 10, GOLD, ' opacity="0.25" filter="%s"' % s.blur(3)))
    for a in range(0, 360, 90):
        s.add(group([rect(39, 0, 6, 12, 3, GOLD)], ' transform="rotate(%d 42 42)"' % a))
    write("spotlight_reticle", s)


# ---- balls ---------------------------------------------------------------------------

def balls():
    for letter, color in zip("bingo", COLUMNS):
        s = Svg(130, 130)
        s.add(circle(65, 69, 60, "#000000", ' opacity="0.35" filter="%s"' % s.blur(4)))
        s.add(circle(65, 65, 60, s.radial([(0, shade(color, 0.45)), (0.6, color), (1, shade(color, -0.35))], 0.38, 0.32, 0.75)))
        s.add(circle(65, 65, 42, s.radial([(0, WHITE), (1, "#ECE6F5")], 0.45, 0.4, 0.7)))
        s.add(ring(65, 65, 42, 3, shade(color, -0.2), ' opacity="0.6"'))
        s.add('<ellipse cx="44" cy="28" rx="18" ry="9" fill="#FFFFFF" opacity="0.45" transform="rotate(-35 44 28)"/>')
        write("ball_" + letter, s)


# ---- buttons -------------------------------------------------------------------------

def pill_button(name, w, h, top, bottom, edge, decorate=None):
    for pressed in (False, True):
        s = Svg(w, h)
        s.add(pill(s, 2, 2, w - 4, h - 6, top, bottom, edge, depth=max(4, h * 0.08), pressed=pressed))
        if decorate:
            s.add(decorate(s, pressed))
        write(name + ("_pressed" if pressed else ""), s)


def bingo_buttons():
    w, h = 256, 96
    pill_button("button_bingo", w, h, ORANGE, PINK, "#A11D55")

    def badge(number):
        def draw(s, pressed):
            dy = max(4, h * 0.08) if pressed else 0
            # On the rim's upper right corner, clear of the label's end.
            x, y = w - 25, 24 + dy
            return (circle(x, y, 21, WHITE) + circle(x, y, 17, PINK) +
                    label(x, y, 20, "&#215;%d" % number))
        return draw
    pill_button("button_bingo_double", w, h, "#FF6A4A", "#E52E7E", "#961A50", badge(2))
    pill_button("button_bingo_triple", w, h, "#FF5A5A", "#D2237A", "#8A144A", badge(3))

    # Sparkles along the top edge, clear of the label in the middle of the face.
    def stars(s, pressed):
        dy = max(4, h * 0.08) if pressed else 0
        return "".join(star(x, 14 + dy, 7, 2.5, GOLD, points=4) for x in (44, 70, w - 70, w - 44))
    pill_button("button_blackout", w, h, "#3A3020", "#14100A", GOLD_DEEP, stars)


def round_buttons():
    pill_button("button_next_ball", 256, 80, TEAL, TEAL_DEEP, shade(TEAL_DEEP, -0.4))

    def arrow(s, pressed):
        dy = 5 if pressed else 0
        return polygon([(206, 24 + dy), (232, 38 + dy), (206, 52 + dy)], WHITE, ' opacity="0.9"')
    pill_button("tablet/button_next_ball", 256, 80, TEAL, TEAL_DEEP, shade(TEAL_DEEP, -0.4), arrow)

    for pressed in (False, True):
        s = Svg(72, 72)
        dy = 4 if pressed else 0
        if not pressed:
            s.add(circle(36, 40, 32, shade(NIGHT_700, -0.4)))
        s.add(circle(36, 36 + dy, 32, s.linear([(0, NIGHT_500), (1, NIGHT_700)])))
        s.add(ring(36, 36 + dy, 31, 2.5, NIGHT_300))
        s.add(rect(25, 22 + dy, 8, 28, 3, WHITE) + rect(39, 22 + dy, 8, 28, 3, WHITE))
        write("button_pause" + ("_pressed" if pressed else ""), s)

    # The options button: the same disc with a cog.
    for pressed in (False, True):
        s = Svg(72, 72)
        dy = 4 if pressed else 0
        if not pressed:
            s.add(circle(36, 40, 32, shade(NIGHT_700, -0.4)))
        s.add(circle(36, 36 + dy, 32, s.linear([(0, NIGHT_500), (1, NIGHT_700)])))
        s.add(ring(36, 36 + dy, 31, 2.5, NIGHT_300))
        cog = []
        for i in range(32):  # eight teeth: four corners each
            a = math.pi * 2 * (i // 4) / 8 + (i % 4 - 1.5) * 0.17
            r = 19 if i % 4 in (1, 2) else 14
            cog.append((36 + r * math.cos(a), 36 + dy + r * math.sin(a)))
        s.add(polygon(cog, WHITE) + circle(36, 36 + dy, 6, NIGHT_600))
        write("button_options" + ("_pressed" if pressed else ""), s)

    pill_button("button_accept", 220, 72, GREEN, GREEN_DEEP, shade(GREEN_DEEP, -0.4))
    pill_button("button_cancel", 220, 72, SLATE, SLATE_DEEP, shade(SLATE_DEEP, -0.4))
    pill_button("button_destructive", 220, 72, RED, RED_DEEP, shade(RED_DEEP, -0.4))

    s = Svg(60, 60)
    s.add(circle(30, 32, 26, shade(NIGHT_800, -0.5)))
    s.add(circle(30, 30, 26, s.linear([(0, NIGHT_500), (1, NIGHT_700)])))
    s.add(ring(30, 30, 25, 2, NIGHT_300))
    s.add(path("M21 21 L39 39 M39 21 L21 39", "none", ' stroke="#FFFFFF" stroke-width="5" stroke-linecap="round"'))
    write("button_close", s)


def selector():
    looks = {"normal": (NIGHT_500, NIGHT_700, NIGHT_300),
             "selected": (AMBER, "#E07A10", WHITE),
             "highlighted": (PINK, "#B81B62", GOLD)}
    for name, (top, bottom, border) in looks.items():
        s = Svg(64, 64)
        s.add(rect(4, 8, 56, 54, 16, shade(bottom, -0.45)))
        s.add(rect(4, 4, 56, 54, 16, s.linear([(0, top), (1, bottom)])))
        s.add(rect(4, 4, 56, 54, 16, "none", ' stroke="%s" stroke-width="3"' % border))
        if name == "highlighted":
            s.add(rect(2, 2, 60, 58, 18, "none", ' stroke="%s" stroke-width="4" opacity="0.5" filter="%s"' % (GOLD, s.blur(2))))
        write("card_select_" + name, s)

    s = Svg(40, 520, "none")
    s.add(rect(6, 4, 28, 512, 14, s.linear([(0, NIGHT_950), (0.5, NIGHT_800), (1, NIGHT_950)], 0, 0, 1, 0)))
    for y in range(20, 510, 18):
        s.add(rect(11, y, 18, 4, 2, NIGHT_300, ' opacity="0.35"'))
    s.add(rect(6, 4, 28, 512, 14, "none", ' stroke="%s" stroke-width="2" opacity="0.6"' % NIGHT_500))
    write("card_wheel", s)


def hud():
    # The power-up meter: a dark track and a glowing fill (cut by a mask as it fills).
    s = Svg(300, 64)
    s.add(rect(2, 4, 296, 58, 29, shade(NIGHT_950, -0.2)))
    s.add(rect(2, 2, 296, 56, 28, s.linear([(0, NIGHT_800), (1, NIGHT_950)])))
    s.add(rect(2, 2, 296, 56, 28, "none", ' stroke="%s" stroke-width="2.5"' % NIGHT_500))
    write("powerup_meter", s)
    s = Svg(236, 36, "none")
    s.add(rect(0, 0, 236, 36, 18, s.linear([(0, TEAL), (0.5, SKY), (1, VIOLET)], 0, 0, 1, 0)))
    s.add(rect(8, 3, 220, 13, 7, WHITE, ' opacity="0.35"'))
    write("powerup_meter_fill", s)
    # The glow around a full meter, and the arrow that points the player at it.
    s = Svg(320, 84, "none")
    s.add(rect(10, 10, 300, 64, 32, "none", ' stroke="%s" stroke-width="8" opacity="0.55" filter="%s"' % (GOLD, s.blur(5))))
    s.add(rect(10, 10, 300, 64, 32, "none", ' stroke="#FFF1A8" stroke-width="2.5" opacity="0.8"'))
    write("powerup_meter_glow", s)
    s = Svg(64, 72)
    arrow = "M22 4 H42 V36 H58 L32 68 L6 36 H22 Z"
    s.add(path(arrow, GOLD_DEEP, ' transform="translate(0 3)"'))
    s.add(path(arrow, s.linear([(0, "#FFE37A"), (1, GOLD)])))
    s.add(path("M26 8 H38 V30", "none", ' stroke="#FFFFFF" stroke-width="3" stroke-linecap="round" opacity="0.5"'))
    write("hint_arrow", s)

    s = Svg(120, 16, "none")
    s.add(rect(0, 0, 120, 16, 8, shade(NIGHT_950, -0.2)))
    s.add(rect(0, 0, 120, 16, 8, "none", ' stroke="%s" stroke-width="1.5"' % NIGHT_500))
    write("meter_back", s)
    s = Svg(120, 16, "none")
    s.add(rect(0, 0, 120, 16, 8, s.linear([(0, MINT), (1, SKY)], 0, 0, 1, 0)))
    s.add(rect(4, 2, 112, 5, 3, WHITE, ' opacity="0.4"'))
    write("meter_fill", s)

    s = Svg(56, 56)
    s.add(star(28, 31, 27, 13, GOLD_DEEP))
    s.add(star(28, 29, 27, 13, s.linear([(0, "#FFE37A"), (1, GOLD)])))
    write("level_badge", s)

    for name, w, h in (("counter_background", 130, 44), ("timer_background", 200, 64), ("score_background", 240, 56)):
        s = Svg(w, h, "none")
        s.add(rect(1, 1, w - 2, h - 2, (h - 2) / 2, NIGHT_950, ' opacity="0.72"'))
        s.add(rect(1, 1, w - 2, h - 2, (h - 2) / 2, "none", ' stroke="%s" stroke-width="2" opacity="0.7"' % NIGHT_500))
        write(name, s)

    s = Svg(48, 48)
    s.add(icons.badge(s, 0, 0, 48, ICE_DEEP, icons.snowflake(s, 8, 8, 32)))
    write("clock_frozen", s)


# ---- icons ---------------------------------------------------------------------------

def icon(name, draw, size=64):
    s = Svg(size, size)
    s.add(draw(s, 0, 0, size))
    write(name, s)


def icon_set():
    icon("chip_icon", lambda s, x, y, n: icons.chip(s, x, y, n))
    icon("coin_icon", lambda s, x, y, n: icons.coin(s, x, y, n))
    icon("powerup_icon", lambda s, x, y, n: icons.power_icon(s, x, y, n))
    # Reward types.
    icon("hud/xp_icon", icons.xp_icon)
    icon("hud/coin_icon", lambda s, x, y, n: icons.coin(s, x, y, n))
    icon("hud/powerup_icon", lambda s, x, y, n: icons.power_icon(s, x, y, n))
    icon("hud/elite_icon", lambda s, x, y, n: icons.power_icon(s, x, y, n, elite=True))
    icon("hud/chip_icon", lambda s, x, y, n: icons.chip(s, x, y, n))
    icon("slots/keys_icon", lambda s, x, y, n: icons.key(s, x + n * 0.04, y, n * 0.94))
    icon("game_screen/chest", icons.chest)
    icon("slots/free_spin_icon", icons.spin_icon)
    icon("shop_screen/time_extender", icons.hourglass)
    # Pickups lying on squares.
    icon("pickup_coin", lambda s, x, y, n: icons.coin(s, x, y, n))
    icon("pickup_chest", icons.chest)
    icon("pickup_key", lambda s, x, y, n: icons.badge(s, x, y, n, NIGHT_600, icons.key(s, x + n * 0.15, y + n * 0.12, n * 0.72)))
    icon("pickup_freeze", lambda s, x, y, n: icons.badge(s, x, y, n, ICE_DEEP, icons.snowflake(s, x + n * 0.18, y + n * 0.18, n * 0.64)))
    icon("pickup_instant_bingo", lambda s, x, y, n: icons.badge(s, x, y, n, PINK, icons.bolt(s, x + n * 0.2, y + n * 0.16, n * 0.66, GOLD)))
    icon("pickup_spotlight", lambda s, x, y, n: icons.badge(s, x, y, n, NIGHT_600, icons.spotlight_icon(s, x + n * 0.18, y + n * 0.14, n * 0.64)))
    # Power-ups.
    for count in range(1, 5):
        def daub_icon(s, x, y, n, count=count):
            marks = ""
            for i in range(count):
                a = math.radians(-90 + i * 360 / count) if count > 1 else 0
                r = n * 0.17 if count > 1 else 0
                marks += circle(x + n / 2 + r * math.cos(a), y + n / 2 + r * math.sin(a), n * (0.16 if count > 1 else 0.24),
                                "#FF7AB0", ' stroke="%s" stroke-width="%g"' % (WHITE, n * 0.03))
            return icons.badge(s, x, y, n, VIOLET, marks)
        icon("powerups/daub%d" % count, daub_icon)
    icon("powerups/double_coins", lambda s, x, y, n: icons.badge(s, x, y, n, NIGHT_600,
         icons.coin(s, x + n * 0.14, y + n * 0.2, n * 0.5) + icons.coin(s, x + n * 0.36, y + n * 0.3, n * 0.5)))
    icon("powerups/double_xp", lambda s, x, y, n: icons.badge(s, x, y, n, SKY, label(x + n / 2, y + n * 0.52, n * 0.3, "2XP")))
    icon("powerups/freeze", lambda s, x, y, n: icons.badge(s, x, y, n, ICE_DEEP, icons.snowflake(s, x + n * 0.18, y + n * 0.18, n * 0.64)))
    icon("powerups/give_chest", lambda s, x, y, n: icons.badge(s, x, y, n, NIGHT_600, icons.chest(s, x + n * 0.14, y + n * 0.08, n * 0.72)))
    icon("powerups/instant_bingo", lambda s, x, y, n: icons.badge(s, x, y, n, PINK, icons.bolt(s, x + n * 0.2, y + n * 0.16, n * 0.66, GOLD)))
    icon("powerups/spotlight", lambda s, x, y, n: icons.badge(s, x, y, n, NIGHT_600, icons.spotlight_icon(s, x + n * 0.18, y + n * 0.14, n * 0.64)))
    # Shop items.
    icon("shop_screen/shop_20_chips", lambda s, x, y, n: icons.chip_stack(s, x, y, n, 3), 96)
    icon("shop_screen/shop_40_chips", lambda s, x, y, n: icons.chip_stack(s, x, y, n, 5), 96)
    icon("shop_screen/chip_bag", chip_bag, 96)
    icon("shop_screen/shop_chest", lambda s, x, y, n: icons.chest(s, x, y, n, open_lid=True) +
         icons.chip(s, x + n * 0.3, y + n * 0.12, n * 0.4), 96)
    icon("shop_screen/coin1_icon", lambda s, x, y, n: icons.coin(s, x + n * 0.15, y + n * 0.15, n * 0.7), 96)
    icon("shop_screen/coin2_icon", lambda s, x, y, n: icons.coin(s, x + n * 0.02, y + n * 0.25, n * 0.6) +
         icons.coin(s, x + n * 0.38, y + n * 0.1, n * 0.6), 96)
    icon("shop_screen/coin3_icon", coin_bag, 96)
    icon("shop_screen/powers_icon", lambda s, x, y, n: icons.power_icon(s, x + n * 0.08, y + n * 0.08, n * 0.84), 96)
    icon("shop_screen/elite_powers_icon", lambda s, x, y, n: icons.power_icon(s, x + n * 0.08, y + n * 0.08, n * 0.84, elite=True), 96)
    icon("shop_screen/time_extender", icons.hourglass, 96)


def chip_bag(s, x, y, n):
    bag = s.linear([(0, "#C9864F"), (1, BROWN_DEEP)])
    return (path("M%g %g Q%g %g %g %g Q%g %g %g %g Z" % (x + n * 0.3, y + n * 0.3, x, y + n, x + n * 0.5, y + n * 0.95,
                                                      x + n, y + n, x + n * 0.7, y + n * 0.3), bag) +
            rect(x + n * 0.3, y + n * 0.24, n * 0.4, n * 0.1, n * 0.04, GOLD) +
            icons.chip(s, x + n * 0.3, y + n * 0.5, n * 0.4) +
            icons.chip(s, x + n * 0.28, y + n * 0.02, n * 0.3, SKY) + icons.chip(s, x + n * 0.46, y + n * 0.06, n * 0.28, MINT))


def coin_bag(s, x, y, n):
    bag = s.linear([(0, "#C9864F"), (1, BROWN_DEEP)])
    return (path("M%g %g Q%g %g %g %g Q%g %g %g %g Z" % (x + n * 0.3, y + n * 0.3, x, y + n, x + n * 0.5, y + n * 0.95,
                                                      x + n, y + n, x + n * 0.7, y + n * 0.3), bag) +
            rect(x + n * 0.3, y + n * 0.24, n * 0.4, n * 0.1, n * 0.04, GOLD) +
            icons.coin(s, x + n * 0.32, y + n * 0.5, n * 0.36) +
            icons.coin(s, x + n * 0.3, y + n * 0.02, n * 0.3) + icons.coin(s, x + n * 0.48, y + n * 0.08, n * 0.28))


def slot_symbols():
    symbols = {
        "10_chip_icon": lambda s, x, y, n: icons.chip(s, x, y, n, CORAL) + label(x + n / 2, y + n / 2, n * 0.26, "10"),
        "20_chip_icon": lambda s, x, y, n: icons.chip(s, x, y, n, AMBER) + label(x + n / 2, y + n / 2, n * 0.26, "20"),
        "30_chip_icon": lambda s, x, y, n: icons.chip(s, x, y, n, MINT) + label(x + n / 2, y + n / 2, n * 0.26, "30"),
        "40_chip_icon": lambda s, x, y, n: icons.chip(s, x, y, n, SKY) + label(x + n / 2, y + n / 2, n * 0.26, "40"),
        "50_chip_icon": lambda s, x, y, n: icons.chip(s, x, y, n, VIOLET) + label(x + n / 2, y + n / 2, n * 0.26, "50"),
        "free_spin_icon": icons.spin_icon,
        "keys_icon": lambda s, x, y, n: icons.key(s, x + n * 0.04, y, n * 0.94),
        "elite_powers_icon": lambda s, x, y, n: icons.power_icon(s, x, y, n, elite=True),
        "powers_icon": lambda s, x, y, n: icons.power_icon(s, x, y, n),
    }
    for name, draw in symbols.items():
        if name != "keys_icon" and name != "free_spin_icon":
            icon("slots/" + name, draw, 128)
        # The motion-blurred symbol of a spinning reel.
        s = Svg(128, 128)
        s.add(group([draw(s, 0, 0, 128)], ' filter="%s"' % vertical_blur(s)))
        write("slots/blurred/" + name, s)


def vertical_blur(s):
    fid = s.uid("vb")
    s.defs.append('<filter id="%s" x="-10%%" y="-30%%" width="120%%" height="160%%">'
                  '<feGaussianBlur stdDeviation="0 9"/></filter>' % fid)
    return "url(#%s)" % fid


def dialog_images():
    s = Svg(240, 180)
    s.add(icons.chip_stack(s, 20, 40, 120, 4))
    s.add(icons.chip(s, 120, 20, 100, AMBER))
    s.add(label(170, 70, 34, "20"))
    write("dialog_chip_20", s)

    s = Svg(240, 180)
    s.add(circle(120, 90, 85, s.radial([(0, GOLD, 0.6), (1, GOLD, 0)])))
    s.add(icons.power_icon(s, 60, 30, 120, elite=True))
    write("dialog_elite", s)

    s = Svg(240, 180)
    for i, (x, size) in enumerate(((30, 40), (74, 50), (120, 62), (166, 50), (210, 40))):
        s.add(star(x, 96 - (10 if i == 2 else 0), size * 0.6, size * 0.27, GOLD,
                   ' stroke="%s" stroke-width="3" stroke-linejoin="round"' % GOLD_DEEP))
    write("dialog_stars", s)

    s = Svg(240, 180)
    s.add(icons.heart_plus(s, 60, 30, 120))
    write("dialog_google", s)

    # How a bingo is made: a row of daubed squares and the button to press.
    s = Svg(360, 240)
    s.add(rect(10, 10, 340, 150, 20, NIGHT_600))
    for i in range(5):
        x = 24 + i * 64
        s.add(rect(x, 40, 56, 56, 10, CREAM))
        s.add(circle(x + 28, 68, 22, PINK, ' opacity="0.9"'))
    s.add(path("M24 68 L336 68", "none", ' stroke="%s" stroke-width="6" stroke-linecap="round" opacity="0.85"' % GOLD))
    # The button's label is the game's text over the picture, in the player's language.
    s.add(pill(s, 90, 170, 180, 64, ORANGE, PINK, "#A11D55", depth=6))
    write("tutorial_get_bingo", s)


# ---- the interface shell: intro, dialogs, toasts --------------------------------------

def shell_pictures():
    # Larger dialog panels, so big dialogs need not stretch the small one.
    panel("dialog_panel_large", 860, 540, soft_shadow=False)
    panel("toast_panel", 620, 100, top="#3C2C96", bottom=NIGHT_800, border=GOLD)
    # The tutorial's instructions beside the card: the same panel, upright.
    panel("toast_panel_tall", 240, 250, top="#3C2C96", bottom=NIGHT_800, border=GOLD)
    panel("item_row", 800, 92, top=NIGHT_500, bottom=NIGHT_700, border=NIGHT_300)

    # The intro emblem: the five column balls in an arc over a gold ribbon.
    s = Svg(520, 220)
    s.add(path("M40 170 Q260 110 480 170 L470 205 Q260 150 50 205 Z", s.linear([(0, GOLD), (1, GOLD_DEEP)])))
    for i, color in enumerate(COLUMNS):
        angle = math.radians(200 + i * 35)
        cx, cy = 260 + 190 * math.cos(angle), 190 + 150 * math.sin(angle)
        s.add(circle(cx, cy + 4, 38, "#000000", ' opacity="0.3" filter="%s"' % s.blur(3)))
        s.add(circle(cx, cy, 38, s.radial([(0, shade(color, 0.45)), (0.6, color), (1, shade(color, -0.35))], 0.38, 0.32, 0.75)))
        s.add(circle(cx, cy, 25, CREAM))
        s.add(label(cx, cy + 1, 28, "BINGO"[i], INK))
    write("intro_emblem", s)

    # A stranger's face: the picture of an opponent without a profile picture.
    s = Svg(160, 160)
    s.add(circle(80, 80, 76, s.linear([(0, NIGHT_500), (1, NIGHT_700)])))
    s.add(circle(80, 62, 28, "#C9C1F2"))
    s.add(path("M30 136 Q80 76 130 136 Q80 160 30 136 Z", "#C9C1F2"))
    s.add(ring(80, 80, 76, 4, NIGHT_300))
    write("no_profile", s)


# ---- the economy: slot machine, shop, the main menu's chips button ---------------------

def economy_pictures():
    # A reel's window: cream paper, shaded at the top and bottom edges like a drum.
    s = Svg(168, 465, "none")
    s.add(rect(0, 0, 168, 465, 18, CREAM))
    s.add(rect(0, 0, 168, 465, 18, s.linear([(0, INK, 0.45), (0.22, INK, 0), (0.78, INK, 0), (1, INK, 0.45)])))
    s.add(rect(1.5, 1.5, 165, 462, 17, "none", ' stroke="%s" stroke-width="3"' % NIGHT_300))
    write("slot_reel", s)
    # The machine's frame around the three reels, with the pay line's gold marks.
    s = Svg(600, 520, "none")
    s.add(rect(4, 8, 592, 508, 40, "#000000", ' opacity="0.35"'))
    s.add(rect(0, 0, 600, 512, 40, s.linear([(0, GOLD), (0.5, GOLD_DEEP), (1, BROWN)])))
    s.add(rect(14, 14, 572, 484, 30, NIGHT_900))
    for x, flip in ((2, 1), (598, -1)):
        s.add(polygon([(x, 232), (x + flip * 26, 256), (x, 280)], PINK))
    write("slot_frame", s)
    # The pay line across the reels.
    s = Svg(560, 12, "none")
    s.add(rect(0, 3, 560, 6, 3, PINK, ' opacity="0.55"'))
    write("slot_pay_line", s)
    # A shop row: a card with a lighter top for the icon.
    panel("shop_card", 220, 250, top=NIGHT_500, bottom=NIGHT_800, border=NIGHT_300, soft_shadow=False)
    # The shop's tabs and the main menu's chips button (primary: a spin is ready).
    pill_button("button_shop_tab", 240, 66, NIGHT_600, NIGHT_800, NIGHT_300)
    pill_button("button_shop_tab_selected", 240, 66, GOLD, GOLD_DEEP, BROWN_DEEP)
    pill_button("button_get_chips", 300, 90, ORANGE, PINK, "#A11D55")
    pill_button("button_get_chips_secondary", 300, 90, NIGHT_500, NIGHT_700, NIGHT_300)

# ---- opponents' pictures ---------------------------------------------------------------

# One face per simulated opponent of "SocialBotDetails" (picture addresses
# "avatars/opponent_NN.png"): backdrop, skin, hair style, and an accessory.
AVATARS = [
    # backdrop, skin, hair colour, hair style, accessory
    (CORAL, "#F2C6A0", "#4A2E1E", "short", "none"),
    (AMBER, "#E0A878", "#C8C8D0", "bun", "glasses"),
    (MINT, "#8C5A3C", "#1E1410", "short", "cap"),
    (SKY, "#F6D3B4", "#B0442A", "long", "none"),
    (VIOLET, "#C98E62", "#2A1A12", "bald", "captain"),
    (PINK, "#F0C8A8", "#8A8A96", "bun", "none"),
    (TEAL, "#A86E4A", "#101010", "spiky", "none"),
    (ORANGE, "#E8B890", "#E8E8F0", "long", "glasses"),
    (GREEN, "#D89C70", "#5A3A22", "short", "none"),
    (GOLD, "#6E4430", "#181010", "long", "dots"),
    (SLATE, "#F4CCAA", "#6A6A72", "bald", "glasses"),
    (RED, "#D8A27C", "#E0B040", "long", "crown"),
]


def avatar(index, backdrop, skin, hair, style, accessory):
    s = Svg(160, 160)
    s.add(circle(80, 80, 78, s.linear([(0, shade(backdrop, 0.25)), (1, shade(backdrop, -0.3))])))
    # Shoulders, then the head.
    s.add(path("M22 160 Q26 118 80 112 Q134 118 138 160 Z", shade(backdrop, -0.55)))
    if style == "long":
        s.add(path("M40 70 Q40 28 80 26 Q120 28 120 70 L124 122 Q80 132 36 122 Z", hair))
    s.add(rect(68, 96, 24, 22, 8, shade(skin, -0.12)))
    s.add(circle(80, 72, 32, skin))
    s.add(circle(48, 76, 7, shade(skin, -0.08)))
    s.add(circle(112, 76, 7, shade(skin, -0.08)))
    if style in ("short", "long", "bun"):
        s.add(path("M47 70 Q46 36 80 36 Q114 36 113 70 Q100 50 80 52 Q60 50 47 70 Z", hair))
    if style == "bun":
        s.add(circle(80, 32, 14, hair))
    if style == "spiky":
        s.add(polygon([(48, 66), (52, 38), (62, 50), (70, 30), (80, 46), (90, 30), (98, 50),
                       (108, 38), (112, 66), (80, 50)], hair))
    # Eyes, cheeks and a smile.
    for x in (68, 92):
        s.add(circle(x, 72, 4.5, INK))
        s.add(circle(x + 1.5, 70.5, 1.5, WHITE))
    s.add(circle(61, 84, 5, PINK, ' opacity="0.35"'))
    s.add(circle(99, 84, 5, PINK, ' opacity="0.35"'))
    s.add(path("M68 86 Q80 98 92 86", "none", ' stroke="%s" stroke-width="3.5" stroke-linecap="round"' % INK))
    if accessory == "glasses":
        for x in (68, 92):
            s.add(ring(x, 72, 9, 3, INK))
        s.add(path("M77 72 L83 72", "none", ' stroke="%s" stroke-width="3"' % INK))
    elif accessory == "cap":
        s.add(path("M46 60 Q48 34 80 34 Q112 34 114 60 Z", CORAL))
        s.add(path("M80 58 L128 60 Q120 66 80 64 Z", shade(CORAL, -0.3)))
    elif accessory == "captain":
        s.add(path("M44 56 Q46 30 80 28 Q114 30 116 56 Z", WHITE))
        s.add(rect(44, 52, 72, 10, 4, INK))
        s.add(star(80, 42, 7, 3, GOLD))
    elif accessory == "crown":
        s.add(polygon([(54, 44), (58, 22), (68, 34), (80, 18), (92, 34), (102, 22), (106, 44)], GOLD))
    elif accessory == "dots":
        for i, color in enumerate(COLUMNS):
            s.add(circle(50 + i * 15, 40 - (4 if i % 2 else 0), 5, color))
    s.add(ring(80, 80, 78, 4, WHITE, ' opacity="0.8"'))
    write("avatars/opponent_%02d" % (index + 1), s)


def avatars():
    for i, recipe in enumerate(AVATARS):
        avatar(i, *recipe)


# ---- the social screens: match list rows, head-to-head panel -----------------------------

def row_shape(w, h, r, top_round, bottom_round):
    """A rectangle whose top and/or bottom corners are rounded (a list's first, middle,
    last or only row)."""
    rt, rb = (r if top_round else 0), (r if bottom_round else 0)
    return ("M%g 0 L%g 0 Q%g 0 %g %g L%g %g Q%g %g %g %g L%g %g Q0 %g 0 %g L0 %g Q0 0 %g 0 Z"
            % (rt, w - rt, w, w, rt, w, h - rb, w, h, w - rb, h, rb, h, h, h - rb, rt, rt))


def social_pictures():
    w, h = 800, 92
    looks = {"": (NIGHT_500, NIGHT_700, NIGHT_300), "_alt": (SLATE, SLATE_DEEP, "#8C9AB8")}
    corners = {"single": (True, True), "top": (True, False), "middle": (False, False), "bottom": (False, True)}
    for suffix, (top, bottom, edge) in looks.items():
        for position, (tr, br) in corners.items():
            s = Svg(w, h, "none")
            s.add(path(row_shape(w, h, 22, tr, br), s.linear([(0, top), (1, bottom)])))
            s.add(path(row_shape(w - 4, h - 4, 20, tr, br), "none",
                       ' transform="translate(2,2)" stroke="%s" stroke-width="3" opacity="0.7"' % edge))
            if position != "bottom" and position != "single":
                s.add(rect(24, h - 2, w - 48, 2, 1, NIGHT_900, ' opacity="0.6"'))
            write("social/row_%s%s" % (position, suffix), s)
    panel("social/list_tab", 300, 48, top=GOLD, bottom=GOLD_DEEP, border="#FFF1A8")
    panel("social/stats_panel", 760, 340)
    panel("social/header_plate", 460, 124, top=NIGHT_600, bottom=NIGHT_900)

    # A score's marker: a dim ring off, a gold star on.
    s = Svg(48, 48)
    s.add(ring(24, 24, 17, 4, NIGHT_300, ' opacity="0.7"'))
    write("social/indicator_off", s)
    s = Svg(48, 48)
    s.add(circle(24, 24, 21, s.radial([(0, "#FFF1A8"), (1, GOLD_DEEP)])))
    s.add(star(24, 24, 13, 6, WHITE))
    write("social/indicator_on", s)

    # A round's number.
    s = Svg(54, 54)
    s.add(circle(27, 27, 25, s.linear([(0, NIGHT_600), (1, NIGHT_900)])))
    s.add(ring(27, 27, 24, 3, NIGHT_300))
    write("social/round_badge", s)

    # The winner's ribbon behind the match total: gold tails and edge, a night face
    # on which the total's colour reads.
    s = Svg(280, 90)
    s.add(polygon([(0, 22), (34, 47), (0, 72), (56, 72), (56, 22)], shade(GOLD_DEEP, -0.25)))
    s.add(polygon([(280, 22), (246, 47), (280, 72), (224, 72), (224, 22)], shade(GOLD_DEEP, -0.25)))
    s.add(rect(30, 8, 220, 72, 16, s.linear([(0, GOLD), (1, GOLD_DEEP)])))
    s.add(rect(38, 15, 204, 58, 11, s.linear([(0, NIGHT_700), (1, NIGHT_900)])))
    s.add(star(52, 44, 9, 4, GOLD))
    s.add(star(228, 44, 9, 4, GOLD))
    write("social/win_ribbon", s)

    # Buttons of the social screens, sized for their labels.
    pill_button("social/button_wide", 440, 84, GREEN, GREEN_DEEP, shade(GREEN_DEEP, -0.4))
    pill_button("social/button_small", 124, 84, GREEN, GREEN_DEEP, shade(GREEN_DEEP, -0.4))
    pill_button("social/button_resign", 260, 84, RED, RED_DEEP, shade(RED_DEEP, -0.4))

    # "VS" between the two players.
    s = Svg(110, 110)
    s.add(circle(55, 58, 48, "#000000", ' opacity="0.3"'))
    s.add(circle(55, 55, 48, s.radial([(0, shade(CORAL, 0.3)), (1, RED_DEEP)])))
    s.add(ring(55, 55, 48, 4, GOLD))
    s.add(label(55, 68, 38, "VS", WHITE))
    write("social/vs_badge", s)

    # Refresh: an arrow running round a circle.
    s = Svg(64, 64)
    s.add(path("M50 32 A18 18 0 1 1 40 16", "none",
               ' stroke="%s" stroke-width="7" stroke-linecap="round"' % PAPER))
    s.add(polygon([(34, 6), (50, 14), (36, 26)], PAPER))
    write("social/refresh", s)


# ---- cities ----------------------------------------------------------------------------

def skyline(s, recipe, w, h, base, scale=1.0):
    """The city's silhouette: buildings drawn from the recipe's motif list."""
    parts = []
    rng = random.Random(recipe["name"])
    far, near = recipe["far"], recipe["near"]
    # A far row of plain blocks for depth.
    x = 0
    while x < w:
        bw = rng.uniform(30, 70) * scale
        bh = rng.uniform(0.12, 0.3) * h
        parts.append(rect(x, base - bh, bw + 1, bh + 2, 0, far))
        x += bw
    for motif in recipe["motifs"]:
        parts.append(MOTIFS[motif["kind"]](s, motif, w, h, base, near, scale))
    # A near row of low houses with lit windows.
    x = 0
    while x < w:
        bw = rng.uniform(26, 60) * scale
        bh = rng.uniform(0.05, 0.14) * h
        parts.append(rect(x, base - bh, bw + 1, bh + 2, 0, near))
        for wy in range(int(base - bh + 8 * scale), int(base - 6 * scale), max(1, int(12 * scale))):
            for wx in range(int(x + 6 * scale), int(x + bw - 6 * scale), max(1, int(11 * scale))):
                if rng.random() < 0.35:
                    parts.append(rect(wx, wy, 4 * scale, 5 * scale, 1, recipe["window"], ' opacity="0.8"'))
        x += bw
    return "".join(parts)


def m_tower(s, m, w, h, base, color, scale):      # a lattice tower (tapering)
    cx, top = m["x"] * w, base - m["height"] * h
    half = m["width"] * w / 2
    return (polygon([(cx - half, base), (cx - half * 0.12, top + h * 0.05), (cx, top), (cx + half * 0.12, top + h * 0.05),
                     (cx + half, base)], color) +
            rect(cx - half * 0.55, base - m["height"] * h * 0.35, half * 1.1, 6 * scale, 2, color))


def m_spire(s, m, w, h, base, color, scale):      # a skyscraper with a spire
    cx, top = m["x"] * w, base - m["height"] * h
    half = m["width"] * w / 2
    return (rect(cx - half, top + h * 0.08, half * 2, m["height"] * h, 0, color) +
            rect(cx - half * 0.6, top + h * 0.03, half * 1.2, h * 0.06, 0, color) +
            polygon([(cx - 2 * scale, top + h * 0.03), (cx, top - h * 0.06), (cx + 2 * scale, top + h * 0.03)], color))


def m_blocks(s, m, w, h, base, color, scale):     # a cluster of towers
    rng = random.Random(int(m["x"] * 1000))
    out = ""
    x = (m["x"] - m["width"] / 2) * w
    end = (m["x"] + m["width"] / 2) * w
    while x < end:
        bw = rng.uniform(24, 46) * scale
        bh = rng.uniform(0.3, m["height"]) * h
        out += rect(x, base - bh, bw, bh + 2, 0, color)
        if rng.random() < 0.4:
            out += rect(x + bw / 2 - 1.5 * scale, base - bh - h * 0.05, 3 * scale, h * 0.05, 0, color)
        x += bw + 2 * scale
    return out


def m_bridge(s, m, w, h, base, color, scale):     # a suspension bridge
    x0, x1 = (m["x"] - m["width"] / 2) * w, (m["x"] + m["width"] / 2) * w
    deck = base - h * 0.08
    tower_h = m["height"] * h
    c = m.get("color", color)
    out = rect(x0, deck, x1 - x0, 6 * scale, 0, c)
    for tx in (x0 + (x1 - x0) * 0.25, x0 + (x1 - x0) * 0.75):
        out += rect(tx - 5 * scale, deck - tower_h, 10 * scale, tower_h + 8 * scale, 0, c)
    a, b = x0 + (x1 - x0) * 0.25, x0 + (x1 - x0) * 0.75
    out += path("M%g %g Q%g %g %g %g Q%g %g %g %g Q%g %g %g %g" % (
        x0, deck, (x0 + a) / 2, deck - tower_h * 0.4, a, deck - tower_h, (a + b) / 2, deck - tower_h * 0.1,
        b, deck - tower_h, (b + x1) / 2, deck - tower_h * 0.4, x1, deck), "none",
        ' stroke="%s" stroke-width="%g"' % (c, 3 * scale))
    return out


def m_arch_bridge(s, m, w, h, base, color, scale):
    x0, x1 = (m["x"] - m["width"] / 2) * w, (m["x"] + m["width"] / 2) * w
    deck = base - h * 0.1
    return (rect(x0, deck, x1 - x0, 6 * scale, 0, color) +
            path("M%g %g Q%g %g %g %g" % (x0, deck + 4, (x0 + x1) / 2, deck - m["height"] * h * 2, x1, deck + 4), "none",
                 ' stroke="%s" stroke-width="%g"' % (color, 8 * scale)))


def m_clock(s, m, w, h, base, color, scale):      # a clock tower
    cx, top = m["x"] * w, base - m["height"] * h
    half = m["width"] * w / 2
    return (rect(cx - half, top + h * 0.06, half * 2, m["height"] * h, 0, color) +
            polygon([(cx - half, top + h * 0.06), (cx, top - h * 0.04), (cx + half, top + h * 0.06)], color) +
            circle(cx, top + h * 0.12, half * 0.6, "#FFF1C8", ' opacity="0.85"'))


def m_wheel(s, m, w, h, base, color, scale):      # an observation wheel
    cx, r = m["x"] * w, m["height"] * h / 2
    cy = base - r - h * 0.03
    out = ring(cx, cy, r, 3 * scale, color)
    for i in range(12):
        a = math.radians(i * 30)
        out += path("M%g %g L%g %g" % (cx, cy, cx + r * math.cos(a), cy + r * math.sin(a)), "none",
                    ' stroke="%s" stroke-width="%g"' % (color, 1.5 * scale))
        out += circle(cx + r * math.cos(a), cy + r * math.sin(a), 4 * scale, color)
    out += polygon([(cx - r * 0.4, base), (cx, cy), (cx + r * 0.4, base)], "none", ' stroke="%s" stroke-width="%g"' % (color, 3 * scale))
    return out


def m_dome(s, m, w, h, base, color, scale):
    cx, half = m["x"] * w, m["width"] * w / 2
    body_h = m["height"] * h * 0.55
    out = rect(cx - half, base - body_h, half * 2, body_h + 2, 0, color)
    out += path("M%g %g A%g %g 0 0 1 %g %g Z" % (cx - half * 0.7, base - body_h, half * 0.7, half * 0.8, cx + half * 0.7,
                                                base - body_h), color)
    out += path("M%g %g A%g %g 0 0 1 %g %g Z" % (cx - half * 0.35, base - body_h * 0.45, half * 0.35, half * 0.5,
                                                cx + half * 0.35, base - body_h * 0.45), m.get("accent", "#FFE3A8"),
                ' opacity="0.7"')
    return out


def m_arches(s, m, w, h, base, color, scale):     # an amphitheatre of arches
    x0, x1 = (m["x"] - m["width"] / 2) * w, (m["x"] + m["width"] / 2) * w
    top = base - m["height"] * h
    out = rect(x0, top, x1 - x0, base - top + 2, 6 * scale, color)
    cols = 9
    for row in range(3):
        for i in range(cols):
            ax = x0 + (i + 0.5) * (x1 - x0) / cols
            ay = top + (row + 0.6) * (base - top) / 3.4
            out += path("M%g %g v%g h%g v%g a%g %g 0 0 0 %g 0 Z" % (ax - 6 * scale, ay + 14 * scale, -8 * scale, 12 * scale,
                                                                  8 * scale, 6 * scale, 6 * scale, -12 * scale),
                        m.get("accent", "#FFD9A0"), ' opacity="0.55"')
    return out


def m_pyramids(s, m, w, h, base, color, scale):
    out = ""
    for dx, size in ((-0.12, 0.8), (0.0, 1.0), (0.11, 0.6)):
        cx = (m["x"] + dx) * w
        ph = m["height"] * h * size
        out += polygon([(cx - ph * 1.1, base), (cx, base - ph), (cx + ph * 1.1, base)], color)
        out += polygon([(cx, base - ph), (cx + ph * 1.1, base), (cx + ph * 0.2, base)], "#000000", ' opacity="0.18"')
    return out


def m_sails(s, m, w, h, base, color, scale):      # sail-shaped shells
    out = ""
    x0 = (m["x"] - m["width"] / 2) * w
    for i, size in enumerate((1.0, 0.8, 0.9, 0.6)):
        sx = x0 + i * m["width"] * w / 4
        sh = m["height"] * h * size
        out += path("M%g %g Q%g %g %g %g Z" % (sx, base, sx + sh * 0.1, base - sh, sx + sh * 0.9, base), m.get("accent", "#F5F1E6"))
    return out


def m_mountains(s, m, w, h, base, color, scale):
    out = ""
    for dx, size in ((-0.15, 0.7), (0.0, 1.0), (0.14, 0.8)):
        cx = (m["x"] + dx) * w
        mh = m["height"] * h * size
        out += path("M%g %g Q%g %g %g %g Q%g %g %g %g Z" % (cx - mh, base, cx - mh * 0.3, base - mh * 1.05, cx, base - mh,
                                                         cx + mh * 0.4, base - mh * 0.95, cx + mh, base), color)
    return out


def m_church(s, m, w, h, base, color, scale):     # a stepped spire
    cx, top = m["x"] * w, base - m["height"] * h
    half = m["width"] * w / 2
    out = ""
    steps = 6
    for i in range(steps):
        sw = half * (1 - i / steps)
        y = base - (i + 1) * (base - top) / steps
        out += rect(cx - sw, y, sw * 2, (base - top) / steps + 2, 0, color)
    out += polygon([(cx - half * 0.15, top), (cx, top - h * 0.08), (cx + half * 0.15, top)], color)
    return out


def m_houses(s, m, w, h, base, color, scale):     # balconied row houses
    x0, x1 = (m["x"] - m["width"] / 2) * w, (m["x"] + m["width"] / 2) * w
    out = ""
    rng = random.Random(int(m["x"] * 999))
    x = x0
    while x < x1:
        bw = rng.uniform(40, 60) * scale
        bh = m["height"] * h * rng.uniform(0.7, 1.0)
        out += rect(x, base - bh, bw, bh + 2, 0, color)
        for fy in (base - bh * 0.7, base - bh * 0.35):
            out += rect(x - 3 * scale, fy, bw + 6 * scale, 3 * scale, 0, m.get("accent", "#FFD08A"), ' opacity="0.7"')
        x += bw + 4 * scale
    return out


def m_aurora(s, m, w, h, base, color, scale):
    grad = s.linear([(0, MINT, 0), (0.5, MINT, 0.5), (1, VIOLET, 0)], 0, 0, 1, 0)
    out = ""
    for i in range(3):
        y = h * (0.12 + i * 0.07)
        d = "M0 %g C%g %g %g %g %g %g" % (y + 40, w * 0.3, y - 60, w * 0.6, y + 90, w, y)
        # Soft edges from wide faint strokes under narrower ones (a blur filter draws
        # the same glow many times slower).
        for width, alpha in ((60, 0.06), (52, 0.07), (44, 0.08), (36, 0.1), (28, 0.12), (20, 0.16)):
            out += path(d, "none", ' stroke="%s" stroke-width="%g" stroke-linecap="round" stroke-opacity="%g"'
                        % (grad, width * scale, alpha))
    return out


MOTIFS = {"tower": m_tower, "spire": m_spire, "blocks": m_blocks, "bridge": m_bridge, "arch_bridge": m_arch_bridge,
          "clock": m_clock, "wheel": m_wheel, "dome": m_dome, "arches": m_arches, "pyramids": m_pyramids,
          "sails": m_sails, "mountains": m_mountains, "church": m_church, "houses": m_houses, "aurora": m_aurora}


def sky(s, recipe, w, h):
    parts = [rect(0, 0, w, h, 0, s.linear([(0, recipe["sky"][0]), (0.65, recipe["sky"][1]), (1, recipe["sky"][2])]))]
    sun = recipe.get("sun")
    if sun:
        parts.append(circle(sun[0] * w, sun[1] * h, sun[2] * h, s.radial([(0, sun[3]), (0.5, sun[3], 0.9), (1, sun[3], 0)])))
    rng = random.Random(recipe["name"] + "stars")
    for _ in range(int(60 * w / 1136)):
        parts.append(circle(rng.uniform(0, w), rng.uniform(0, h * 0.5), rng.uniform(0.6, 1.8) * w / 1136, WHITE,
                            ' opacity="%.2f"' % rng.uniform(0.2, 0.7)))
    return "".join(parts)


def city_pictures(key, recipe):
    # Background: the whole screen (phone and tablet; cut to fit).
    w, h = 1136, 852
    s = Svg(w, h, "xMidYMid slice")
    s.add(sky(s, recipe, w, h))
    s.add(skyline(s, recipe, w, h, h * 0.86))
    s.add(rect(0, h * 0.86, w, h * 0.14, 0, s.linear([(0, recipe["ground"]), (1, shade(recipe["ground"], -0.5))])))
    # A night shade over it all, deeper toward the bottom where the round's buttons are:
    # the cards and buttons stay the brightest things on the round's screen.
    s.add(rect(0, 0, w, h, 0, s.linear([(0, NIGHT_950, 0.4), (0.6, NIGHT_950, 0.5), (1, NIGHT_950, 0.75)])))
    write("cities/%s_background" % key, s)

    # Card of the city carousel (portrait), unlocked and locked.
    for locked in (False, True):
        cw, ch = 300, 400
        s = Svg(cw, ch)
        inner = []
        inner.append(sky(s, recipe, cw, ch))
        inner.append(skyline(s, recipe, cw, ch, ch * 0.78, scale=0.3))
        inner.append(rect(0, ch * 0.78, cw, ch * 0.22, 0, recipe["ground"]))
        clip = s.uid("c")
        s.defs.append('<clipPath id="%s"><rect x="10" y="10" width="%g" height="%g" rx="26"/></clipPath>' % (clip, cw - 20, ch - 24))
        s.add(rect(10, 17, cw - 20, ch - 24, 26, "#000000", ' opacity="0.35"'))  # no blur: cheap to draw
        s.add(group(inner, ' clip-path="url(#%s)"%s' % (clip, ' opacity="0.55"' if locked else "")))
        s.add(rect(10, 10, cw - 20, ch - 24, 26, "none", ' stroke="%s" stroke-width="6"' % (SLATE if locked else recipe["accent"])))
        s.add(rect(30, ch - 92, cw - 60, 54, 27, shade(recipe["accent"], -0.25) if not locked else SLATE_DEEP))
        s.add(label(cw / 2, ch - 65, 26 if len(recipe["name"]) < 14 else 21, recipe["name"].upper()))
        if locked:
            s.add(rect(10, 10, cw - 20, ch - 24, 26, NIGHT_950, ' opacity="0.45"'))
            s.add(path("M126 150 v-26 a24 24 0 0 1 48 0 v26", "none", ' stroke="%s" stroke-width="12"' % "#D9D4E8"))
            s.add(rect(110, 148, 80, 66, 12, "#D9D4E8"))
            s.add(circle(150, 175, 9, SLATE_DEEP) + rect(146, 178, 8, 20, 3, SLATE_DEEP))
        write("cities/%s_card%s" % (key, "_locked" if locked else ""), s)

    # Title: the city's name on a ribbon.
    tw, th = 640, 140
    s = Svg(tw, th)
    ribbon = s.linear([(0, shade(recipe["accent"], 0.15)), (1, shade(recipe["accent"], -0.3))])
    s.add(polygon([(10, 40), (80, 40), (80, 120), (10, 120), (36, 80)], shade(recipe["accent"], -0.5)))
    s.add(polygon([(tw - 10, 40), (tw - 80, 40), (tw - 80, 120), (tw - 10, 120), (tw - 36, 80)], shade(recipe["accent"], -0.5)))
    s.add(rect(60, 18, tw - 120, 96, 22, ribbon))
    s.add(rect(60, 18, tw - 120, 96, 22, "none", ' stroke="%s" stroke-width="4"' % WHITE))
    s.add(label(tw / 2 + 2, 70, 52 if len(recipe["name"]) < 13 else 40, recipe["name"].upper(), "#000000", ' opacity="0.3"'))
    s.add(label(tw / 2, 66, 52 if len(recipe["name"]) < 13 else 40, recipe["name"].upper()))
    write("cities/%s_title" % key, s)


# ---- effects and hints ---------------------------------------------------------------

def effects():
    """The interface particles (drawn additively, so dark means clear) and the
    highlighter's soft-edged hole."""
    s = Svg(32, 32)
    s.add(circle(16, 16, 16, s.radial([(0, WHITE, 1), (0.25, WHITE, 0.85), (1, WHITE, 0)])))
    write("particle_sparkle", s)
    s = Svg(32, 32)
    s.add(icons.snowflake(s, 2, 2, 28))
    write("particle_snowflake", s)
    s = Svg(32, 32)
    s.add(star(16, 16, 15, 6.5, s.linear([(0, "#FFF1A8"), (1, GOLD)])))
    write("particle_star", s)
    # Tinted with the scrim colour: dark at the rim, clear in the middle.
    # Opaque to its very edge (it meets the scrims there), clear inside a soft rim.
    s = Svg(96, 96, "none")
    s.add(rect(-40, -40, 176, 176, 50, "none", ' stroke="%s" stroke-width="100" filter="%s"' % (WHITE, s.blur(5))))
    write("highlight_frame", s)
    s = Svg(96, 96, "none")
    s.add(rect(5, 5, 86, 86, 16, "none", ' stroke="%s" stroke-width="7" opacity="0.45" filter="%s"' % (GOLD, s.blur(3))))
    s.add(rect(6, 6, 84, 84, 15, "none", ' stroke="#FFE37A" stroke-width="3"'))
    write("highlight_outline", s)


# ---- the achievements, collectables and settings menus -----------------------------------

def menu_pictures():
    # The on/off switch: a track with its knob at the right (on) or the left (off).
    for name, top, bottom, knob_x in (("switch_on", GREEN, GREEN_DEEP, 114), ("switch_off", SLATE, SLATE_DEEP, 34)):
        s = Svg(148, 64)
        s.add(rect(2, 6, 144, 54, 27, "#000000", ' opacity="0.3"'))
        s.add(rect(2, 2, 144, 54, 27, s.linear([(0, top), (1, bottom)])))
        s.add(rect(2, 2, 144, 54, 27, "none", ' stroke="%s" stroke-width="2" opacity="0.5"' % WHITE))
        s.add(circle(knob_x, 31, 22, "#000000", ' opacity="0.25"'))
        s.add(circle(knob_x, 29, 22, s.linear([(0, WHITE), (1, "#D9D3F5")])))
        write(name, s)
    # List rows: locked ones dimmed, unlocked ones lit with a gold edge.
    panel("menu_row_locked", 900, 110, top=NIGHT_700, bottom=NIGHT_900, border=NIGHT_500)
    panel("menu_row_unlocked", 900, 110, top=NIGHT_500, bottom=NIGHT_700, border=GOLD)
    s = Svg(80, 80)
    s.add(circle(40, 42, 36, "#000000", ' opacity="0.3"'))
    s.add(circle(40, 40, 36, NIGHT_800))
    s.add(ring(40, 40, 34, 3, NIGHT_500))
    s.add(rect(26, 38, 28, 22, 4, NIGHT_300))
    s.add(path("M31 38 v-6 a9 9 0 0 1 18 0 v6", "none", ' stroke="%s" stroke-width="4"' % NIGHT_300))
    write("menu_locked_icon", s)
    # A collection's bar of item slots, and an empty slot.
    panel("collection_bar", 620, 80, top=NIGHT_800, bottom=NIGHT_950, border=NIGHT_500)
    panel("collection_bar_complete", 620, 80, top="#5A2A8A", bottom=NIGHT_800, border=GOLD)
    s = Svg(72, 72)
    s.add(circle(36, 36, 30, NIGHT_950, ' opacity="0.7"'))
    s.add(ring(36, 36, 29, 2, NIGHT_500, ' stroke-dasharray="5 4"'))
    s.add(label(36, 37, 26, "?", NIGHT_300))
    write("collection_slot_empty", s)
    # The settings' and the inventory's panels.
    panel("settings_panel", 900, 420, top=NIGHT_600, bottom=NIGHT_800, border=NIGHT_300)
    panel("inventory_panel", 520, 92, top=NIGHT_700, bottom=NIGHT_900, border=NIGHT_300)
    # The main menu's buttons into these sub-menus.
    s = Svg(64, 64)
    s.add(icons.badge(s, 0, 0, 64, NIGHT_600, star(32, 33, 20, 9, s.linear([(0, "#FFF1A8"), (1, GOLD)]))))
    write("menu_achievements_icon", s)
    s = Svg(64, 64)
    s.add(icons.badge(s, 0, 0, 64, NIGHT_600, circle(32, 32, 15, CORAL) + ring(32, 32, 15, 3, GOLD) +
                      label(32, 33, 14, "K", WHITE)))
    write("menu_collectables_icon", s)
    s = Svg(64, 64)
    teeth = ""
    for i in range(8):
        a = math.radians(i * 45)
        teeth += circle(32 + 15 * math.cos(a), 32 + 15 * math.sin(a), 6, "#D9D3F5")
    s.add(icons.badge(s, 0, 0, 64, NIGHT_600, teeth + circle(32, 32, 14, "#D9D3F5") + circle(32, 32, 6, NIGHT_600)))
    write("menu_settings_icon", s)


# ---- achievements and keepsakes ---------------------------------------------------------

def stat_mark(s, stat, x, y, n):
    """The symbol of a statistic, drawn into the square n at (x, y)."""
    c = n / 2
    def ball(text, color):
        return (circle(x + c, y + c, n * 0.36, s.radial([(0, shade(color, 0.35)), (1, color)], 0.4, 0.35, 0.7)) +
                circle(x + c, y + c, n * 0.22, WHITE) + label(x + c, y + c + n * 0.01, n * 0.2, text, INK))
    marks = {
        "daub": lambda: circle(x + c, y + c, n * 0.3, s.radial([(0, "#FF9CC6"), (1, PINK)], 0.4, 0.35, 0.7),
                               ' stroke="%s" stroke-width="%g"' % (WHITE, n * 0.04)),
        "bingos": lambda: ball("B", CORAL),
        "bingo2": lambda: ball("x2", AMBER),
        "bingo3": lambda: ball("x3", MINT),
        "blackouts": lambda: star(x + c, y + c, n * 0.36, n * 0.16, s.linear([(0, "#FFF1A8"), (1, GOLD)])),
        "perfect_2": lambda: star(x + c, y + c, n * 0.34, n * 0.26, s.linear([(0, "#FFFFFF"), (1, SKY)]), "", 8),
        "use_powerup": lambda: icons.bolt(s, x + n * 0.2, y + n * 0.16, n * 0.66, GOLD),
        "chips_earned": lambda: icons.chip(s, x + n * 0.18, y + n * 0.18, n * 0.64),
        "coins_earned": lambda: icons.coin(s, x + n * 0.18, y + n * 0.18, n * 0.64),
        "cities_unlocked": lambda: path("M%g %g c%g %g %g %g %g %g Z" % (x + c, y + n * 0.86, -n * 0.44, -n * 0.46,
                                        -n * 0.3, -n * 0.72, 0, -n * 0.72), CORAL) +
                                   path("M%g %g c%g %g %g %g %g %g Z" % (x + c, y + n * 0.86, n * 0.44, -n * 0.46,
                                        n * 0.3, -n * 0.72, 0, -n * 0.72), shade(CORAL, -0.15)) +
                                   circle(x + c, y + n * 0.38, n * 0.12, WHITE),
        "lifetime_spend": lambda: icons.coin(s, x + n * 0.3, y + n * 0.1, n * 0.5) +
                                  icons.coin(s, x + n * 0.12, y + n * 0.38, n * 0.5),
        "purchase": lambda: rect(x + n * 0.24, y + n * 0.34, n * 0.52, n * 0.44, n * 0.06, GREEN) +
                            path("M%g %g a%g %g 0 0 1 %g 0" % (x + n * 0.36, y + n * 0.36, n * 0.14, n * 0.14, n * 0.28),
                                 "none", ' stroke="%s" stroke-width="%g"' % (GREEN_DEEP, n * 0.06)),
    }
    return marks.get(stat, lambda: star(x + c, y + c, n * 0.3, n * 0.14, GOLD))()


def achievement_icons():
    """The achievements menu's icons: the statistic's symbol on a badge whose ring
    grows gold with the amount required."""
    data = json.load(open(os.path.join(ART, "..", "static_data.json")))
    records = {**data["Achievements"], **data.get("Achievements2", {})}
    for key, record in sorted(records.items()):
        name = record["icon_new"]
        if name.endswith(".png"):
            name = name[:-4]
        required = record.get("value_required", 1)
        tier = 0 if required < 10 else (1 if required < 1000 else 2)
        ring_color = (SLATE, NIGHT_300, GOLD)[tier]
        s = Svg(96, 96)
        s.add(circle(48, 51, 44, "#000000", ' opacity="0.3"'))
        s.add(circle(48, 48, 44, s.radial([(0, NIGHT_500), (1, NIGHT_800)], 0.4, 0.3, 0.8)))
        s.add(ring(48, 48, 42, 5, ring_color))
        s.add(stat_mark(s, record["game_stat"], 14, 14, 68))
        write(name, s)


def keepsakes():
    """One keepsake picture per collection item: a medallion in the city's accent
    colour carrying the item's initials."""
    data = json.load(open(os.path.join(ART, "..", "static_data.json")))
    recipes = json.load(open(os.path.join(ART, "cities.json")))
    for key, item in sorted(data["CollectionItems"].items()):
        name = item["image"]
        if name.endswith(".png"):
            name = name[:-4]
        accent = recipes.get(item["collection_id"], {}).get("accent", VIOLET)
        words = [w for w in item["friendly_name"].replace("'", "").split() if w[0].isalnum()]
        initials = "".join(w[0] for w in words[:2]).upper()
        s = Svg(96, 96)
        s.add(circle(48, 52, 44, "#000000", ' opacity="0.3"'))
        s.add(circle(48, 48, 44, s.radial([(0, shade(accent, 0.35)), (1, shade(accent, -0.3))], 0.4, 0.3, 0.8)))
        s.add(ring(48, 48, 41, 4, GOLD))
        s.add(ring(48, 48, 33, 1.5, WHITE, ' opacity="0.5"'))
        s.add(label(48, 50, 34 if len(initials) < 2 else 28, initials, WHITE))
        s.add(path("M20 36 a32 32 0 0 1 40 -18", "none", ' stroke="%s" stroke-width="4" stroke-linecap="round" opacity="0.45"' % WHITE))
        write(name, s)


def cities():
    with open(os.path.join(ART, "cities.json")) as f:
        recipes = json.load(f)
    for key, recipe in recipes.items():
        if key.startswith("_"):
            continue
        city_pictures(key, recipe)


def main():
    game_background()
    panel("dialog_panel", 620, 340)
    panel("last_chance_panel", 620, 280, top="#5A2A8A", bottom=NIGHT_800, border=GOLD)
    scrim()
    freeze_frost()
    card_focus()
    boards()
    daubs()
    balls()
    bingo_buttons()
    round_buttons()
    selector()
    hud()
    icon_set()
    slot_symbols()
    dialog_images()
    shell_pictures()
    economy_pictures()
    avatars()
    social_pictures()
    effects()
    menu_pictures()
    achievement_icons()
    keepsakes()
    cities()
    print("wrote %d pictures under %s" % (len(WRITTEN), ART))


if __name__ == "__main__":
    main()
