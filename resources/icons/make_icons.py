#!/usr/bin/env python3
"""Draws the program's icon set as SVG files beside this script.

Every glyph is put together from a few shapes in one style: a 32 x 32 grid,
a dark outline of the same width, and one accent colour per family of
commands (files, weaving, colour, simulation, printing, production).
Run it again after adding a glyph; the SVG files are kept in the tree."""
import math
import os

INK = "#24384f"
FILE, WEAVE, COLOUR, SIMUL, PRINT, PROD, JACQ, WIN, OK, BAD = (
    "#3b7dd8", "#2a9d8f", "#e76f51", "#7b5ea7", "#5c6b7a", "#b5702c", "#c2477a", "#4f6d8f", "#3d9a4b", "#d64545")
PAPER = "#ffffff"
LIGHT = "#eef3f8"


def svg(body):
    return ('<svg xmlns="http://www.w3.org/2000/svg" width="32" height="32" viewBox="0 0 32 32" '
            'fill="none" stroke="%s" stroke-width="1.8" stroke-linecap="round" stroke-linejoin="round">\n%s\n</svg>\n'
            % (INK, body))


def doc(x=7, y=3, w=18, h=24, fill=PAPER):
    f = 6
    return ('<path d="M%g %gh%gl%g %gv%gh-%gz" fill="%s"/><path d="M%g %gv%gh%g"/>'
            % (x, y, w - f, f, f, h - f, w, fill, x + w - f, y, f, f))


def folder(fill="#f4c95d"):
    return '<path d="M3 9h9l3 3h14v15H3z" fill="%s"/><path d="M3 14h26"/>' % fill


def disk(fill=FILE):
    return ('<path d="M5 4h18l4 4v19H5z" fill="%s"/><rect x="10" y="4" width="10" height="7" fill="%s"/>'
            '<rect x="9" y="17" width="14" height="10" fill="%s"/>' % (fill, PAPER, PAPER))


def cells(x, y, n, s, fill, pattern="twill", stroke=True):
    out = []
    for r in range(n):
        for c in range(n):
            if pattern == "twill":
                up = (r + c) % 4 < 2
            elif pattern == "plain":
                up = (r + c) % 2 == 0
            elif pattern == "satin":
                up = (c * 2 + r) % 5 == 0
            else:
                up = pattern(r, c)
            out.append('<rect x="%g" y="%g" width="%g" height="%g" fill="%s" stroke="none"/>'
                       % (x + c * s, y + r * s, s, s, fill if up else PAPER))
    if stroke:
        out.append('<rect x="%g" y="%g" width="%g" height="%g"/>' % (x, y, n * s, n * s))
    return "".join(out)


def badge(kind, colour, cx=24, cy=24, r=6):
    s = '<circle cx="%g" cy="%g" r="%g" fill="%s" stroke="%s"/>' % (cx, cy, r, colour, PAPER)
    w = 'stroke="%s" stroke-width="2"' % PAPER
    if kind == "plus":
        s += '<path d="M%g %gh6M%g %gv6" %s/>' % (cx - 3, cy, cx, cy - 3, w)
    elif kind == "minus":
        s += '<path d="M%g %gh6" %s/>' % (cx - 3, cy, w)
    elif kind == "cross":
        s += '<path d="M%g %gl5 5M%g %gl-5 5" %s/>' % (cx - 2.5, cy - 2.5, cx + 2.5, cy - 2.5, w)
    elif kind == "check":
        s += '<path d="M%g %gl2 2.5 4-5" %s/>' % (cx - 3, cy, w)
    elif kind == "up":
        s += '<path d="M%g %gv-6M%g %gl3-3 3 3" %s/>' % (cx, cy + 3, cx - 3, cy, w)
    elif kind == "down":
        s += '<path d="M%g %gv6M%g %gl3 3 3-3" %s/>' % (cx, cy - 3, cx - 3, cy, w)
    elif kind == "right":
        s += '<path d="M%g %gh6M%g %gl3 3-3 3" %s/>' % (cx - 3, cy, cx, cy - 3, w)
    elif kind == "star":
        s += star(cx, cy, 4, 1.8, PAPER, stroke=False)
    elif len(kind) <= 2:
        s += text(kind, cx, cy + 2.6, 7.5, PAPER)
    return s


def text(t, x, y, size, fill=INK, weight="bold"):
    return ('<text x="%g" y="%g" font-family="DejaVu Sans, Arial, sans-serif" font-size="%g" font-weight="%s" '
            'text-anchor="middle" fill="%s" stroke="none">%s</text>' % (x, y, size, weight, fill, t))


def star(cx, cy, R, r, fill, stroke=True):
    pts = []
    for i in range(10):
        a = -math.pi / 2 + i * math.pi / 5
        rad = R if i % 2 == 0 else r
        pts.append("%.2f,%.2f" % (cx + rad * math.cos(a), cy + rad * math.sin(a)))
    return '<polygon points="%s" fill="%s"%s/>' % (" ".join(pts), fill, "" if stroke else ' stroke="none"')


def arrow(d, x, y, l=14, colour=INK):
    dx, dy = {"l": (-1, 0), "r": (1, 0), "u": (0, -1), "d": (0, 1)}[d]
    ex, ey = x + dx * l, y + dy * l
    hx, hy = -dy * 4, dx * 4
    return ('<path d="M%g %gL%g %g" stroke="%s" stroke-width="2.6"/><path d="M%g %gL%g %gL%g %g" stroke="%s" '
            'stroke-width="2.6"/>' % (x, y, ex, ey, colour, ex - dx * 5 + hx, ey - dy * 5 + hy, ex, ey,
                                       ex - dx * 5 - hx, ey - dy * 5 - hy, colour))


def magnifier(cx=13, cy=13, r=7):
    return ('<circle cx="%g" cy="%g" r="%g" fill="%s"/><path d="M%g %gl7 7" stroke-width="3"/>'
            % (cx, cy, r, LIGHT, cx + r * 0.7, cy + r * 0.7))


def printer(fill=PRINT):
    return ('<rect x="9" y="4" width="14" height="8" fill="%s"/><rect x="4" y="11" width="24" height="11" rx="2" '
            'fill="%s"/><rect x="9" y="18" width="14" height="10" fill="%s"/><path d="M12 22h8M12 25h6"/>'
            % (PAPER, fill, PAPER))


def envelope(fill=FILE):
    return '<rect x="4" y="8" width="24" height="17" rx="1" fill="%s"/><path d="M4 9l12 9 12-9" stroke="%s"/>' % (fill, PAPER)


def gear(cx=16, cy=16, fill=PRINT):
    teeth = []
    for i in range(8):
        a = i * math.pi / 4
        teeth.append('<path d="M%.1f %.1fL%.1f %.1f" stroke-width="4"/>' % (
            cx + 7 * math.cos(a), cy + 7 * math.sin(a), cx + 11 * math.cos(a), cy + 11 * math.sin(a)))
    return "".join(teeth) + '<circle cx="%g" cy="%g" r="8" fill="%s"/><circle cx="%g" cy="%g" r="3" fill="%s"/>' % (
        cx, cy, fill, cx, cy, PAPER)


def wand():
    return '<path d="M6 26L20 12" stroke-width="3"/>' + star(23, 9, 6, 2.5, "#f4c95d") + \
        '<path d="M9 8v3M7.5 9.5h3M26 20v3M24.5 21.5h3" stroke-width="1.4"/>'


def keyboard(fill=LIGHT):
    keys = "".join('<rect x="%g" y="%g" width="3" height="3" fill="%s" stroke="none"/>' % (6 + c * 4.2, 12 + r * 4.2, INK)
                   for r in range(2) for c in range(5))
    return '<rect x="3" y="9" width="26" height="16" rx="2" fill="%s"/>%s<path d="M10 22h12"/>' % (fill, keys)


def eye(fill=LIGHT):
    return '<path d="M3 16c4-7 22-7 26 0c-4 7-22 7-26 0z" fill="%s"/><circle cx="16" cy="16" r="4" fill="%s"/>' % (fill, INK)


def film(fill=SIMUL):
    holes = "".join('<rect x="%g" y="6" width="2.5" height="2" fill="%s" stroke="none"/><rect x="%g" y="24" width="2.5" '
                    'height="2" fill="%s" stroke="none"/>' % (5 + i * 5, PAPER, 5 + i * 5, PAPER) for i in range(5))
    return '<rect x="3" y="4" width="26" height="24" rx="1" fill="%s"/>%s<rect x="7" y="10" width="18" height="12" fill="%s"/>' % (
        fill, holes, PAPER)


def picture(x=4, y=6, w=24, h=20):
    return ('<rect x="%g" y="%g" width="%g" height="%g" fill="%s"/><path d="M%g %gl6-7 5 5 4-3 5 5" fill="none" '
            'stroke="%s"/><circle cx="%g" cy="%g" r="2.4" fill="#f4c95d"/>' % (
                x, y, w, h, "#d9ecf7", x + 2, y + h - 3, WEAVE, x + w - 7, y + 6))


def spool(fill=COLOUR):
    return ('<path d="M10 5h12l-2 22h-8z" fill="%s"/><path d="M8 5h16M8 27h16" stroke-width="2.4"/>'
            '<path d="M11 10l10 2M11 15l10 2M11 20l9 2" stroke="%s" stroke-width="1.2"/>' % (fill, PAPER))


def drop(fill="#5aa9e6", cx=16, cy=17, s=1.0):
    return '<path d="M%g %gc%g %g %g %g %g %gc%g %g %g %g %g %gz" fill="%s"/>' % (
        cx, cy - 11 * s, 5 * s, 7 * s, 8 * s, 10 * s, 0, 17 * s, -8 * s, 0, -8 * s, -7 * s, 0, -17 * s, fill) \
        if False else '<path d="M%g %gC%g %g %g %g %g %gA%g %g 0 0 1 %g %gC%g %g %g %g %g %gz" fill="%s"/>' % (
            cx, cy - 12 * s, cx + 2 * s, cy - 7 * s, cx + 7 * s, cy - 3 * s, cx + 7 * s, cy + 2 * s, 7 * s, 7 * s,
            cx - 7 * s, cy + 2 * s, cx - 7 * s, cy - 3 * s, cx - 2 * s, cy - 7 * s, cx, cy - 12 * s, fill)


def sun(fill="#f4c95d"):
    rays = "".join('<path d="M%.1f %.1fL%.1f %.1f"/>' % (16 + 8 * math.cos(i * math.pi / 4), 16 + 8 * math.sin(i * math.pi / 4),
                                                        16 + 12 * math.cos(i * math.pi / 4), 16 + 12 * math.sin(i * math.pi / 4))
                   for i in range(8))
    return rays + '<circle cx="16" cy="16" r="5.5" fill="%s"/>' % fill


def scissors():
    return ('<circle cx="9" cy="23" r="4" fill="%s"/><circle cx="23" cy="23" r="4" fill="%s"/>'
            '<path d="M11.5 20L23 4M20.5 20L9 4" stroke-width="2.2"/>' % (COLOUR, COLOUR))


def cube(fill=SIMUL):
    return ('<path d="M16 4l11 6v12l-11 6-11-6V10z" fill="%s"/><path d="M5 10l11 6 11-6M16 16v12" stroke="%s"/>'
            % (fill, PAPER))


def windows(kind):
    if kind == "cascade":
        return "".join('<rect x="%g" y="%g" width="16" height="12" fill="%s"/><path d="M%g %gh16" stroke-width="3"/>' % (
            4 + i * 5, 4 + i * 5, PAPER, 4 + i * 5, 5.5 + i * 5) for i in range(3))
    if kind == "tile-h":
        return '<rect x="4" y="4" width="24" height="11" fill="%s"/><rect x="4" y="17" width="24" height="11" fill="%s"/>' % (PAPER, LIGHT)
    if kind == "tile-v":
        return '<rect x="4" y="4" width="11" height="24" fill="%s"/><rect x="17" y="4" width="11" height="24" fill="%s"/>' % (PAPER, LIGHT)
    if kind == "arrange":
        return "".join('<rect x="%g" y="22" width="7" height="5" fill="%s"/>' % (3 + i * 9.5, WIN) for i in range(3)) + \
            '<rect x="4" y="4" width="24" height="14" fill="%s" stroke-dasharray="2 2"/>' % PAPER
    return '<rect x="4" y="4" width="24" height="16" fill="%s"/><path d="M8 26h16" stroke-width="3"/>' % PAPER + arrow("d", 16, 8, 10)


def flag(stripes, vertical=True, extra=""):
    n = len(stripes)
    out = []
    for i, c in enumerate(stripes):
        if vertical:
            out.append('<rect x="%g" y="6" width="%g" height="20" fill="%s" stroke="none"/>' % (2 + i * 28 / n, 28 / n + 0.2, c))
        else:
            out.append('<rect x="2" y="%g" width="28" height="%g" fill="%s" stroke="none"/>' % (6 + i * 20 / n, 20 / n + 0.2, c))
    return "".join(out) + extra + '<rect x="2" y="6" width="28" height="20" stroke-width="1"/>'


def funnel(fill=COLOUR):
    return '<path d="M4 5h24l-9 11v9l-6 3V16z" fill="%s"/>' % fill


def lock(fill="#f4c95d"):
    return '<path d="M10 14v-4a6 6 0 0 1 12 0v4"/><rect x="7" y="14" width="18" height="13" rx="2" fill="%s"/>' \
           '<circle cx="16" cy="20" r="2" fill="%s"/>' % (fill, INK)


def bars(fill=WEAVE):
    return ''.join('<rect x="%g" y="%g" width="5" height="%g" fill="%s"/>' % (5 + i * 8, 27 - h, h, fill)
                   for i, h in enumerate((10, 18, 13))) + '<path d="M3 27h26"/>'


def loop_arrow(clockwise=True, colour=WEAVE):
    if clockwise:
        return '<path d="M25 16a9 9 0 1 1-3-6.7" stroke="%s" stroke-width="2.6"/><path d="M23 4v6h-6" stroke="%s" stroke-width="2.6"/>' % (colour, colour)
    return '<path d="M7 16a9 9 0 1 0 3-6.7" stroke="%s" stroke-width="2.6"/><path d="M9 4v6h6" stroke="%s" stroke-width="2.6"/>' % (colour, colour)


def curve(back=True):
    if back:
        return '<path d="M10 12h11a6 6 0 0 1 0 12h-6" stroke-width="2.6"/><path d="M14 7l-5 5 5 5" stroke-width="2.6"/>'
    return '<path d="M22 12H11a6 6 0 0 0 0 12h6" stroke-width="2.6"/><path d="M18 7l5 5-5 5" stroke-width="2.6"/>'


def threads(vertical=True, colours=(COLOUR, WEAVE, "#f4c95d", SIMUL)):
    out = []
    for i, c in enumerate(colours * 2):
        p = 5 + i * 3
        if vertical:
            out.append('<path d="M%g 4v24" stroke="%s" stroke-width="2.4"/>' % (p, c))
        else:
            out.append('<path d="M4 %gh24" stroke="%s" stroke-width="2.4"/>' % (p, c))
    return "".join(out)


def hook(letter, fill=PROD):
    return '<rect x="4" y="4" width="24" height="24" rx="3" fill="%s"/>' % fill + text(letter, 16, 22, 15, PAPER)


def chip(fill=PROD):
    pins = "".join('<path d="M%g 4v4M%g 24v4M4 %gh4M24 %gh4"/>' % (10 + i * 6, 10 + i * 6, 10 + i * 6, 10 + i * 6) for i in range(3))
    return pins + '<rect x="8" y="8" width="16" height="16" rx="2" fill="%s"/>' % fill


def floppy(fill=PROD):
    return '<path d="M5 4h20l2 2v21H5z" fill="%s"/><rect x="10" y="4" width="11" height="8" fill="%s"/><rect x="9" y="17" width="14" height="10" fill="%s"/>' % (
        fill, LIGHT, PAPER)


def nodes(fill=PROD):
    return ('<path d="M16 8v8M16 16L7 24M16 16l9 8"/><circle cx="16" cy="7" r="4" fill="%s"/><circle cx="7" cy="25" r="3.5" '
            'fill="%s"/><circle cx="25" cy="25" r="3.5" fill="%s"/><circle cx="16" cy="16" r="2.5" fill="%s"/>' % (fill, fill, fill, INK))


def palette():
    dots = "".join('<circle cx="%g" cy="%g" r="2.4" fill="%s" stroke="none"/>' % (x, y, c) for x, y, c in
                   ((10, 12, BAD), (16, 9, "#f4c95d"), (22, 12, WEAVE), (22, 19, FILE)))
    return '<path d="M16 4C8 4 3 10 3 16c0 7 6 12 12 12 3 0 3-3 1.5-5-1.5-2 0-4 3-4H24c3 0 5-2 5-5C29 9 23 4 16 4z" fill="%s"/>%s<circle cx="11" cy="20" r="2.4" fill="%s"/>' % (
        PAPER, dots, LIGHT)


def needle():
    return '<path d="M6 26L24 8" stroke-width="2.4"/><ellipse cx="25" cy="7" rx="3" ry="1.6" transform="rotate(-45 25 7)"/>' \
           '<path d="M4 18c5 0 5 8 10 8" stroke="%s" stroke-width="2"/>' % COLOUR


W = WEAVE
GLYPHS = {
    # files
    "open": folder() + arrow("u", 22, 26, 10, FILE),
    "open-data": folder() + cells(15, 16, 3, 3.5, W),
    "open-picture": folder() + picture(12, 15, 15, 11),
    "open-pointpaper": folder() + cells(15, 16, 3, 3.5, JACQ, "satin"),
    "save": disk(),
    "save-as": disk() + badge("star", "#f4c95d"),
    "save-data": disk() + cells(18, 18, 3, 3.5, W),
    "save-picture": disk() + picture(15, 16, 14, 11),
    "save-plain": disk(PRINT),
    "new-dobby": doc() + cells(10, 12, 4, 3, W) + badge("plus", OK),
    "new-jacquard": doc() + cells(10, 12, 4, 3, JACQ, "satin") + badge("plus", OK),
    "import": doc() + arrow("r", 2, 18, 12, FILE),
    "export": doc() + arrow("r", 16, 18, 13, OK),
    "export-data": doc() + bars() + arrow("r", 17, 20, 12, OK),
    "export-picture": picture() + arrow("r", 16, 22, 13, OK),
    "email": envelope(),
    "send": envelope(OK) + badge("right", FILE),
    "browse": folder() + magnifier(20, 18, 5),
    "search": magnifier(),
    "catalogue": "".join('<rect x="%g" y="%g" width="10" height="10" fill="%s"/>' % (4 + (i % 2) * 14, 4 + (i // 2) * 14, c)
                         for i, c in enumerate((W, COLOUR, FILE, SIMUL))),
    "todo": doc() + '<path d="M11 11l2 2 3-4M11 18l2 2 3-4M18 12h4M18 19h4"/>',
    "references": doc() + '<path d="M11 11h10M11 15h10M11 19h7"/>',
    "delete": '<path d="M8 9h16l-2 19H10z" fill="%s"/><path d="M5 9h22M13 5h6v4M13 13v11M19 13v11"/>' % LIGHT,
    "clear": '<path d="M18 4l8 8-13 13H7v-6z" fill="#f7a8b8"/><path d="M12 10l8 8M5 28h22"/>',
    "close": badge("cross", BAD, 16, 16, 11),
    "quit": '<path d="M14 4h12v24H14" fill="%s"/><path d="M4 16h14M9 11l-5 5 5 5" stroke="%s" stroke-width="2.6"/>' % (LIGHT, BAD),
    "prefs": gear(),
    "settings": gear(16, 16, W),
    "update": loop_arrow(True, OK) + badge("down", FILE, 16, 16, 5),
    "refresh": loop_arrow(True),
    "undo": curve(True),
    "redo": curve(False),
    "zoom": magnifier() + '<path d="M10 13h6M13 10v6"/>',
    "vexa-weave": '<rect x="2" y="2" width="28" height="28" rx="6" fill="%s"/>' % FILE +
                  cells(7, 7, 6, 3, "#1f4f8f", "twill", False),
    "needle-loom": needle(),
    # tool windows and weaving
    "design2d": cells(4, 4, 6, 4, COLOUR, "twill"),
    "technical": cells(4, 12, 4, 4, W) + cells(4, 4, 4, 2, INK, "plain", True) + '<path d="M22 12v16M22 4v4"/>' + cells(22, 12, 2, 3, W),
    "data": doc() + '<path d="M11 11h10M11 15h10M11 19h10M11 23h6"/>',
    "keyboard": keyboard(),
    "weave": cells(5, 5, 6, 3.7, W, "twill"),
    "library": ''.join('<rect x="%g" y="5" width="5" height="22" fill="%s"/>' % (4 + i * 6, c) for i, c in
                       enumerate((W, COLOUR, FILE))) + '<path d="M22 6l6 20" stroke-width="4" stroke="%s"/>' % SIMUL,
    "library-add": cells(4, 4, 5, 3.6, W) + badge("plus", OK),
    "drafting": cells(4, 4, 6, 4, INK, lambda r, c: r == c % 6),
    "drafting-library": cells(4, 4, 6, 4, INK, lambda r, c: r == c % 6) + badge("L", W),
    "draft-line": cells(4, 4, 6, 4, INK, lambda r, c: r == c) + '<path d="M4 28L28 4" stroke="%s" stroke-width="2"/>' % COLOUR,
    "draft-straight": cells(4, 4, 6, 4, INK, lambda r, c: r == c),
    "draft-pointed": cells(4, 4, 6, 4, INK, lambda r, c: r == (c if c < 3 else 5 - c) + 1),
    "draft-amalgam": cells(4, 4, 6, 4, INK, lambda r, c: r == (c * 3) % 6),
    "shaft-reduce": cells(4, 4, 5, 3.4, W, "plain") + badge("minus", BAD),
    "shaft-exchange": cells(4, 4, 5, 3.4, W, "plain") + '<path d="M20 10h8M24 6l4 4-4 4" stroke="%s"/>' % FILE + badge("2", FILE),
    "shaft-wizard": cells(4, 4, 5, 3.4, W) + badge("star", "#d4a72c"),
    "heddles": ''.join('<path d="M%g 4v24"/><rect x="%g" y="13" width="3" height="6" fill="%s"/>' % (7 + i * 6, 5.5 + i * 6, W) for i in range(4)),
    "lease": threads(True) + '<path d="M4 16c8-6 16 6 24 0" stroke="%s" stroke-width="2.6"/>' % INK,
    "repeat": cells(4, 4, 3, 3.5, W) + cells(17, 4, 3, 3.5, W) + cells(4, 17, 3, 3.5, W) + cells(17, 17, 3, 3.5, W),
    "repeat-design": cells(4, 4, 3, 3.5, COLOUR) + cells(17, 17, 3, 3.5, COLOUR) + '<path d="M14 18h4" stroke-dasharray="2 2"/>',
    "symmetry": cells(4, 8, 3, 4, COLOUR, lambda r, c: c >= r) + cells(18, 8, 3, 4, COLOUR, lambda r, c: 2 - c >= r) + '<path d="M16 4v24" stroke-dasharray="2 2"/>',
    "warp-to-weft": threads(True, (COLOUR, W)) + badge("right", FILE),
    "weft-to-warp": threads(False, (COLOUR, W)) + badge("up", FILE),
    "yarns-all": threads(True),
    "yarns-odd": threads(True, (COLOUR, LIGHT)),
    "yarns-even": threads(True, (LIGHT, W)),
    "double-face": cells(4, 4, 4, 4, W) + cells(12, 12, 4, 4, COLOUR, "plain"),
    "invert": '<circle cx="16" cy="16" r="11" fill="%s"/><path d="M16 5a11 11 0 0 1 0 22z" fill="%s"/>' % (PAPER, INK),
    "beams": ''.join('<circle cx="%g" cy="%g" r="5" fill="%s"/>' % (10, 9 + i * 13, c) for i, c in enumerate((W, COLOUR))) + '<path d="M15 9h13M15 22h13"/>',
    "pegplan-table": '<rect x="4" y="5" width="24" height="22" fill="%s"/><path d="M4 11h24M4 17h24M4 23h24M12 5v22M20 5v22"/>' % PAPER + text("1", 8, 10, 5),
    "scan-convert": picture(4, 4, 14, 12) + cells(16, 16, 3, 4, W) + arrow("r", 8, 22, 7),
    "centre-warp": threads(True) + '<path d="M16 2v28" stroke="%s" stroke-width="2.4" stroke-dasharray="3 2"/>' % BAD,
    "mirror": cells(3, 9, 3, 4, COLOUR, lambda r, c: c <= r) + cells(17, 9, 3, 4, COLOUR, lambda r, c: 2 - c <= r) + '<path d="M16 4v24" stroke-dasharray="2 2"/>',
    "flip": cells(9, 3, 3, 4, COLOUR, lambda r, c: c <= r) + cells(9, 17, 3, 4, COLOUR, lambda r, c: c <= 2 - r) + '<path d="M4 16h24" stroke-dasharray="2 2"/>',
    "move-left": cells(10, 8, 4, 4, W) + arrow("l", 12, 16, 9, FILE),
    "move-right": cells(6, 8, 4, 4, W) + arrow("r", 20, 16, 9, FILE),
    "move-up": cells(8, 10, 4, 4, W) + arrow("u", 16, 12, 9, FILE),
    "move-down": cells(8, 6, 4, 4, W) + arrow("d", 16, 20, 9, FILE),
    "cut": scissors(),
    "copy": doc(4, 3, 16, 20, LIGHT) + doc(12, 9, 16, 20),
    "paste": '<rect x="6" y="6" width="18" height="22" rx="2" fill="#d9a65a"/><rect x="11" y="3" width="8" height="5" rx="1" fill="%s"/>' % PRINT + doc(13, 12, 14, 17),
    "paste-at": '<rect x="6" y="6" width="18" height="22" rx="2" fill="#d9a65a"/>' + doc(13, 12, 14, 17) + badge("+", FILE, 9, 24, 5),
    "select": '<rect x="5" y="5" width="22" height="22" stroke-dasharray="3 2.5"/>' + '<path d="M15 13l9 4-4 1-1 4z" fill="%s"/>' % INK,
    "select-all": cells(5, 5, 5, 4.4, W, lambda r, c: True, False) + '<rect x="3" y="3" width="26" height="26" stroke-dasharray="3 2.5"/>',
    "select-manual": '<rect x="5" y="5" width="22" height="22" stroke-dasharray="3 2.5"/>' + keyboard()[:0] + text("123", 16, 20, 9),
    "select-tools": '<rect x="4" y="4" width="18" height="18" stroke-dasharray="3 2.5"/>' + gear(22, 22, FILE),
    "protect": lock(),
    "gradient": ''.join('<rect x="%g" y="5" width="4" height="22" fill="%s" stroke="none"/>' % (4 + i * 4, c) for i, c in
                        enumerate(("#fde2d9", "#f8b9a4", "#f1906f", "#e76f51", "#c4553a", "#8f3b27"))) + '<rect x="4" y="5" width="24" height="22"/>',
    "wizard": wand(),
    "wizard-design": wand() + badge("D", COLOUR, 9, 24, 5),
    "denim": '<rect x="5" y="4" width="22" height="24" rx="2" fill="#3d5a80"/>' + cells(9, 8, 4, 3.5, "#98c1d9", "twill", False) + '<path d="M16 22v6" stroke="%s"/>' % "#e0b04c",
    "scan": '<rect x="3" y="14" width="26" height="12" rx="2" fill="%s"/><path d="M6 10h20" stroke="%s" stroke-width="2.6"/><path d="M8 20h16" stroke="%s"/>' % (PRINT, SIMUL, PAPER),
    "convert": loop_arrow(True, FILE) + loop_arrow(False, COLOUR)[:0] + cells(11, 11, 3, 3.4, W),
    "synchronise": loop_arrow(True, W) + '<path d="M12 16h8M16 12v8"/>',
    "replicate": cells(4, 4, 3, 3, JACQ) + arrow("r", 14, 9, 8) + cells(20, 4, 3, 3, JACQ) + loop_arrow(True, JACQ)[:0] + cells(12, 18, 3, 3, JACQ),
    "stats": bars(),
    "analyse": bars(COLOUR) + magnifier(21, 10, 4),
    "verify": doc() + badge("check", OK),
    "validate": badge("check", OK, 16, 16, 12),
    "generate": cells(4, 4, 4, 4, JACQ, "satin") + arrow("r", 18, 12, 10, OK) + badge("star", "#d4a72c"),
    "redistribute": ''.join('<rect x="%g" y="%g" width="5" height="5" fill="%s"/>' % (5 + i * 8, 5 + (i * 7) % 18, JACQ) for i in range(3)) + '<path d="M4 26h24"/>',
    "lattage": ''.join('<rect x="4" y="%g" width="24" height="3" fill="%s" stroke="none"/>' % (5 + i * 4, c) for i, c in
                       enumerate((JACQ, W, COLOUR, JACQ, W, COLOUR))) + '<rect x="4" y="5" width="24" height="23"/>',
    "lattage-auto": ''.join('<rect x="4" y="%g" width="24" height="3" fill="%s" stroke="none"/>' % (5 + i * 4, c) for i, c in
                            enumerate((JACQ, W, COLOUR, JACQ))) + badge("A", FILE),
    "pointpaper": cells(4, 4, 6, 4, JACQ, lambda r, c: (r - 2.5) ** 2 + (c - 2.5) ** 2 < 7),
    "lisage": cells(4, 4, 6, 4, JACQ, "plain") + badge("L", JACQ),
    "show-design": eye() + badge("D", JACQ),
    "show-lisage": eye() + badge("L", JACQ),
    "show-weave": eye() + badge("W", W),
    "anti-moire": cells(4, 4, 6, 4, JACQ, lambda r, c: (r * 7 + c * 3) % 5 < 2),
    "contrast": '<circle cx="16" cy="16" r="11" fill="%s"/><path d="M16 5a11 11 0 0 0 0 22z" fill="%s"/>' % (PAPER, INK),
    "jacquard-to-dobby": cells(3, 3, 3, 3.5, JACQ, "satin") + arrow("r", 8, 21, 8) + cells(19, 16, 3, 3.5, W),
    "dobby-to-jacquard": cells(3, 3, 3, 3.5, W) + arrow("r", 8, 21, 8) + cells(19, 16, 3, 3.5, JACQ, "satin"),
    "jacquard-damask": cells(4, 4, 6, 4, JACQ, lambda r, c: (r + c * 3) % 5 == 0 if c < 3 else (r * 3 + c) % 5 == 0),
    "jacquard-complex": cells(4, 4, 6, 4, JACQ, lambda r, c: (r + c) % 3 == 0) + badge("C", SIMUL),
    "jacquard-shaded": cells(4, 4, 6, 4, JACQ, lambda r, c: (r + c * 2) % 6 < c),
    "jacquard-photo": picture() + badge("P", JACQ),
    "jacquard-colourshade": cells(4, 4, 6, 4, COLOUR, lambda r, c: (r + c * 2) % 6 < c) + badge("C", JACQ),
    "towel": ''.join('<path d="M%g 8c0-5 4-5 4 0" stroke="%s"/>' % (6 + i * 5, JACQ) for i in range(5)) + cells(4, 10, 6, 3, W, "plain"),
    "towel-init": ''.join('<path d="M%g 8c0-5 4-5 4 0" stroke="%s"/>' % (6 + i * 5, JACQ) for i in range(5)) + cells(4, 10, 6, 3, W, "plain") + badge("star", "#d4a72c"),
    "loop": '<path d="M6 26V14a5 5 0 0 1 10 0v12M16 26V14a5 5 0 0 1 10 0v12" stroke="%s" stroke-width="2.4"/><path d="M3 27h26M28 8v12M26 10l2-2 2 2M26 18l2 2 2-2"/>' % JACQ,
    "blanket": ''.join('<rect x="%g" y="%g" width="7" height="7" fill="%s"/>' % (4 + c * 8, 4 + r * 8, (COLOUR, W, FILE)[(r + c) % 3])
                       for r in range(3) for c in range(3)),
    "warping": threads(True) + '<rect x="3" y="24" width="26" height="4" fill="%s"/>' % PROD,
    "creel": ''.join('<path d="M%g %gl3-5 3 5z" fill="%s"/>' % (4 + c * 8, 10 + r * 9, (COLOUR, W, FILE, SIMUL)[c]) for r in range(2) for c in range(3)) + '<path d="M4 27h24"/>',
    "regulator": cells(4, 4, 5, 4.4, W) + '<path d="M4 15h22" stroke="%s" stroke-width="2.6"/>' % BAD,
    "selvedges": '<rect x="3" y="4" width="5" height="24" fill="%s"/><rect x="24" y="4" width="5" height="24" fill="%s"/>' % (PROD, PROD) + cells(9, 8, 4, 3.5, W),
    # colours and colourways
    "colourway": ''.join('<rect x="%g" y="6" width="6" height="20" fill="%s"/>' % (4 + i * 6, c) for i, c in enumerate((COLOUR, W, FILE, "#f4c95d"))),
    "colourway-new": ''.join('<rect x="%g" y="6" width="6" height="20" fill="%s"/>' % (3 + i * 6, c) for i, c in enumerate((COLOUR, W, FILE))) + badge("plus", OK),
    "colourway-copy": ''.join('<rect x="%g" y="4" width="5" height="14" fill="%s"/>' % (3 + i * 5, c) for i, c in enumerate((COLOUR, W, FILE))) +
                      ''.join('<rect x="%g" y="14" width="5" height="14" fill="%s"/>' % (13 + i * 5, c) for i, c in enumerate((COLOUR, W, FILE))),
    "colourways-sheet": ''.join('<rect x="%g" y="%g" width="11" height="11" fill="%s"/>' % (4 + (i % 2) * 13, 4 + (i // 2) * 13, c)
                                for i, c in enumerate((COLOUR, W, FILE, SIMUL))),
    "exchange": '<circle cx="9" cy="10" r="5" fill="%s"/><circle cx="23" cy="22" r="5" fill="%s"/>' % (COLOUR, W) + '<path d="M16 7h8l-3-3M16 25H8l3 3" stroke-width="2"/>',
    "first": '<path d="M8 6v20" stroke-width="3"/><path d="M26 6L12 16l14 10z" fill="%s"/>' % COLOUR,
    "previous": '<path d="M22 6L8 16l14 10z" fill="%s"/>' % COLOUR,
    "next": '<path d="M10 6l14 10-14 10z" fill="%s"/>' % COLOUR,
    "last": '<path d="M24 6v20" stroke-width="3"/><path d="M6 6l14 10L6 26z" fill="%s"/>' % COLOUR,
    "yarn": spool(),
    "yarn-reload": spool() + badge("star", OK)[:0] + loop_arrow(True, OK)[:0] + badge("up", OK),
    "palette": palette(),
    "colour-bar": ''.join('<rect x="%g" y="11" width="6" height="10" fill="%s"/>' % (2 + i * 7, c) for i, c in enumerate((COLOUR, W, FILE, "#f4c95d"))),
    "colours-warp": threads(True, (COLOUR, W, FILE)) + badge("W", INK),
    "colours-weft": threads(False, (COLOUR, W, FILE)) + badge("T", INK),
    "filter": funnel(),
    "filter-apply": funnel() + badge("check", OK),
    "filter-clear": funnel() + badge("cross", BAD),
    # simulation and finishing
    "simulate": '<rect x="3" y="3" width="26" height="26" rx="2" fill="%s"/>' % SIMUL + cells(7, 7, 6, 3, "#d8c8ef", "twill", False),
    "simulate-full": '<rect x="3" y="3" width="26" height="26" rx="2" fill="%s"/>' % SIMUL + cells(6, 6, 10, 2, "#d8c8ef", "twill", False),
    "two-sides": cells(3, 3, 4, 4, SIMUL) + cells(13, 13, 4, 4, "#d8c8ef", "plain"),
    "view3d": cube(),
    "felting": ''.join('<path d="M%g 26c-2-6 3-10 0-18" stroke="%s"/>' % (7 + i * 5, SIMUL) for i in range(5)),
    "washing": drop(),
    "fading": sun(),
    "swelling": '<path d="M4 12c4-6 8 6 12 0s8 6 12 0M4 20c4-6 8 6 12 0s8 6 12 0" stroke="%s" stroke-width="2.4"/>' % FILE,
    "swell-warp": '<path d="M12 4c-6 4 6 8 0 12s6 8 0 12M20 4c-6 4 6 8 0 12s6 8 0 12" stroke="%s" stroke-width="2.4"/>' % FILE,
    "swell-weft": '<path d="M4 12c4-6 8 6 12 0s8 6 12 0M4 20c4-6 8 6 12 0s8 6 12 0" stroke="%s" stroke-width="2.4"/>' % COLOUR,
    "textured": cells(4, 4, 6, 4, SIMUL, "plain"),
    "crinkle": '<path d="M3 10l4-4 4 4 4-4 4 4 4-4 4 4M3 18l4-4 4 4 4-4 4 4 4-4 4 4M3 26l4-4 4 4 4-4 4 4 4-4 4 4" stroke="%s" stroke-width="2"/>' % SIMUL,
    "overprint": cells(4, 4, 6, 4, W) + '<circle cx="20" cy="20" r="8" fill="%s" fill-opacity="0.7"/>' % COLOUR,
    "emboss": '<rect x="4" y="10" width="24" height="14" fill="%s"/><path d="M8 10V4h16v6" fill="%s"/><path d="M10 17h12"/>' % (LIGHT, PRINT),
    "shadow": '<rect x="9" y="9" width="18" height="18" fill="%s" stroke="none"/><rect x="5" y="5" width="18" height="18" fill="%s"/>' % (PRINT, PAPER),
    "relief": '<path d="M3 24l7-10 5 6 6-10 8 14z" fill="%s"/>' % SIMUL,
    "resize": '<rect x="4" y="4" width="24" height="24" stroke-dasharray="3 2"/><path d="M10 22L22 10M15 10h7v7M17 22h-7v-7"/>',
    "scissors": scissors(),
    "economic": '<circle cx="16" cy="16" r="11" fill="#f4c95d"/>' + text("€", 16, 21, 13),
    "quality": star(16, 16, 12, 5, "#f4c95d"),
    "weft-break": threads(False, (COLOUR, W)) + '<path d="M16 3v26" stroke="%s" stroke-width="3"/>' % BAD,
    # printing
    "print": printer(),
    "preview": doc() + magnifier(18, 18, 5),
    "print-blanket": printer() + '<rect x="11" y="20" width="4" height="4" fill="%s"/><rect x="17" y="20" width="4" height="4" fill="%s"/>' % (COLOUR, W),
    "print-full": printer() + badge("1:1"[:2], FILE),
    "print-fit": printer() + '<path d="M11 20h10M11 25h10" stroke="%s"/>' % FILE,
    "print-pages": doc(3, 3, 13, 17) + doc(16, 12, 13, 17),
    "print-draft": printer(LIGHT),
    "print-multi": printer() + badge("M", FILE),
    "print-choice": printer() + badge("?", FILE),
    "printer-setup": printer() + gear(24, 24, FILE)[:0] + badge("star", FILE),
    "layout": doc() + '<rect x="10" y="10" width="12" height="6" fill="%s"/><path d="M10 20h12M10 23h8"/>' % LIGHT,
    "layout-normal": doc() + '<rect x="10" y="10" width="12" height="6" fill="%s"/>' % LIGHT + badge("1", FILE),
    "layout-multi": doc() + '<rect x="10" y="10" width="12" height="6" fill="%s"/>' % LIGHT + badge("M", FILE),
    # production
    "production": '<path d="M4 27V13l7 4v-4l7 4v-4l7 4V5h3v22z" fill="%s"/>' % PROD,
    "card-import": '<rect x="5" y="4" width="22" height="24" fill="#f2dfc3"/>' + ''.join(
        '<circle cx="%g" cy="%g" r="1.4" fill="%s" stroke="none"/>' % (9 + c * 5, 9 + r * 5, INK) for r in range(3) for c in range(3) if (r + c) % 2 == 0) + arrow("d", 22, 16, 9, FILE),
    "floppy": floppy(),
    "flashdisk": '<rect x="8" y="10" width="16" height="18" rx="2" fill="%s"/><rect x="11" y="4" width="10" height="6" fill="%s"/>' % (PROD, LIGHT),
    "network": nodes(),
    "controller": chip(),
    "harness": ''.join('<path d="M%g 4L%g 28"/>' % (6 + i * 5, 8 + ((i * 3) % 5) * 4) for i in range(5)) + '<rect x="3" y="4" width="26" height="4" fill="%s"/>' % PROD,
    "mixer": ''.join('<path d="M%g 6v20"/><rect x="%g" y="%g" width="6" height="4" fill="%s"/>' % (8 + i * 8, 5 + i * 8, 10 + (i * 6) % 12, PROD) for i in range(3)),
    "functions": '<rect x="4" y="4" width="24" height="24" rx="3" fill="%s"/>' % PROD + text("f", 16, 23, 17, PAPER, "normal"),
    "functions-left": '<rect x="4" y="6" width="8" height="20" fill="%s"/><rect x="12" y="6" width="16" height="20" fill="%s"/>' % (PROD, PAPER) + text("f", 8, 20, 9, PAPER),
    "functions-right": '<rect x="4" y="6" width="16" height="20" fill="%s"/><rect x="20" y="6" width="8" height="20" fill="%s"/>' % (PAPER, PROD) + text("f", 24, 20, 9, PAPER),
    "one-zone": '<rect x="4" y="8" width="24" height="16" fill="%s"/>' % PROD + text("1", 16, 21, 12, PAPER),
    "hook-count": '<rect x="4" y="4" width="24" height="24" fill="%s"/>' % PAPER + text("123", 16, 20, 9, PROD),
    "centre": '<rect x="4" y="4" width="24" height="24"/><rect x="11" y="11" width="10" height="10" fill="%s"/><path d="M16 4v5M16 23v5M4 16h5M23 16h5"/>' % JACQ,
    # windows
    "window-cascade": windows("cascade"),
    "window-arrange": windows("arrange"),
    "window-tile-h": windows("tile-h"),
    "window-tile-v": windows("tile-v"),
    "window-minimise": windows("min"),
    # flags of the languages
    "flag-fr": flag(("#1f4aa8", "#ffffff", "#d52b1e")),
    "flag-de": flag(("#111111", "#d00000", "#ffce00"), False),
    "flag-es": flag(("#c60b1e", "#ffc400", "#ffc400", "#c60b1e"), False),
    "flag-en": flag(("#1f3a7a",), True, '<path d="M2 6l28 20M30 6L2 26" stroke="#ffffff" stroke-width="4"/><path d="M16 6v20M2 16h28" stroke="#ffffff" stroke-width="6"/><path d="M16 6v20M2 16h28" stroke="#c8102e" stroke-width="3"/>'),
    "flag-tr": flag(("#e30a17",), True, '<circle cx="13" cy="16" r="6" fill="#ffffff" stroke="none"/><circle cx="14.8" cy="16" r="4.8" fill="#e30a17" stroke="none"/>' + star(21, 16, 2.6, 1.1, "#ffffff", False)),
    "flag-cn": flag(("#de2910",), True, star(8, 11, 3.4, 1.4, "#ffde00", False) + "".join(star(x, y, 1.2, 0.5, "#ffde00", False) for x, y in ((13, 7.5), (15, 10), (15, 13.5), (13, 16)))),
}
for letter in "abcdefghi":
    GLYPHS["hook-" + letter] = hook(letter.upper())
GLYPHS["drawdown-colour"] = cells(4, 4, 6, 4, COLOUR, "twill")
GLYPHS["drawdown-grey"] = cells(4, 4, 6, 4, "#555555", "twill")
GLYPHS["video-add"] = film() + badge("plus", OK)
GLYPHS["video-image"] = film() + picture(8, 11, 16, 10)
GLYPHS["video-clear"] = film() + badge("cross", BAD)
GLYPHS["video-make"] = film() + badge("star", "#d4a72c")


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    for name, body in sorted(GLYPHS.items()):
        with open(os.path.join(here, name + ".svg"), "w", encoding="utf-8") as f:
            f.write(svg(body))
    print("%d glyphs" % len(GLYPHS))


if __name__ == "__main__":
    main()
