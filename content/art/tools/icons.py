"""Icons drawn into a square of side `s` at (x, y): coins, chips, chests, keys,
power-ups and the like. Each returns SVG markup for an existing document."""

import math

from svg import *  # noqa: F401,F403


def coin(svg, x, y, s, mark="star"):
    c = s / 2
    parts = [
        circle(x + c, y + c + s * 0.04, c * 0.92, GOLD_DEEP),
        circle(x + c, y + c, c * 0.92, svg.radial([(0, "#FFF1A8"), (0.6, GOLD), (1, GOLD_DEEP)], 0.4, 0.35, 0.75)),
        ring(x + c, y + c, c * 0.68, s * 0.05, shade(GOLD_DEEP, -0.1), ' opacity="0.6"'),
    ]
    if mark == "star":
        parts.append(star(x + c, y + c, c * 0.45, c * 0.2, "#FFF6C8", ' opacity="0.95"'))
    parts.append(path("M%g %g a%g %g 0 0 1 %g %g" % (x + c * 0.35, y + c * 0.7, c * 0.8, c * 0.8, c * 0.9, -c * 0.45),
                      "none", ' stroke="%s" stroke-width="%g" stroke-linecap="round" opacity="0.8"' % (WHITE, s * 0.05)))
    return "".join(parts)


def chip(svg, x, y, s, color=CORAL):
    """A casino chip: a coloured disc with white notches and an inner ring."""
    c = s / 2
    parts = [circle(x + c, y + c + s * 0.05, c * 0.92, shade(color, -0.45)),
             circle(x + c, y + c, c * 0.92, svg.radial([(0, shade(color, 0.25)), (1, shade(color, -0.15))]))]
    for i in range(8):
        a = math.radians(i * 45)
        parts.append(circle(x + c + math.cos(a) * c * 0.76, y + c + math.sin(a) * c * 0.76, c * 0.13, WHITE))
    parts.append(circle(x + c, y + c, c * 0.52, shade(color, -0.1)))
    parts.append(ring(x + c, y + c, c * 0.52, s * 0.04, WHITE, ' stroke-dasharray="%g %g"' % (s * 0.08, s * 0.06)))
    return "".join(parts)


def chip_stack(svg, x, y, s, count, colors=(CORAL, SKY, MINT)):
    parts = []
    h = s * 0.14
    for i in range(count):
        color = colors[i % len(colors)]
        cy = y + s * 0.78 - i * h
        parts.append('<ellipse cx="%g" cy="%g" rx="%g" ry="%g" fill="%s"/>' % (x + s / 2, cy + h * 0.5, s * 0.4, s * 0.13, shade(color, -0.4)))
        parts.append('<ellipse cx="%g" cy="%g" rx="%g" ry="%g" fill="%s"/>' % (x + s / 2, cy, s * 0.4, s * 0.13, color))
        parts.append('<ellipse cx="%g" cy="%g" rx="%g" ry="%g" fill="none" stroke="%s" stroke-width="%g" '
                     'stroke-dasharray="%g %g"/>' % (x + s / 2, cy, s * 0.3, s * 0.09, WHITE, s * 0.025, s * 0.05, s * 0.05))
    return "".join(parts)


def chest(svg, x, y, s, open_lid=False):
    w, h = s * 0.86, s * 0.62
    x0, y0 = x + (s - w) / 2, y + (s * 0.38 if open_lid else s * 0.3)
    wood = svg.linear([(0, "#D38A4E"), (1, BROWN_DEEP)])
    parts = [rect(x0, y0 + h * 0.05, w, h, s * 0.07, BROWN_DEEP),
             rect(x0, y0, w, h * 0.95, s * 0.07, wood)]
    lid = svg.linear([(0, "#E39A5C"), (1, BROWN)])
    if open_lid:
        parts.append(path("M%g %g L%g %g L%g %g L%g %g Z" % (x0, y0, x0 + w * 0.08, y0 - h * 0.5, x0 + w * 0.92,
                                                             y0 - h * 0.5, x0 + w, y0), lid))
        parts.append('<ellipse cx="%g" cy="%g" rx="%g" ry="%g" fill="%s" opacity="0.85"/>' % (
            x0 + w / 2, y0, w * 0.42, h * 0.16, GOLD))
    else:
        parts.append(path("M%g %g Q%g %g %g %g L%g %g Z" % (x0, y0 + h * 0.32, x0 + w / 2, y0 - h * 0.42,
                                                           x0 + w, y0 + h * 0.32, x0, y0 + h * 0.32), lid))
    band = GOLD
    parts += [rect(x0 + w * 0.1, y0 - (0 if open_lid else h * 0.12), w * 0.12, h * (1.07 if not open_lid else 0.95), 2, band),
              rect(x0 + w * 0.78, y0 - (0 if open_lid else h * 0.12), w * 0.12, h * (1.07 if not open_lid else 0.95), 2, band),
              rect(x0 + w * 0.4, y0 + h * 0.22, w * 0.2, h * 0.28, s * 0.03, GOLD),
              circle(x0 + w * 0.5, y0 + h * 0.34, s * 0.03, BROWN_DEEP)]
    return "".join(parts)


def key(svg, x, y, s, color=GOLD):
    deep = GOLD_DEEP if color == GOLD else shade(color, -0.35)
    c = s / 2
    body = "".join([
        circle(x + s * 0.32, y + s * 0.36, s * 0.2, "none", ' stroke="%s" stroke-width="%g"' % (color, s * 0.11)),
        path("M%g %g L%g %g" % (x + s * 0.45, y + s * 0.49, x + s * 0.84, y + s * 0.88), "none",
             ' stroke="%s" stroke-width="%g" stroke-linecap="round"' % (color, s * 0.11)),
        path("M%g %g L%g %g M%g %g L%g %g" % (x + s * 0.66, y + s * 0.7, x + s * 0.56, y + s * 0.8,
                                           x + s * 0.77, y + s * 0.81, x + s * 0.68, y + s * 0.9), "none",
             ' stroke="%s" stroke-width="%g" stroke-linecap="round"' % (color, s * 0.09)),
    ])
    _ = c
    return group([body], ' transform="translate(0,%g)" opacity="0.5"' % (s * 0.04)).replace(color, deep) + body


def bolt(svg, x, y, s, color=GOLD):
    pts = [(0.58, 0.04), (0.2, 0.56), (0.46, 0.56), (0.36, 0.96), (0.8, 0.4), (0.53, 0.4), (0.66, 0.04)]
    return polygon([(x + px * s, y + py * s) for px, py in pts], color,
                   ' stroke="%s" stroke-width="%g" stroke-linejoin="round"' % (shade(color, -0.35), s * 0.03))


def snowflake(svg, x, y, s, color=WHITE):
    c = s / 2
    arms = []
    for i in range(6):
        a = i * 60
        arms.append(group([
            path("M%g %g L%g %g" % (c, c, c, c - s * 0.42), "none"),
            path("M%g %g L%g %g L%g %g" % (c - s * 0.1, c - s * 0.3, c, c - s * 0.22, c + s * 0.1, c - s * 0.3), "none"),
        ], ' transform="rotate(%g %g %g)"' % (a, c, c)))
    return group(arms, ' transform="translate(%g %g)" stroke="%s" stroke-width="%g" stroke-linecap="round" '
                       'stroke-linejoin="round" fill="none"' % (x, y, color, s * 0.08))


def spotlight_icon(svg, x, y, s):
    c = s / 2
    beam = svg.linear([(0, "#FFF6C8", 0.95), (1, GOLD, 0.1)])
    return "".join([
        path("M%g %g L%g %g L%g %g Z" % (x + c, y + s * 0.1, x + s * 0.12, y + s * 0.92, x + s * 0.88, y + s * 0.92), beam),
        circle(x + c, y + s * 0.16, s * 0.12, GOLD, ' stroke="%s" stroke-width="%g"' % (GOLD_DEEP, s * 0.04)),
        '<ellipse cx="%g" cy="%g" rx="%g" ry="%g" fill="%s" opacity="0.9"/>' % (x + c, y + s * 0.86, s * 0.36, s * 0.09, WHITE),
    ])


def badge(svg, x, y, s, color, inner):
    """A round badge: a coloured disc with a ring, holding `inner` markup."""
    c = s / 2
    return "".join([
        circle(x + c, y + c + s * 0.04, c * 0.95, shade(color, -0.45)),
        circle(x + c, y + c, c * 0.95, svg.radial([(0, shade(color, 0.3)), (1, shade(color, -0.15))], 0.4, 0.35, 0.8)),
        ring(x + c, y + c, c * 0.82, s * 0.04, WHITE, ' opacity="0.45"'),
        inner,
    ])


def power_icon(svg, x, y, s, elite=False):
    color = GOLD if elite else VIOLET
    inner = bolt(svg, x + s * 0.2, y + s * 0.18, s * 0.62, WHITE if elite else GOLD)
    out = badge(svg, x, y, s, color, inner)
    if elite:
        out += star(x + s * 0.8, y + s * 0.2, s * 0.17, s * 0.08, WHITE, ' stroke="%s" stroke-width="%g"' % (GOLD_DEEP, s * 0.02))
    return out


def xp_icon(svg, x, y, s):
    inner = label(x + s / 2, y + s * 0.52, s * 0.4, "XP", WHITE)
    return badge(svg, x, y, s, SKY, inner)


def hourglass(svg, x, y, s):
    glass = "M%g %g L%g %g L%g %g L%g %g L%g %g L%g %g Z" % (
        x + s * 0.25, y + s * 0.12, x + s * 0.75, y + s * 0.12, x + s * 0.55, y + s * 0.5,
        x + s * 0.75, y + s * 0.88, x + s * 0.25, y + s * 0.88, x + s * 0.45, y + s * 0.5)
    sand = "M%g %g L%g %g L%g %g Z M%g %g L%g %g L%g %g Z" % (
        x + s * 0.33, y + s * 0.22, x + s * 0.67, y + s * 0.22, x + s * 0.5, y + s * 0.44,
        x + s * 0.5, y + s * 0.62, x + s * 0.7, y + s * 0.84, x + s * 0.3, y + s * 0.84)
    return "".join([
        path(glass, "#D9F4FF", ' stroke="%s" stroke-width="%g" stroke-linejoin="round"' % (ICE_DEEP, s * 0.05)),
        path(sand, GOLD),
        rect(x + s * 0.18, y + s * 0.06, s * 0.64, s * 0.09, s * 0.04, BROWN),
        rect(x + s * 0.18, y + s * 0.85, s * 0.64, s * 0.09, s * 0.04, BROWN),
    ])


def spin_icon(svg, x, y, s):
    c = s / 2
    arrow = ('<path d="M%g %g A%g %g 0 1 1 %g %g" fill="none" stroke="%s" stroke-width="%g" stroke-linecap="round"/>'
             % (x + c + s * 0.28, y + c - s * 0.1, s * 0.3, s * 0.3, x + c - s * 0.05, y + c - s * 0.3, WHITE, s * 0.09))
    head = polygon([(x + c - s * 0.12, y + c - s * 0.42), (x + c + s * 0.06, y + c - s * 0.3), (x + c - s * 0.1, y + c - s * 0.16)], WHITE)
    return badge(svg, x, y, s, PINK, arrow + head)


def heart_plus(svg, x, y, s):
    inner = label(x + s / 2, y + s * 0.52, s * 0.42, "+1", WHITE)
    return badge(svg, x, y, s, TEAL, inner)
