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
