"""Slip inversion of geodetic data: patches, data sets, the Green matrix,
smoothing, the solvers with ABIC and the L-curve, the results, checks and
figures."""

from ._checkerboard import checkerboard, checkerboard_slip
from ._figures import plot_abic, plot_fit, plot_lcurve, plot_map, plot_slip
from ._data import Dataset, gnss, insar, look_vector, quadtree, read_gnss, read_insar
from ._inversion import invert
from ._patches import Patches, patches
from ._results import Inversion

__all__ = [
    "Dataset",
    "Inversion",
    "Patches",
    "checkerboard",
    "checkerboard_slip",
    "gnss",
    "insar",
    "invert",
    "look_vector",
    "patches",
    "plot_abic",
    "plot_fit",
    "plot_lcurve",
    "plot_map",
    "plot_slip",
    "quadtree",
    "read_gnss",
    "read_insar",
]
