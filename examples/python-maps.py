#!/usr/bin/python3
"""korva from Python: the thrust of examples/grid.inp on a grid of stations, a
map of its uplift with the horizontal motion, and a map of the Coulomb stress
change it brings to thrusts like itself at 5 km depth.

Run from the project's root after the build (README: Python):

    PYTHONPATH=build/python /usr/bin/python3 examples/python-maps.py

Writes examples/results/python-uplift.png and examples/results/python-coulomb.png
(or into the directory given as the argument).
"""

import os
import sys

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402
import numpy as np  # noqa: E402

import korva  # noqa: E402

out = sys.argv[1] if len(sys.argv) > 1 else "examples/results"
os.makedirs(out, exist_ok=True)

# The two patches of examples/grid.inp, one row each: slip (m), the upper
# corner xs, ys, zs (m: x north, y east, z down), length along strike and
# width down dip (m), strike, dip, rake (degrees). Strike 0 runs north, the
# faults dip 30 degrees to the east, rake 90 and 75: thrusts.
rects = np.array([
    [2.0, -10000.0, -3000.0, 1000.0, 10000.0, 12000.0, 0.0, 30.0, 90.0],
    [1.5, 0.0, -3000.0, 1000.0, 10000.0, 12000.0, 0.0, 30.0, 75.0],
])
north = np.linspace(-25e3, 25e3, 101)
east = np.linspace(-25e3, 25e3, 101)

# A grid by broadcasting: x varies down the first axis, y along the second,
# and every field has the shape (101, 101, components).
surface = korva.okada(north[:, None], east[None, :], rects, lam=3e10, mu=3e10)
uplift = -surface.disp[..., 2]  # uz is positive down
print(f"largest uplift {uplift.max():.3f} m, largest subsidence {-uplift.min():.3f} m")


def traces(ax):
    """The upper edges of the patches, seen from above: east across, north up."""
    for slip, xs, ys, zs, length, width, strike, dip, rake in rects:
        s = np.radians(strike)
        ax.plot([ys / 1e3, (ys + length * np.sin(s)) / 1e3], [xs / 1e3, (xs + length * np.cos(s)) / 1e3], "k-", lw=2)


def frame(ax, title):
    ax.set_aspect("equal")
    ax.set_xlabel("east (km)")
    ax.set_ylabel("north (km)")
    ax.set_title(title)


fig, ax = plt.subplots(figsize=(6.4, 5.4))
top = np.abs(uplift).max()
mesh = ax.pcolormesh(east / 1e3, north / 1e3, uplift, cmap="RdBu_r", vmin=-top, vmax=top, shading="auto")
fig.colorbar(mesh, ax=ax, label="uplift (m)")
every = slice(None, None, 8)
ax.quiver(east[every] / 1e3, north[every] / 1e3, surface.disp[every, every, 1], surface.disp[every, every, 0],
          width=0.003)  # arrows: (east, north) = (uy, ux)
traces(ax)
frame(ax, "Thrust of grid.inp: uplift and horizontal motion")
fig.savefig(os.path.join(out, "python-uplift.png"), dpi=110, bbox_inches="tight")

# The stress change at 5 km depth resolved on receiver thrusts striking north
# and dipping 30 degrees east (rake 90), friction 0.4, Skempton's B 0.5.
deep = korva.okada(north[:, None], east[None, :], rects, lam=3e10, mu=3e10, depth=5000.0)
c = korva.coulomb(deep.stress, strike=0.0, dip=30.0, rake=90.0, friction=0.4, skempton=0.5)
limit = np.percentile(np.abs(c.cfs), 98) / 1e6  # a scale centred on zero, the largest 2 % saturated

fig, ax = plt.subplots(figsize=(6.4, 5.4))
mesh = ax.pcolormesh(east / 1e3, north / 1e3, c.cfs / 1e6, cmap="RdBu_r", vmin=-limit, vmax=limit, shading="auto")
fig.colorbar(mesh, ax=ax, label="Coulomb stress change (MPa)", extend="both")
traces(ax)
frame(ax, "ΔCFS at 5 km on thrusts 0/30/90, friction 0.4, B 0.5")
fig.savefig(os.path.join(out, "python-coulomb.png"), dpi=110, bbox_inches="tight")
print(f"wrote {out}/python-uplift.png and {out}/python-coulomb.png")
