"""Profile runs: each component against the distance along the line, with
the places where the line crosses the upper edge of a rectangle and the
compass directions of its two ends."""

import numpy as np

from .faults import trace
from .figures import fit_width
from .frame import azimuth, compass


def direction(layout):
    """Azimuth of the profile from its start towards its end, degrees."""
    d = layout.end - layout.start
    return azimuth(d[0], d[1])


def draw_profiles(fig, layout, table, components, model, coords, opts):
    """One panel per component against the distance along the profile;
    opts.label names the value axis, opts.vmin and opts.vmax bound it."""
    axes = fig.subplots(len(components), 1, sharex=True, squeeze=False).ravel()
    # Stations of a list may lie on a line in any order; curves follow the line.
    order = np.argsort(layout.distance, kind="stable")
    d = layout.distance[order] / coords.factor
    crossings = _crossings(layout, model) if model is not None else []
    for ax, comp in zip(axes, components):
        ax.axhline(0, color="0.6", linewidth=0.8)
        for n, at in crossings:
            ax.axvline(at / coords.factor, color="0.35", linewidth=1.0, linestyle=(0, (4, 2)))
        ax.plot(d, comp.values[order] / comp.scale.factor, color="C0", linewidth=1.6,
                marker="o" if len(d) <= 40 else None, markersize=3)
        ax.set_ylabel(opts.label if opts.label is not None else comp.axis_label())
        if opts.vmin is not None or opts.vmax is not None:
            ax.set_ylim(opts.vmin, opts.vmax)
        title = ax.set_title(comp.meaning, loc="left")
        fit_width(fig, title, room=fig.get_size_inches()[0] - 1.3)  # the room left of the axes' labels
        ax.grid(True, color="0.9", linewidth=0.6)
        ax.yaxis.get_major_formatter().set_useOffset(False)
        ax.set_xlim(d.min(), d.max() if d.max() > d.min() else d.min() + 1)
        ax.set_gid("profile:" + comp.label)
    top = axes[0]
    for n, at in crossings:
        top.annotate(f"fault {n}", xy=(at / coords.factor, 1), xycoords=("data", "axes fraction"),
                     xytext=(2, -2), textcoords="offset points", va="top", fontsize=7, color="0.25")
    _ends(axes[-1], layout)
    s, e = layout.start / coords.factor, layout.end / coords.factor
    az = direction(layout)
    axes[-1].set_xlabel(f"Distance along the profile [{coords.unit}]\nfrom (x, y) = ({s[0]:g}, {s[1]:g}) "
                        f"towards ({e[0]:g}, {e[1]:g}): azimuth {az:.0f}° ({compass(az)}); x north, y east")
    return list(axes)


def _ends(ax, layout):
    """The compass points the profile comes from and goes to, beside the two
    ends of the distance axis, as on a geological cross-section."""
    az = direction(layout)
    for at, name, shift, align in ((0.0, compass(az + 180.0), -9, "right"), (1.0, compass(az), 9, "left")):
        ax.annotate(name, xy=(at, 0), xycoords="axes fraction", xytext=(shift, -3), textcoords="offset points",
                    ha=align, va="top", fontsize=10, fontweight="bold", gid="profile-end")


def _crossings(layout, model):
    """Distances at which the profile crosses the upper edge of a rectangle."""
    p, r = layout.start, layout.end - layout.start
    length = float(np.hypot(*r))
    if length == 0:
        return []
    out = []
    for n, rect in enumerate(model.rectangles, start=1):
        t = trace(rect)
        if len(t.upper) != 2:
            continue
        q = np.array(t.upper[0])
        s = np.array(t.upper[1]) - q
        denom = r[0] * s[1] - r[1] * s[0]
        if denom == 0:
            continue
        w = q - p
        a = (w[0] * s[1] - w[1] * s[0]) / denom  # along the profile, 0..1
        b = (w[0] * r[1] - w[1] * r[0]) / denom  # along the edge, 0..1
        if 0 <= a <= 1 and 0 <= b <= 1:
            out.append((n, a * length))
    return out
