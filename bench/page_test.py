#!/usr/bin/env python3
"""bench/page on a small page made here: the table between the markers is replaced by the result's,
with its met column and the run's machine, date and commit; the rest of the page stays byte for
byte; a page without the markers is refused and left as it was.

    python3 bench/page_test.py
"""

import json
import os
import subprocess
import sys
import tempfile
import unittest

here = os.path.dirname(os.path.abspath(__file__))
PAGE = os.path.join(here, "page")

RESULT = {"date": "2027-01-03T00:00:00+00:00", "cores": 2, "machine": "x86_64", "commit": "abc1234", "quick": 0,
          "rows": [{"figure": "homogeneous route", "value": 9.5, "unit": "M pairs/s per core", "threads": "1",
                    "target": ">= 3.5 on one core", "met": "yes", "note": ""},
                   {"figure": "dc3d0 evaluations", "value": 6.7, "unit": "M/s per core", "threads": "1",
                    "target": "", "met": "", "note": ""}]}


def run(page, result=RESULT):
    with tempfile.TemporaryDirectory() as d:
        path = os.path.join(d, "r.json")
        with open(path, "w") as f:
            json.dump(result, f)
        return subprocess.run([sys.executable, PAGE, path, page], capture_output=True, text=True)


class Page(unittest.TestCase):
    def test_the_table_between_the_markers_is_replaced_and_the_rest_kept(self):
        with tempfile.TemporaryDirectory() as d:
            page = os.path.join(d, "p.md")
            before, after = "# Performance\n\ntext before\n\n", "\nafter\n"
            with open(page, "w") as f:
                f.write(before + "<!-- bench/page: begin -->\nold table\n<!-- bench/page: end -->" + after)
            self.assertEqual(run(page).returncode, 0)
            with open(page) as f:
                text = f.read()
            self.assertTrue(text.startswith(before) and text.endswith(after))
            self.assertNotIn("old table", text)
            self.assertIn("on 2 cores (x86_64), 2027-01-03T00:00:00+00:00, commit abc1234", text)
            lines = text.splitlines()
            route = next(line for line in lines if line.startswith("homogeneous route"))
            self.assertIn(" yes  >= 3.5 on one core", route)
            self.assertTrue(any(line.startswith("dc3d0 evaluations") and line.rstrip().endswith("1") for line in lines))

    def test_a_page_without_the_markers_is_refused_and_left_as_it_was(self):
        with tempfile.TemporaryDirectory() as d:
            page = os.path.join(d, "p.md")
            with open(page, "w") as f:
                f.write("# Performance\nno markers\n")
            r = run(page)
            self.assertEqual(r.returncode, 2)
            self.assertIn("has no lines", r.stderr)
            with open(page) as f:
                self.assertEqual(f.read(), "# Performance\nno markers\n")


if __name__ == "__main__":
    unittest.main()
