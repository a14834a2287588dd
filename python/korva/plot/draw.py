"""One figure of a table: which components get a panel, the unit they share,
the title and the caption, then the maps or the curves."""

import os
import re

from . import figures
from .layout import Grid, Profile, find_layout


class BadComponent(ValueError):
    """A component named that the table does not have."""


def components(kind, text, is_map):
    """The labels to draw: `text` (a list, a comma list or 'all'), or the
    table's usual choice."""
    if text is None:
        if kind.quantity == "displacement" and is_map:
            return ["Uz"]
        if kind.quantity == "coulomb":
            return ["CFS" if "CFS" in kind.labels else "CFS1"]
        return list(kind.labels)
    words = text if isinstance(text, (list, tuple)) else text.split(",")
    if len(words) == 1 and words[0].strip().lower() == "all":
        return list(kind.labels)
    by_name = {}
    for label in kind.labels:
        by_name[label.lower()] = label
        by_name[label.lower().replace("/", "")] = label
    chosen = []
    for word in words:
        key = re.sub(r"_(m|pa)$", "", word.strip().lower())
        if key not in by_name:
            raise BadComponent(f"no component '{word.strip()}' in a {kind.quantity} table; "
                               f"it has {', '.join(kind.labels)}")
        chosen.append(by_name[key])
    return chosen


def draw(table, model, opts, note):
    """The figure of `table` (with the rectangles and depth of `model`, or
    None) as `opts` asks; `note` receives the lines worth telling the user."""
    from . import maps, profiles
    from .units import coordinate_units

    if model is not None and model.nrec != len(table.x):
        note(f"{model.path} gives {model.nrec} observation points, {table.path} holds {len(table.x)}: are they "
             "from the same run?")
    layout = find_layout(table.x, table.y)
    is_map = not isinstance(layout, Profile)
    labels = components(table.kind, opts.component, is_map)
    scale = figures.shared_scale(table, labels, opts.unit)
    comps = [figures.Component(table, label, scale) for label in labels]
    missing = sum(c.not_finite() for c in comps)
    if missing:
        note(f"{missing} values in {table.path} are not finite and are left blank")
    arrows = is_map and table.kind.quantity == "displacement" and opts.arrows
    # A panel that would show nothing, or only rounding, is named in the
    # caption instead, unless arrows of horizontal motion still make it a
    # map worth drawing (then without colours).
    shown, zero = figures.split_zero(comps)
    if arrows and not shown and not all(figures.Component(table, c).all_zero() for c in ("Ux", "Uy")):
        shown = comps[:1]
    caption = "\n".join(line for line in (coulomb_caption(table, model), figures.zero_note(zero, table)) if line)
    caption = caption or None
    coords = coordinate_units(opts.coords, table.x, table.y)
    aspect = maps.find_frame(layout, table, model, coords).aspect() if is_map else None
    size = opts.size or figures.natural_size(len(shown), opts.dpi, caption is not None, aspect,
                                             lines=caption.count("\n") + 1 if caption else 0)
    fig = figures.new_figure(*size, opts.dpi, constrained=not is_map)
    text = title_text(table, model, layout) if opts.title is None else opts.title
    title = fig.suptitle(text, fontsize=11) if text else None
    if title is not None:
        figures.fit_width(fig, title)
    note_text = figures.add_note(fig, caption, centred=not shown)
    if shown and is_map:
        if title is not None:
            title.set_y(1 - figures.EDGE / size[1] * opts.dpi)
            title.set_va("top")
        small = maps.draw_maps(fig, layout, table, shown, model, arrows, coords, title, note_text, opts)
        if small:
            note(small)
    elif shown:
        profiles.draw_profiles(fig, layout, table, shown, model, coords, opts)
    return fig


def coulomb_caption(table, model):
    """What a Coulomb map is of: the receiver planes (or the regional stress
    of the optimal planes), the friction and the observation depth, from the
    table's title and the input file."""
    if table.kind.quantity != "coulomb":
        return None
    head = table.kind.title + ": "
    first = getattr(table, "title", "") or ""
    params = first[len(head):] if first.startswith(head) else ""
    parts = [p.strip() for p in params.split(";") if p.strip() and not p.strip().startswith("computed from")]
    if parts and table.kind.key == "cfs":
        parts[0] = "receiver planes " + parts[0] + " (degrees)"
    if model is not None and model.depth is not None:
        parts.append(f"observation depth {model.depth / 1000:g} km" if model.depth >= 1000
                     else f"observation depth {model.depth:g} m")
    else:
        parts.append("observation depth: that of the run (" +
                     ("the layered model's tables" if model is not None else "no input file read") + ")")
    return "; ".join(parts)


def title_text(table, model, layout):
    what = {"displacement": "Displacements", "strain": "Strains", "stress": "Stresses",
            "tilt": "Vertical tilts", "coulomb": "Coulomb stress changes"}[table.kind.quantity]
    n = len(table.x)
    if isinstance(layout, Grid):
        shape = f"grid of {len(layout.xs)} × {len(layout.ys)} points"
    elif isinstance(layout, Profile):
        shape = f"profile of {n} points"
    else:
        shape = f"{n} station{'s' if n != 1 else ''}"
    source = f", {len(model.rectangles)} rectangle{'s' if len(model.rectangles) != 1 else ''}" if model else ""
    return f"{what} computed by korva: {shape}{source}\n{os.path.basename(table.path)}" + \
        (f" · input {os.path.basename(model.path)}" if model and model.path else "")
