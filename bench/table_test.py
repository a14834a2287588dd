#!/usr/bin/env python3
"""bench/table.py on a small work directory made here: the figure of a repeated benchmark is its
median, a target is judged on the figure shown, a case that was not run is left out, and the
result file is what bench/compare reads.

    python3 bench/table_test.py
"""

import contextlib
import io
import json
import os
import sys
import tempfile
import unittest

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, here)
import table  # noqa: E402


def route(threads, rate, run_type="iteration", aggregate=None):
    b = {"name": f"BM_okada_route/{threads}/real_time", "run_name": f"BM_okada_route/{threads}/real_time",
         "run_type": run_type, "threads": threads, "pairs_per_s": rate * threads, "pairs_per_s_per_core": rate}
    if aggregate:
        b["aggregate_name"] = aggregate
    return b


class Table(unittest.TestCase):

    def test_work_directory_to_figures(self):
        with tempfile.TemporaryDirectory() as work:
            # One core three times (the middle one the median, the mean above the target), then 15.
            benchs = [route(1, 3.0e6), route(1, 3.4e6), route(1, 9.0e6),
                      route(1, 5.1e6, "aggregate", "mean"), route(1, 3.4e6, "aggregate", "median"),
                      route(15, 3.4e6)]
            with open(os.path.join(work, "okada.json"), "w") as f:
                json.dump({"benchmarks": benchs}, f)
            with open(os.path.join(work, "hom.time"), "w") as f:
                f.write("0.030 10000\n0.010 9000\n0.020 11000\n")
            result = os.path.join(work, "result.json")
            sys.argv = ["table.py", work, "15", result]
            with contextlib.redirect_stdout(io.StringIO()) as shown:
                table.main()
            with open(result) as f:
                rows = {(r["key"], r["threads"]): r for r in json.load(f)["rows"]}

        one = rows[("homogeneous route", "1")]
        self.assertAlmostEqual(one["value"], 3.4)
        self.assertEqual((one["target"], one["met"]), (">= 3.5 on one core", "no"))
        self.assertEqual(rows[("homogeneous route", "15")]["met"], "")
        speed_up = rows[("homogeneous speed-up", "15")]
        self.assertAlmostEqual(speed_up["value"], 15.0)
        self.assertEqual((speed_up["target"], speed_up["met"]), (">= 12.8", "yes"))
        run = rows[("typical homogeneous run (101x101, 2 rectangles) time", "15")]
        self.assertEqual((run["value"], run["better"], run["met"]), (0.020, "lower", "yes"))
        self.assertAlmostEqual(rows[("typical homogeneous run (101x101, 2 rectangles) peak memory", "15")]["value"],
                               10000 / 1024)
        self.assertNotIn(("layered example (51x51, 960 sources) time", "15"), rows)
        self.assertRegex(shown.getvalue(), r"\nhomogeneous route +3\.400 +M pairs/s per core +1  no   >= 3\.5 on one core\n")

    def test_speed_ups_over_the_ceiling(self):
        # The ceiling measured three times: the benchmark programs' speed-ups set against the mean of
        # the first two (13x and 14x: 13.5x), the whole runs' against the last two (14x); on two cores
        # every figure must reach 0.95 of its ceiling.
        def ceiling(threads, rate):
            return {"name": f"BM_ceiling/{threads}", "run_name": f"BM_ceiling/{threads}", "run_type": "iteration",
                    "threads": threads, "calls_per_s": rate * threads, "calls_per_s_per_core": rate}
        for cores, speed_ups, route_speed_up, run_fraction, route_met, run_met in (
                (15, (13.0, 14.0, 14.0), 12.15, 0.84, "yes", "no"),  # the route 0.9 of 13.5
                (15, (13.0, 14.0, 14.0), 12.0, 1.0, "no", "yes"),  # the route 0.889
                (2, (1.9, 2.0, 2.0), 1.9, 0.94, "yes", "no")):  # the route 0.974 of 1.95
            with self.subTest(cores=cores, route=route_speed_up), tempfile.TemporaryDirectory() as work:
                for name, s in zip(("ceiling", "ceiling-middle", "ceiling-last"), speed_ups):
                    with open(os.path.join(work, name + ".json"), "w") as f:
                        json.dump({"benchmarks": [ceiling(1, 1e7), ceiling(cores, 1e7 * s / cores)]}, f)
                with open(os.path.join(work, "okada.json"), "w") as f:
                    json.dump({"benchmarks": [route(1, 3.0e6), route(cores, 3.0e6 * route_speed_up / cores)]}, f)
                with open(os.path.join(work, "points1.time"), "w") as f:
                    f.write("1.0 1000\n")
                with open(os.path.join(work, "points.time"), "w") as f:
                    f.write(f"{1 / (run_fraction * speed_ups[2])} 2000\n")
                result = os.path.join(work, "result.json")
                sys.argv = ["table.py", work, str(cores), result]
                with contextlib.redirect_stdout(io.StringIO()):
                    table.main()
                with open(result) as f:
                    rows = {(r["key"], r["threads"]): r for r in json.load(f)["rows"]}
                programs = (speed_ups[0] + speed_ups[1]) / 2
                self.assertAlmostEqual(rows[("ceiling speed-up (atan and log calls)", str(cores))]["value"], programs)
                route_row = rows[("homogeneous speed-up over the ceiling", str(cores))]
                self.assertAlmostEqual(route_row["value"], route_speed_up / programs)
                self.assertEqual(route_row["met"], route_met)
                run = rows[("homogeneous run, 500000 points, 20 rectangles speed-up over the ceiling", str(cores))]
                self.assertAlmostEqual(run["value"], run_fraction)
                self.assertEqual((run["met"], run["unit"], run["better"]), (run_met, "of ceiling", "higher"))

if __name__ == "__main__":
    unittest.main()
