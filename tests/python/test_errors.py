"""Bad arguments raise Python exceptions that say what is wrong: ValueError for
shapes, non-finite and non-physical values, OSError naming the file, TypeError
for an object of the wrong kind; the interpreter goes on."""

import os

import numpy as np
import pytest

import korva

R = [1.0, 0, 0, 1000, 2000, 1000, 0, 45, 90]
X = np.array([0.0, 1000.0])
Y = np.array([500.0, -500.0])
NAN = float("nan")


@pytest.fixture(scope="module")
def tables():
    return korva.halfspace_tables(3e10, 3e10, 0.0, r=(0, 10e3, 21), zs=(0, 5e3, 11))


def with_value(column, value):
    r = list(R)
    r[column] = value
    return r


CASES = [
    # call, message
    (lambda t: korva.okada(X, Y[:1].repeat(3), R, 3e10, 3e10), "cannot be broadcast"),
    (lambda t: korva.okada(X, Y, np.ones((2, 8)), 3e10, 3e10), r"shape \(n, 9\)"),
    (lambda t: korva.okada(X, Y, np.ones(7), 3e10, 3e10), r"shape \(n, 9\)"),
    (lambda t: korva.okada([0.0, NAN], Y, R, 3e10, 3e10), r"x\[1\] is not finite"),
    (lambda t: korva.okada(X, [np.inf, 0], R, 3e10, 3e10), r"y\[0\] is not finite"),
    (lambda t: korva.okada(X, Y, with_value(7, NAN), 3e10, 3e10), r"rects\[0\]: dip is not finite"),
    (lambda t: korva.okada(X, Y, [R, with_value(3, -5.0)], 3e10, 3e10), r"rects\[1\]: zs = -5 m lies above"),
    (lambda t: korva.okada(X, Y, with_value(4, -1.0), 3e10, 3e10), "length and width must not be negative"),
    (lambda t: korva.okada(X, Y, [1, 0, 0, 500, 2000, 1000, 0, -60, 90], 3e10, 3e10), "reaches above the surface"),
    (lambda t: korva.okada(X, Y, R, 3e10, 0.0), r"mu > 0 and 3 lambda \+ 2 mu > 0"),
    (lambda t: korva.okada(X, Y, R, -3e10, 3e10), r"mu > 0 and 3 lambda \+ 2 mu > 0"),
    (lambda t: korva.okada(X, Y, R, 3e10, NAN), "mu must be a finite number"),
    (lambda t: korva.okada(X, Y, R, 3e10, 3e10, depth=-1.0), "above the surface"),
    (lambda t: korva.unit_responses(X, Y, R, 3e10, 3e10, depth=NAN), "depth must be a finite number"),
    (lambda t: korva.layered(X, Y, with_value(5, -1.0), t), "length and width must not be negative"),
    (lambda t: korva.okada([1e39, 0], Y, R, 3e10, 3e10), "beyond single precision"),
    (lambda t: korva.unit_responses(X, Y, [R, with_value(4, 1e39)], 3e10, 3e10), "rectangle 2.*beyond single"),
    (lambda t: korva.dc3d(0.2, 0, 0, -1, 5, 30, 0, 1, -1, 0, 1, 0), "alpha = 0.2"),
    (lambda t: korva.dc3d(2 / 3, 0, 0, 1.0, 5, 30, 0, 1, -1, 0, 1, 0), r"z\[0\] = 1: the station lies above"),
    (lambda t: korva.dc3d(2 / 3, 0, 0, -1, -5, 30, 0, 1, -1, 0, 1, 0), "source above the surface"),
    (lambda t: korva.dc3d(2 / 3, 0, 0, -1, 5, 30, 1, 0, -1, 0, 1, 0), "al1 = 1 must not exceed al2"),
    (lambda t: korva.dc3d(2 / 3, 0, 0, -1, 5, 30, 0, 1, 0, -1, 1, 0), "aw1 = 0 must not exceed aw2"),
    (lambda t: korva.dc3d(2 / 3, 0, 0, -1, 5, 30, 0, 1, 0, 12, 1, 0), "reaches above the surface"),
    (lambda t: korva.dc3d(2 / 3, 1e39, 0, -1, 5, 30, 0, 1, -1, 0, 1, 0), "finite number in single precision"),
    (lambda t: korva.dc3d0(2 / 3, [0, 1], [0, 1, 2], -1, 5, 30, 1, 0), "cannot be broadcast"),
    (lambda t: korva.dc3d0(2 / 3, 0, 0, -1, 5, NAN, 1, 0), "dip must be a finite number"),
    (lambda t: korva.halfspace_tables(3e10, 3e10, 0.0, r=(0, 10e3, 1), zs=(0, 5e3, 11)), "number of distances"),
    (lambda t: korva.halfspace_tables(3e10, 3e10, 0.0, r=(0, 10e3, 21), zs=(0, 5e3, 402)), "number of source depths"),
    (lambda t: korva.halfspace_tables(3e10, 3e10, 0.0, r=(5e3, 1e3, 21), zs=(0, 5e3, 11)), "distances run from"),
    (lambda t: korva.halfspace_tables(3e10, 3e10, 0.0, r=(0, 1e3, 21.5), zs=(0, 5e3, 11)), "whole number"),
    (lambda t: korva.halfspace_tables(3e10, 3e10, -1.0, r=(0, 1e3, 21), zs=(0, 5e3, 11)), "at a depth >= 0"),
    (lambda t: korva.halfspace_tables(3e10, 3e10, 0.0, r=(0, 1e3), zs=(0, 5e3, 11)), r"\(first, last, count\)"),
    (lambda t: korva.layered_tables([[0, 1000, 3000, 2500]], 0.0, (0, 1e3, 3), (0, 1e3, 3)), "vp must exceed"),
    (lambda t: korva.layered_tables([[100, 6000, 3000, 2500]], 0.0, (0, 1e3, 3), (0, 1e3, 3)), "earth model"),
    (lambda t: korva.layered_tables([[0, 6000, 3000]], 0.0, (0, 1e3, 3), (0, 1e3, 3)), r"\(top, vp, vs, rho\)"),
    (lambda t: korva.layered_tables([[0, 6000, 3000, 2500]], 0.0, (0, 1e3, 3), (0, 1e3, 3), accuracy=0.1),
     "accuracy must be between"),
    (lambda t: korva.coulomb(np.ones((3, 5)), 0, 45, 90, 0.6), "six components"),
    (lambda t: korva.coulomb(np.ones((3, 6)), [0, 1], 45, 90, 0.6), "strike must be one value or one per station"),
    (lambda t: korva.coulomb(np.ones((3, 6)), 0, 200, 90, 0.6), r"dip must be within \[0, 180\]"),
    (lambda t: korva.coulomb(np.ones((3, 6)), 0, 45, 90, -0.1), "friction must be a finite number >= 0"),
    (lambda t: korva.coulomb(np.ones((3, 6)), 0, 45, 90, 0.6, skempton=1.5), r"within \[0, 1\]"),
    (lambda t: korva.coulomb([[0, 0, NAN, 0, 0, 0]], 0, 45, 90, 0.6), "station 0.*not finite"),
    (lambda t: korva.optimal_planes(np.ones((3, 6)), [0, 0, 0], 0.6), "six components"),
    (lambda t: korva.optimal_planes(np.ones((3, 6)), [0, 0, NAN, 0, 0, 0], 0.6), "regional stress is not finite"),
]


@pytest.mark.parametrize("call, message", CASES, ids=[m for _, m in CASES])
def test_bad_values_are_value_errors(tables, call, message):
    with pytest.raises(ValueError, match=message):
        call(tables)


def test_objects_of_the_wrong_kind_are_type_errors():
    with pytest.raises(TypeError, match="korva.Tables"):
        korva.layered(X, Y, R, "tables/")
    with pytest.raises(TypeError, match="korva.Tables"):
        korva.unit_responses_layered(X, Y, R, None)


def test_files_are_os_errors_naming_them(tmp_path, monkeypatch):
    missing = str(tmp_path / "nothing.inp")
    for call in (lambda: korva.run(missing), lambda: korva.read_table(missing),
                 lambda: korva.read_green_tables(tmp_path, "nothing.inp", "b", "c"),
                 lambda: korva.layered_tables(tmp_path / "nothing.inp", 0.0, (0, 1e3, 3), (0, 1e3, 3))):
        with pytest.raises(OSError, match="nothing.inp"):
            call()
    bad = tmp_path / "bad.dat"
    bad.write_text("# a\n# b\n#   X_m         Y_m         Ux_m\n  0.1000E+01  0.2000E+01        oops\n")
    with pytest.raises(OSError, match="bad.dat, line 4"):
        korva.read_table(bad)
    # An input file whose value cannot be read names it and its line; the
    # tables it names, when missing, are named too.
    (tmp_path / "a.inp").write_text("2\n3 0 10\nabc 0 10\n")
    with pytest.raises(OSError, match="a.inp, line 3"):
        korva.run(tmp_path / "a.inp")
    monkeypatch.chdir(tmp_path)
    (tmp_path / "lay.inp").write_text("0\n1\n(0,0)\n'out/'\n1 0 0 0\nd s t u\n1\n1 1 0 0 1000 100 100 0 45 90\n1\n"
                                      "'grn/' ss.grn ds.grn cl.grn\n")
    with pytest.raises(OSError, match="grn/ss.grn"):
        korva.run("lay.inp")
    # Writing into a directory that does not exist fails before the run.
    (tmp_path / "hom.inp").write_text("0\n1\n(0,0)\n'out/'\n1 0 0 0\nd s t u\n1\n1 1 0 0 1000 100 100 0 45 90\n0\n"
                                      "0 3e10 3e10\n")
    with pytest.raises(OSError, match="out/d"):
        korva.run("hom.inp", write_tables=True)
    assert korva.run("hom.inp").disp.shape == (1, 3)
    assert not os.path.exists("out")


def test_an_input_file_failing_a_check_is_a_value_error_with_the_programs_message(tmp_path):
    (tmp_path / "a.inp").write_text("3\n")
    # The message as the program writes it, then where the value stands.
    with pytest.raises(ValueError) as e:
        korva.run(tmp_path / "a.inp")
    message, where = str(e.value).split("\n")
    assert message == "Error in input file: wrong input for ixyrec!"
    assert where == str(tmp_path / "a.inp") + ", line 1: the observation mode (record 1) is 3; 0, 1 or 2 expected"
    (tmp_path / "b.inp").write_text("0\n1\n(0,0)\n'out/'\n1 0 0 0\nd s t u\n1\n1 1 0 0 -1 100 100 0 45 90\n")
    with pytest.raises(ValueError, match="source depth zs < 0!\n.*b.inp, line 8: rectangle 1 .* zs -1; zs >= 0"):
        korva.run(tmp_path / "b.inp")


def test_empty_problems_give_empty_results():
    r = korva.okada([], [], R, 3e10, 3e10)
    assert r.disp.shape == (0, 3) and r.stress.shape == (0, 6)
    r = korva.okada(X, Y, np.empty((0, 9)), 3e10, 3e10)
    assert np.all(r.disp == 0) and r.disp.shape == (2, 3)
    assert korva.unit_responses(X, Y, [], 3e10, 3e10).shape == (2, 0, 2, 3)
    assert korva.coulomb(np.empty((0, 6)), 0, 45, 90, 0.6).cfs.shape == (0,)
    u, iret = korva.dc3d(2 / 3, [], [], [], 5, 30, 0, 1, -1, 0, 1, 0)
    assert u.shape == (0, 12) and iret.shape == (0,)


def test_a_station_plane_above_the_surface_is_refused(tmp_path):
    # As the program refuses it (record 9); the route's reports of stations
    # above the surface are tests/sequence/above_surface_test.cpp.
    (tmp_path / "above.inp").write_text("0\n2\n(0,0) (1000,0)\n'out/'\n1 0 0 0\nd s t u\n2\n"
                                        "1 1 0 0 1000 100 100 0 45 90\n2 1 0 0 2000 0 0 0 45 90\n0\n-50 3e10 3e10\n")
    with pytest.raises(ValueError, match="record 9 lies above the surface"):
        korva.run(tmp_path / "above.inp")
