"""The citation and licence files a reader of korva finds first.

Run as: python3 test_citation.py --source-dir PATH [--version X.Y] [unittest arguments].
CITATION.cff must carry the keys every Citation File Format 1.2.0 reader
needs, with the types the format gives them, name the project's version and
the licence LICENSE grants; a table of spoilt copies shows that each rule
refuses what it should. Without python3-yaml the tests report themselves
skipped (77).
"""

import copy
import datetime
import os
import sys
import unittest

sys.dont_write_bytecode = True
try:
    import yaml
except ImportError:
    print("skipped: python3-yaml is not installed")
    sys.exit(77)

SOURCE_DIR = None
VERSION = None


def problems(cff, version=None):
    """What is wrong with the parsed CITATION.cff, one line per fault."""
    if not isinstance(cff, dict):
        return [f"the file is a {type(cff).__name__}, not a mapping of keys"]
    found = []
    for key, kind in (("cff-version", str), ("message", str), ("title", str), ("authors", list)):
        if key not in cff:
            found.append(f"{key}: missing")
        elif not isinstance(cff[key], kind):
            found.append(f"{key}: a {type(cff[key]).__name__} ({cff[key]!r}), not a {kind.__name__}")
        elif kind is str and not cff[key].strip():
            found.append(f"{key}: empty")
    if isinstance(cff.get("cff-version"), str) and cff["cff-version"] != "1.2.0":
        found.append(f"cff-version: {cff['cff-version']!r}, not '1.2.0'")
    authors = cff.get("authors")
    if isinstance(authors, list):
        if not authors:
            found.append("authors: an empty list")
        for i, author in enumerate(authors):
            # A person has a family name, an entity (a group, the project) a name.
            if not isinstance(author, dict) or not any(
                    isinstance(author.get(k), str) and author[k].strip() for k in ("name", "family-names")):
                found.append(f"authors[{i}]: {author!r} has neither a name nor family-names")
    if "version" in cff and not isinstance(cff["version"], str):
        # YAML reads an unquoted 0.10 as the number 0.1: a version is quoted.
        found.append(f"version: a {type(cff['version']).__name__} ({cff['version']!r}), not a quoted string")
    elif version is not None and cff.get("version") != version:
        found.append(f"version: {cff.get('version')!r}, the project's is {version!r}")
    if "date-released" in cff and not isinstance(cff["date-released"], datetime.date):
        found.append(f"date-released: {cff['date-released']!r} is not a date YYYY-MM-DD")
    return found


class Checkout(unittest.TestCase):
    """The files of this checkout."""

    def read(self, name):
        with open(os.path.join(SOURCE_DIR, name), encoding="utf-8") as f:
            return f.read()

    def test_citation_file_is_complete(self):
        cff = yaml.safe_load(self.read("CITATION.cff"))
        self.assertEqual(problems(cff, VERSION), [])
        self.assertIn({"name": "the korva developers"}, cff["authors"])

    def test_licence_is_mit_and_named_alike_everywhere(self):
        licence = self.read("LICENSE")
        self.assertTrue(licence.startswith("MIT License\n"), licence[:40])
        self.assertIn("\nCopyright (c) 2027 the korva developers\n", licence)
        self.assertIn("THE SOFTWARE IS PROVIDED \"AS IS\"", licence)
        self.assertEqual(yaml.safe_load(self.read("CITATION.cff")).get("license"), "MIT")


class Rules(unittest.TestCase):
    """Each rule refuses a copy spoilt in its way, and names the key."""

    GOOD = {"cff-version": "1.2.0", "message": "Please cite it.", "title": "korva",
            "authors": [{"name": "the korva developers"}], "version": "0.1"}

    def test_spoilt_copies_are_refused(self):
        cases = [
            ("cff-version", lambda c: c.pop("cff-version")),
            ("cff-version", lambda c: c.update({"cff-version": "1.1.0"})),
            ("message", lambda c: c.pop("message")),
            ("message", lambda c: c.update({"message": "  "})),
            ("title", lambda c: c.update({"title": ["korva"]})),
            ("authors", lambda c: c.update({"authors": "the korva developers"})),
            ("authors", lambda c: c.update({"authors": []})),
            ("authors[0]", lambda c: c.update({"authors": [{"given-names": "Ann"}]})),
            ("authors[1]", lambda c: c["authors"].append("somebody")),
            ("version", lambda c: c.update({"version": 0.1})),
            ("version", lambda c: c.update({"version": "0.2"})),
            ("date-released", lambda c: c.update({"date-released": "3 January 2027"})),
        ]
        self.assertEqual(problems(self.GOOD, "0.1"), [])
        for key, spoil in cases:
            cff = copy.deepcopy(self.GOOD)
            spoil(cff)
            with self.subTest(key=key, cff=cff):
                found = problems(cff, "0.1")
                self.assertEqual(len(found), 1, found)
                self.assertTrue(found[0].startswith(key + ":"), found)
        self.assertEqual(problems(["cff-version: 1.2.0"]), ["the file is a list, not a mapping of keys"])


if __name__ == "__main__":
    args = sys.argv[1:]
    for option in ("--source-dir", "--version"):
        if option in args:
            i = args.index(option)
            value = args[i + 1]
            del args[i:i + 2]
            if option == "--source-dir":
                SOURCE_DIR = value
            else:
                VERSION = value
    if SOURCE_DIR is None:
        sys.exit("usage: test_citation.py --source-dir PATH [--version X.Y] [unittest arguments]")
    unittest.main(argv=[sys.argv[0]] + args)
