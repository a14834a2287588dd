"""korva.run(f).lines against the program on every bundled example: the lines
the program writes on standard output after its start-up banner and before
its closing banner, in order, the notes, the layered route's lines, the
warnings and the output lines included, whether or not the run writes its
tables."""

import subprocess

import pytest

import korva
from conftest import program

EXAMPLES = ("grid", "profile", "stations", "strike-slip", "coulomb", "layered", "layered-crust")


def between_banners(out):
    """The lines after the start-up banner (which ends with a blank line of 55
    blanks) and before the closing banner (five lines, or four after
    warnings)."""
    lines = out.split("\n")
    assert lines[-1] == ""
    lines = lines[:-1]
    start = lines.index(" " * 55) + 1
    closing = 4 if any("Sorry, there have been" in line for line in lines) else 5
    return lines[start:-closing]


@pytest.mark.parametrize("name", EXAMPLES)
def test_lines_are_the_programs(in_examples, name):
    printed = subprocess.run([program("KORVA_BINARY"), f"examples/{name}.inp"], capture_output=True, text=True,
                             check=True).stdout
    expected = between_banners(printed)
    assert expected[0].startswith(" ... input data successful ...") or "rectangle" in expected[0]
    assert any(line.startswith(" ... output ") for line in expected)
    assert korva.run(f"examples/{name}.inp").lines == expected
    assert korva.run(f"examples/{name}.inp", write_tables=True).lines == expected


def test_cut_warnings_and_their_summary_are_lines(tmp_path, monkeypatch):
    """A layered run whose tables end short of its stations: the first ten
    warnings of a kind and the line that counts the rest, as printed."""
    monkeypatch.chdir(tmp_path)
    korva_grn = program("KORVA_HSGRN_BINARY")
    subprocess.run([korva_grn, "--lambda", "3e10", "--mu", "3e10", "--zrec", "0", "--r", "0", "5000", "11", "--zs",
                    "0", "10000", "11", "--out", "grn"], check=True, capture_output=True)
    (tmp_path / "run.inp").write_text("2\n30 -60000 60000\n3 -1000 1000\n'./'\n0 0 0 0\na b c d\n1\n"
                                      "1 1.0 -2000 -1000 1000 4000 3000 30 60 90\n1\n'grn/' ss.dat ds.dat cl.dat\n")
    printed = subprocess.run([program("KORVA_BINARY"), "run.inp"], capture_output=True, text=True).stdout
    expected = between_banners(printed)
    assert any(line.startswith(" ... ") and " more: " in line for line in expected), expected
    assert korva.run("run.inp").lines == expected
