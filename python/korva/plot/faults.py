"""The surface projection of the source rectangles, in korva's (x, y).

A rectangle's reference point (xs, ys, zs) is the upper corner at the start
of the strike. The strike is measured from the x axis (north) towards the y
axis (east), the geographic azimuth, so the rectangle extends `length` along
(cos s, sin s) and `width` down the dip; with z positive down the down-dip
direction projects horizontally onto (-sin s, cos s), the strike direction
turned 90 degrees clockwise: the fault dips to the right of its strike,
shortened by cos(dip).
"""

import math


class Trace:
    """Plan view of one rectangle: its upper edge and its projected outline."""

    def __init__(self, upper, outline, depth):
        self.upper = upper  # two points (x, y): the upper edge, or one point
        self.outline = outline  # four corners, two ends of a dip line, or None
        self.depth = depth  # depth of the upper edge, m


def trace(rect):
    s = math.radians(rect.strike)
    d = math.radians(rect.dip)
    along = (math.cos(s), math.sin(s))
    down = (-math.sin(s), math.cos(s))
    horizontal = rect.width * math.cos(d)
    p0 = (rect.xs, rect.ys)
    p1 = (p0[0] + rect.length * along[0], p0[1] + rect.length * along[1])
    p2 = (p1[0] + horizontal * down[0], p1[1] + horizontal * down[1])
    p3 = (p0[0] + horizontal * down[0], p0[1] + horizontal * down[1])
    upper = [p0, p1] if rect.length > 0 else [p0]
    # cos(90°) is about 6e-17 in floating point: a vertical rectangle has no
    # projected width worth drawing.
    if abs(horizontal) <= 1e-9 * max(rect.length, rect.width):
        outline = None  # a horizontal line, a vertical plane's trace, or a point
    elif rect.length > 0:
        outline = [p0, p1, p2, p3]
    else:
        outline = [p0, p3]  # a line down the dip seen from above
    return Trace(upper, outline, rect.zs)


def cut(rect, depth):
    """The line where the horizontal plane at `depth` cuts the rectangle, two
    points (x, y), or None where it does not (above its upper edge, below its
    lower one, a horizontal rectangle lying in no single line of it, a line
    source)."""
    s, d = math.radians(rect.strike), math.radians(rect.dip)
    sin_dip = math.sin(d)
    if rect.length <= 0 or rect.width <= 0 or abs(sin_dip) < 1e-9:
        return None
    down_dip = (depth - rect.zs) / sin_dip  # along the rectangle's width
    if not 0.0 <= down_dip <= rect.width * (1 + 1e-12):
        return None
    h = down_dip * math.cos(d)  # the same, projected on the map
    a = (rect.xs - h * math.sin(s), rect.ys + h * math.cos(s))
    return [a, (a[0] + rect.length * math.cos(s), a[1] + rect.length * math.sin(s))]


def outlines(rects):
    """One outline per planar fault of a slip model cut into patches: the
    rectangles grouped by their plane (strike, dip and the line where the
    plane reaches the surface), each group's projected corners wrapped in
    their convex hull, with the upper edges of its shallowest patches.
    Returns (ring, upper edges) per group, ring a list of points (x, y)."""
    groups = {}
    for r in rects:
        groups.setdefault(_plane(r), []).append(r)
    out = []
    for members in groups.values():
        corners = []
        for r in members:
            t = trace(r)
            corners.extend(t.upper + (t.outline or []))
        top = min(r.zs for r in members)
        shallowest = [trace(r).upper for r in members if r.zs <= top + 1e-6 * max(1.0, abs(top))]
        out.append((_hull(corners), [u for u in shallowest if len(u) == 2]))
    return out


def _plane(r):
    """A key shared by rectangles of one plane: strike and dip to 0.01
    degree, and the plane's offset across the strike at the surface to the
    metre (a horizontal plane: its depth)."""
    s, d = math.radians(r.strike), math.radians(r.dip)
    across = -r.xs * math.sin(s) + r.ys * math.cos(s)
    offset = r.zs if abs(math.sin(d)) < 1e-9 else across - r.zs * math.cos(d) / math.sin(d)
    return round(r.strike % 360.0, 2), round(r.dip, 2), round(offset)


def _hull(points):
    """Convex hull of points (x, y), counter-clockwise (Andrew's monotone chain)."""
    pts = sorted(set(points))
    if len(pts) <= 2:
        return pts

    def turn(o, a, b):
        # Points on an edge, within rounding, are not corners: the patches'
        # corners along a fault's rim lie on its outline's straight sides.
        cross = (a[0] - o[0]) * (b[1] - o[1]) - (a[1] - o[1]) * (b[0] - o[0])
        size = math.hypot(a[0] - o[0], a[1] - o[1]) * math.hypot(b[0] - o[0], b[1] - o[1])
        return 0.0 if abs(cross) <= 1e-9 * size else cross

    lower, upper = [], []
    for p in pts:
        while len(lower) >= 2 and turn(lower[-2], lower[-1], p) <= 0:
            lower.pop()
        lower.append(p)
    for p in reversed(pts):
        while len(upper) >= 2 and turn(upper[-2], upper[-1], p) <= 0:
            upper.pop()
        upper.append(p)
    return lower[:-1] + upper[:-1]
