"""High-precision evaluation of the finite rectangular source of Okada (1992).

The formulas of the A, B and C kernels evaluated with mpmath at many digits
(50 by default), with the true sine and cosine of the dip (no clamp to the
vertical), so that cancellation between large terms costs nothing: near an
edge (R + xi or R + eta small), at near-vertical dips (the 1/cos(dip) terms
of B) and across the corner sums.
This is the reference that the double-precision kernels are tested against;
make_table.py writes its values into a C++ table. The conventions of the
library that change the function itself are kept: offsets xi and q below
1e-6 in magnitude are exactly 0, and the single-precision differences x - al
and depth +- z are rounded to single precision.

The two corners of an edge beyond its negative end (both xi negative, where
R + xi is small or, on the prolongation of the edge, 0) take the reflected
forms: the functions of -xi, negated, which differ from the true ones by a
function of eta and q alone that cancels exactly between the two corners
(X11(xi) + X11(-xi) = 2/(eta^2 + q^2) and so on). Likewise for eta.
"""

import struct

from mpmath import mp, mpf, sqrt, atan, log, sin, cos, pi

mp.dps = 50

# The degree factor of the dip: pi/180 in double precision.
DEG = mpf(0.017453292519943295)

# The clamp of dccon0 is left out: near-vertical dips keep their own sine and
# cosine.


def single(v):
    """v rounded to single precision (to nearest, as a float32 operation)."""
    return struct.unpack('f', struct.pack('f', float(v)))[0]


def dip_constants(alpha, dip):
    a = mpf(alpha)
    ang = mpf(dip) * DEG
    sd, cd = sin(ang), cos(ang)
    return dict(alp1=(1 - a) / 2, alp2=a / 2, alp3=(1 - a) / a, alp4=1 - a, alp5=a,
                sd=sd, cd=cd, sdsd=sd * sd, cdcd=cd * cd, sdcd=sd * cd)


def corner_constants(xi, et, q, c0, kxi=False, ket=False):
    sd, cd = c0['sd'], c0['cd']
    c = {}
    c['xi2'], c['et2'], c['q2'] = xi * xi, et * et, q * q
    c['r2'] = c['xi2'] + c['et2'] + c['q2']
    r = c['r'] = sqrt(c['r2'])
    c['r3'] = r * c['r2']
    c['r5'] = c['r3'] * c['r2']
    y = c['ytil'] = et * cd + q * sd
    d = c['dtil'] = et * sd - q * cd
    c['theta'] = mpf(0) if q == 0 else atan(xi * et / (q * r))
    for name, v, flag, other in (('x', xi, kxi, 'et2'), ('y', et, ket, 'xi2')):
        sg = -1 if flag else 1
        rv = r + sg * v
        f11 = 1 / (r * rv)
        c['log' + ('xi' if name == 'x' else 'et')] = sg * log(rv)
        c[name + '11'] = sg * f11
        c[name + '32'] = sg * (rv + r) * f11 ** 2 / r
        c[name + '53'] = sg * (8 * c['r2'] + 9 * r * sg * v + 3 * v * v) * f11 ** 3 / c['r2']
    c['ey'] = sd / r - y * q / c['r3']
    c['ez'] = cd / r + d * q / c['r3']
    c['fy'] = d / c['r3'] + c['xi2'] * c['y32'] * sd
    c['fz'] = y / c['r3'] + c['xi2'] * c['y32'] * cd
    c['gy'] = 2 * c['x11'] * sd - y * q * c['x32']
    c['gz'] = 2 * c['x11'] * cd + d * q * c['x32']
    return c


def ua(xi, et, q, d1, d2, c0, c2, d3=0):
    a1, a2, sd, cd = c0['alp1'], c0['alp2'], c0['sd'], c0['cd']
    r, r3, q2, xi2 = c2['r'], c2['r3'], c2['q2'], c2['xi2']
    y, d, tt = c2['ytil'], c2['dtil'], c2['theta']
    x11, y11, y32 = c2['x11'], c2['y11'], c2['y32']
    u = [mpf(0)] * 12
    if d1 != 0:
        du = [tt / 2 + a2 * xi * q * y11,
              a2 * q / r,
              a1 * c2['loget'] - a2 * q2 * y11,
              -a1 * q * y11 - a2 * xi2 * q * y32,
              -a2 * xi * q / r3,
              a1 * xi * y11 + a2 * xi * q2 * y32,
              a1 * xi * y11 * sd + a2 * xi * c2['fy'] + d * x11 / 2,
              a2 * c2['ey'],
              a1 * (cd / r + q * y11 * sd) - a2 * q * c2['fy'],
              a1 * xi * y11 * cd + a2 * xi * c2['fz'] + y * x11 / 2,
              a2 * c2['ez'],
              -a1 * (sd / r - q * y11 * cd) - a2 * q * c2['fz']]
        u = [ui + d1 / (2 * pi) * di for ui, di in zip(u, du)]
    if d2 != 0:
        du = [a2 * q / r,
              tt / 2 + a2 * et * q * x11,
              a1 * c2['logxi'] - a2 * q2 * x11,
              -a2 * xi * q / r3,
              -q * y11 / 2 - a2 * et * q / r3,
              a1 / r + a2 * q2 / r3,
              a2 * c2['ey'],
              a1 * d * x11 + xi * y11 * sd / 2 + a2 * et * c2['gy'],
              a1 * y * x11 - a2 * q * c2['gy'],
              a2 * c2['ez'],
              a1 * y * x11 + xi * y11 * cd / 2 + a2 * et * c2['gz'],
              -a1 * d * x11 - a2 * q * c2['gz']]
        u = [ui + d2 / (2 * pi) * di for ui, di in zip(u, du)]
    if d3 != 0:
        et_, fy, fz, gy, gz = et, c2['fy'], c2['fz'], c2['gy'], c2['gz']
        ty = d * x11 + xi * y11 * sd  # d(theta)/dy
        tz = y * x11 + xi * y11 * cd  # d(theta)/dz
        du = [-a1 * c2['loget'] - a2 * q2 * y11,
              -a1 * c2['logxi'] - a2 * q2 * x11,
              tt / 2 - a2 * q * (et_ * x11 + xi * y11),
              -a1 * xi * y11 + a2 * xi * q2 * c2['y32'],
              -a1 / r + a2 * q2 / r3,
              -a1 * q * y11 - a2 * q2 * q * c2['y32'],
              -a1 * (cd / r + q * y11 * sd) - a2 * q * fy,
              -a1 * y * x11 - a2 * q * gy,
              ty / 2 + a2 * (ty - et_ * gy - xi * fy),
              a1 * (sd / r - q * y11 * cd) - a2 * q * fz,
              a1 * d * x11 - a2 * q * gz,
              tz / 2 + a2 * (tz - et_ * gz - xi * fz)]
        u = [ui + d3 / (2 * pi) * di for ui, di in zip(u, du)]
    return u


def ub_aux(xi, et, q, c0, c2):
    """I1..I4, J1..J6, K1..K4 of the B kernel by the general (1/cos) forms."""
    sd, cd = c0['sd'], c0['cd']
    r, xi2, q2 = c2['r'], c2['xi2'], c2['q2']
    y, d = c2['ytil'], c2['dtil']
    y11 = c2['y11']
    rd = r + d
    d11 = 1 / (r * rd)
    aj2 = xi * y / rd * d11
    aj5 = -(d + y * y / rd) * d11
    if xi == 0:
        ai4 = mpf(0)
    else:
        x = sqrt(xi2 + q2)
        ai4 = (xi / rd * sd * cd + 2 * atan((et * (x + q * cd) + x * (r + x) * sd) / (xi * (r + x) * cd))) / cd ** 2
    ai3 = (y * cd / rd - c2['loget'] + sd * log(rd)) / cd ** 2
    ak1 = xi * (d11 - y11 * sd) / cd
    ak3 = (q * y11 - y * d11) / cd
    aj3 = (ak1 - aj2 * sd) / cd
    aj6 = (ak3 - aj5 * sd) / cd
    ai1 = -xi / rd * cd - ai4 * sd
    ai2 = log(rd) + ai3 * sd
    ak2 = 1 / r + ak3 * sd
    ak4 = xi * y11 * cd - ak1 * sd
    aj1 = aj5 * cd - aj6 * sd
    aj4 = -xi * y11 - aj2 * cd + aj3 * sd
    return dict(rd=rd, d11=d11, i1=ai1, i2=ai2, i3=ai3, i4=ai4, j1=aj1, j2=aj2, j3=aj3, j4=aj4, j5=aj5,
                j6=aj6, k1=ak1, k2=ak2, k3=ak3, k4=ak4)


def ub(xi, et, q, d1, d2, c0, c2, d3=0):
    a3, sd, sdcd = c0['alp3'], c0['sd'], c0['sdcd']
    r, r3, xi2, q2 = c2['r'], c2['r3'], c2['xi2'], c2['q2']
    y, d, tt = c2['ytil'], c2['dtil'], c2['theta']
    x11, y11, y32 = c2['x11'], c2['y11'], c2['y32']
    b = ub_aux(xi, et, q, c0, c2)
    rd, d11 = b['rd'], b['d11']
    u = [mpf(0)] * 12
    if d1 != 0:
        du = [-xi * q * y11 - tt - a3 * b['i1'] * sd,
              -q / r + a3 * y / rd * sd,
              q2 * y11 - a3 * b['i2'] * sd,
              xi2 * q * y32 - a3 * b['j1'] * sd,
              xi * q / r3 - a3 * b['j2'] * sd,
              -xi * q2 * y32 - a3 * b['j3'] * sd,
              -xi * c2['fy'] - d * x11 + a3 * (xi * y11 + b['j4']) * sd,
              -c2['ey'] + a3 * (1 / r + b['j5']) * sd,
              q * c2['fy'] - a3 * (q * y11 - b['j6']) * sd,
              -xi * c2['fz'] - y * x11 + a3 * b['k1'] * sd,
              -c2['ez'] + a3 * y * d11 * sd,
              q * c2['fz'] + a3 * b['k2'] * sd]
        u = [ui + d1 / (2 * pi) * di for ui, di in zip(u, du)]
    if d2 != 0:
        du = [-q / r + a3 * b['i3'] * sdcd,
              -et * q * x11 - tt - a3 * xi / rd * sdcd,
              q2 * x11 + a3 * b['i4'] * sdcd,
              xi * q / r3 + a3 * b['j4'] * sdcd,
              et * q / r3 + q * y11 + a3 * b['j5'] * sdcd,
              -q2 / r3 + a3 * b['j6'] * sdcd,
              -c2['ey'] + a3 * b['j1'] * sdcd,
              -et * c2['gy'] - xi * y11 * sd + a3 * b['j2'] * sdcd,
              q * c2['gy'] + a3 * b['j3'] * sdcd,
              -c2['ez'] - a3 * b['k3'] * sdcd,
              -et * c2['gz'] - xi * y11 * c0['cd'] - a3 * xi * d11 * sdcd,
              q * c2['gz'] - a3 * b['k4'] * sdcd]
        u = [ui + d2 / (2 * pi) * di for ui, di in zip(u, du)]
    if d3 != 0:
        sdsd = c0['sdsd']
        et_, fy, fz, gy, gz = et, c2['fy'], c2['fz'], c2['gy'], c2['gz']
        ty = d * x11 + xi * y11 * sd
        tz = y * x11 + xi * y11 * c0['cd']
        du = [q2 * y11 - a3 * b['i3'] * sdsd,
              q2 * x11 + a3 * xi / rd * sdsd,
              q * (et_ * x11 + xi * y11) - tt - a3 * b['i4'] * sdsd,
              -xi * q2 * y32 - a3 * b['j4'] * sdsd,
              -q2 / r3 - a3 * b['j5'] * sdsd,
              q * q2 * y32 - a3 * b['j6'] * sdsd,
              q * fy - a3 * b['j1'] * sdsd,
              q * gy - a3 * b['j2'] * sdsd,
              et_ * gy + xi * fy - 2 * ty - a3 * b['j3'] * sdsd,
              q * fz + a3 * b['k3'] * sdsd,
              q * gz + a3 * xi * d11 * sdsd,
              et_ * gz + xi * fz - 2 * tz + a3 * b['k4'] * sdsd]
        u = [ui + d3 / (2 * pi) * di for ui, di in zip(u, du)]
    return u


def uc(xi, et, q, z, d1, d2, c0, c2, d3=0):
    a4, a5, sd, cd, sdsd, sdcd = c0['alp4'], c0['alp5'], c0['sd'], c0['cd'], c0['sdsd'], c0['sdcd']
    cdcd = c0['cdcd']
    r, r2, r3, r5, xi2, q2 = c2['r'], c2['r2'], c2['r3'], c2['r5'], c2['xi2'], c2['q2']
    y, d = c2['ytil'], c2['dtil']
    x11, y11, x32, y32 = c2['x11'], c2['y11'], c2['x32'], c2['y32']
    c = d + z
    x53, y53 = c2['x53'], c2['y53']
    h = q * cd - z
    z32 = sd / r3 - h * y32
    z53 = 3 * sd / r5 - h * y53
    y0 = y11 - xi2 * y32
    z0 = z32 - xi2 * z53
    ppy = cd / r3 + q * y32 * sd
    ppz = sd / r3 - q * y32 * cd
    qq = z * y32 + z32 + z0
    qqy = 3 * c * d / r5 - qq * sd
    qqz = 3 * c * y / r5 - qq * cd + q * y32
    t = 3 * q / r5
    v = (c + d) / r3
    n = y / r3 - y0 * cd
    u = [mpf(0)] * 12
    if d1 != 0:
        du = [a4 * xi * y11 * cd - a5 * xi * q * z32,
              a4 * (cd / r + 2 * q * y11 * sd) - a5 * c * q / r3,
              a4 * q * y11 * cd - a5 * (c * et / r3 - z * y11 + xi2 * z32),
              a4 * y0 * cd - a5 * q * z0,
              -a4 * xi * (cd / r3 + 2 * q * y32 * sd) + a5 * c * xi * t,
              -a4 * xi * q * y32 * cd + a5 * xi * (3 * c * et / r5 - qq),
              -a4 * xi * ppy * cd - a5 * xi * qqy,
              2 * a4 * (d / r3 - y0 * sd) * sd - y / r3 * cd - a5 * (v * sd - et / r3 - c * y * t),
              -a4 * q / r3 + n * sd + a5 * (v * cd + c * d * t - (y0 * cd + q * z0) * sd),
              a4 * xi * ppz * cd - a5 * xi * qqz,
              2 * a4 * n * sd + d / r3 * cd - a5 * (v * cd + c * d * t),
              n * cd - a5 * (v * sd - c * y * t - y0 * sdsd + q * z0 * cd)]
        u = [ui + d1 / (2 * pi) * di for ui, di in zip(u, du)]
    if d2 != 0:
        du = [a4 * cd / r - q * y11 * sd - a5 * c * q / r3,
              a4 * y * x11 - a5 * c * et * q * x32,
              -d * x11 - xi * y11 * sd - a5 * c * (x11 - q2 * x32),
              -a4 * xi / r3 * cd + a5 * c * xi * t + xi * q * y32 * sd,
              -a4 * y / r3 + a5 * c * et * t,
              d / r3 - y0 * sd + a5 * c / r3 * (1 - 3 * q2 / r2),
              -a4 * et / r3 + y0 * sdsd - a5 * (v * sd - c * y * t),
              a4 * (x11 - y * y * x32) - a5 * c * ((d + 2 * q * cd) * x32 - y * et * q * x53),
              xi * ppy * sd + y * d * x32 + a5 * c * ((y + 2 * q * sd) * x32 - y * q2 * x53),
              -q / r3 + y0 * sdcd - a5 * (v * cd + c * d * t),
              a4 * y * d * x32 - a5 * c * ((y - 2 * q * sd) * x32 + d * et * q * x53),
              -xi * ppz * sd + x11 - d * d * x32 - a5 * c * ((d - 2 * q * cd) * x32 - d * q2 * x53)]
        u = [ui + d2 / (2 * pi) * di for ui, di in zip(u, du)]
    if d3 != 0:
        du = [-a4 * (sd / r + q * y11 * cd) - a5 * (z * y11 - q2 * z32),
              a4 * 2 * xi * y11 * sd + d * x11 - a5 * c * (x11 - q2 * x32),
              a4 * (y * x11 + xi * y11 * cd) + a5 * q * (c * et * x32 + xi * z32),
              a4 * xi / r3 * sd + xi * q * y32 * cd + a5 * xi * (3 * c * et / r5 - 2 * z32 - z0),
              a4 * 2 * y0 * sd - d / r3 + a5 * c / r3 * (1 - 3 * q2 / r2),
              -a4 * (y / r3 - y0 * cd) - a5 * (3 * c * et * q / r5 - q * z0),
              a4 * (q / r3 + y0 * sdcd) + a5 * (z / r3 * cd + c * d * t - q * z0 * sd),
              -a4 * 2 * xi * ppy * sd - y * d * x32 + a5 * c * ((y + 2 * q * sd) * x32 - y * q2 * x53),
              -a4 * (xi * ppy * cd - x11 + y * y * x32) + a5 * (c * ((d + 2 * q * cd) * x32 - y * et * q * x53) + xi * qqy),
              -a4 * (et / r3 - y0 * cdcd) - a5 * (y11 + z * ppz - q * (cd * z32 + qqz)),
              a4 * 2 * xi * ppz * sd - x11 + d * d * x32 - a5 * c * ((d - 2 * q * cd) * x32 - d * q2 * x53),
              a4 * (xi * ppz * cd + y * d * x32) + a5 * (c * ((y - 2 * q * sd) * x32 + d * et * q * x53) + xi * qqz)]
        u = [ui + d3 / (2 * pi) * di for ui, di in zip(u, du)]
    return u


def dc3d(alpha, x, y, z, depth, dip, al1, al2, aw1, aw2, disl1, disl2, disl3=0.0, far_end_exact=False):
    """The twelve outputs ux uy uz uxx uyx uzx uxy uyy uzy uxz uyz uzz as mpf.

    The arguments are single-precision numbers (Python floats holding them),
    taken exactly; x - al1, x - al2, depth + z and depth - z are rounded to
    single precision as the library forms them, everything else is exact.
    With far_end_exact, x - al2 is kept exact: the library's form for a line
    of zero length, whose thin extent al2 along strike would not survive the
    rounding far from it."""
    c0 = dip_constants(alpha, dip)
    sd, cd = c0['sd'], c0['cd']
    y, z = mpf(y), mpf(z)
    d1, d2, d3 = mpf(disl1), mpf(disl2), mpf(disl3)
    def zeroed(v):
        return mpf(0) if abs(v) < mpf(1e-6) else v

    xi = [zeroed(mpf(single(x - al1))), zeroed(mpf(x) - mpf(al2) if far_end_exact else mpf(single(x - al2)))]
    u = [mpf(0)] * 12
    # q = 0 only on the fault itself (its projection on the rectangle); the
    # station so moved onto the plane is moved for the image too.
    y_img, z_img = y, z
    for image in (False, True):
        ys = y_img if image else y
        d = mpf(single(depth - z_img) if image else single(depth + z))
        p = ys * cd + d * sd
        q = ys * sd - d * cd
        et = [p - mpf(aw1), p - mpf(aw2)]
        if not image and min(xi) <= 0 <= max(xi) and min(et) <= 0 <= max(et) and abs(q) < mpf(1e-6):
            y_img, z_img = y - q * sd, z + q * cd
            q = mpf(0)
        kxi = [xi[0] < 0 and xi[1] < 0] * 2
        ket = [et[0] < 0 and et[1] < 0] * 2
        for k in range(2):
            for j in range(2):
                c2 = corner_constants(xi[j], et[k], q, c0, kxi[k], ket[j])
                a = ua(xi[j], et[k], q, d1, d2, c0, c2, d3)
                du = [mpf(0)] * 12
                if not image:
                    for t in (0, 3, 6):
                        du[t] = -a[t]
                        du[t + 1] = -a[t + 1] * cd + a[t + 2] * sd
                        du[t + 2] = -a[t + 1] * sd - a[t + 2] * cd
                    du[9] = a[9]
                    du[10] = a[10] * cd - a[11] * sd
                    du[11] = a[10] * sd + a[11] * cd
                else:
                    b = ub(xi[j], et[k], q, d1, d2, c0, c2, d3)
                    c = uc(xi[j], et[k], q, z_img, d1, d2, c0, c2, d3)
                    for t in (0, 3, 6, 9):
                        s0, s1, s2 = a[t] + b[t], a[t + 1] + b[t + 1], a[t + 2] + b[t + 2]
                        du[t] = s0 + z_img * c[t]
                        du[t + 1] = (s1 + z_img * c[t + 1]) * cd - (s2 + z_img * c[t + 2]) * sd
                        du[t + 2] = (s1 - z_img * c[t + 1]) * sd + (s2 - z_img * c[t + 2]) * cd
                    du[9] += c[0]
                    du[10] += c[1] * cd - c[2] * sd
                    du[11] -= c[1] * sd + c[2] * cd
                sign = 1 if j == k else -1
                u = [ui + sign * di for ui, di in zip(u, du)]
    return u
