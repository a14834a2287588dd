"""Shared fixtures of the Python module's tests: the programs, the examples run
by them in a scratch copy, and the printed form of a value in the tables.

CTest runs these with PYTHONPATH naming the built package and KORVA_BINARY,
KORVA_HSGRN_BINARY and KORVA_COULOMB_BINARY naming the programs."""

import math
import os
import shutil
import subprocess
from pathlib import Path

import pytest

SOURCE = Path(__file__).resolve().parents[2]


def program(name):
    path = os.environ.get(name)
    if not path:
        pytest.fail(f"{name} is not set: run these tests through ctest")
    return path


def korva_grn(*args):
    """korva-grn with the given arguments (any values, as text), quiet; the run, which must succeed."""
    run = subprocess.run([program("KORVA_GRN_BINARY"), *map(str, args), "--quiet"], capture_output=True, text=True)
    assert run.returncode == 0, run.stderr
    return run


def e12_4(v):
    """A value as the tables print it: the (E12.4) field 0.dddd, correctly rounded
    to four digits, with a three-digit exponent written without the E."""
    if math.isnan(v):
        return f"{'NaN':>12}"
    if math.isinf(v):
        return f"{'Infinity' if v > 0 else '-Infinity':>12}"
    if v == 0:
        return "  0.0000E+00"
    digits, exponent = f"{abs(v):.3e}".split("e")
    e = int(exponent) + 1
    sign = "-" if e < 0 else "+"
    tail = f"E{sign}{abs(e):02d}" if abs(e) <= 99 else f"{sign}{abs(e):03d}"
    return (" -0." if v < 0 else "  0.") + digits.replace(".", "") + tail


def data_lines(path):
    with open(path) as f:
        return [line.rstrip("\n") for line in f if not line.startswith("#")]


def fields_of(line):
    return [line[k:k + 12] for k in range(0, len(line), 12)]


@pytest.fixture(scope="session")
def examples(tmp_path_factory):
    """The bundled examples run by the programs in a scratch copy of examples/,
    as the README runs them: the directory, with its results/ tables (the
    layered examples' Green-function tables included)."""
    work = tmp_path_factory.mktemp("examples")
    (work / "examples" / "results").mkdir(parents=True)
    for f in (SOURCE / "examples").iterdir():
        if f.suffix in (".inp", ".sh", ".mod"):
            shutil.copy(f, work / "examples" / f.name)
    korva = program("KORVA_BINARY")
    build = str(Path(korva).parent)
    for name in ("grid", "profile", "stations", "strike-slip", "coulomb"):
        subprocess.run([korva, f"examples/{name}.inp"], cwd=work, check=True, stdout=subprocess.DEVNULL)
    for script in ("layered", "layered-crust"):
        subprocess.run(["sh", f"examples/{script}.sh"], cwd=work, check=True, stdout=subprocess.DEVNULL,
                       env={**os.environ, "KORVA_BUILD": build})
    return work


@pytest.fixture
def in_examples(examples, monkeypatch):
    """The working directory is the scratch copy of the examples, as the README runs them."""
    monkeypatch.chdir(examples)
    return examples
