"""An inversion's slip model as a problem file (TOML) that korva runs."""

import os
import re

import numpy as np


def _name(text):
    return re.sub(r"[^A-Za-z0-9_.-]", "_", str(text)) or "set"


def _number(v):
    # repr gives the shortest text that reads back as the same double.
    v = float(v)
    if not np.isfinite(v):
        raise ValueError(f"to_problem: a value is not finite: {v!r}")
    return repr(v)


def write_problem(inv, path, output_directory, tables_directory):
    lines = ["# A slip model from korva.invert: one rectangle per patch.", "format = 1", "", "[earth]"]
    if inv.tables is None:
        lines += ['model = "homogeneous"', f"lambda = {_number(inv.lam)}", f"mu = {_number(inv.mu)}"]
    else:
        if tables_directory is None:
            raise ValueError("to_problem: a layered model needs tables_directory, the directory of its tables")
        lines += ['model = "layered"', f"tables = {_quote(tables_directory)}"]
    for name, ramp in inv.ramps.items():
        terms = ", ".join(f"{k} = {v!r}" for k, v in ramp.items())
        lines.append(f"# ramp of {name}: {terms} (m, m per m of x north and y east; not part of the run)")
    p = inv.patches
    for j in range(len(p)):
        r = p.rects[j]
        lines += [
            "",
            "[[rectangles]]",
            f"name = {_quote(p.names[j])}",
            f"corner = [{_number(r[1])}, {_number(r[2])}]",
            f"depth = {_number(r[3])}",
            f"length = {_number(r[4])}",
            f"width = {_number(r[5])}",
            f"strike = {_number(r[6])}",
            f"dip = {_number(r[7])}",
            f"strike_slip = {_number(inv.slip[j, 0])}",
            f"dip_slip = {_number(inv.slip[j, 1])}",
        ]
        if inv.opening is not None:
            lines.append(f"opening = {_number(inv.opening[j])}")
    used = set()
    for ds in inv.datasets:
        name = _name(ds.name)
        while name in used:
            name += "_"
        used.add(name)
        points = ", ".join(f"[{_number(x)}, {_number(y)}]" for x, y in zip(ds.x, ds.y))
        lines += ["", "[[stations]]", f"name = {_quote(name)}", f"list = [{points}]"]
    lines += [
        "",
        "[output]",
        f"directory = {_quote(output_directory)}",
        'formats = ["csv"]',
        'fields = ["displacement"]',
        "",
    ]
    tmp = f"{path}.tmp{os.getpid()}"
    with open(tmp, "w", encoding="utf-8") as f:
        f.write("\n".join(lines))
    os.replace(tmp, path)


def _quote(text):
    return '"' + str(text).replace("\\", "\\\\").replace('"', '\\"') + '"'
