#!/usr/bin/env python3
"""Draws the picture views' layer and command glyphs into resources/glyphs/:
16 x 16 XPM pictures named by the key the views look them up by (the name
upper-cased without blanks). Magenta is the background: the loader takes the
bottom-left pixel's colour as transparent, so that pixel is never drawn.
Shapes have a black outline round a coloured fill. ACTIVE and VISIBLE were
drawn by hand and are not written here. Run again after changing a drawing."""
import math
import os

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "resources", "glyphs")
N = 16

PALETTE = {
    "m": "#FF00FF",  # transparent
    "k": "#000000",
    "w": "#FFFFFF",
    "s": "#C8C8C8",  # light grey
    "g": "#808080",
    "b": "#2060C0",
    "l": "#A8C8F0",  # light blue: the fill of a drawn shape
    "y": "#FFD800",
    "n": "#20A040",  # green: adds
    "r": "#C01818",  # dark red: removes (the tool bar's numbers are bright red)
    "p": "#F0A0B8",  # pink: the eraser's rubber
    "e": "#F0D0A0",  # bare wood of the pencil
}


class Glyph:
    def __init__(self):
        self.p = [["m"] * N for _ in range(N)]

    def set(self, x, y, c):
        if 0 <= x < N and 0 <= y < N:
            self.p[y][x] = c

    def art(self, x0, y0, rows):
        """Pixels given as text; '.' leaves a pixel as it is."""
        for dy, row in enumerate(rows):
            for dx, c in enumerate(row):
                if c != ".":
                    self.set(x0 + dx, y0 + dy, c)

    def line(self, x0, y0, x1, y1, c, width=1):
        dx, dy = abs(x1 - x0), -abs(y1 - y0)
        sx, sy = (1 if x0 < x1 else -1), (1 if y0 < y1 else -1)
        err = dx + dy
        while True:
            for w in range(width):
                # A thick line grows across its run.
                if dx >= -dy:
                    self.set(x0, y0 + w, c)
                else:
                    self.set(x0 + w, y0, c)
            if x0 == x1 and y0 == y1:
                break
            e2 = 2 * err
            if e2 >= dy:
                err += dy
                x0 += sx
            if e2 <= dx:
                err += dx
                y0 += sy

    def polyline(self, points, c, width=1):
        for a, b in zip(points, points[1:]):
            self.line(*a, *b, c, width)

    def rect(self, x0, y0, x1, y1, outline, fill=None):
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                edge = x in (x0, x1) or y in (y0, y1)
                if edge:
                    self.set(x, y, outline)
                elif fill:
                    self.set(x, y, fill)

    def shape(self, inside, fill, outline="k"):
        """Fills the pixels whose centre inside(x, y) accepts and outlines
        those of them that touch a pixel outside."""
        mask = [[inside(x + 0.5, y + 0.5) for x in range(N)] for y in range(N)]

        def at(x, y):
            return 0 <= x < N and 0 <= y < N and mask[y][x]

        for y in range(N):
            for x in range(N):
                if not mask[y][x]:
                    continue
                edge = not (at(x - 1, y) and at(x + 1, y) and at(x, y - 1) and at(x, y + 1))
                if edge and outline:
                    self.set(x, y, outline)
                elif fill:
                    self.set(x, y, fill)

    def ellipse(self, x0, y0, x1, y1, fill, outline="k"):
        cx, cy = (x0 + x1 + 1) / 2, (y0 + y1 + 1) / 2
        rx, ry = (x1 - x0 + 1) / 2, (y1 - y0 + 1) / 2
        self.shape(lambda x, y: ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2 <= 1, fill, outline)

    def polygon(self, points, fill, outline="k"):
        def inside(x, y):
            hit = False
            for (ax, ay), (bx, by) in zip(points, points[1:] + points[:1]):
                if (ay > y) != (by > y) and x < ax + (y - ay) * (bx - ax) / (by - ay):
                    hit = not hit
            return hit

        self.shape(inside, fill, outline)

    def node(self, x, y, fill="w"):
        """A node handle centred on (x, y)."""
        self.rect(x - 1, y - 1, x + 1, y + 1, "k", fill)
        self.set(x, y, fill)

    def ants(self, x0, y0, x1, y1):
        """A dashed selection frame, black and white by turns."""
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                if x in (x0, x1) or y in (y0, y1):
                    self.set(x, y, "k" if (x + y) // 2 % 2 == 0 else "w")

    def text(self):
        return ["".join(r) for r in self.p]


PLUS = ["mkkkm", "kknkk", "knnnk", "kknkk", "mkkkm"]
MINUS = ["kkkkk", "knnnk", "kkkkk"]
CROSS = ["rr...rr", ".rr.rr.", "..rrr..", ".rr.rr.", "rr...rr"]


def arrow_head(g, tip, direction, size=5, fill="k"):
    """A filled arrow head with a right angle at tip, pointing along direction (dx, dy)."""
    tx, ty = tip
    dx, dy = direction
    length = math.hypot(dx, dy)
    ux, uy = dx / length, dy / length
    for y in range(N):
        for x in range(N):
            along = (tx - x) * ux + (ty - y) * uy
            across = abs((x - tx) * -uy + (y - ty) * ux)
            if -0.01 <= along <= size and across <= along + 0.01:
                g.set(x, y, fill)


# ---------------------------------------------------------------- layers


def layer():
    g = Glyph()
    g.rect(5, 1, 14, 10, "k", "s")
    g.rect(1, 5, 10, 14, "k", "w")
    return g


def pencil(g, tip, length, half):
    """A pencil from its tip up to the right; half: half its width."""
    d = (1 / math.sqrt(2), -1 / math.sqrt(2))
    n = (1 / math.sqrt(2), 1 / math.sqrt(2))

    def frame(x, y):
        px, py = x - tip[0], y - tip[1]
        return px * d[0] + py * d[1], px * n[0] + py * n[1]

    point = half * 1.6
    g.shape(lambda x, y: 0.8 <= frame(x, y)[0] < point + 0.6 and abs(frame(x, y)[1]) <= frame(x, y)[0] * 0.62, "e")
    g.shape(lambda x, y: point <= frame(x, y)[0] <= length and abs(frame(x, y)[1]) <= half, "y")
    g.shape(lambda x, y: length - 2.5 <= frame(x, y)[0] <= length and abs(frame(x, y)[1]) <= half, "s")
    g.set(round(tip[0] - 0.5), round(tip[1] - 0.5), "k")


def marker():
    g = Glyph()
    pencil(g, (1.5, 14.5), 17, 2.6)
    g.set(2, 13, "k")
    return g


def rectangle():
    g = Glyph()
    g.rect(1, 3, 14, 12, "k", "l")
    return g


def region():
    # A free region inside a dashed selection outline.
    g = Glyph()

    def inside(x, y):
        return ((x - 6) / 5.2) ** 2 + ((y - 6.5) / 4.8) ** 2 <= 1 or ((x - 10.5) / 4.2) ** 2 + (
            (y - 10.5) / 4.0) ** 2 <= 1

    g.shape(inside, "l", "x")
    for y in range(N):
        for x in range(N):
            if g.p[y][x] == "x":
                g.p[y][x] = "k" if (x + y) // 2 % 2 == 0 else "w"
    return g


def raster():
    # A picture: sky, a sun and a hill in a frame.
    g = Glyph()
    g.rect(0, 2, 15, 13, "k", "l")
    g.ellipse(10, 4, 13, 7, "y", "y")
    g.shape(lambda x, y: 2.5 < y < 13.5 and 0.5 < x < 15.5 and y > 8.5 + 3 * math.cos((x - 5) / 3.2), "n", None)
    g.rect(0, 2, 15, 13, "k")
    g.set(0, 13, "k")
    return g


def outils_de_selections():
    # The selection tools: a dashed frame and the pointer that draws it.
    g = Glyph()
    g.ants(0, 0, 11, 11)
    g.art(7, 5, [
        "k.......",
        "kk......",
        "kwk.....",
        "kwwk....",
        "kwwwk...",
        "kwwwwk..",
        "kwwwwwk.",
        "kwwkkkkk",
        "kwk.....",
        "kk......",
    ])
    return g


# ---------------------------------------------------------------- new objects


def lock_add():
    g = Glyph()
    g.art(0, 0, [
        "mmmmmmmmmmmmmmmm",
        "mmmmmmkkkkmmmmmm",
        "mmmmmkggggkmmmmm",
        "mmmmkgkkkkgkmmmm",
        "mmmmkgkmmkgkmmmm",
        "mmmmkgkmmkgkmmmm",
        "mmmmkgkmmkgkmmmm",
        "mmkkkkkkkkkkkkmm",
        "mmkyyyyyyyyyykmm",
        "mmkyyyykkyyyykmm",
        "mmkyyyykkyyyykmm",
        "mmkyyyyykyyyykmm",
        "mmkyyyyykyyyykmm",
        "mmkyyyyyyyyyykmm",
        "mmkkkkkkkkkkkkmm",
        "mmmmmmmmmmmmmmmm",
    ])
    return g


def point():
    g = Glyph()
    g.ellipse(4, 4, 11, 11, "b")
    g.set(6, 6, "w")
    for x in (1, 2, 13, 14):
        g.set(x, 7, "k")
        g.set(x, 8, "k")
    for y in (1, 2, 13, 14):
        g.set(7, y, "k")
        g.set(8, y, "k")
    return g


def line():
    g = Glyph()
    g.polyline([(1, 13), (5, 4), (10, 11), (14, 2)], "b", 2)
    return g


def polygon():
    g = Glyph()
    g.polygon([(1, 14.5), (3.5, 1.5), (8.5, 7.5), (14.5, 1.5), (12.5, 14.5)], "l")
    return g


def vector():
    g = Glyph()
    g.line(1, 13, 11, 3, "k", 2)
    arrow_head(g, (15, 0), (1, -1), 4.3)
    return g


def circle():
    g = Glyph()
    g.ellipse(1, 1, 14, 14, "l")
    g.node(7, 7, "k")
    return g


def ellipse():
    g = Glyph()
    g.ellipse(0, 3, 15, 12, "l")
    return g


def ratio_ellipse():
    # An ellipse given by the two corners of its box.
    g = Glyph()
    for x in range(1, 15, 2):
        g.set(x, 3, "g")
        g.set(x + 1, 12, "g")
    for y in range(3, 13, 2):
        g.set(1, y, "g")
        g.set(14, y + 1, "g")
    g.ellipse(1, 3, 14, 12, "l")
    g.node(1, 3)
    g.node(14, 12)
    return g


# ---------------------------------------------------------------- the current object


def smooth_curve(g):
    g.polyline([(1, 14), (2, 11), (3, 9), (5, 7), (7, 6), (9, 6), (11, 7), (12, 9), (13, 11), (14, 14)], "b", 2)


def increase_smoothness():
    g = Glyph()
    smooth_curve(g)
    g.art(0, 0, PLUS)
    return g


def decrease_smoothness():
    g = Glyph()
    g.polyline([(1, 14), (4, 6), (11, 6), (14, 14)], "b", 2)
    g.art(0, 1, MINUS)
    return g


def free_hand_draw():
    # A wavy stroke and the pencil drawing it.
    g = Glyph()
    g.polyline([(0, 13), (1, 11), (2, 10), (3, 10), (4, 11), (5, 12), (6, 12), (7, 11), (8, 9)], "b", 2)
    pencil(g, (8.5, 8.5), 10, 1.9)
    return g


def drag_object():
    # Arrows to the four sides: the object moves and sizes.
    g = Glyph()
    g.art(0, 0, [
        "mmmmmmmkkmmmmmmm",
        "mmmmmmkkkkmmmmmm",
        "mmmmmkkkkkkmmmmm",
        "mmmmmmmkkmmmmmmm",
        "mmmmmmmkkmmmmmmm",
        "mmkmmmmkkmmmmkmm",
        "mkkmmmmkkmmmmkkm",
        "kkkkkkkkkkkkkkkk",
        "kkkkkkkkkkkkkkkk",
        "mkkmmmmkkmmmmkkm",
        "mmkmmmmkkmmmmkmm",
        "mmmmmmmkkmmmmmmm",
        "mmmmmmmkkmmmmmmm",
        "mmmmmkkkkkkmmmmm",
        "mmmmmmkkkkmmmmmm",
        "mmmmmmmkkmmmmmmm",
    ])
    return g


def one_node():
    # A node put into a line.
    g = Glyph()
    g.polyline([(1, 14), (6, 7), (14, 11)], "k")
    g.node(1, 13)
    g.node(14, 11)
    g.node(6, 7, "y")
    g.art(11, 0, PLUS)
    return g


def move_node():
    g = Glyph()
    g.polyline([(1, 14), (5, 9), (14, 13)], "k")
    g.node(1, 13)
    g.node(14, 13)
    g.node(5, 9, "y")
    g.line(7, 6, 11, 2, "k", 2)
    arrow_head(g, (15, 0), (1, -1), 3.6)
    return g


def rotate_object():
    g = Glyph()

    def ring(x, y):
        dx, dy = x - 8, y - 8.5
        r = math.hypot(dx, dy)
        angle = math.degrees(math.atan2(-dy, dx)) % 360
        return 3.6 <= r <= 6.6 and not (15 <= angle <= 90)

    g.shape(ring, "b")
    arrow_head(g, (13, 3), (1, 0), 4)
    return g


def delete_node():
    g = Glyph()
    g.polyline([(1, 14), (7, 9), (14, 13)], "k")
    g.node(1, 13)
    g.node(14, 13)
    g.node(7, 9)
    g.art(5, 1, CROSS)
    return g


def delete_object():
    g = Glyph()
    g.rect(1, 5, 11, 14, "k", "l")
    g.art(8, 0, CROSS)
    return g


# ---------------------------------------------------------------- showing


def show_numbers():
    g = Glyph()
    g.art(1, 3, [
        "..kk....kkkkk.",
        ".kkk...kk...kk",
        "kkkk........kk",
        "..kk.......kk.",
        "..kk.....kkk..",
        "..kk....kk....",
        "..kk...kk.....",
        "..kk...kk.....",
        "kkkkkk.kkkkkkk",
    ])
    return g


def show_nodes():
    g = Glyph()
    pts = [(2, 13), (7, 2), (13, 12)]
    g.polyline(pts + pts[:1], "b")
    for x, y in pts:
        g.node(x, y)
    return g


# ---------------------------------------------------------------- flips and order


def flip_horizontal():
    g = Glyph()
    g.polygon([(0.5, 13), (6.5, 2), (6.5, 13)], "b")
    g.polygon([(9.5, 13), (9.5, 2), (15.5, 13)], "l")
    for y in range(0, 16, 2):
        g.set(7, y, "g")
        g.set(8, y, "g")
    g.set(0, 15, "m")
    return g


def flip_vertical():
    # The same across the other axis.
    g = flip_horizontal()
    g.p = [list(column) for column in zip(*g.p)]
    return g


def stacked(*squares):
    """Squares (x0, y0, x1, y1, fill), each drawn over the ones before: the blue one is the object."""
    g = Glyph()
    for x0, y0, x1, y1, fill in squares:
        g.rect(x0, y0, x1, y1, "k", fill)
    return g


TOP_LEFT, BOTTOM_RIGHT, MIDDLE = (1, 1, 7, 7, "w"), (8, 8, 14, 14, "w"), (4, 4, 11, 11, "b")
UPPER, LOWER = (1, 1, 9, 9, "b"), (6, 6, 14, 14, "w")


def bring_to_front():
    return stacked(TOP_LEFT, BOTTOM_RIGHT, MIDDLE)


def send_to_back():
    return stacked(MIDDLE, TOP_LEFT, BOTTOM_RIGHT)


def bring_forward():
    return stacked(LOWER, UPPER)


def send_backward():
    return stacked(UPPER, LOWER)


# ---------------------------------------------------------------- groups


def two_shapes(g, dx):
    g.rect(2 - dx, 3 - dx, 7 - dx, 8 - dx, "k", "l")
    g.ellipse(7 + dx, 7 + dx, 13 + dx, 13 + dx, "y")


def group():
    g = Glyph()
    g.rect(0, 0, 15, 14, "k")
    for x, y in ((0, 0), (15, 0), (15, 14), (0, 14)):
        g.rect(x - 1, y - 1, x + 1, y + 1, "k", "k")
    two_shapes(g, 0)
    g.set(0, 15, "m")
    return g


def ungroup():
    # The shapes apart, the group's handles left without their frame.
    g = Glyph()
    for x, y in ((1, 1), (14, 1), (14, 13), (1, 13)):
        g.rect(x - 1, y - 1, x, y, "g", "g")
    two_shapes(g, 2)
    return g


# ---------------------------------------------------------------- edit


def cut():
    g = Glyph()
    g.art(0, 0, [
        "mmmkmmmmmmmmkmmm",
        "mmmkmmmmmmmmkmmm",
        "mmmkkmmmmmmkkmmm",
        "mmmmkmmmmmmkmmmm",
        "mmmmkkmmmmkkmmmm",
        "mmmmmkkmmkkmmmmm",
        "mmmmmmkkkkmmmmmm",
        "mmmmmmmkkmmmmmmm",
        "mmmmmmkkkkmmmmmm",
        "mmmkkkkmmkkkkmmm",
        "mmkbbbkmmkbbbkmm",
        "mkbkkkbkkbkkkbkm",
        "mkbkmkbkkbkmkbkm",
        "mkbkkkbkkbkkkbkm",
        "mmkbbbkmmkbbbkmm",
        "mmmkkkmmmmkkkmmm",
    ])
    return g


def sheet(g, x0, y0, x1, y1):
    g.rect(x0, y0, x1, y1, "k", "w")
    for y in range(y0 + 2, y1 - 1, 2):
        g.line(x0 + 2, y, x1 - 2, y, "g")


def copy():
    g = Glyph()
    sheet(g, 1, 1, 9, 11)
    sheet(g, 6, 4, 14, 14)
    return g


def paste():
    g = Glyph()
    g.rect(1, 2, 11, 14, "k", "e")
    g.rect(4, 1, 8, 3, "k", "g")
    sheet(g, 6, 6, 14, 15)
    g.set(0, 15, "m")
    return g


def clear():
    # An eraser rubbing out.
    g = Glyph()
    base = (3.5, 13.5)
    d = (1 / math.sqrt(2), -1 / math.sqrt(2))
    n = (1 / math.sqrt(2), 1 / math.sqrt(2))

    def frame(x, y):
        px, py = x - base[0], y - base[1]
        return px * d[0] + py * d[1], px * n[0] + py * n[1]

    g.shape(lambda x, y: 0 <= frame(x, y)[0] <= 14 and abs(frame(x, y)[1]) <= 3.2, "b")
    g.shape(lambda x, y: 0 <= frame(x, y)[0] <= 5.5 and abs(frame(x, y)[1]) <= 3.2, "p")
    g.shape(lambda x, y: 0 <= frame(x, y)[0] <= 14 and abs(frame(x, y)[1]) <= 3.2, None)
    g.line(9, 15, 15, 15, "g")
    g.line(0, 15, 1, 15, "m")
    return g


def select_all():
    g = Glyph()
    g.ants(0, 0, 15, 14)
    g.rect(3, 3, 7, 7, "k", "l")
    g.ellipse(8, 6, 12, 10, "y")
    g.polygon([(3, 12), (6, 8.5), (9, 12)], "b")
    g.set(0, 15, "m")
    return g


def properties():
    # A sheet of settings: a title bar over rows of names and values.
    g = Glyph()
    g.rect(0, 1, 15, 14, "k", "w")
    g.rect(0, 1, 15, 3, "k", "b")
    for y in (6, 9, 12):
        g.line(2, y, 5, y, "k")
        g.rect(7, y - 1, 13, y + 1, "g", "w")
    return g


GLYPHS = {
    "LAYER": layer,
    "MARKER": marker,
    "RECTANGLE": rectangle,
    "REGION": region,
    "RASTER": raster,
    "OUTILSDESELECTIONS": outils_de_selections,
    "LOCKADD": lock_add,
    "POINT": point,
    "LINE": line,
    "POLYGON": polygon,
    "VECTOR": vector,
    "CIRCLE": circle,
    "ELLIPSE": ellipse,
    "RATIOELLIPSE": ratio_ellipse,
    "INCREASESMOOTHNESS": increase_smoothness,
    "DECREASESMOOTHNESS": decrease_smoothness,
    "FREEHANDDRAW": free_hand_draw,
    "DRAGOBJECT": drag_object,
    "ONENODE": one_node,
    "MOVENODE": move_node,
    "ROTATEOBJECT": rotate_object,
    "DELETENODE": delete_node,
    "DELETEOBJECT": delete_object,
    "SHOWNUMBERS": show_numbers,
    "SHOWNODES": show_nodes,
    "FLIPHORIZONTAL": flip_horizontal,
    "FLIPVERTICAL": flip_vertical,
    "BRINGTOFRONT": bring_to_front,
    "SENDTOBACK": send_to_back,
    "BRINGFORWARD": bring_forward,
    "SENDBACKWARD": send_backward,
    "GROUP": group,
    "UNGROUP": ungroup,
    "CUT": cut,
    "COPY": copy,
    "PASTE": paste,
    "CLEAR": clear,
    "SELECTALL": select_all,
    "PROPERTIES": properties,
}


def write(key, g):
    rows = g.text()
    assert len(rows) == N and all(len(r) == N for r in rows), key
    assert rows[N - 1][0] == "m", key + ": the bottom-left pixel is the transparent colour"
    used = [c for c in PALETTE if any(c in r for r in rows)]
    lines = ["/* XPM */", "static const char* %s[] = {" % key.lower(), '"%d %d %d 1",' % (N, N, len(used))]
    lines += ['"%s c %s",' % (c, PALETTE[c]) for c in used]
    lines += ['"%s",' % r for r in rows]
    lines[-1] = lines[-1][:-1] + "};"
    with open(os.path.join(OUT, key + ".xpm"), "w") as f:
        f.write("\n".join(lines) + "\n")


def main():
    for key, draw in GLYPHS.items():
        write(key, draw())


if __name__ == "__main__":
    main()
