#!/usr/bin/python3
"""Writes tests/okada/high_precision_table.inc: dc3d at 80 digits (okada_mp.py)
for the stations where double precision is hard pressed: dips near the
vertical on either side of it and with either sign of the sine, stations near
an edge (a surface trace, a buried edge, a side edge, a corner) and in the
plane of a rectangle beyond the ends of its edges, each case with its slip and
again as an opening of 1. It needs mpmath (Debian's
python3-mpmath); the suite itself only reads the table. Run it by hand after
a change of the cases (about 2 s):

    python3 tests/okada/reference/make_table.py > tests/okada/high_precision_table.inc
"""

import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import okada_mp  # noqa: E402
from okada_mp import mp, single  # noqa: E402

mp.dps = 80
ALPHA = single(2 / 3)


def rake_slip(rake):
    rad = rake * 0.01745329238474369
    return single(math.cos(rad)), single(math.sin(rad))


def cases():
    out = []

    def add(group, x, y, z, depth, dip, al1, al2, aw1, aw2, d1, d2):
        # Each case with its slip and again as an opening of 1 (the tensile
        # terms meet the same cancellations).
        for disl in ((d1, d2, 0.0), (0.0, 0.0, 1.0)):
            out.append((group, [ALPHA] + [single(v) for v in (x, y, z, depth, dip, al1, al2, aw1, aw2) + disl]))

    # Near the vertical: a rectangle of 500 x 100 m at 100 m depth slipping at
    # rake 30 (the route's frame at strike 0: x = X + 250, y = -Y), seen from
    # 10 km and from near by, at dips on both sides of 90 degrees, with a
    # negative sine, and across the threshold of the near-vertical forms
    # (cos 1/4, 75.52 degrees).
    d1, d2 = rake_slip(30)
    dips = [75, 75.6, 80, 85, 88, 89, 89.9, 89.99, 89.999, 89.9999, 90, 90.0001, 90.001, 90.1, 92, 97, 104, 106,
            -89.9999, -89.999, -89.9, -86, 269.999, 270.0001, -90]
    for dip in dips:
        for (X, Y) in ((0, 10000), (10000, 0), (7071, 7071), (0, 100), (250, -50), (125, 30)):
            add('near-vertical', X + 250, -Y, 0, 100, dip, 0, 500, -100, 0, d1, d2)
        add('near-vertical', 300, -40, -60, 100, dip, 0, 500, -100, 0, d1, d2)
    # A surface-breaking steep fault, surface and buried stations.
    for dip in (89.999, 89.99, 90.01, -89.995):
        for (x, y, z) in ((500, 300, 0), (-200, -50, 0), (1200, 10, -300), (40, -700, -20)):
            add('near-vertical', x, y, z, 0, dip, 0, 1000, -500, 0, 0.6, -0.8)

    # Beside the middle of the trace of a 10 x 10 km vertical strike-slip
    # fault, beyond the band of its edge (2^-21 x 10 km = 4.8 mm).
    for off in (5e-3, 1e-2, 0.1, 1, -0.01, -1):
        add('edge', 5000, off, 0, 0, 90, 0, 1e4, -1e4, 0, 1, 0)
        add('edge', 5000, off, 0, 0, 90, 0, 1e4, -1e4, 0, 0, 1)
    # A surface-breaking fault dipping 60 degrees: beside its trace.
    for off in (0.01, 0.1, 1, -0.02):
        add('edge', 2000, off, 0, 0, 60, 0, 4000, -3000, 0, 0.5, 1)
    # A buried rectangle: beside its upper edge, its lower edge, a side edge
    # and a corner, from 1 cm to 10 m.
    c60, s60 = math.cos(math.radians(60)), math.sin(math.radians(60))
    for off in (0.01, 0.3, 10):
        add('edge', 1500, off * s60, -2000 - off * c60, 2000, 60, 0, 3000, -2000, 0, 1, 0.5)  # upper edge, normal
        add('edge', 1500, -off, -2000, 2000, 60, 0, 3000, -2000, 0, 1, 0.5)  # upper edge, level
        w = -2000
        add('edge', 700, w * c60 + off * s60, -2000 + w * s60 - off * c60, 2000, 60, 0, 3000, -2000, 0, 1, 0.5)
        add('edge', -off, -1000 * c60, -2000 - 1000 * s60, 2000, 60, 0, 3000, -2000, 0, 1, 0.5)  # side edge
        add('edge', 3000 + off, off, -2000, 2000, 60, 0, 3000, -2000, 0, 1, 0.5)  # corner

    # In the plane of a vertical rectangle beyond the ends of its edges, on
    # the line of an edge and just off it, for a small and a large rectangle:
    # R + xi (beyond x = al1) and R + eta (below the lower edge) cancel there.
    for scale in (1.0, 1000.0):
        for off in (0, 1e-4, 1e-2, 0.3):
            o = off * scale
            add('prolongation', -1 * scale, o, -4 * scale, 4 * scale, 90, 0, 3 * scale, -2 * scale, 0, 1, 1)
            add('prolongation', -2.5 * scale, o, -6 * scale, 4 * scale, 90, 0, 3 * scale, -2 * scale, 0, 1, 1)
            add('prolongation', 0, o, -7.5 * scale, 4 * scale, 90, 0, 3 * scale, -2 * scale, 0, 1, 1)
            add('prolongation', 3 * scale, o + 1e-3 * scale, -9 * scale, 4 * scale, 90, 0, 3 * scale, -2 * scale, 0,
                1, 1)
        # and beside a dipping one.
        for off in (1e-3, 0.1):
            add('prolongation', -2 * scale, -2 * scale * c60 + off * scale * s60,
                -2 * scale - 2 * scale * s60 - off * scale * c60, 2 * scale, 60, 0, 3 * scale, -2 * scale, 0, 0.3, 1)
    return out


def fmt_float(v):
    s = repr(v)
    return s + ('f' if ('.' in s or 'e' in s) else '.0f')


def main():
    print('// dc3d of the cases in tests/okada/reference/make_table.py, evaluated with')
    print('// 80 digits; written by that script. Inputs are single-precision numbers;')
    print('// results ux uy uz uxx uyx uzx uxy uyy uzy uxz uyz uzz.')
    for group, a in cases():
        u = okada_mp.dc3d(*a)
        args = ', '.join(fmt_float(v) for v in a)
        vals = ', '.join('%.17g' % float(v) for v in u)
        print('{"%s", {%s},\n {%s}},' % (group, args, vals))


if __name__ == '__main__':
    main()
