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


if __name__ == "__main__":
    unittest.main()
