#!/usr/bin/env python3
"""The benchmark table of bench/run: the figures of one run formed from the raw results in its work
directory, printed one a line, and kept as a JSON file for bench/compare.

    bench/table.py WORK_DIR CORES RESULT_FILE

WORK_DIR holds the benchmark programs' JSON output (ceiling.json, ceiling-middle.json and
ceiling-last.json, okada.json,
layered.json, output.json, input.json, grn.json), the whole runs' times (NAME.time: one line "seconds kilobytes" per run) and
sizes (NAME.bytes) and the MPI layouts (mpi.txt); a figure whose raw result is missing (a --quick
run) is left out. Every figure carries its thread count; a figure with a target says whether this
run met it ("yes" or "no"), one without says nothing (""). Every speed-up on as many threads as the
ceiling's is also given as a fraction of the ceiling (ceiling_of).
"""

import datetime
import json
import os
import statistics
import sys


class target:
    """A bound a figure must keep: value >= bound (rates, ratios), value < bound (times, memory) or
    value <= bound (a cost relative to another)."""

    def __init__(self, op, bound, text):
        self.op, self.bound, self.text = op, bound, text

    def met(self, value):
        if self.op == ">=":
            return value >= self.bound
        return value <= self.bound if self.op == "<=" else value < self.bound


def at_least(bound, text=None):
    return target(">=", bound, text or f">= {bound:g}")


def below(bound, text=None):
    return target("<", bound, text or f"< {bound:g}")


def at_most(bound, text=None):
    return target("<=", bound, text or f"<= {bound:g}")


# Times and sizes are better when smaller; rates, speed-ups and ratios when larger.
LOWER_IS_BETTER = ("s", "MB")


class figure_table:
    def __init__(self):
        self.rows = []

    def row(self, figure, value, unit, threads, goal=None, note="", key=None):
        """One figure. key names it across runs (default the figure's text): bench/compare matches
        figures of two builds by key and thread count."""
        self.rows.append({
            "key": key or figure,
            "figure": figure,
            "value": value,
            "unit": unit,
            "threads": str(threads),
            "target": goal.text if goal else "",
            "met": ("yes" if goal.met(value) else "no") if goal else "",
            "better": "lower" if unit in LOWER_IS_BETTER else "higher",
            "note": note,
        })


def lines(path):
    with open(path) as f:
        return [line.split() for line in f if line.strip()]


def benchmarks(work, name):
    path = os.path.join(work, name + ".json")
    if not os.path.exists(path):
        return []
    with open(path) as f:
        return json.load(f)["benchmarks"]


def base(b):
    return b["name"].split("/")[0]


def runs(benchs, name):
    """One entry per configuration of benchmark `name`, by thread count: the median where it
    repeats, else the one run."""
    out = {}
    for b in benchs:
        if base(b) != name or b.get("error_occurred"):
            continue
        key = b.get("run_name", b["name"])
        if b.get("run_type") == "aggregate":
            if b.get("aggregate_name") == "median":
                out[key] = b
        else:
            out.setdefault(key, b)
    return sorted(out.values(), key=lambda b: int(b["threads"]))


def plain(benchs, prefix):
    """The single runs of the benchmarks whose name starts with prefix, errors left out."""
    return [b for b in benchs
            if b["name"].startswith(prefix) and b.get("run_type", "iteration") == "iteration"
            and not b.get("error_occurred")]


class ceiling_of:
    """The machine's practical ceiling: the speed-up of independent scalar atan and log calls on
    all threads over one (bench_ceiling), the mean of its measures among `names` (the work
    directory's NAME.json files) that exist. None where the run has none of them."""

    def __init__(self, work, names=("ceiling", "ceiling-middle", "ceiling-last")):
        self.speed_up, self.threads = None, None
        measured = []
        for name in names:
            rs = runs(benchmarks(work, name), "BM_ceiling")
            if len(rs) >= 2:
                measured.append((rs[-1]["calls_per_s"] / rs[0]["calls_per_s"], int(rs[-1]["threads"]), rs))
        if measured:
            self.speed_up = statistics.mean(m[0] for m in measured)
            self.threads = measured[0][1]
        self.measured = measured

    def rows(self, t, label="ceiling speed-up (atan and log calls)", when=""):
        if not self.measured:
            return
        for b in self.measured[0][2]:
            t.row("ceiling: independent scalar atan and log calls", b["calls_per_s_per_core"] / 1e6,
                  "M calls/s per core", int(b["threads"]))
        each = ", ".join(f"{m[0]:.2f}x" for m in self.measured)
        t.row(label, self.speed_up, "x", self.threads, note=f"the mean of {each}{when}")

    def fraction(self, t, label, value, threads, goal=None):
        """The speed-up `value` on `threads` threads as a fraction of the ceiling, when the ceiling was
        measured on as many. goal: the fraction it must reach on more than two threads; on two (the
        machine pinned to two cores) it must reach 0.95."""
        if self.speed_up is None or threads != self.threads:
            return
        if goal is not None and threads <= 2:
            goal = 0.95
        t.row(label + " over the ceiling", value / self.speed_up, "of ceiling", threads,
              at_least(goal, f">= {goal:g} of the ceiling ({goal * self.speed_up:.2f}x)") if goal else None,
              note=f"the ceiling {self.speed_up:.2f}x")


NO_CEILING = ceiling_of.__new__(ceiling_of)
NO_CEILING.speed_up, NO_CEILING.threads, NO_CEILING.measured = None, None, []


def speed_up(t, label, one, many, rate, ceiling=NO_CEILING, goal=None):
    """The rate on the most threads over the rate on one; the target is 0.85 of the thread count. With
    the ceiling, the same as a fraction of it, which must reach goal where one is given."""
    threads = int(many["threads"])
    value = many[rate] / one[rate]
    t.row(label, value, "x", threads, at_least(0.85 * threads, f">= {0.85 * threads:.1f}"))
    ceiling.fraction(t, label, value, threads, goal)


def homogeneous(t, work, ceiling=NO_CEILING):
    ok = benchmarks(work, "okada")
    for b in runs(ok, "BM_dc3d0"):
        t.row("dc3d0 evaluations", b["evaluations_per_s"] / 1e6, "M/s per core", 1)
    for b in runs(ok, "BM_dc3d"):
        t.row("dc3d evaluations, one station", b["evaluations_per_s"] / 1e6, "M/s per core", 1)
    sets = {2: "SSE2", 4: "AVX", 8: "AVX-512"}
    for b in runs(ok, "BM_dc3d_lanes"):
        lanes = int(b["lanes"])
        t.row(f"dc3d block kernel, {lanes} lanes ({sets[lanes]})", b["evaluations_per_s"] / 1e6, "M pairs/s per core", 1)
    route = runs(ok, "BM_okada_route")
    for b in route:
        one = int(b["threads"]) == 1
        t.row("homogeneous route", b["pairs_per_s_per_core"] / 1e6, "M pairs/s per core", int(b["threads"]),
              at_least(3.5, ">= 3.5 on one core") if one else None)
    for name, label in (("BM_okada_route_sse2", "SSE2"), ("BM_okada_route_avx", "AVX")):
        for b in runs(ok, name):
            t.row(f"homogeneous route, {label} lanes", b["pairs_per_s_per_core"] / 1e6, "M pairs/s per core",
                  int(b["threads"]))
    if len(route) >= 2:
        speed_up(t, "homogeneous speed-up", route[0], route[-1], "pairs_per_s", ceiling, 0.9)
    cols, both = runs(ok, "BM_unit_responses_per_column"), runs(ok, "BM_unit_responses")
    for label, bs in (("unit responses, the route once per column", cols), ("unit responses, both slips at once", both)):
        for b in bs:
            t.row(label, b["pairs_per_s_per_core"] / 1e6, "M pairs/s per core", int(b["threads"]))
    for o in cols:
        for n in both:
            if int(n["threads"]) == int(o["threads"]):
                t.row("unit responses, at once over per column", n["pairs_per_s_per_core"] / o["pairs_per_s_per_core"],
                      "x", int(n["threads"]))


def openings(t, work):
    """A rectangle that opens against slip alone, one core, the same pairs: the cost of the tensile
    terms, as the rate with opening over the rate without (at most 1.3 times the cost)."""
    op = benchmarks(work, "opening")
    alone, both = runs(op, "BM_opening_route_slip_alone"), runs(op, "BM_opening_route_slip_and_opening")
    for b in alone:
        t.row("homogeneous route, slip alone (opening case)", b["pairs_per_s"] / 1e6, "M pairs/s per core", 1)
    if alone and both:
        t.row("route with slip and opening over slip alone", both[0]["pairs_per_s"] / alone[0]["pairs_per_s"], "x", 1,
              at_least(1 / 1.3, ">= 0.77 (at most 1.3 times the cost of slip alone)"))
    for name, label in (("BM_opening_unit_responses_two_slips", "unit responses, two slips (opening case)"),
                        ("BM_opening_unit_responses_with_opening", "unit responses with opening")):
        for b in runs(op, name):
            t.row(label, b["pairs_per_s"] / 1e6, "M pairs/s per core", 1)


def layered(t, work, cores, ceiling=NO_CEILING):
    la = benchmarks(work, "layered")
    sup = sorted(plain(la, "BM_superpose"), key=lambda b: b["threads"])
    for b in sup:
        one = int(b["threads"]) == 1
        t.row("layered superposition", b["pairs_per_s_per_core"] / 1e6, "M pairs/s per core", int(b["threads"]),
              at_least(15, ">= 15 on one core") if one else None)
    if len(sup) >= 2:
        speed_up(t, "layered speed-up", sup[0], sup[-1], "pairs_per_s", ceiling)
    # The unit responses of an inversion: each column superposed alone, as before, and the columns of
    # a rectangle sharing their lookups; the ratio of the two on one core must reach 1.7.
    alone = {int(b["opening"]): b for b in plain(la, "BM_layered_unit_responses_per_column")}
    for b in sorted(plain(la, "BM_layered_unit_responses/"), key=lambda b: (b["opening"], b["threads"])):
        what = "with opening" if int(b["opening"]) else "two slips"
        t.row(f"layered unit responses, {what}", b["entries_per_s_per_core"] / 1e3, "k entries/s per core",
              int(b["threads"]))
        before = alone.get(int(b["opening"]))
        if before and int(b["threads"]) == 1:
            t.row(f"layered unit responses, {what}, shared lookups over per column",
                  b["entries_per_s"] / before["entries_per_s"], "x", 1, at_least(1.7))
    reading = {}
    for b in plain(la, "BM_read_tables"):
        parts = b["name"].split("/")
        grid, threads = parts[1] + "x" + parts[2], int(b["threads"])
        reading.setdefault(grid, {})[threads] = b["MB_per_s"]
        goal = at_least(200) if threads == 1 else (at_least(1500) if grid == "10000x401" and threads == cores else None)
        t.row("table reading " + grid, b["MB_per_s"], "MB/s", threads, goal)
    for grid, rates in reading.items():
        if 1 in rates and len(rates) > 1:
            most = max(rates)
            t.row("table reading speed-up " + grid, rates[most] / rates[1], "x", most)
            ceiling.fraction(t, "table reading speed-up " + grid, rates[most] / rates[1], most)


def writing(t, work, ceiling=NO_CEILING):
    rates_by_place = {}
    for b in plain(benchmarks(work, "output"), "BM_four_tables_500k"):
        where = b["name"].split("/")[0][len("BM_four_tables_500k_"):].replace("_", " ")
        threads = int(b["threads"])
        rates_by_place.setdefault(where, {})[threads] = b["items_per_second"]
        t.row("result writing, 4 tables of 500000 points, " + where, b["items_per_second"] / 1e6, "M lines/s", threads,
              at_least(2) if threads == 1 else None)
    for where, rates in rates_by_place.items():
        if 1 in rates and len(rates) > 1:
            most = max(rates)
            t.row("result writing speed-up, " + where, rates[most] / rates[1], "x", most)
            ceiling.fraction(t, "result writing speed-up, " + where, rates[most] / rates[1], most)
    for b in plain(benchmarks(work, "input"), "BM_read_point_list"):
        t.row("input list of 500000 points", b["points/s"] / 1e6, "M points/s", 1)


def problem_files(t, work):
    """The problem file's outputs against the four tables of the same stations, and its station files."""
    if os.path.exists(os.path.join(work, "writers.json")):
        for b in plain(benchmarks(work, "writers"), "BM_writers_1e6_stations"):
            threads = int(b["threads"])
            t.row("CSV of 10^6 stations, all fields, over the four tables", b["csv_over_tables"], "x", threads,
                  at_most(2))
            if "netcdf_over_tables" in b:
                t.row("NetCDF of 10^6 stations over the four tables", b["netcdf_over_tables"], "x", threads, at_most(1))
    if os.path.exists(os.path.join(work, "station_file.json")):
        for b in plain(benchmarks(work, "station_file"), "BM_read_station_file"):
            t.row("station file of 10^6 rows read", b["MB_per_s"], "MB/s", int(b["threads"]),
                  at_least(100) if int(b["threads"]) > 1 else None)


def whole_run(work, name):
    """The median wall time (s) and peak resident memory (MB) of the runs of one whole-run case, or
    None where the case was not run."""
    path = os.path.join(work, name + ".time")
    if not os.path.exists(path):
        return None
    runs = lines(path)
    return statistics.median(float(s) for s, _ in runs), statistics.median(int(kb) for _, kb in runs) / 1024


def size_mb(work, name):
    return int(lines(os.path.join(work, name + ".bytes"))[0][0]) / 1e6


def whole_runs(t, work, cores, ceiling=NO_CEILING):
    for name, label, time_goal, memory_goal in (
            ("hom", "typical homogeneous run (101x101, 2 rectangles)", below(1, "< 1 s"), below(40, "< 40 MB")),
            ("lay", "layered example (51x51, 960 sources)", None, None)):
        run = whole_run(work, name)
        if run:
            t.row(label + " time", run[0], "s", cores, time_goal)
            t.row(label + " peak memory", run[1], "MB", cores, memory_goal)
    run = whole_run(work, "big")
    if run:
        table_mb = 10002 * 403 * 28 * 8 / 2**20  # 28 doubles per grid place, two spare places each way
        t.row(f"layered run, largest tables (10000x401, {size_mb(work, 'big'):.0f} MB of text) time", run[0], "s", cores,
              key="layered run, largest tables (10000x401) time")
        t.row("layered run, largest tables peak memory", run[1], "MB", cores,
              below(table_mb + 100, f"< tables {table_mb:.0f} MB + 100"))
    for one_name, many_name, label in (
            ("points1", "points", "homogeneous run, 500000 points, 20 rectangles"),
            ("lay7500one", "lay7500", "layered run, 10201 points, 7500 point sources, tables read")):
        one, many = whole_run(work, one_name), whole_run(work, many_name)
        if one:
            t.row(label + " time", one[0], "s", 1)
        if many:
            t.row(label + " time", many[0], "s", cores)
        if one and many:
            t.row(label + " speed-up", one[0] / many[0], "x", cores)
            ceiling.fraction(t, label + " speed-up", one[0] / many[0], cores, 0.85)
        if many:
            t.row(label + " peak memory", many[1], "MB", cores)


def mpi_layouts(t, work):
    path = os.path.join(work, "mpi.txt")
    if not os.path.exists(path):
        return
    layouts = lines(path)
    reference = {m: (float(s), float(c)) for m, r, n, s, c, p, same in layouts if r == "0"}
    for m, r, n, s, c, p, same in layouts:
        if m == "launch":
            t.row(f"mpirun starting and ending {r} ranks (korva-mpi --version)", float(s), "s", f"{r}x1",
                  note=f"{float(c):.2f} s of processor time")
            continue
        label = (f"homogeneous run, 300000 points x {int(p) // 300000} rectangles" if m == "hom" else
                 f"layered run, 160000 points x {int(p) // 160000} point sources")
        who = "korva" if r == "0" else "korva-mpi"
        layout = f"1x{n}" if r == "0" else f"{r}x{n}"
        rate = int(p) / float(s) / (int(n) * max(int(r), 1)) / 1e6
        wall, cpu = reference[m]
        note = f"{rate:.2f} M pairs/s per core, {wall / float(s):.2f}x korva's speed, {float(c) / cpu:.2f}x its processor time"
        if same != "yes":
            note += ", OUTPUT DIFFERS FROM KORVA'S"
        t.row(f"{label}, {who}", float(s), "s", layout, note=note)


def layered_tables(t, work, cores):
    for b in sorted(plain(benchmarks(work, "grn"), "BM_layered_tables"),
                    key=lambda b: (b["name"].split("/")[1], b["threads"])):
        parts = b["name"].split("/")
        t.row(f"korva-grn places, {parts[1]}x{parts[2]} (example crust)", b["places_per_s_per_core"] / 1e3,
              "k places/s per core", int(b["threads"]))
    run = whole_run(work, "grn")
    if run:
        text_mb = size_mb(work, "grn")
        t.row(f"korva-grn 1201x326 tables ({text_mb:.0f} MB of text) time", run[0], "s", cores, below(120, "< 120 s"),
              key="korva-grn 1201x326 tables time")
        # The generator holds at most 256 MB of kernels and rows at once, beyond the text it writes.
        t.row("korva-grn 1201x326 tables peak memory", run[1], "MB", cores,
              below(256 + text_mb, f"< 256 MB + tables {text_mb:.0f} MB"))


def main():
    work, cores, result_file = sys.argv[1], int(sys.argv[2]), sys.argv[3]
    t = figure_table()
    # The benchmark programs' speed-ups against the ceiling measured before and after them, the
    # whole runs' against the ceiling measured before and after those.
    programs = ceiling_of(work, ("ceiling", "ceiling-middle"))
    runs_ceiling = ceiling_of(work, ("ceiling-middle", "ceiling-last"))
    if not runs_ceiling.measured:
        runs_ceiling = programs
    programs.rows(t, when=" (before and after the benchmark programs)")
    homogeneous(t, work, programs)
    openings(t, work)
    layered(t, work, cores, programs)
    writing(t, work, programs)
    problem_files(t, work)
    if runs_ceiling is not programs:
        runs_ceiling.rows(t, "ceiling speed-up (atan and log calls), whole runs", " (before and after the whole runs)")
    whole_runs(t, work, cores, runs_ceiling)
    mpi_layouts(t, work)
    layered_tables(t, work, cores)

    w = max(len(r["figure"]) for r in t.rows)
    print(f"korva benchmarks on {cores} cores ({os.uname().machine})")
    print(f"{'figure':<{w}}  {'value':>10}  {'unit':<20} {'threads':>7}  {'met':<3}  target or note")
    for r in t.rows:
        print(f"{r['figure']:<{w}}  {r['value']:>10.3f}  {r['unit']:<20} {r['threads']:>7}  {r['met']:<3}  "
              f"{r['target'] or r['note']}".rstrip())
    record = {
        "date": datetime.datetime.now(datetime.timezone.utc).isoformat(timespec="seconds"),
        "cores": cores,
        "machine": os.uname().machine,
        "build": os.environ.get("KORVA_BENCH_BUILD", ""),
        "source": os.environ.get("KORVA_BENCH_SOURCE", ""),
        "commit": os.environ.get("KORVA_BENCH_COMMIT", ""),
        "quick": os.environ.get("KORVA_BENCH_QUICK", "") == "1",
        "rows": t.rows,
    }
    with open(result_file + ".part", "w") as f:
        json.dump(record, f, indent=1)
        f.write("\n")
    os.replace(result_file + ".part", result_file)


if __name__ == "__main__":
    main()
