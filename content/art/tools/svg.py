"""Small SVG building blocks shared by the art scripts: the palette, gradients,
shadows and shapes of the game's visual language (see content/art/README.md)."""

import math

# ---- palette -------------------------------------------------------------------------

NIGHT_950 = "#0F0B2A"
NIGHT_900 = "#161040"
NIGHT_800 = "#1F1655"
NIGHT_700 = "#2B1F72"
NIGHT_600 = "#3C2C96"
NIGHT_500 = "#5441BE"
NIGHT_300 = "#9C8FEA"
CREAM = "#FFF8EC"
PAPER = "#FFFDF8"
INK = "#231B4A"
WHITE = "#FFFFFF"

CORAL = "#FF5A5F"   # B
AMBER = "#FFB23E"   # I
MINT = "#2CC8A0"    # N
SKY = "#3D9BFF"     # G
VIOLET = "#A66BFF"  # O
COLUMNS = [CORAL, AMBER, MINT, SKY, VIOLET]

PINK = "#FF3D8B"
ORANGE = "#FF8A3D"
GOLD = "#FFC83D"
GOLD_DEEP = "#E09A1A"
TEAL = "#19C3B0"
TEAL_DEEP = "#0E8391"
GREEN = "#3CCB6E"
GREEN_DEEP = "#1F9A4E"
RED = "#E5484D"
RED_DEEP = "#A82A33"
SLATE = "#5B6B8C"
SLATE_DEEP = "#3B4660"
ICE = "#8FE3FF"
ICE_DEEP = "#2A9FD6"
BROWN = "#A8663A"
BROWN_DEEP = "#6E3E22"

FONT = "DejaVu Sans, sans-serif"


def shade(color, amount):
    """Mixes `color` toward black (amount < 0) or white (amount > 0)."""
    r, g, b = (int(color[i:i + 2], 16) for i in (1, 3, 5))
    target = 255 if amount > 0 else 0
    a = abs(amount)
    mix = lambda c: round(c + (target - c) * a)
    return "#%02X%02X%02X" % (mix(r), mix(g), mix(b))


# ---- documents -----------------------------------------------------------------------

class Svg:
    """One SVG document of width x height; defs are collected as they are used."""

    def __init__(self, width, height, aspect=None):
        self.width, self.height = width, height
        self.aspect = aspect  # preserveAspectRatio: None (meet), "none", "xMidYMid slice"
        self.defs = []
        self.body = []
        self._ids = 0

    def uid(self, prefix):
        self._ids += 1
        return "%s%d" % (prefix, self._ids)

    def add(self, element):
        self.body.append(element)
        return self

    def linear(self, stops, x1=0, y1=0, x2=0, y2=1):
        gid = self.uid("g")
        s = "".join('<stop offset="%g" stop-color="%s"%s/>' % (
            o, c, ' stop-opacity="%g"' % a if a != 1 else "") for o, c, a in _stops(stops))
        self.defs.append('<linearGradient id="%s" x1="%g" y1="%g" x2="%g" y2="%g">%s</linearGradient>'
                         % (gid, x1, y1, x2, y2, s))
        return "url(#%s)" % gid

    def radial(self, stops, cx=0.5, cy=0.5, r=0.5, fx=None, fy=None):
        gid = self.uid("r")
        s = "".join('<stop offset="%g" stop-color="%s"%s/>' % (
            o, c, ' stop-opacity="%g"' % a if a != 1 else "") for o, c, a in _stops(stops))
        focus = ' fx="%g" fy="%g"' % (fx, fy) if fx is not None else ""
        self.defs.append('<radialGradient id="%s" cx="%g" cy="%g" r="%g"%s>%s</radialGradient>'
                         % (gid, cx, cy, r, focus, s))
        return "url(#%s)" % gid

    def blur(self, deviation):
        fid = self.uid("f")
        self.defs.append('<filter id="%s" x="-30%%" y="-30%%" width="160%%" height="160%%">'
                         '<feGaussianBlur stdDeviation="%g"/></filter>' % (fid, deviation))
        return "url(#%s)" % fid

    def text(self):
        aspect = ' preserveAspectRatio="%s"' % self.aspect if self.aspect else ""
        defs = "<defs>%s</defs>" % "".join(self.defs) if self.defs else ""
        return ('<svg xmlns="http://www.w3.org/2000/svg" width="%g" height="%g" viewBox="0 0 %g %g"%s>'
                '%s%s</svg>\n' % (self.width, self.height, self.width, self.height, aspect, defs,
                                 "".join(self.body)))


def _stops(stops):
    for s in stops:
        if len(s) == 2:
            yield s[0], s[1], 1
        else:
            yield s


# ---- shapes --------------------------------------------------------------------------

def rect(x, y, w, h, r, fill, extra=""):
    return '<rect x="%g" y="%g" width="%g" height="%g" rx="%g" fill="%s"%s/>' % (x, y, w, h, r, fill, extra)


def circle(cx, cy, r, fill, extra=""):
    return '<circle cx="%g" cy="%g" r="%g" fill="%s"%s/>' % (cx, cy, r, fill, extra)


def path(d, fill, extra=""):
    return '<path d="%s" fill="%s"%s/>' % (d, fill, extra)


def polygon(points, fill, extra=""):
    return '<polygon points="%s" fill="%s"%s/>' % (" ".join("%g,%g" % p for p in points), fill, extra)


def group(children, extra=""):
    return "<g%s>%s</g>" % (extra, "".join(children))


def label(x, y, size, content, fill=WHITE, extra=""):
    return ('<text x="%g" y="%g" font-family="%s" font-weight="bold" font-size="%g" fill="%s" '
            'text-anchor="middle" dominant-baseline="central"%s>%s</text>' % (x, y, FONT, size, fill, extra, content))


def star_points(cx, cy, outer, inner, points=5, rotation=-90):
    result = []
    for i in range(points * 2):
        r = outer if i % 2 == 0 else inner
        a = math.radians(rotation + i * 180 / points)
        result.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return result


def star(cx, cy, outer, inner, fill, extra="", points=5):
    return polygon(star_points(cx, cy, outer, inner, points), fill, extra)


def shadow(svg, element_builder, dy=4, deviation=3, opacity=0.35):
    """The element drawn in black, blurred and moved down: a soft drop shadow."""
    return group([element_builder("#000000")],
                 ' transform="translate(0,%g)" opacity="%g" filter="%s"' % (dy, opacity, svg.blur(deviation)))


def pill(svg, x, y, w, h, top, bottom, edge, depth=6, pressed=False):
    """A raised pill button: a darker edge below, a gradient face and a top shine."""
    r = (h - depth) / 2
    parts = []
    face_y = y + (depth if pressed else 0)
    if not pressed:
        parts.append(shadow(svg, lambda c: rect(x, y + 2, w, h - 2, r, c), dy=3, deviation=3, opacity=0.3))
        parts.append(rect(x, y + depth, w, h - depth, r, edge))
    face = svg.linear([(0, top), (1, bottom)])
    parts.append(rect(x, face_y, w, h - depth, r, face))
    shine = svg.linear([(0, WHITE, 0.55), (1, WHITE, 0)])
    parts.append(rect(x + r * 0.5, face_y + 3, w - r, (h - depth) * 0.42, r * 0.7, shine))
    return "".join(parts)


def ring(cx, cy, r, width, color, extra=""):
    return '<circle cx="%g" cy="%g" r="%g" fill="none" stroke="%s" stroke-width="%g"%s/>' % (
        cx, cy, r, color, width, extra)
