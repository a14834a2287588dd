#!/usr/bin/python3
"""Writes tests/okada/line_table.inc: the field of lines of zero length (a
line along the dip: a thin rectangle of extent eps = 1e-6 of its width along
strike, carrying slip/eps) at 80 digits (okada_mp.py), with the offset from
the line's far end kept exact, at stations from 1 to 100 widths along strike
on both sides, at the surface and at depth. The thin extent enters as the
difference of the two ends' terms, which is what single precision cannot
resolve far away. Needs mpmath; the suite only reads the table. Run it by
hand after a change of the cases (about 1 s):

    python3 tests/okada/reference/make_line_table.py > tests/okada/line_table.inc
"""

import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import okada_mp  # noqa: E402
from okada_mp import mp, single  # noqa: E402

mp.dps = 80
ALPHA = single(2 / 3)
DEG = 0.01745329238474369  # the routes' degree factor: pi/180 in single precision


def cases():
    """(label, station x y z in the line's frame, depth, dip, width, slip, rake, opening)."""
    out = []
    lines = [
        # label, depth of the upper end, dip, width, slip, rake, opening
        ('buried dip-slip', 2000.0, 60.0, 1000.0, 1.0, 90.0, 0.0),
        ('surface strike-slip', 0.0, 90.0, 500.0, 1.0, 0.0, 0.0),
        ('shallow dike', 300.0, 75.0, 2000.0, 0.0, 0.0, 1.0),
    ]
    for label, depth, dip, width, slip, rake, opening in lines:
        for k in (1, 3, 10, 17, 30, 100, -3, -30):
            for y, z in ((0.3 * width, 0.0), (-0.7 * width, -0.5 * width)):
                out.append((label, (single(k * width), single(y), single(z)), depth, dip, width, slip, rake, opening))
    return out


def kernel_arguments(depth, dip, width, slip, rake, opening):
    """dc3d's arguments for the line, as the routes form them."""
    eps = single(width * 1e-6)
    d1 = single(slip * math.cos(rake * DEG))
    d2 = single(slip * math.sin(rake * DEG))
    d3 = single(opening)
    return (single(depth), single(dip), 0.0, eps, -single(width), 0.0, single(d1 / eps), single(d2 / eps),
            single(d3 / eps))


def fmt(v):
    return repr(float(v))


def main():
    print('// Lines of zero length (the cases of tests/okada/reference/make_line_table.py)')
    print('// evaluated with 80 digits, the offset from the far end exact; written by')
    print('// that script. label, station x y z (the line\'s frame), depth, dip, width,')
    print('// slip, rake, opening; results ux uy uz uxx uyx uzx uxy uyy uzy uxz uyz uzz.')
    for label, (x, y, z), depth, dip, width, slip, rake, opening in cases():
        dp, dd, al1, al2, aw1, aw2, d1, d2, d3 = kernel_arguments(depth, dip, width, slip, rake, opening)
        u = okada_mp.dc3d(ALPHA, x, y, z, dp, dd, al1, al2, aw1, aw2, d1, d2, d3, far_end_exact=True)
        head = ', '.join(fmt(v) for v in (x, y, z, depth, dip, width, slip, rake, opening))
        vals = ', '.join('%.17g' % float(v) for v in u)
        print('{"%s", {%s},\n {%s}},' % (label, head, vals))


if __name__ == '__main__':
    main()
