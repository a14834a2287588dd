"""Command line of korva-plot."""

import argparse
import os
import re
import sys

from . import __version__
from .errors import UnreadableFile
from .output import Refused, check_output

EXIT_UNREADABLE = 2

DESCRIPTION = """\
Draw korva's result tables as PNG figures.

korva's frame is right-handed with z down: x north, y east. Maps are drawn as
seen from above, east to the right and north up (y across, x up), with a north
arrow; strike is the azimuth clockwise from north and a fault dips to the right
of its strike.

For a grid run each chosen component becomes a map with a colour scale centred
on zero and labelled contours; a displacement table gives by default the map
of the vertical displacement, shown as uplift (-Uz, since korva counts Uz
positive down), with arrows of the horizontal displacement. With the input
file the rectangles are drawn on every map: the upper edge as a thick line,
the surface projection of the rectangle dashed (on the dip side). For a
profile run every component is drawn against the distance along the profile,
whose direction the axis names, with the crossings of the faults' upper edges.
Scattered stations are drawn as coloured markers. All panels of a figure show
one unit; a component that is zero at every point gets no panel but a line
naming it. The kind of run is read from the coordinates in the table. The
tables of korva-coulomb give by default the map of their Coulomb stress change
(CFS, or CFS1 for optimal planes); orientations are shown in degrees."""

EPILOG = """\
components:
  displacement  Ux Uy Uz          stress  Sxx Syy Szz Sxy Syz Szx
  strain        Exx Eyy Ezz Exy Eyz Ezx  tilt  dUx/dz dUy/dz
  korva-coulomb Shear Normal CFS, or for optimal planes Strike1 Dip1 Rake1
                Shear1 Normal1 CFS1 and the same with 2
  (case does not matter; several as a comma list, or 'all')
  Ux north, Uy east, Uz down (maps show uplift, -Uz); strains extension and
  stresses tension positive; the tilts dUx/dz and dUy/dz equal -dUz/dx and
  -dUz/dy at the free surface only: there dUx/dz > 0 where the ground rises
  towards north (tiltmeter sign conventions vary).

examples:
  korva-plot --table out/disp.dat --input grid.inp --out uplift.png
  korva-plot --table out/strn.dat --component Exx,Eyy --input grid.inp
  korva-plot --table out/disp.dat --out profile.png --size 1200x1400

exit status: 0 figure written (its name is printed); 2 a file that cannot be
read (the message names the file and the line) or a wrong command line;
1 the figure cannot be written, or numpy or matplotlib is missing."""


class UnknownComponent(Exception):
    """A component named on the command line that the table does not have."""


def _size(text):
    m = re.fullmatch(r"(\d+)[xX](\d+)", text)
    if not m or not (100 <= int(m.group(1)) <= 10000 and 100 <= int(m.group(2)) <= 10000):
        raise argparse.ArgumentTypeError(f"expected WIDTHxHEIGHT in pixels, 100 to 10000 each, found '{text}'")
    return int(m.group(1)), int(m.group(2))


def _dpi(text):
    if not re.fullmatch(r"\d+", text) or not 40 <= int(text) <= 600:
        raise argparse.ArgumentTypeError(f"expected a whole number from 40 to 600, found '{text}'")
    return int(text)


def _parser():
    p = argparse.ArgumentParser(prog="korva-plot", description=DESCRIPTION, epilog=EPILOG,
                                formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("--table", "--disp", required=True, metavar="FILE",
                   help="result table written by korva (displacements, strains, stresses or tilts)")
    p.add_argument("--input", metavar="FILE",
                   help="korva input file of the run, for the fault traces (default: the file named in "
                        "the table's second line, if it is found from the current directory)")
    p.add_argument("--component", metavar="NAMES",
                   help="component(s) to draw (default: Uz for a displacement map, all otherwise)")
    p.add_argument("--out", metavar="PNG", help="figure to write (default: the table's name with .png)")
    p.add_argument("--size", type=_size, metavar="WxH",
                   help="image size in pixels (default: 1600 wide, as high as the maps or curves need)")
    p.add_argument("--dpi", type=_dpi, default=160,
                   help="dots per inch, 40 to 600: sets the size of text and lines in pixels (default 160)")
    p.add_argument("--units", choices=("auto", "m", "km"), default="auto",
                   help="unit of the coordinate axes (default: km when the points reach 5 km or more)")
    p.add_argument("--no-arrows", action="store_true", help="no horizontal displacement arrows on maps")
    p.add_argument("--title", help="figure title (default: what is shown and from which files)")
    p.add_argument("--version", action="version", version=f"korva-plot {__version__}")
    return p


def _components(kind, text, is_map):
    if text is None:
        if kind.quantity == "displacement" and is_map:
            return ["Uz"]
        if kind.quantity == "coulomb":
            return ["CFS" if "CFS" in kind.labels else "CFS1"]
        return list(kind.labels)
    if text.strip().lower() == "all":
        return list(kind.labels)
    by_name = {}
    for label in kind.labels:
        by_name[label.lower()] = label
        by_name[label.lower().replace("/", "")] = label
    chosen = []
    for word in text.split(","):
        key = re.sub(r"_(m|pa)$", "", word.strip().lower())
        if key not in by_name:
            raise UnknownComponent(f"no component '{word.strip()}' in a {kind.quantity} table; "
                             f"it has {', '.join(kind.labels)}")
        chosen.append(by_name[key])
    return chosen


def _model(args, table):
    from .inputfile import read_input
    if args.input:
        return read_input(args.input)
    name = table.input_name
    if not name or not os.path.isfile(name):
        return None
    # Only a guess: a file of that name that korva could not have read is
    # reported and left out, not a reason to refuse the table.
    try:
        model = read_input(name)
    except UnreadableFile as e:
        print(f"korva-plot: note: no fault traces: {e}", file=sys.stderr)
        return None
    print(f"korva-plot: note: fault traces from {name}, named in {table.path}", file=sys.stderr)
    return model


def make_figure(args):
    """The figure that the command line `args` asks for, not yet written, and
    the input file it shows (None without one). UnreadableFile for a file that
    cannot be read; UnknownComponent for a component the table does not have."""
    from .tables import read_table
    from .layout import Profile, find_layout
    table = read_table(args.table)
    model = _model(args, table)
    if model is not None and model.nrec != len(table.x):
        print(f"korva-plot: note: {model.path} gives {model.nrec} observation points, {table.path} holds "
              f"{len(table.x)}: are they from the same run?", file=sys.stderr)
    layout = find_layout(table.x, table.y)
    is_map = not isinstance(layout, Profile)
    labels = _components(table.kind, args.component, is_map)
    from . import figures, maps, profiles
    from .units import coordinate_units

    scale = figures.shared_scale(table, labels)
    comps = [figures.Component(table, label, scale) for label in labels]
    missing = sum(c.not_finite() for c in comps)
    if missing:
        print(f"korva-plot: note: {missing} values in {args.table} are not finite and are left blank",
              file=sys.stderr)
    arrows = is_map and table.kind.quantity == "displacement" and not args.no_arrows
    # A panel that is zero everywhere shows nothing: one line says so instead,
    # unless arrows of horizontal motion still make it a map worth drawing
    # (then without colours).
    shown, zero = figures.split_zero(comps)
    if arrows and not shown and not all(figures.Component(table, c).all_zero() for c in ("Ux", "Uy")):
        shown = comps[:1]
    note = figures.zero_note(zero)
    coords = coordinate_units(args.units, table.x, table.y)
    aspect = maps.find_frame(layout, table, model, coords).aspect() if is_map else None
    size = args.size or figures.natural_size(len(shown), args.dpi, note is not None, aspect)
    fig = figures.new_figure(*size, args.dpi, constrained=not is_map)
    title = fig.suptitle(args.title or _title(table, model, layout), fontsize=11)
    figures.fit_width(fig, title)
    note_text = figures.add_note(fig, note, centred=not shown)
    if shown and is_map:
        title.set_y(1 - figures.EDGE / size[1] * args.dpi)
        title.set_va("top")
        maps.draw_maps(fig, layout, table, shown, model, arrows, coords, title, note_text)
    elif shown:
        profiles.draw_profiles(fig, layout, table, shown, model, coords)
    return fig, model


def figure_path(args):
    """Where the figure goes: --out, or the table's name with .png."""
    return args.out or os.path.splitext(args.table)[0] + ".png"


def _check_out(out, args, model=None):
    reads = [("the table", args.table), ("the input file", args.input)]
    if model is not None:
        reads.append(("the input file", model.path))
    check_output(out, "the figure", reads)


def main(argv=None):
    parser = _parser()
    args = parser.parse_args(argv)
    out = figure_path(args)
    try:
        # Before anything is read or drawn: the figure must not replace a
        # file it is drawn from (a table named *.png, say) and must be
        # writable; then again with the input file that the table names.
        _check_out(out, args)
        try:
            fig, model = make_figure(args)
        except UnknownComponent as e:
            parser.error(str(e))
        _check_out(out, args, model)
        from . import figures
        figures.save(fig, out)
    except (UnreadableFile, Refused) as e:
        print(f"korva-plot: {e}", file=sys.stderr)
        return EXIT_UNREADABLE
    except OSError as e:
        print(f"korva-plot: cannot write the figure: {e}", file=sys.stderr)
        return 1
    print(out)
    return 0


def _title(table, model, layout):
    from .layout import Grid, Profile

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
        (f" · input {os.path.basename(model.path)}" if model else "")
