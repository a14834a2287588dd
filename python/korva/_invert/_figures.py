"""Figures of an inversion (matplotlib), one call each."""

import numpy as np


def _plt():
    try:
        import matplotlib.pyplot as plt
    except ImportError:  # pragma: no cover
        raise ImportError("korva's inversion figures need matplotlib (Debian: python3-matplotlib)") from None
    return plt


def _plane_polygons(patches):
    """Each patch as a polygon in (km along strike, km down dip) of its fault."""
    polys = []
    for j in range(len(patches)):
        f = patches.fault[j]
        base = patches.offset[f]
        na = patches.n_along[f]
        r = patches.rects[j]
        along = patches.along[j] * r[4]
        top = sum(patches.rects[base + k * na, 5] for k in range(patches.down[j]))
        a0, a1, w0, w1 = along / 1e3, (along + r[4]) / 1e3, top / 1e3, (top + r[5]) / 1e3
        polys.append([(a0, w0), (a1, w0), (a1, w1), (a0, w1)])
    return polys


def _draw_plane(ax, patches, slip, title, vmax=None, arrows=True):
    from matplotlib.collections import PolyCollection

    plt = _plt()
    mag = np.hypot(slip[:, 0], slip[:, 1])
    polys = _plane_polygons(patches)
    pc = PolyCollection(polys, array=mag, cmap="viridis", edgecolors="none")
    pc.set_clim(0, vmax if vmax else max(mag.max(), 1e-12))
    ax.add_collection(pc)
    if arrows:
        c = np.array([np.mean(p, axis=0) for p in polys])
        # Rake arrows of the hanging wall: along strike to the right, up dip upwards.
        ax.quiver(c[:, 0], c[:, 1], slip[:, 0], slip[:, 1], color="w", scale=None, width=0.003)
    ax.autoscale_view()
    lo, hi = ax.get_ylim()
    ax.set_ylim(max(lo, hi), min(lo, hi))  # down dip downwards
    ax.set_aspect("equal")
    ax.set_xlabel("along strike, km")
    ax.set_ylabel("down dip, km")
    ax.set_title(title)
    plt.colorbar(pc, ax=ax, label="slip, m", shrink=0.8)


def slip_panels(patches, slips, titles):
    """Slips on the fault plane side by side, one colour scale."""
    plt = _plt()
    fig, axes = plt.subplots(1, len(slips), figsize=(5 * len(slips), 4), squeeze=False)
    vmax = max(np.hypot(s[:, 0], s[:, 1]).max() for s in slips) or 1.0
    for ax, s, t in zip(axes[0], slips, titles):
        _draw_plane(ax, patches, s, t, vmax)
    fig.tight_layout()
    return fig


def plot_slip(inv, ax=None):
    """The slip of an Inversion on the fault plane: patches coloured by the
    slip's size, arrows of its rake, along strike and down dip in km. Returns
    the matplotlib figure (drawn into ``ax`` when given)."""
    plt = _plt()
    if ax is None:
        _, ax = plt.subplots(figsize=(8, 4))
    _draw_plane(ax, inv.patches, inv.slip, f"slip, Mw {inv.mw:.2f}" if _has_moment(inv) else "slip")
    return ax.figure


def _has_moment(inv):
    try:
        inv.moment
        return True
    except ValueError:
        return False


def plot_map(inv, ax=None):
    """The map view of an Inversion: the patches' surface projections coloured
    by slip, and every data set's stations, east and north in km. Returns the
    matplotlib figure."""
    from matplotlib.collections import PolyCollection

    plt = _plt()
    if ax is None:
        _, ax = plt.subplots(figsize=(6, 6))
    p = inv.patches
    polys = []
    for r in p.rects:
        phi, delta = np.radians(r[6]), np.radians(r[7])
        s = np.array([np.cos(phi), np.sin(phi)]) * r[4]
        d = np.array([-np.sin(phi), np.cos(phi)]) * r[5] * np.cos(delta)
        c = np.array([r[1], r[2]])
        corners = [c, c + s, c + s + d, c + d]
        polys.append([(q[1] / 1e3, q[0] / 1e3) for q in corners])  # east, north
    mag = np.hypot(inv.slip[:, 0], inv.slip[:, 1])
    pc = PolyCollection(polys, array=mag, cmap="viridis", edgecolors="k", linewidths=0.2)
    ax.add_collection(pc)
    for ds in inv.datasets:
        ax.plot(ds.y / 1e3, ds.x / 1e3, "^" if ds.kind == "gnss" else ".", ms=4 if ds.kind == "gnss" else 1,
                label=ds.name)
    ax.set_xlabel("east, km")
    ax.set_ylabel("north, km")
    ax.set_aspect("equal")
    ax.legend(loc="best", fontsize="small")
    plt.colorbar(pc, ax=ax, label="slip, m", shrink=0.8)
    return ax.figure


def plot_fit(inv, name):
    """Data, model and residual of one data set of an Inversion (``name`` as
    in ``result.fits``), three maps on one colour scale, east and north in km.
    Returns the matplotlib figure."""
    plt = _plt()
    fit = inv.fits[name]
    ds = fit.dataset
    fig, axes = plt.subplots(1, 3, figsize=(15, 4.5))
    xs, ys = ds.ox / 1e3, ds.oy / 1e3
    vmax = np.abs(ds.d).max() or 1.0
    for ax, v, t in zip(axes, (ds.d, fit.predicted, fit.residual), ("data", "model", "residual")):
        sc = ax.scatter(ys, xs, c=v, cmap="RdBu_r", vmin=-vmax, vmax=vmax, s=8)
        ax.set_title(f"{name}: {t}")
        ax.set_xlabel("east, km")
        ax.set_ylabel("north, km")
        ax.set_aspect("equal")
    fig.colorbar(sc, ax=list(axes), label="m", shrink=0.8)
    return fig


def plot_lcurve(inv, ax=None):
    """The L-curve of an Inversion made with smoothing='lcurve': the roughness
    ||L m|| against the weighted misfit ||r||_E over the weights tried, the
    chosen weight marked. Returns the matplotlib figure."""
    plt = _plt()
    if "lcurve" not in inv.curves:
        raise ValueError("this inversion computed no L-curve (smoothing='lcurve')")
    w, rho, eta = inv.curves["lcurve"]
    if ax is None:
        _, ax = plt.subplots(figsize=(5, 4))
    ax.loglog(rho, eta, ".-")
    k = int(np.argmin(np.abs(np.log(w / inv.smoothing))))
    ax.loglog(rho[k], eta[k], "o", label=f"weight {inv.smoothing:.3g}")
    ax.set_xlabel("weighted misfit ||r||")
    ax.set_ylabel("roughness ||L m||")
    ax.legend()
    return ax.figure


def plot_abic(inv, ax=None):
    """ABIC against the smoothing weight of an Inversion made with
    smoothing='abic', every weight the search evaluated, the minimum marked.
    Returns the matplotlib figure."""
    plt = _plt()
    if "abic" not in inv.curves:
        raise ValueError("this inversion computed no ABIC curve (smoothing='abic')")
    w, v = inv.curves["abic"]
    if ax is None:
        _, ax = plt.subplots(figsize=(5, 4))
    ax.semilogx(w, v, ".-")
    ax.axvline(inv.smoothing, color="k", lw=0.8, label=f"minimum {inv.smoothing:.3g}")
    ax.set_xlabel("smoothing weight")
    ax.set_ylabel("ABIC")
    ax.legend()
    return ax.figure
