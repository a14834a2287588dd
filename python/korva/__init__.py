"""korva: static deformation from slip on buried rectangular faults.

The three displacements, six strains, six stresses and two vertical tilts at
observation points on one horizontal plane, in a homogeneous elastic
half-space (the closed-form solutions of Okada, 1992) or in a layered one
(superposition of tabulated point-source Green functions), computed by the
same C++ code that the ``korva`` program runs, on all cores, with numpy
float64 arrays in and out.

Frame and signs
---------------
Right-handed with z down: **x points north, y east, z down** (depth, m).
Displacements ux (north), uy (east), uz (**down**: uplift is negative), m.
Strains exx, eyy, ezz, exy, eyz, ezx are tensor components
(exy = (dux/dy + duy/dx)/2). Stresses Sxx, Syy, Szz, Sxy, Syz, Szx in Pa,
**tension positive**, from the strains by Hooke's law; at observation depth 0
the tractions Szz, Syz, Szx of the free surface are exactly 0. Tilts are
dux/dz and duy/dz (at the surface -duz/dx and -duz/dy: positive where the
ground rises towards north or east).

A rectangle is one row of nine numbers, in the input file's order::

    slip, xs, ys, zs, length, width, strike, dip, rake

slip in m; (xs, ys, zs) its upper corner at the start of the strike
direction (zs >= 0 the depth); it extends ``length`` along strike and
``width`` down dip (m). **strike** is the azimuth of the upper edge,
clockwise from north, degrees; the fault **dips to the right** of the strike
direction by **dip** degrees; **rake** is the direction of slip of the
hanging wall (the block above the fault, on the dip side) relative to the
footwall, counted from the strike direction towards up-dip: 0 left-lateral,
90 thrust, -90 normal, 180 right-lateral. A zero length or width makes a line
(slip then times the thin extent, m^2), both zero a point source (potency,
m^3).

Precision
---------
Results are the routes' double-precision sums, not rounded to the four digits
of the program's tables. The dislocation kernels keep their single-precision
interface: each rectangle's values, each station's offset in the rectangle's
frame and each evaluation's twelve outputs pass through float32, so results
carry about seven significant digits, and they are the same bits as the
program's at any thread count.

Threads
-------
Every computation releases the interpreter and runs on all cores (OpenMP;
``OMP_NUM_THREADS`` caps them). Functions may be called from several Python
threads at once; the results do not depend on the number of threads.
Ctrl-C stops a long computation at its next block of stations (or depths)
and raises KeyboardInterrupt, as in Python's own code.
Each Python thread's team is capped, before its first computation, at the
threads that can be created (OMP_NUM_THREADS=10000, OMP_STACKSIZE=100G, a
limit on the address space) and at four per processor, with one
RuntimeWarning; the OpenMP runtime never ends the interpreter. After a fork
(multiprocessing's "fork" start method), the child of a process that has
computed computes on one thread, with the same results: the parent's team
does not survive the fork, and waiting for it would hang.

Errors
------
``ValueError`` for arrays of the wrong shape, non-finite values and values no
physical problem has (a rectangle above the surface, mu <= 0, a negative
friction...); ``OSError``, naming the file, for files that cannot be read or
written; a warning of class :class:`TableWarning` when the layered route
skips sources or pairs outside its tables. The program's own checks (an
input file's, arguments beyond single precision) keep its messages, which
count rectangles and points from 1.
"""

from ._core import __version__
from ._coulomb import CoulombStress, OptimalPlanes, coulomb, optimal_planes
from ._fields import Diagnostic, Result, TableWarning
from ._invert import (
    Dataset,
    Inversion,
    Patches,
    checkerboard,
    gnss,
    insar,
    invert,
    look_vector,
    patches,
    plot_abic,
    plot_fit,
    plot_lcurve,
    plot_map,
    plot_slip,
    quadtree,
    read_gnss,
    read_insar,
)
from ._layered import (
    Tables,
    halfspace_tables,
    layered,
    layered_tables,
    mogi_layered,
    moment_tensors_layered,
    point_openings_layered,
    read_green_tables,
    unit_responses_layered,
)
from ._okada import dc3d, dc3d0, mogi, moment_tensors, okada, point_openings, unit_responses
from ._problem import Problem, SetResult, Solution, StationSet, load, solve
from ._run import Run, Table, read_table, run
from ._store import GreenStore, read_green_store

__all__ = [
    "CoulombStress",
    "Dataset",
    "Diagnostic",
    "GreenStore",
    "Inversion",
    "OptimalPlanes",
    "Patches",
    "Problem",
    "Result",
    "Run",
    "SetResult",
    "Solution",
    "StationSet",
    "Table",
    "TableWarning",
    "Tables",
    "__version__",
    "checkerboard",
    "coulomb",
    "dc3d",
    "dc3d0",
    "gnss",
    "halfspace_tables",
    "insar",
    "invert",
    "layered",
    "layered_tables",
    "look_vector",
    "load",
    "mogi",
    "mogi_layered",
    "moment_tensors",
    "moment_tensors_layered",
    "okada",
    "optimal_planes",
    "patches",
    "plot_abic",
    "plot_fit",
    "plot_lcurve",
    "plot_map",
    "plot_slip",
    "point_openings",
    "point_openings_layered",
    "quadtree",
    "read_gnss",
    "read_green_store",
    "read_green_tables",
    "read_insar",
    "read_table",
    "run",
    "solve",
    "unit_responses",
    "unit_responses_layered",
]


def __getattr__(name):
    # korva.plot needs matplotlib, which a computation does not: it is
    # imported when first named, and its ImportError says what to install.
    if name == "plot":
        import importlib

        return importlib.import_module(".plot", __name__)
    raise AttributeError(f"module 'korva' has no attribute {name!r}")
