"""korva.read_green_store on stores that korva-grn writes: the nodes on both
sides of an interface with their layers and constants, the tables of a node
against korva-grn's tables at that depth, the remainder against the closed-form
half-space, and the refusals."""

import os

import numpy as np
import pytest

import korva
from conftest import korva_grn

pytestmark = pytest.mark.skipif(not korva._core.store_available, reason="korva built without NetCDF")

MODEL = "0 3000 1600 2200   # soft cover\n4000 6000 3464.1016151377544 2500\n"


@pytest.fixture(scope="module")
def store(tmp_path_factory):
    d = tmp_path_factory.mktemp("store")
    model = d / "two.mod"
    model.write_text(MODEL)
    path = d / "s.nc"
    korva_grn(model, "--zrec-range", 0, 6000, 4, "--r", 0, 20000, 21, "--zs", 0, 8000, 9, "--store", path,
              "--accuracy", 1e-9)
    return korva.read_green_store(path), model


def test_nodes_layers_constants_and_records(store):
    s, model = store
    # 4000 m is an interface: the limit from above, then the layer below.
    assert list(s.zrec.z) == [0, 2000, 4000, 4000, 6000]
    assert list(s.zrec.layer) == [0, 0, 0, 1, 1]
    assert list(s.zs.z) == [0, 1000, 2000, 3000, 4000, 4000, 5000, 6000, 7000, 8000]
    assert list(s.zs.layer) == [0, 0, 0, 0, 0, 1, 1, 1, 1, 1]
    assert np.allclose(s.zs.mu[:5], 2200 * 1600**2) and np.allclose(s.zs.mu[5:], 3e10)
    assert s.full.shape == (5, 10, 21, 28) and s.remainder.shape == s.full.shape
    assert s.columns[0] == "ss_uz" and s.columns[27] == "pad" and not s.explosion
    assert s.interfaces == [4000] and s.model_text == MODEL and "--store" in s.command
    assert not s.full.flags.writeable
    # The remainder of sources in other layers is zero.
    assert not s.remainder[0, 5:].any() and not s.remainder[4, :5].any()


def test_a_node_is_korva_grns_table_at_its_depth(store, tmp_path):
    s, model = store
    korva_grn(model, "--zrec", 2000, "--r", 0, 20000, 21, "--zs", 0, 8000, 9, "--out", tmp_path, "--accuracy", 1e-9)
    t = korva.read_green_tables(tmp_path, "ss.dat", "ds.dat", "cl.dat")
    zs = [j for j in range(len(s.zs)) if not (s.zs.z[j] == 4000 and s.zs.layer[j] == 0)]
    want = t.values("ss")  # (nzs, nr, 10): uz ur ut ezz err ett ezr ert ezt duz/dr
    got = s.full[1][zs]
    col = [s.columns.index("ss_" + c) for c in ("uz", "ur", "ut", "ezz", "err", "ett", "ezr", "ert", "ezt", "uzr")]
    scale = np.abs(want[:, 3:, :]).max(axis=1, keepdims=True)
    # The files carry nine significant digits; the store the doubles.
    scale = np.maximum(scale, np.abs(want))
    diff = np.abs(got[:, :, col] - want) / np.where(scale > 0, scale, 1)
    diff[s.zs.z[zs] == 2000, 0, :] = 0  # the singular place, replaced when tables are read
    assert diff.max() < 1e-8


def test_the_remainder_is_the_layered_less_the_half_space(store):
    s, _ = store
    k = 3  # 4000 m, the layer below
    hs = korva.halfspace_tables(s.zrec.lam[k], s.zrec.mu[k], s.zrec.z[k], (0, 20000, 21), (4000, 8000, 5))
    want = hs.values("ds")
    col = [s.columns.index("ds_" + c) for c in ("uz", "ur", "ut", "ezz", "err", "ett", "ezr", "ert", "ezt", "uzr")]
    got = (s.full[k, 5:] - s.remainder[k, 5:])[:, :, col]
    scale = np.abs(want[:, 3:, :]).max(axis=(1, 2), keepdims=True)
    diff = np.abs(got - want) / scale
    diff[0, 0, :] = 0  # the source itself
    assert diff.max() < 1e-6


@pytest.mark.parametrize(
    "content, message",
    [(None, "cannot be read as a NetCDF file"), (b"CDF\x01" + bytes(60), "")],
    ids=["missing", "bad"],
)
def test_refusals_are_oserrors_naming_the_file(tmp_path, content, message):
    path = tmp_path / "x.nc"
    if content is not None:
        path.write_bytes(content)
    with pytest.raises(OSError, match="x.nc"):
        korva.read_green_store(path)
