"""korva-invert: the inversion a problem file's [inversion] section states.

    korva-invert problem.toml

The problem file is read by korva's own reader (korva.load) for the earth
model, the frame and the faults; the [inversion] section, which that reader
does not know, is read here:

    [inversion]
    data = [ { kind = "gnss", file = "gnss.csv", weight = 1.0 },
             { kind = "insar", file = "asc.nc", ramp = "plane", sigma = 0.005,
               quadtree = { threshold = 0.01, min_size = 2000, max_size = 16000 },
               covariance = { sill = 1e-5, range = 5000 } } ]
    faults = ["main"]                 # rectangles with patches = [n_along, n_down]
    components = "free"               # or { rake = 90, window = 45 }
    bounds = [-10.0, 10.0]            # m, optional
    smoothing = "abic"                # a weight, "abic" or "lcurve"
    damping = 0.0
    memory_limit = 4e9                # bytes, optional
    outputs = ["slip", "fit", "problem", "figures"]
    directory = "inversion"           # default: the [output] directory

Exit status 0 when written, 1 when a check refuses the problem (a value no
inversion can take), 2 for reading, writing and the command line.
"""

import argparse
import csv
import os
import sys

import numpy as np

OUTPUTS = ("slip", "fit", "problem", "figures")
KEYS = {"data", "faults", "components", "bounds", "smoothing", "damping", "memory_limit", "outputs", "directory",
        "opening", "growth"}
DATA_KEYS = {"kind", "file", "weight", "ramp", "covariance", "sigma", "sign", "quadtree", "name"}


class ReadError(Exception):
    """A reading error: exit status 2."""


def _without_inversion(text):
    """The problem file with its [inversion] tables blanked, line for line,
    so that korva's reader's line numbers stay those of the file."""
    out, inside = [], False
    for line in text.splitlines():
        head = line.strip()
        if head.startswith("["):
            name = head.strip("[]").split("]")[0].strip()
            inside = name == "inversion" or name.startswith("inversion.")
        out.append("" if inside else line)
    return "\n".join(out) + "\n"


def _section(path):
    import tomllib

    with open(path, "rb") as f:
        try:
            doc = tomllib.load(f)
        except tomllib.TOMLDecodeError as e:
            raise ReadError(f"{path}: {e}") from None
    sec = doc.get("inversion")
    if not isinstance(sec, dict):
        raise ReadError(f"{path}: no [inversion] section: korva-invert needs its data, faults and smoothing")
    unknown = sorted(set(sec) - KEYS)
    if unknown:
        raise ReadError(f"{path}: unknown key(s) in [inversion]: {', '.join(unknown)} (known: {', '.join(sorted(KEYS))})")
    return sec


def _load(path):
    import korva

    directory = os.path.dirname(os.path.abspath(path))
    temporary = os.path.join(directory, f".{os.path.basename(path)}.korva-invert-{os.getpid()}.toml")
    with open(path, encoding="utf-8") as f:
        text = _without_inversion(f.read())
    with open(temporary, "w", encoding="utf-8") as f:
        f.write(text)
    try:
        return korva.load(temporary)
    except (OSError, ValueError) as e:
        kind = type(e)
        raise kind(str(e).replace(temporary, path).replace(os.path.basename(temporary), path)) from None
    finally:
        os.unlink(temporary)


def _patches(problem, names, path):
    from ._patches import Patches

    parts = []
    for fault in names:
        rows = [
            (k, n.split(".")) for k, n in enumerate(problem.rectangle_names) if n.rsplit(".", 2)[0] == fault
        ]
        cut = [(k, int(p[-2]), int(p[-1])) for k, p in rows if len(p) >= 3 and p[-2].isdigit() and p[-1].isdigit()]
        if not cut:
            raise ReadError(f"{path}: [inversion] faults: no rectangle {fault!r} with patches = [n_along, n_down]")
        # The problem file counts patches from 1.
        i0, j0 = min(i for _, i, _ in cut), min(j for _, _, j in cut)
        cut = [(k, i - i0, j - j0) for k, i, j in cut]
        na = max(i for _, i, _ in cut) + 1
        nd = max(j for _, _, j in cut) + 1
        if na * nd != len(cut):
            raise ReadError(f"{path}: [inversion] faults: the patches of {fault!r} are not a full grid")
        order = sorted(cut, key=lambda c: (c[2], c[1]))
        rects = np.asarray(problem.rectangles)[[k for k, _, _ in order]]
        if rects.shape[1] == 9:
            rects = np.column_stack([rects, np.zeros(len(rects))])
        parts.append((fault, rects, na, nd))
    return Patches(parts)


def _coordinates(problem):
    c = problem.coordinates
    if c.get("system") == "geographic":
        return {"origin": tuple(c["origin"]), "projection": c.get("projection", "tmerc")}
    return None


def _datasets(sec, base, coordinates, path):
    import korva

    out = []
    entries = sec.get("data")
    if not isinstance(entries, list) or not entries:
        raise ReadError(f"{path}: [inversion] data must list the data sets: [{{ kind = \"gnss\", file = ... }}]")
    for k, e in enumerate(entries):
        where = f"{path}: [inversion] data[{k}]"
        if not isinstance(e, dict):
            raise ReadError(f"{where}: must be a table {{ kind, file, ... }}")
        unknown = sorted(set(e) - DATA_KEYS)
        if unknown:
            raise ReadError(f"{where}: unknown key(s) {', '.join(unknown)} (known: {', '.join(sorted(DATA_KEYS))})")
        if "file" not in e or e.get("kind") not in ("gnss", "insar"):
            raise ReadError(f"{where}: needs kind = \"gnss\" or \"insar\" and a file")
        file = os.path.join(base, e["file"])
        cov = e.get("covariance")
        cov = None if cov is None else (cov["sill"], cov["range"])
        name = e.get("name", os.path.splitext(os.path.basename(e["file"]))[0])
        coords = coordinates
        if e["kind"] == "gnss":
            ds = korva.read_gnss(file, weight=e.get("weight", 1.0), coordinates=coords, name=name)
        else:
            ds = korva.read_insar(file, weight=e.get("weight", 1.0), ramp=e.get("ramp", "none"), sign=e.get("sign", 1),
                                  sigma=e.get("sigma"), covariance=None if "quadtree" in e else cov,
                                  coordinates=coords, name=name)
            if "quadtree" in e:
                q = e["quadtree"]
                ds = korva.quadtree(ds, q["threshold"], q["min_size"], q["max_size"])
                if cov is not None:
                    ds = _with_covariance(ds, cov)
        out.append(ds)
    return out


def _with_covariance(ds, cov):
    from ._data import Dataset

    return Dataset(ds.kind, ds.name, ds.x, ds.y, ds.station, ds.projection, ds.d, ds.sigma, ds.weight, ds.ramp, cov,
                   ds.labels, None, ds.row, ds.ox, ds.oy)


def _write_csv(path, header, rows):
    tmp = f"{path}.tmp{os.getpid()}"
    with open(tmp, "w", newline="", encoding="utf-8") as f:
        w = csv.writer(f)
        w.writerow(header)
        w.writerows(rows)
    os.replace(tmp, path)


def _write(res, outputs, directory, problem, path):
    os.makedirs(directory, exist_ok=True)
    written = []
    if "slip" in outputs:
        p = res.patches
        header = ["name", "x", "y", "depth", "strike_slip", "dip_slip", "slip", "rake", "sigma_strike_slip",
                  "sigma_dip_slip", "resolution"]
        if res.opening is not None:
            header.insert(8, "opening")
        ncq = res.transform.shape[1]
        rdiag = res.resolution_diag[: len(p) * ncq].reshape(len(p), ncq).mean(axis=1)
        rows = []
        for j in range(len(p)):
            row = [p.names[j], *map(repr, p.centres[j]), repr(res.slip[j, 0]), repr(res.slip[j, 1]),
                   repr(float(np.hypot(*res.slip[j]))), repr(float(res.rake[j])), repr(res.slip_std[j, 0]),
                   repr(res.slip_std[j, 1]), repr(float(rdiag[j]))]
            if res.opening is not None:
                row.insert(8, repr(res.opening[j]))
            rows.append(row)
        target = os.path.join(directory, "slip.csv")
        _write_csv(target, header, rows)
        written.append(target)
    if "fit" in outputs:
        rows = []
        for name, fit in res.fits.items():
            ds = fit.dataset
            for k in range(len(ds)):
                rows.append([name, ds.labels[k], repr(ds.ox[k]), repr(ds.oy[k]), repr(ds.d[k]), repr(ds.sigma[k]),
                             repr(fit.predicted[k]), repr(fit.residual[k])])
        target = os.path.join(directory, "fit.csv")
        _write_csv(target, ["set", "observation", "x", "y", "observed", "sigma", "predicted", "residual"], rows)
        written.append(target)
    if "problem" in outputs:
        target = os.path.join(directory, "model.toml")
        tables = None
        if res.tables is not None:
            tables = os.path.abspath(os.path.join(os.path.dirname(path), problem.earth["tables"]))
        res.to_problem(target, output_directory="forward", tables_directory=tables)
        written.append(target)
    if "figures" in outputs:
        import matplotlib

        matplotlib.use("Agg")
        from . import _figures as fg

        figs = {"slip.png": fg.plot_slip(res), "map.png": fg.plot_map(res)}
        for name in res.fits:
            figs[f"fit_{name}.png"] = fg.plot_fit(res, name)
        if "abic" in res.curves:
            figs["abic.png"] = fg.plot_abic(res)
        if "lcurve" in res.curves:
            figs["lcurve.png"] = fg.plot_lcurve(res)
        for name, fig in figs.items():
            target = os.path.join(directory, name)
            fig.savefig(target, dpi=120)
            written.append(target)
    return written


def run(path):
    import korva

    sec = _section(path)
    problem = _load(path)
    base = os.path.dirname(os.path.abspath(path))
    coordinates = _coordinates(problem)
    datasets = _datasets(sec, base, coordinates, path)
    faults = sec.get("faults")
    if not isinstance(faults, list) or not faults:
        raise ReadError(f"{path}: [inversion] faults must name the rectangles to invert for")
    patches = _patches(problem, faults, path)
    comp = sec.get("components", "free")
    rake = None if comp == "free" else (comp["rake"], comp.get("window", 0.0)) if isinstance(comp, dict) else comp
    bounds = sec.get("bounds")
    outputs = sec.get("outputs", list(OUTPUTS))
    bad = [o for o in outputs if o not in OUTPUTS]
    if bad:
        raise ReadError(f"{path}: [inversion] outputs: unknown {', '.join(map(repr, bad))} (known: {', '.join(OUTPUTS)})")
    earth = problem.earth
    tables = None
    if earth["model"] == "layered":
        f = earth["files"]
        tables = korva.read_green_tables(earth["tables"], f[0], f[1], f[2], f[3] or None)
    res = korva.invert(datasets, patches, lam=None if tables else earth["lam"], mu=None if tables else earth["mu"],
                       tables=tables, smoothing=sec.get("smoothing", "abic"), rake=rake,
                       bounds=None if bounds is None else tuple(bounds), opening=bool(sec.get("opening", False)),
                       damping=float(sec.get("damping", 0.0)), memory_limit=sec.get("memory_limit"))
    directory = os.path.join(base, sec.get("directory", problem.output.get("directory", "inversion")))
    written = _write(res, outputs, directory, problem, path)
    try:
        summary = f"Mw {res.mw:.3f}, M0 {res.moment:.4g} N m"
    except ValueError:
        summary = "no moment (no rigidity at the sources)"
    print(f"korva-invert: smoothing {res.smoothing:.6g}, VR {res.vr:.4f}, {summary}")
    for w in written:
        print(f"korva-invert: wrote {w}", file=sys.stderr)
    return 0


def main(argv=None):
    ap = argparse.ArgumentParser(prog="korva-invert", description="Slip inversion of a problem file's [inversion] data.")
    ap.add_argument("problem", help="the problem file (TOML) with an [inversion] section")
    try:
        args = ap.parse_args(argv)
    except SystemExit as e:
        return 2 if e.code else 0
    try:
        return run(args.problem)
    except ReadError as e:
        print(f"korva-invert: {e}", file=sys.stderr)
        return 2
    except OSError as e:
        print(f"korva-invert: {e}", file=sys.stderr)
        return 2
    except (KeyError, TypeError) as e:
        print(f"korva-invert: {args.problem}: [inversion]: a missing or mistyped value: {e}", file=sys.stderr)
        return 2
    except ValueError as e:
        print(f"korva-invert: {e}", file=sys.stderr)
        return 1
