#!/usr/bin/env python3
"""Writes framework/resources/iconSheet.svg, the program's icon sheet.

Every icon is drawn in a 32 x 32 square as filled outlines (non-zero winding): solid parts wind
clockwise on screen, holes anticlockwise. Strokes are built from one quad per segment with round
joints, so overlapping pieces simply merge. The icons are laid out in a grid so that the sheet can
be looked at as a picture; the program scales each outline to fit wherever it draws it.

Run from the repository root: python3 scripts/make_icon_sheet.py
"""

import math
import os

CELL = 40
COLUMNS = 8


def area(poly):
    return 0.5 * sum(poly[i][0] * poly[(i + 1) % len(poly)][1] - poly[(i + 1) % len(poly)][0] * poly[i][1]
                     for i in range(len(poly)))


def solid(poly):
    return poly if area(poly) > 0 else poly[::-1]


def hole(poly):
    return poly if area(poly) < 0 else poly[::-1]


def point_on(cx, cy, r, degrees):
    a = math.radians(degrees)
    return (cx + r * math.cos(a), cy + r * math.sin(a))


def arc(cx, cy, r, a0, a1, steps=None):
    steps = steps or max(4, int(abs(a1 - a0) / 8))
    return [point_on(cx, cy, r, a0 + (a1 - a0) * i / steps) for i in range(steps + 1)]


def circle(cx, cy, r, steps=36):
    return arc(cx, cy, r, 0, 360, steps)[:-1]


def rect(x, y, w, h):
    return [(x, y), (x + w, y), (x + w, y + h), (x, y + h)]


def round_rect(x, y, w, h, r):
    pts = []
    for cx, cy, a0 in ((x + w - r, y + r, -90), (x + w - r, y + h - r, 0), (x + r, y + h - r, 90), (x + r, y + r, 180)):
        pts += arc(cx, cy, r, a0, a0 + 90, 6)
    return pts


def band(cx, cy, r, width, a0, a1):
    """A thick arc with square ends, from angle a0 to a1 (degrees, clockwise on screen)."""
    outer = arc(cx, cy, r + width / 2, a0, a1)
    inner = arc(cx, cy, r - width / 2, a1, a0)
    return [solid(outer + inner)]


def ring(cx, cy, r_out, r_in):
    return [solid(circle(cx, cy, r_out)), hole(circle(cx, cy, r_in))]


def stroke(points, width, caps=True, joint_angle=10.0):
    """A polyline of the given width with round joints and (optionally) round caps."""
    shapes = []
    hw = width / 2
    for (x0, y0), (x1, y1) in zip(points, points[1:]):
        dx, dy = x1 - x0, y1 - y0
        length = math.hypot(dx, dy)
        if length == 0:
            continue
        nx, ny = -dy / length * hw, dx / length * hw
        shapes.append(solid([(x0 + nx, y0 + ny), (x1 + nx, y1 + ny), (x1 - nx, y1 - ny), (x0 - nx, y0 - ny)]))
    for i in range(1, len(points) - 1):
        (ax, ay), (bx, by), (cx, cy) = points[i - 1], points[i], points[i + 1]
        turn = abs(math.degrees(math.atan2(cy - by, cx - bx) - math.atan2(by - ay, bx - ax)))
        turn = min(turn, 360 - turn)
        if turn > joint_angle:
            shapes.append(solid(circle(bx, by, hw, 16)))
    if caps:
        shapes.append(solid(circle(*points[0], hw, 16)))
        shapes.append(solid(circle(*points[-1], hw, 16)))
    return shapes


def smooth_stroke(points, width):
    """One outline around a gently bending polyline, with round caps: cleaner edges than a
    union of pieces. The bend radius must stay above half the width."""
    hw = width / 2

    def normal(a, b):
        dx, dy = b[0] - a[0], b[1] - a[1]
        length = math.hypot(dx, dy)
        return (-dy / length, dx / length)

    normals = [normal(a, b) for a, b in zip(points, points[1:])]
    left, right = [], []
    for i, (x, y) in enumerate(points):
        n0 = normals[max(i - 1, 0)]
        n1 = normals[min(i, len(normals) - 1)]
        nx, ny = n0[0] + n1[0], n0[1] + n1[1]
        length = math.hypot(nx, ny)
        nx, ny = nx / length, ny / length
        scale = hw / max(nx * n1[0] + ny * n1[1], 0.5)
        left.append((x + nx * scale, y + ny * scale))
        right.append((x - nx * scale, y - ny * scale))

    def cap(centre, n, forward):
        a = math.degrees(math.atan2(n[1], n[0]))
        return arc(centre[0], centre[1], hw, a, a + (180 if forward else -180), 10)[1:-1]

    end_cap = cap(points[-1], normals[-1], True)
    start_cap = cap(points[0], (-normals[0][0], -normals[0][1]), True)
    return [solid(left + end_cap + right[::-1] + start_cap)]


def segment(p, q, width, caps=True):
    return stroke([p, q], width, caps)


def curve(fn, x0=3.0, x1=29.0, steps=40):
    return [(x0 + (x1 - x0) * i / steps, fn(x0 + (x1 - x0) * i / steps)) for i in range(steps + 1)]


def fit(points, x0, y0, x1, y1):
    """Maps points drawn in the 32 x 32 square into the box (x0, y0)-(x1, y1)."""
    return [(x0 + (x - 3) / 26 * (x1 - x0), y0 + (y - 3) / 26 * (y1 - y0)) for x, y in points]


def triangle(a, b, c):
    return [solid([a, b, c])]


# ---------------------------------------------------------------------------------------------
# Arrows used by several icons.

def double_arrow_horizontal(y, x0, x1, size):
    return ([solid(rect(x0 + size, y - size * 0.22, x1 - x0 - 2 * size, size * 0.44))]
            + triangle((x0, y), (x0 + size * 1.2, y - size * 0.75), (x0 + size * 1.2, y + size * 0.75))
            + triangle((x1, y), (x1 - size * 1.2, y + size * 0.75), (x1 - size * 1.2, y - size * 0.75)))


def double_arrow_vertical(x, y0, y1, size):
    return ([solid(rect(x - size * 0.22, y0 + size, size * 0.44, y1 - y0 - 2 * size))]
            + triangle((x, y0), (x + size * 0.75, y0 + size * 1.2), (x - size * 0.75, y0 + size * 1.2))
            + triangle((x, y1), (x - size * 0.75, y1 - size * 1.2), (x + size * 0.75, y1 - size * 1.2)))


# ---------------------------------------------------------------------------------------------
# Filter responses, drawn in the 32 x 32 square with x from 3 to 29.

def logistic(x, centre, steep):
    return 1.0 / (1.0 + math.exp(-(x - centre) / steep))


RESPONSES = {
    "lp": lambda x: 10 + 17 * logistic(x, 20, 2.2) - 3 * math.exp(-((x - 17.5) / 2.2) ** 2),
    "hp": lambda x: 10 + 17 * (1 - logistic(x, 12, 2.2)) - 3 * math.exp(-((x - 14.5) / 2.2) ** 2),
    "bp": lambda x: 27 - 21 * math.exp(-((x - 16) / 4.5) ** 2),
    "pk": lambda x: 22 - 16 * math.exp(-((x - 16) / 4.0) ** 2),
    "nt": lambda x: 8 + 20 * math.exp(-((x - 16) / 2.2) ** 2),
    "ls": lambda x: 8 + 14 * logistic(x, 16, 2.0),
    "hs": lambda x: 22 - 14 * logistic(x, 16, 2.0),
}


def response(kind, x0=3, y0=3, x1=29, y1=29):
    return stroke(fit(curve(RESPONSES[kind]), x0, y0, x1, y1), 3.2)


def response_freq(kind):
    return response(kind, 3, 2, 29, 21) + double_arrow_horizontal(27, 4, 28, 4)


def response_gain(kind):
    return response(kind, 2, 3, 21, 29) + double_arrow_vertical(27, 4, 28, 4)


# ---------------------------------------------------------------------------------------------
# The icons.

def gear():
    pts = []
    teeth = 8
    for i in range(teeth):
        base = i * 360 / teeth
        for a, r in ((-22.5, 10.5), (-12, 10.5), (-8, 14.5), (8, 14.5), (12, 10.5)):
            pts.append(point_on(16, 16, r, base + a))
    return [solid(pts), hole(circle(16, 16, 4.5))]


def star():
    pts = [point_on(16, 17, 14.5 if i % 2 == 0 else 6.0, -90 + i * 36) for i in range(10)]
    return [solid(pts)]


def drop(cx, cy, r, tip_y):
    d = cy - tip_y
    angle = math.degrees(math.acos(r / d))
    return [(cx, tip_y)] + arc(cx, cy, r, -90 + angle, 270 - angle)


def letter_paths():
    return {
        "c_left": stroke([(10, 5), (10, 27), (24, 27)], 4),
        "c_right": stroke([(10, 27), (10, 5), (17, 5)] + arc(17, 11, 6, -90, 90)[1:] + [(10, 17)], 4)
                   + segment((16, 17), (24, 27), 4),
        "c_mid": stroke([(6, 27), (6, 5), (16, 19), (26, 5), (26, 27)], 4),
        "c_side": smooth_stroke(arc(16, 10.5, 5.5, 25, -270) + arc(16, 21.5, 5.5, -90, 155)[1:], 4),
    }


def icons():
    icon = {}

    icon["solo"] = (band(16, 18, 11, 3, 180, 360)
                    + [solid(round_rect(3, 16, 7, 12, 2)), solid(round_rect(22, 16, 7, 12, 2))])
    icon["power"] = band(16, 17.5, 10.5, 3.6, -60, 240) + segment((16, 4), (16, 15), 3.6)
    icon["delete"] = ([solid(rect(5, 7, 22, 3)), solid(rect(12, 3.5, 8, 3.5)),
                       solid([(7.5, 12), (24.5, 12), (22.5, 29.5), (9.5, 29.5)])]
                      + [hole(rect(x, 15, 1.8, 11.5)) for x in (11.6, 15.1, 18.6)])
    icon["x"] = segment((7, 7), (25, 25), 4.5) + segment((25, 7), (7, 25), 4.5)
    icon["gear"] = gear()
    icon["logo"] = ([solid(circle(14, 18, 12.5)), hole(circle(14, 18, 9.5)), solid(circle(14, 18, 8.5)),
                     hole(circle(14, 18, 2.2))]
                    + segment((29, 3), (22.5, 12.5), 2.4) + [solid(circle(29, 3, 2.2))])
    icon["star"] = star()
    icon["clock"] = (ring(16, 16, 14, 11.2) + segment((16, 16), (16, 7.5), 2.6)
                     + segment((16, 16), (22, 19.5), 2.6))
    icon["volume"] = ([solid([(3, 12), (9, 12), (16, 5), (16, 27), (9, 20), (3, 20)])]
                      + band(16, 16, 6, 2.6, -45, 45) + band(16, 16, 11, 2.6, -50, 50))
    icon["lock"] = ([solid(round_rect(6, 14, 20, 16, 2.5))] + band(16, 12, 6.5, 3, 180, 360)
                    + [solid(rect(8, 12, 3, 3)), solid(rect(21, 12, 3, 3)),
                       hole(circle(16, 20.5, 2.4)), hole(rect(15, 23, 2, 3.5))])
    icon["save"] = [solid([(4, 4), (24, 4), (28, 8), (28, 28), (4, 28)]),
                    hole(rect(8, 17, 16, 8.5)), hole(rect(9, 4.01, 13, 8)), solid(rect(17, 5.5, 3, 5))]
    icon["load"] = [solid([(3, 6), (12, 6), (14.5, 9), (27, 9), (27, 13.5), (7.3, 13.5), (3, 23.5)]),
                    solid([(3.5, 27.5), (8.5, 15.5), (30.5, 15.5), (25.5, 27.5)])]
    icon["snapshot"] = [solid(round_rect(3, 10, 26, 18, 3)), solid([(11, 6), (21, 6), (23.5, 10.5), (8.5, 10.5)]),
                        hole(circle(16, 18.5, 6.5)), solid(circle(16, 18.5, 4)), hole(rect(23, 12.5, 3, 2))]
    icon["left"] = triangle((23, 3), (23, 29), (8, 16))
    icon["right"] = triangle((9, 3), (24, 16), (9, 29))
    box = [solid(round_rect(3, 3, 26, 26, 3)), hole(rect(6.5, 6.5, 19, 19))]
    icon["checked"] = box + stroke([(9.5, 16.5), (14, 21), (23, 10.5)], 3.6)
    icon["semiChecked"] = box + [solid(rect(10, 14.2, 12, 3.6))]
    icon["user"] = [solid(circle(16, 9.5, 6.5)), solid(arc(16, 31, 12.5, 180, 360) + [(28.5, 31)])]
    icon["top"] = ([solid(rect(5, 3, 22, 3.5))] + triangle((6.5, 17), (16, 8.5), (25.5, 17))
                   + [solid(rect(13.9, 15, 4.2, 14))])
    icon["bottom"] = ([solid(rect(5, 25.5, 22, 3.5))] + triangle((25.5, 15), (16, 23.5), (6.5, 15))
                      + [solid(rect(13.9, 3, 4.2, 14))])
    outer_drop = drop(16, 20, 9, 3)
    inner_drop = [(16 + (x - 16) * 0.6, 20 + (y - 20) * 0.6 + 0.8) for x, y in outer_drop]
    icon["dry"] = [solid(outer_drop), hole(inner_drop)] + segment((4, 29), (28, 5), 2.8)
    icon["loop"] = band(16, 16.5, 10, 3.6, 0, 262) + triangle((24, 6.5), (15.5, 0.8), (15.5, 12.2))
    icon["jack"] = (triangle((14.3, 8.5), (16, 2.5), (17.7, 8.5))
                    + [solid(rect(14.3, 9.7, 3.4, 6.3)), solid(rect(11.5, 16, 9, 3)),
                       solid(round_rect(11, 19, 10, 9, 2)), solid(rect(14.5, 28, 3, 4))])
    icon["q"] = ring(15.5, 15, 12.5, 8.6) + segment((19.5, 21), (27, 29), 3.8)
    icon["eqFreq"] = double_arrow_horizontal(16, 3, 29, 6)
    icon["eqGain"] = double_arrow_vertical(16, 3, 29, 6)
    icon["empty"] = ring(16, 16, 11.5, 8.5) + segment((6, 27), (26, 5), 3)

    for kind in ("bp", "hp", "hs", "lp", "ls", "nt", "pk"):
        icon[kind] = response(kind)
        icon[kind + "-freq"] = response_freq(kind)
    for kind in ("hs", "ls", "pk"):
        icon[kind + "-gain"] = response_gain(kind)

    icon["c_all"] = ring(11, 16, 9.5, 6.8) + ring(21, 16, 9.5, 6.8)
    icon.update(letter_paths())
    return icon


def path_data(shapes, dx, dy):
    parts = []
    for poly in shapes:
        pts = ["%.2f,%.2f" % (x + dx, y + dy) for x, y in poly]
        parts.append("M" + " L".join(pts) + "Z")
    return " ".join(parts)


def main():
    all_icons = icons()
    rows = (len(all_icons) + COLUMNS - 1) // COLUMNS
    lines = [
        '<?xml version="1.0" encoding="UTF-8"?>',
        '<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="0 0 %d %d">'
        % (COLUMNS * CELL, rows * CELL, COLUMNS * CELL, rows * CELL),
        '  <defs/>',
        '  <metadata>Quelix icon sheet: one filled outline per icon, 32 x 32 each.</metadata>',
        '  <g id="layer1" fill="#303030">',
    ]
    for index, (name, shapes) in enumerate(all_icons.items()):
        dx = (index % COLUMNS) * CELL + 4
        dy = (index // COLUMNS) * CELL + 4
        lines.append('    <path id="%s" d="%s"/>' % (name, path_data(shapes, dx, dy)))
    lines += ['  </g>', '</svg>', '']

    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    with open(os.path.join(root, "framework", "resources", "iconSheet.svg"), "w") as f:
        f.write("\n".join(lines))


if __name__ == "__main__":
    main()
