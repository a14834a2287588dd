"""Coulomb stress on receiver faults and on optimal planes."""

import numpy as np

from . import _core

_CONVENTIONS = """
    Conventions: stress components Sxx, Syy, Szz, Sxy, Syz, Szx (Pa, tension
    positive, x north, y east, z down), as ``Result.stress``. A receiver is
    described like a rectangle: strike clockwise from north, dip to the right
    of the strike (0 to 90; up to 180 for the plane seen from its other
    side), rake of the hanging wall's slip from the strike direction (0
    left-lateral, 90 reverse, -90 normal, 180 right-lateral). With phi, delta
    and lambda these angles, the plane's normal out of the footwall into the
    hanging wall and the hanging wall's slip direction are::

        n = (-sin phi sin delta, cos phi sin delta, -cos delta)
        u = cos lambda (cos phi, sin phi, 0) - sin lambda (-sin phi cos delta, cos phi cos delta, sin delta)

    and t = sigma n is the traction the hanging wall exerts on the footwall:

    - ``shear`` = u . sigma n, positive where the stress promotes the slip u
      of the hanging wall;
    - ``normal`` = n . sigma n, positive in tension (unclamping);
    - ``cfs`` = shear + friction (normal - skempton (Sxx + Syy + Szz)/3): the
      pore pressure changes by -skempton times the mean stress.

    The same plane described from its other side, (strike + 180,
    180 - dip, -rake), gives the same three values.
"""


def _stress(stress):
    s = np.asarray(stress, dtype=np.float64)
    if s.ndim < 1 or s.shape[-1] != 6:
        raise ValueError(
            f"stress must have six components along its last axis (Sxx, Syy, Szz, Sxy, Syz, Szx), not the shape {s.shape}"
        )
    return s.shape[:-1], np.ascontiguousarray(s.reshape(-1, 6))


def _per_station(name, value, shape):
    v = np.asarray(value, dtype=np.float64)
    if v.size == 1:
        return v.reshape(1)
    try:
        return np.ascontiguousarray(np.broadcast_to(v, shape)).reshape(-1)
    except ValueError:
        raise ValueError(f"{name} must be one value or one per station (shape {shape}), not of the shape {v.shape}") from None


class CoulombStress:
    """The stress resolved on receiver planes: ``shear``, ``normal`` and ``cfs``, Pa,
    each of the stations' shape."""

    def __init__(self, fields, shape):
        self.shear = fields["shear"].reshape(shape)
        self.normal = fields["normal"].reshape(shape)
        self.cfs = fields["cfs"].reshape(shape)

    def __repr__(self):
        return f"<korva.CoulombStress: stations {self.cfs.shape}>"


class OptimalPlanes:
    """The two optimal planes at every station: ``strike``, ``dip``, ``rake``
    (degrees) and the change's ``shear``, ``normal`` and ``cfs`` (Pa) on
    them, each of the shape (..., 2); plane 0 has the smaller strike."""

    def __init__(self, fields, shape):
        for name in ("strike", "dip", "rake", "shear", "normal", "cfs"):
            setattr(self, name, fields[name].reshape(shape + (2,)))

    def __repr__(self):
        return f"<korva.OptimalPlanes: stations {self.cfs.shape[:-1]}>"


def coulomb(stress, strike, dip, rake, friction, skempton=0.0):
    """The Coulomb stress change on receiver faults of a given orientation.

    Parameters
    ----------
    stress : array_like, shape (..., 6)
        The stress change, e.g. ``korva.okada(...).stress``.
    strike, dip, rake : float or array_like
        The receiver, degrees: one orientation for all stations or one per
        station (broadcast to the stations' shape). Dips within [0, 180].
    friction : float
        The friction coefficient, >= 0.
    skempton : float
        Skempton's coefficient B, within [0, 1].

    Returns
    -------
    CoulombStress
        ``shear``, ``normal``, ``cfs`` of the stations' shape.
    {conventions}
    Worked example: uniaxial compression P = 10 MPa along north (Sxx = -1e7)
    on a thrust striking east and dipping delta to the south (strike 90, dip
    delta, rake 90): shear = P sin(2 delta)/2 and normal = -P sin^2 delta, so
    cfs = P (sin(2 delta)/2 - friction sin^2 delta), greatest at
    delta = atan(1/friction)/2, 29.52 degrees for friction 0.6, where it is
    P (sqrt(1 + friction^2) - friction)/2 = 2.831 MPa:

    >>> import korva
    >>> c = korva.coulomb([-1e7, 0, 0, 0, 0, 0], 90, 30, 90, friction=0.6)
    >>> round(float(c.shear)), round(float(c.normal)), round(float(c.cfs))
    (4330127, -2500000, 2830127)
    """
    shape, s = _stress(stress)
    fields = _core.coulomb(s, _per_station("strike", strike, shape), _per_station("dip", dip, shape),
                           _per_station("rake", rake, shape), float(friction), float(skempton))
    return CoulombStress(fields, shape)


def optimal_planes(stress, regional, friction, skempton=0.0):
    """The Coulomb stress change on the optimal planes of a regional stress.

    At every station the total field, regional plus change, is turned into
    principal stresses. The two planes of greatest Coulomb stress contain the
    intermediate principal axis and make the angle atan(1/friction)/2 with
    the axis of greatest compression (45 degrees for friction 0); the slip on
    them is perpendicular to the intermediate axis, in the sense the total
    shear drives. The change is resolved on both.

    Parameters
    ----------
    stress : array_like, shape (..., 6)
        The stress change.
    regional : array_like, shape (6,)
        The regional stress, Pa, tension positive; an isotropic pressure
        added to it changes nothing (the lithostatic part may be left out).
    friction : float
        >= 0.
    skempton : float
        Within [0, 1]; it changes the cfs, not the orientation.

    Returns
    -------
    OptimalPlanes
        ``strike`` in [0, 360), ``dip`` in [0, 90], ``rake`` in (-180, 180]
        and ``shear``, ``normal``, ``cfs``, each (..., 2): plane 0 the one of
        smaller strike, so maps of the orientations swap the planes where a
        strike passes north. Both planes carry the same cfs. A uniaxial total
        field leaves a cone of optimal planes: the intermediate axis is then
        taken horizontal, across the distinct axis (along north when that
        axis is vertical); an isotropic total field has no optimal plane
        (NaN).
    {conventions}
    Example: a horizontal compression along north finds two reverse faults
    striking east-west at atan(1/friction)/2 to it:

    >>> import korva
    >>> p = korva.optimal_planes([0, 0, 0, 0, 0, 0], [-1e7, 0, 0, 0, 0, 0], friction=0.6)
    >>> p.strike.round(2).tolist(), p.dip.round(2).tolist(), p.rake.round(2).tolist()
    ([90.0, 270.0], [29.52, 29.52], [90.0, 90.0])
    """
    shape, s = _stress(stress)
    r = np.ascontiguousarray(np.asarray(regional, dtype=np.float64).reshape(-1))
    if r.shape != (6,):
        raise ValueError(f"regional must hold six components (Sxx, Syy, Szz, Sxy, Syz, Szx), not {r.shape[0]}")
    fields = _core.optimal_planes(s, r, float(friction), float(skempton))
    return OptimalPlanes(fields, shape)


coulomb.__doc__ = coulomb.__doc__.replace("{conventions}", _CONVENTIONS)
optimal_planes.__doc__ = optimal_planes.__doc__.replace("{conventions}", _CONVENTIONS)
