"""Tests of the documents: .ci/docs, the check that their links, the files
they name and the marks of their code blocks hold, and the code blocks marked
`run`, each run as a reader would run it.

Run as: python3 test_docs.py --source-dir PATH [--bin-dir DIR] [unittest arguments].
Checker: small documents with one fault each, each refused with its file and
line; a document that keeps every rule, and this checkout's documents,
accepted. RunBlocks: every `run` block of the documents, in a scratch copy of
examples/ with `build` standing for the build (DIR) and the programs on PATH,
ends with status 0.
"""

import json
import os
import shutil
import subprocess
import sys
import tempfile
import textwrap
import unittest

sys.dont_write_bytecode = True
SOURCE_DIR = None
BIN_DIR = None
FENCE = "`" * 3


def run_check(root, *options):
    check = os.path.join(SOURCE_DIR, ".ci", "docs")
    return subprocess.run(["bash", check, *options, root], capture_output=True, text=True, timeout=120)


def write_tree(root, files):
    for name, text in files.items():
        path = os.path.join(root, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", encoding="utf-8") as f:
            f.write(textwrap.dedent(text).replace("~~~", FENCE))


# A small documented tree that keeps every rule: links to files, to headings
# (with code marks, punctuation and a repeated heading), a named file and a
# glob, marked blocks in two languages, list items continued by indented
# lines, a table row, external links and a command in backticks.
SOUND = {
    "README.md": """\
        # tiny

        See [the manual](docs/manual.md), [its options](docs/manual.md#options-of-tiny-run),
        [the second Notes](docs/manual.md#notes-1), [the licence](LICENSE) and
        [a site](https://example.org/x). The figure: ![a map](docs/map.png).

        ~~~sh run
        tiny examples/a.inp
        ~~~
        """,
    "ARCHITECTURE.md": """\
        # Architecture

        | folder | what |
        |---|---|
        | `src/` | the code; `docs/*.png` the figures; `tiny --out x/y.dat` a command |
        """,
    "docs/manual.md": """\
        # Manual

        ## Options of `tiny run`!

        - an item whose text goes on

            on an indented line after a blank one, which is no code block.

        ## Notes

        ## Notes

        Back to [the top](#manual) and [the README](../README.md#tiny); `examples/a.inp` is read,
        `examples/results/a.dat` is written by the run.

        ~~~python show
        print("shown only")
        ~~~

        ~~~text run-heavy
        made by bench/run
        ~~~
        """,
    "docs/map.png": "",
    "LICENSE": "",
    "src/main.cpp": "",
    "examples/a.inp": "",
}

# (name, file, text appended to it, the start of the fault reported):
# each on its own copy of SOUND, which it breaks once.
BROKEN = [
    ("a dead link", "README.md", "\n[gone](docs/gone.md)\n", "README.md, line 11: the link 'docs/gone.md': no file"),
    ("a dead anchor", "docs/manual.md", "\n[there](../README.md#nowhere)\n",
     "docs/manual.md, line 24: the link '../README.md#nowhere': no heading of README.md"),
    ("a dead anchor in the document itself", "docs/manual.md", "\n[here](#notes-2)\n",
     "docs/manual.md, line 24: the link '#notes-2'"),
    ("a dead picture", "docs/manual.md", "\n![map](map2.png)\n", "docs/manual.md, line 24: the link 'map2.png'"),
    ("an unmarked block", "docs/manual.md", "\n~~~sh\nls\n~~~\n",
     "docs/manual.md, line 24: a code block without one marker"),
    ("a block with an unknown marker", "README.md", "\n~~~sh runs\nls\n~~~\n",
     "README.md, line 11: a code block without one marker"),
    ("a block never closed", "README.md", "\n~~~sh show\nls\n", "README.md, line 11: a code block that is never closed"),
    ("an indented block", "ARCHITECTURE.md", "\nRun it:\n\n    tiny examples/a.inp\n",
     "ARCHITECTURE.md, line 9: an indented code block"),
    ("a missing named file", "docs/manual.md", "\nSee `src/gone.cpp` and `docs/map.png`.\n",
     "docs/manual.md, line 24: names `src/gone.cpp`"),
    ("a missing top-level file", "README.md", "\nCite it as `CITATION.cff` says.\n",
     "README.md, line 11: names `CITATION.cff`"),
    ("a glob that matches nothing", "README.md", "\nThe pictures `docs/*.svg`.\n", "README.md, line 11: names `docs/*.svg`"),
]


class Checker(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="korva-docs-")
        self.addCleanup(shutil.rmtree, self.root)
        write_tree(self.root, SOUND)

    def test_a_sound_tree_is_accepted(self):
        result = run_check(self.root)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stderr, "")

    def test_each_fault_is_refused_with_its_file_and_line(self):
        for name, document, addition, report in BROKEN:
            with self.subTest(name):
                path = os.path.join(self.root, document)
                with open(path, encoding="utf-8") as f:
                    before = f.read()
                with open(path, "a", encoding="utf-8") as f:
                    f.write(addition.replace("~~~", FENCE))
                result = run_check(self.root)
                with open(path, "w", encoding="utf-8") as f:
                    f.write(before)
                self.assertEqual(result.returncode, 1, result.stderr)
                self.assertIn("docs: " + report, result.stderr)
                self.assertEqual(result.stderr.count("\n"), 2, result.stderr)  # the fault and the count

    def test_the_run_blocks_are_listed_with_their_place(self):
        result = run_check(self.root, "--run-blocks")
        self.assertEqual(result.returncode, 0, result.stderr)
        blocks = json.loads(result.stdout)
        self.assertEqual(blocks, [{"file": "README.md", "line": 7, "language": "sh", "code": "tiny examples/a.inp\n"}])

    def test_this_checkouts_documents_are_accepted(self):
        result = run_check(SOURCE_DIR)
        self.assertEqual(result.returncode, 0, result.stderr)


def python_interpreter():
    return "/usr/bin/python3" if os.path.exists("/usr/bin/python3") else sys.executable


class RunBlocks(unittest.TestCase):
    def setUp(self):
        if not BIN_DIR:
            self.skipTest("no --bin-dir given")

    def scratch(self):
        """A directory as the README's commands see the checkout: examples/
        (its results/ empty), build/ the build, tools/ the source's."""
        root = tempfile.mkdtemp(prefix="korva-docs-run-")
        self.addCleanup(shutil.rmtree, root)
        shutil.copytree(os.path.join(SOURCE_DIR, "examples"), os.path.join(root, "examples"),
                        ignore=lambda d, names: [n for n in names if os.path.basename(d) == "results"])
        os.symlink(os.path.abspath(BIN_DIR), os.path.join(root, "build"))
        os.symlink(os.path.join(SOURCE_DIR, "tools"), os.path.join(root, "tools"))
        return root

    def test_every_run_block_succeeds(self):
        listing = run_check(SOURCE_DIR, "--run-blocks")
        self.assertEqual(listing.returncode, 0, listing.stderr)
        blocks = json.loads(listing.stdout)
        self.assertTrue(blocks, "the documents have no run block")
        module = os.path.isdir(os.path.join(BIN_DIR, "python", "korva"))
        environment = dict(os.environ, MPLBACKEND="Agg", PYTHONDONTWRITEBYTECODE="1",
                           PATH=os.pathsep.join([os.path.abspath(BIN_DIR), os.environ.get("PATH", "")]),
                           PYTHONPATH=os.path.join(os.path.abspath(BIN_DIR), "python"))
        for block in blocks:
            place = "%s, line %d" % (block["file"], block["line"])
            with self.subTest(place):
                python = block["language"] == "python"
                if not module and (python or "python" in block["code"] or "korva-plot" in block["code"]):
                    self.skipTest("%s needs the Python module, which is not built" % place)
                command = [python_interpreter(), "-c", block["code"]] if python else \
                    ["bash", "-e", "-o", "pipefail", "-c", block["code"]]
                result = subprocess.run(command, cwd=self.scratch(), env=environment, capture_output=True,
                                        text=True, timeout=240)
                self.assertEqual(result.returncode, 0,
                                 "%s ended with status %d:\n%s\n%s" % (place, result.returncode,
                                                                       result.stdout[-2000:], result.stderr[-2000:]))


if __name__ == "__main__":
    arguments = sys.argv[1:]
    if "--source-dir" in arguments:
        i = arguments.index("--source-dir")
        SOURCE_DIR = os.path.abspath(arguments[i + 1])
        del arguments[i:i + 2]
    if "--bin-dir" in arguments:
        i = arguments.index("--bin-dir")
        BIN_DIR = arguments[i + 1]
        del arguments[i:i + 2]
    if SOURCE_DIR is None:
        sys.exit("usage: test_docs.py --source-dir PATH [--bin-dir DIR] [unittest arguments]")
    unittest.main(argv=[sys.argv[0]] + arguments)
