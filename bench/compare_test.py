#!/usr/bin/env python3
"""bench/compare on small result sets made here: which way a ratio points, how runs are paired,
where "met" falls, and which figures are matched.

    python3 bench/compare_test.py
"""

import os
import types
import unittest

# bench/compare is a script without the .py of a module: loaded by hand.
here = os.path.dirname(os.path.abspath(__file__))
compare = types.ModuleType("compare")
with open(os.path.join(here, "compare")) as f:
    exec(compile(f.read(), f.name, "exec"), compare.__dict__)


def record(*rows, cores=15):
    return {"cores": cores, "commit": "abc", "build": "b", "rows": list(rows)}


def row(key, value, unit="M pairs/s per core", threads="1", target="", figure=None):
    return {"key": key, "figure": figure or key, "value": value, "unit": unit, "threads": threads,
            "target": target, "better": "lower" if unit in ("s", "MB") else "higher"}


def line_of(lines, figure):
    found = [line for line in lines if line.startswith(figure + " ")]
    assert len(found) == 1, (figure, lines)
    return found[0].split()


class Ratios(unittest.TestCase):

    def test_direction_and_pairing(self):
        # (what, better, old runs, new runs, ratio, spread): above 1 is better in every case.
        cases = [
            ("a rate that doubled", "higher", [2.0], [4.0], 2.0, (2.0, 2.0)),
            ("a time that halved", "lower", [2.0], [1.0], 2.0, (2.0, 2.0)),
            ("a time that doubled", "lower", [1.0], [2.0], 0.5, (0.5, 0.5)),
            # Run i with run i: the median of 2.2, 1.65 and 0.367, not the ratio of the medians (1.1).
            ("paired in the order given", "higher", [1.0, 2.0, 3.0], [2.2, 3.3, 1.1], 1.65, (1.1 / 3, 2.2)),
            ("one run disturbed", "higher", [1.0, 1.0, 1.0], [1.0, 1.1, 3.0], 1.1, (1.0, 3.0)),
            ("drift shared by the pairs", "higher", [1.0, 2.0, 4.0], [1.1, 2.2, 4.4], 1.1, (1.1, 1.1)),
            ("unequal counts: ratio of the medians", "higher", [1.0, 2.0, 3.0], [4.0, 4.0], 2.0, (None, None)),
            ("a run without the figure", "higher", [1.0, None, 3.0], [2.0, 4.0, 6.0], 2.0, (None, None)),
        ]
        for what, better, olds, news, expected, (lo, hi) in cases:
            with self.subTest(what):
                r, low, high = compare.ratio(olds, news, better)
                self.assertAlmostEqual(r, expected, places=12)
                if lo is None:
                    self.assertIsNone(low)
                else:
                    self.assertAlmostEqual(low, lo, places=12)
                    self.assertAlmostEqual(high, hi, places=12)


class Lines(unittest.TestCase):

    def test_met_only_for_figures_with_a_target_at_three_per_cent(self):
        old = record(row("kept", 100.0, target=">= 3.5"), row("lost", 100.0, target=">= 3.5"),
                     row("slower run", 1.0, unit="s", target="< 1 s"), row("untargeted", 100.0))
        new = record(row("kept", 97.0, target=">= 3.5"), row("lost", 96.9, target=">= 3.5"),
                     row("slower run", 1.0 / 0.96, unit="s", target="< 1 s"), row("untargeted", 50.0))
        lines = compare.compare([old], [new])
        self.assertEqual(line_of(lines, "kept")[-4:], ["0.970", "yes", ">=", "3.5"])
        self.assertEqual(line_of(lines, "lost")[-4:], ["0.969", "no", ">=", "3.5"])
        self.assertEqual(line_of(lines, "slower run")[-5:], ["0.960", "no", "<", "1", "s"])
        self.assertEqual(line_of(lines, "untargeted")[-1], "0.500")

    def test_figures_matched_by_key_and_threads(self):
        # The text of a figure may carry a measured size; its key does not.
        old = record(row("grn time", 2.0, unit="s", figure="grn (162 MB of text) time"),
                     row("route", 1.0, threads="1"), row("route", 8.0, threads="15"), row("retired", 1.0))
        new = record(row("grn time", 1.0, unit="s", figure="grn (163 MB of text) time"),
                     row("route", 1.0, threads="1"), row("added", 1.0), cores=8)
        lines = compare.compare([old], [new])
        self.assertEqual(line_of(lines, "grn (163 MB of text) time")[-1], "2.000")
        self.assertEqual(sum(1 for line in lines if line.startswith("route ")), 1)
        self.assertIn("only in the old runs: route (15); retired (1)", lines)
        self.assertIn("only in the new runs: added (1)", lines)
        self.assertTrue(any(line.startswith("NOTE: the runs were made on different core counts") for line in lines))


if __name__ == "__main__":
    unittest.main()
