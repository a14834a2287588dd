"""Command line of korva-plot."""

import argparse
import math
import os
import re
import sys

from .. import __version__
from .api import Options
from .errors import UnreadableFile
from .figures import FORMATS, file_format
from .output import Refused, check_output

EXIT_UNREADABLE = 2

DESCRIPTION = """\
Draw korva's result tables as PNG, PDF or SVG figures (the extension of --out
says which).

korva's frame is right-handed with z down: x north, y east. Maps are drawn as
seen from above, east to the right and north up (y across, x up), with a north
arrow; strike is the azimuth clockwise from north and a fault dips to the right
of its strike.

For a grid run each chosen component becomes a map with a diverging colour
scale, white at zero, and labelled contours; where one sign reaches less than
half as far as the other, each sign has its own colour range, so that a small
subsidence lobe beside a large uplift still shows. A displacement table gives
by default the map of the vertical displacement, shown as uplift (-Uz, since
korva counts Uz positive down), with arrows of the horizontal displacement.
With the input file the rectangles are drawn on every map: the upper edge as a
thick line, the surface projection of the rectangle dashed (on the dip side),
and, where the observation plane lies below the upper edge, the line where the
fault cuts it (dash-dotted); --outline draws one outline per planar fault
instead of each patch. A grid is drawn cell by cell where a fault cuts its
plane, blended between the points only where none does. For a profile run
every component is drawn against the distance along the profile, whose
direction the axis names, with the crossings of the faults' upper edges.
Scattered stations are drawn as coloured markers. All panels of a figure show
one unit (--unit sets it, for figures to compare); a component that is zero at
every point, or below 1e-6 of the table's largest (rounding), gets no panel
but is named in the caption. The kind of run is read from the coordinates in
the table. The tables of korva-coulomb give by default the map of their
Coulomb stress change (CFS, or CFS1 for optimal planes), with the receiver
planes or regional stress, the friction and the observation depth in the
caption; orientations are in degrees on cyclic colour scales (strike 0-360,
rake -180-180) and dips on 0-90."""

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
  korva-plot --table out/disp.dat --unit cm --vmin -20 --vmax 60 --contours 10 \
             --title '' --out uplift.pdf

exit status: 0 figure written (its name is printed); 2 a file that cannot be
read (the message names the file and the line) or a wrong command line;
1 the figure cannot be written, or numpy or matplotlib is missing."""


def _size(text):
    m = re.fullmatch(r"(\d+)[xX](\d+)", text)
    if not m or not (100 <= int(m.group(1)) <= 10000 and 100 <= int(m.group(2)) <= 10000):
        raise argparse.ArgumentTypeError(f"expected WIDTHxHEIGHT in pixels, 100 to 10000 each, found '{text}'")
    return int(m.group(1)), int(m.group(2))


def _dpi(text):
    if not re.fullmatch(r"\d+", text) or not 40 <= int(text) <= 600:
        raise argparse.ArgumentTypeError(f"expected a whole number from 40 to 600, found '{text}'")
    return int(text)


def _real(text):
    try:
        value = float(text)
    except ValueError:
        value = math.nan
    if not math.isfinite(value):
        raise argparse.ArgumentTypeError(f"expected a finite number, found '{text}'")
    return value


def _interval(text):
    value = _real(text)
    if value < 0:
        raise argparse.ArgumentTypeError(f"expected a contour interval > 0, or 0 for none, found '{text}'")
    return value


def _colour_map(text):
    import matplotlib
    if text not in matplotlib.colormaps:
        raise argparse.ArgumentTypeError(f"no colour map '{text}' in matplotlib (e.g. RdBu_r, PuOr_r, viridis)")
    return text


def _parser():
    p = argparse.ArgumentParser(prog="korva-plot", description=DESCRIPTION, epilog=EPILOG,
                                formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("--table", "--disp", required=True, metavar="FILE",
                   help="result table written by korva (displacements, strains, stresses or tilts) or "
                        "korva-coulomb")
    p.add_argument("--input", metavar="FILE",
                   help="korva input file of the run, for the fault traces (default: the file named in "
                        "the table's second line, if it is found from the current directory)")
    p.add_argument("--component", metavar="NAMES",
                   help="component(s) to draw (default: Uz for a displacement map, all otherwise)")
    p.add_argument("--out", metavar="FILE",
                   help="figure to write, PNG, PDF or SVG as its extension says (default: the table's name "
                        "with .png)")
    p.add_argument("--size", type=_size, metavar="WxH",
                   help="image size in pixels (default: 1600 wide, as high as the maps or curves need)")
    p.add_argument("--dpi", type=_dpi, default=160,
                   help="dots per inch, 40 to 600: sets the size of text and lines in pixels (default 160)")
    p.add_argument("--units", choices=("auto", "m", "km"), default="auto",
                   help="unit of the coordinate axes (default: km when the points reach 5 km or more)")
    p.add_argument("--unit", metavar="UNIT",
                   help="unit of the values, the same for figures to compare: m, cm, mm, µm (or um), nm; "
                        "Pa, kPa, MPa, GPa, bar; strain, mstrain, µstrain, nstrain; rad, mrad, µrad, nrad "
                        "(default: one that suits the values)")
    p.add_argument("--vmin", type=_real, metavar="V", help="lower end of the colour scale, in the shown unit")
    p.add_argument("--vmax", type=_real, metavar="V", help="upper end of the colour scale, in the shown unit")
    p.add_argument("--cmap", type=_colour_map, metavar="NAME",
                   help="matplotlib colour map of the values (default RdBu_r, white at zero; orientations "
                        "keep their cyclic maps unless named)")
    p.add_argument("--contours", type=_interval, metavar="STEP",
                   help="contour interval in the shown unit, 0 for no contours (default: a round step)")
    p.add_argument("--label", metavar="TEXT", help="label of the colour bar (of the value axis of a profile)")
    p.add_argument("--outline", action="store_true",
                   help="draw the outline of each planar fault instead of its every rectangle (for slip "
                        "models of many patches)")
    p.add_argument("--no-arrows", action="store_true", help="no horizontal displacement arrows on maps")
    p.add_argument("--title", help="figure title; '' for none (default: what is shown and from which files)")
    # Named on a second line as every program of korva names it.
    p.add_argument("--version", action="version", version=f"korva-plot {__version__}\nMIT licence: see LICENSE")
    return p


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


def options(args):
    return Options(component=args.component, vmin=args.vmin, vmax=args.vmax, cmap=args.cmap,
                   contours=args.contours, label=args.label, title=args.title, unit=args.unit,
                   outline=args.outline, size=args.size, dpi=args.dpi, coords=args.units,
                   arrows=not args.no_arrows)


def _note(text):
    print(f"korva-plot: note: {text}", file=sys.stderr)


def make_figure(args):
    """The figure that the command line `args` asks for, not yet written, and
    the input file it shows (None without one). UnreadableFile for a file that
    cannot be read; ValueError for an option that does not fit the table."""
    from .draw import draw
    from .tables import read_table
    table = read_table(args.table)
    model = _model(args, table)
    return draw(table, model, options(args), _note), model


def figure_path(args):
    """Where the figure goes: --out, or the table's name with .png."""
    return args.out or os.path.splitext(args.table)[0] + ".png"


def _check_out(out, args, model=None):
    reads = [("the table", args.table), ("the input file", args.input)]
    if model is not None:
        reads.append(("the input file", model.path))
    check_output(out, "the figure", reads)
    if file_format(out) is None:
        raise Refused(f"cannot write '{out}' (the figure): its name ends in "
                      f"'{os.path.splitext(out)[1]}'; a figure is written as {', '.join(FORMATS)}")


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
        except ValueError as e:  # a component the table lacks, a unit of another quantity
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
