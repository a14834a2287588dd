"""The package as a user meets it: the examples in its docstrings run and print
what they say, the example script draws its maps, every public function says
its units, and the version is the project's."""

import doctest
import os
import subprocess
import sys
from pathlib import Path

import pytest

import korva
from korva import _coulomb, _layered, _okada

SOURCE = Path(__file__).resolve().parents[2]


@pytest.mark.parametrize("module", [_okada, _layered, _coulomb], ids=lambda m: m.__name__)
def test_docstring_examples(module):
    failures, tried = doctest.testmod(module, optionflags=doctest.NORMALIZE_WHITESPACE)
    assert tried > 0 and failures == 0


def test_public_functions_document_their_units_and_frame():
    for name in korva.__all__:
        obj = getattr(korva, name)
        assert obj.__doc__ and len(obj.__doc__) > 80, name
    for name in ("okada", "layered", "unit_responses", "unit_responses_layered", "dc3d", "dc3d0", "coulomb",
                 "optimal_planes", "halfspace_tables"):
        doc = getattr(korva, name).__doc__
        assert "Parameters" in doc and "Returns" in doc, name
    assert "x points north, y east, z down" in korva.__doc__.replace("**", "")
    assert "single-precision" in korva.__doc__ and "float32" in korva.okada.__doc__


def test_the_version_is_the_projects():
    assert korva.__version__ == os.environ["KORVA_VERSION"]


def test_the_example_script_draws_its_maps(tmp_path):
    script = SOURCE / "examples" / "python-maps.py"
    run = subprocess.run([sys.executable, str(script), str(tmp_path)], capture_output=True, text=True,
                         env={**os.environ, "MPLBACKEND": "Agg"})
    assert run.returncode == 0, run.stderr
    assert "largest uplift" in run.stdout
    for name in ("python-uplift.png", "python-coulomb.png"):
        assert (tmp_path / name).stat().st_size > 20000, name
