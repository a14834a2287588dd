"""Tests of .ci/layers, the check that includes point down ARCHITECTURE.md's
table of folders.

Run as: python3 test_layers.py --source-dir PATH [unittest arguments].
The check runs on scratch copies: of this checkout (ARCHITECTURE.md, src/,
python/src/), which must pass as it is and fail with one include turned
upwards, and of small trees that each exercise one rule.
"""

import os
import shutil
import subprocess
import sys
import tempfile
import textwrap
import unittest

sys.dont_write_bytecode = True
SOURCE_DIR = None

# A table in the form of ARCHITECTURE.md's, with the nested floors of okada/
# and rows that are not floors (examples/) around them.
TABLE = textwrap.dedent(
    """\
    # Architecture

    | folder | what lives there |
    |---|---|
    | `src/app/` | a table outside the section of folders, not a floor |

    ## The folders, from the ground floor up

    | folder | what lives there |
    |---|---|
    | `src/base/` | errors |
    | `src/okada/lanes/` | lane types |
    | `src/okada/` | the kernels |
    | `src/okada/sets/` | one translation unit per set |
    | `src/app/` | the driver |
    | `src/programs/` | the mains |
    | `python/` | the module |
    | `tests/` | the tests |
    | `examples/` | input files |

    ## Distributed runs

    | `src/late/` | a row of another section, not a floor |
    """
)


def run_check(root):
    check = os.path.join(SOURCE_DIR, ".ci", "layers")
    return subprocess.run(["bash", check, root], capture_output=True, text=True, timeout=120)


class Scratch(unittest.TestCase):
    def setUp(self):
        self.new_root()

    def new_root(self):
        self.root = tempfile.mkdtemp(prefix="korva-layers-")
        self.addCleanup(shutil.rmtree, self.root)

    def write(self, path, text):
        full = os.path.join(self.root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w", encoding="utf-8") as out:
            out.write(text)


class Tree(Scratch):
    """This checkout as it is, and with one include turned upwards."""

    def setUp(self):
        super().setUp()
        shutil.copy(os.path.join(SOURCE_DIR, "ARCHITECTURE.md"), self.root)
        shutil.copytree(os.path.join(SOURCE_DIR, "src"), os.path.join(self.root, "src"))
        shutil.copytree(os.path.join(SOURCE_DIR, "python", "src"), os.path.join(self.root, "python", "src"))

    def test_the_checkout_passes_with_one_summary_line(self):
        result = run_check(self.root)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stderr, "")
        lines = result.stdout.splitlines()
        self.assertEqual(len(lines), 1, result.stdout)
        self.assertIn("point down ARCHITECTURE.md's table", lines[0])

    def test_one_upward_include_fails_naming_the_line_and_both_folders(self):
        path = os.path.join(self.root, "src", "base", "errors.hpp")
        with open(path, encoding="utf-8") as text:
            lines = text.read().splitlines(keepends=True)
        lines.insert(1, '#include "app/kormain.hpp"\n')
        with open(path, "w", encoding="utf-8") as out:
            out.writelines(lines)
        result = run_check(self.root)
        self.assertEqual(result.returncode, 1, result.stdout)
        faults = [line for line in result.stderr.splitlines() if line.startswith("src/")]
        self.assertEqual(len(faults), 1, result.stderr)
        self.assertTrue(faults[0].startswith('src/base/errors.hpp:2: "app/kormain.hpp" is in src/app/'), faults[0])
        self.assertIn("the file's folder src/base/", faults[0])


# (name, files, expected status, expected lines of the report): each tree
# has TABLE as its ARCHITECTURE.md.
RULES = [
    ("own floor and the floors before it",
     {"src/app/a.cpp": '#include "app/b.hpp"\n#include "okada/route.hpp"\n#include "base/errors.hpp"\n',
      "src/app/b.hpp": "", "src/okada/route.hpp": "", "src/base/errors.hpp": ""},
     0, []),
    ("the lanes' floor is below okada's, the sets' above it",
     {"src/okada/route.cpp": '#include "okada/lanes/ops.hpp"\n',
      "src/okada/sets/avx.cpp": '#include "okada/route.hpp"\n#include "okada/lanes/ops.hpp"\n',
      "src/okada/lanes/ops.hpp": "", "src/okada/route.hpp": ""},
     0, []),
    ("the lanes may not include okada's own files",
     {"src/okada/lanes/ops.hpp": '\n#include "okada/route.hpp"\n', "src/okada/route.hpp": ""},
     1, ['src/okada/lanes/ops.hpp:2: "okada/route.hpp" is in src/okada/ (floor 3)']),
    ("the folder of an include is its longest match: the sets are above okada",
     {"src/okada/route.cpp": '#include "okada/sets/choose.hpp"\n', "src/okada/sets/choose.hpp": ""},
     1, ['src/okada/route.cpp:1: "okada/sets/choose.hpp" is in src/okada/sets/ (floor 4)']),
    ("an upward include, with spaces after the hash",
     {"src/base/errors.hpp": '#  include "app/kormain.hpp" // the driver\n'},
     1, ['src/base/errors.hpp:1: "app/kormain.hpp" is in src/app/ (floor 5)']),
    ("an include of a folder the table does not list",
     {"src/app/a.cpp": '#include "sequence/route.hpp"\n'},
     1, ['src/app/a.cpp:1: "sequence/route.hpp" is in src/sequence/, a folder not in']),
    ("a file in a folder the table does not list; rows outside the section do not count",
     {"src/late/a.cpp": '#include "base/errors.hpp"\n'},
     1, ["src/late/a.cpp: its folder src/late/ is not in"]),
    ("the mains and the module include any library folder; own includes without a folder",
     {"src/programs/korva.cpp": '#include "app/kormain.hpp"\n#include "okada/sets/choose.hpp"\n',
      "python/src/module.cpp": '#include "arrays.hpp"\n#include "app/solve.hpp"\n#include "okada/lanes/ops.hpp"\n'},
     0, []),
    ("an include found beside the file comes before one under src/",
     {"src/okada/route.cpp": '#include "lanes/ops.hpp"\n', "src/okada/lanes/ops.hpp": "",
      "src/okada/lanes/elementary.hpp": '#include "../route.hpp"\n', "src/okada/route.hpp": ""},
     1, ['src/okada/lanes/elementary.hpp:1: "../route.hpp" is in src/okada/ (floor 3)']),
    ("every fault is reported, in path order",
     {"src/base/a.hpp": '#include "app/x.hpp"\n', "src/base/b.hpp": '#include "okada/x.hpp"\n'},
     1, ['src/base/a.hpp:1: "app/x.hpp"', 'src/base/b.hpp:1: "okada/x.hpp"']),
]


class Rules(Scratch):
    """One small tree per rule of the check."""

    def test_rules(self):
        for name, files, status, expected in RULES:
            with self.subTest(name):
                self.new_root()
                self.write("ARCHITECTURE.md", TABLE)
                for path, text in files.items():
                    self.write(path, text)
                result = run_check(self.root)
                self.assertEqual(result.returncode, status, result.stdout + result.stderr)
                faults = [line for line in result.stderr.splitlines() if line.startswith(("src/", "python/"))]
                self.assertEqual(len(faults), len(expected), result.stderr)
                for fault, start in zip(faults, expected):
                    self.assertTrue(fault.startswith(start), f"{fault!r} does not start with {start!r}")
                if status == 0:
                    self.assertEqual(len(result.stdout.splitlines()), 1, result.stdout)

    def test_a_table_without_floors_is_refused(self):
        self.write("ARCHITECTURE.md", "# Architecture\n\n## The folders, from the ground floor up\n\nnone yet\n")
        self.write("src/base/errors.hpp", "")
        result = run_check(self.root)
        self.assertEqual(result.returncode, 1)
        self.assertIn("ARCHITECTURE.md: no rows", result.stderr)

    def test_a_folder_listed_twice_is_refused(self):
        self.write("ARCHITECTURE.md", TABLE.replace("| `src/programs/` |", "| `src/base/` |"))
        result = run_check(self.root)
        self.assertEqual(result.returncode, 1)
        self.assertIn("ARCHITECTURE.md:16: the folder `src/base/` is listed twice (first at line 11)", result.stderr)


if __name__ == "__main__":
    if len(sys.argv) >= 3 and sys.argv[1] == "--source-dir":
        SOURCE_DIR = sys.argv[2]
        del sys.argv[1:3]
    if SOURCE_DIR is None:
        sys.exit("usage: test_layers.py --source-dir PATH [unittest arguments]")
    unittest.main()
