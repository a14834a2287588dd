"""The station writers' NetCDF files as readers outside korva see them: xarray
(with netCDF4) and, when installed, GMT. The files come from
korva-write-sample (tests/write_sample/), whose values say where each station
is: ux = un = its north (m, or latitude), uy = ue = its east (or longitude),
uz = -uu = its number k in input order, so that a reader that turned, flipped
or shifted the grid shows it at once.

CTest runs this with KORVA_WRITE_SAMPLE naming the program."""

import os
import shutil
import subprocess

import numpy as np
import pytest

xr = pytest.importorskip("xarray")
pytest.importorskip("netCDF4")


@pytest.fixture(scope="module")
def sample(tmp_path_factory):
    program = os.environ.get("KORVA_WRITE_SAMPLE")
    if not program:
        pytest.fail("KORVA_WRITE_SAMPLE is not set: run these tests through ctest")
    out = tmp_path_factory.mktemp("netcdf")
    subprocess.run([program, str(out)], check=True)
    return out


def test_local_grid_is_north_by_east_with_increasing_axes(sample):
    with xr.open_dataset(sample / "local_grid.nc") as ds:
        assert ds.attrs["Conventions"] == "CF-1.8"
        assert ds.attrs["node_offset"] == 0
        assert ds["ux"].dims == ("north", "east")
        np.testing.assert_array_equal(ds["north"].values, [0, 1000, 2000, 3000])  # given from 3000 down
        np.testing.assert_array_equal(ds["east"].values, [-200, -100, 0, 100, 200])
        for axis, letter, name in (("north", "Y", "projection_y_coordinate"), ("east", "X", "projection_x_coordinate")):
            assert ds[axis].attrs["units"] == "m"
            assert ds[axis].attrs["axis"] == letter
            assert ds[axis].attrs["standard_name"] == name
            values = ds[axis].values
            np.testing.assert_array_equal(ds[axis].attrs["actual_range"], [values[0], values[-1]])
        north, east = np.meshgrid(ds["north"].values, ds["east"].values, indexing="ij")
        np.testing.assert_array_equal(ds["ux"].values, north)
        np.testing.assert_array_equal(ds["un"].values, north)
        np.testing.assert_array_equal(ds["uy"].values, east)
        np.testing.assert_array_equal(ds["ue"].values, east)
        # Station k = iy * 4 + ix with ix counted from the north end as given.
        r, c = np.meshgrid(np.arange(4), np.arange(5), indexing="ij")
        k = c * 4 + (3 - r)
        np.testing.assert_array_equal(ds["uz"].values, k)
        np.testing.assert_array_equal(ds["uu"].values, -k)
        np.testing.assert_array_equal(ds["depth"].values, 10.0 * (k + 1))  # per-station depths: a grid of them
        np.testing.assert_array_equal(ds["flag"].values, k % 4)


def test_every_variable_says_what_it_is(sample):
    for name in ("local_grid.nc", "geo_grid.nc", "list.nc"):
        with xr.open_dataset(sample / name, decode_cf=False) as ds:
            for var in ds.variables:
                if var == "name":
                    continue
                assert "units" in ds[var].attrs, f"{name}: {var} has no units"
                assert "long_name" in ds[var].attrs, f"{name}: {var} has no long_name"
            assert ds["uz"].attrs["positive"] == "down"
            assert ds["uu"].attrs["positive"] == "up"
            assert ds["depth"].attrs["positive"] == "down"
            assert ds["ux"].attrs["units"] == "m"
            assert ds["sxx"].attrs["units"] == "Pa"
            assert ds["exx"].attrs["units"] == "1"
            np.testing.assert_array_equal(ds["flag"].attrs["flag_masks"], [1, 2, 4, 8, 16])
            assert ds["flag"].attrs["flag_meanings"] == "edge nan partial near_source near_interface"
            assert ds["flag"].dtype == np.int32


def test_geographic_grid_is_lat_by_lon_in_degrees(sample):
    with xr.open_dataset(sample / "geo_grid.nc") as ds:
        assert ds["uz"].dims == ("lat", "lon")
        assert ds["lat"].attrs["units"] == "degrees_north"
        assert ds["lon"].attrs["units"] == "degrees_east"
        assert ds["lat"].attrs["standard_name"] == "latitude"
        assert ds["lon"].attrs["standard_name"] == "longitude"
        lat, lon = np.meshgrid(ds["lat"].values, ds["lon"].values, indexing="ij")
        np.testing.assert_array_equal(ds["ux"].values, lat)
        np.testing.assert_array_equal(ds["uy"].values, lon)
        assert ds["depth"].dims == () and ds["depth"].values == 0  # one depth for all: a scalar


def test_stations_of_a_list_by_name(sample):
    with xr.open_dataset(sample / "list.nc") as ds:
        assert ds["uz"].dims == ("station",)
        names = [n.decode() if isinstance(n, bytes) else str(n) for n in ds["name"].values]
        assert names == ["ALGO", "P123", "a long station name", "Z"]
        np.testing.assert_array_equal(ds["lon"].values, [7.25, 7.5, -179.5, 180])
        np.testing.assert_array_equal(ds["uy"].values, ds["lon"].values)
        np.testing.assert_array_equal(ds["uz"].values, [0, 1, 2, 3])
        assert set(ds["uz"].coords) >= {"lon", "lat"}
        # x runs north: the projection's y.
        assert ds["x"].attrs["standard_name"] == "projection_y_coordinate"
        assert ds["y"].attrs["standard_name"] == "projection_x_coordinate"


@pytest.mark.skipif(shutil.which("gmt") is None, reason="GMT is not installed")
@pytest.mark.parametrize("name, var", [("local_grid.nc", "uz"), ("geo_grid.nc", "ux")])
def test_gmt_reads_gridline_nodes_north_up(sample, name, var):
    path = f"{sample / name}?{var}"
    info = subprocess.run(["gmt", "grdinfo", path], check=True, capture_output=True, text=True).stdout
    assert "Gridline node registration" in info, info
    with xr.open_dataset(sample / name) as ds:
        rows, cols = ds[var].dims
        y, x = ds[rows].values, ds[cols].values
        expected = ds[var].values
    # -C: name x_min x_max y_min y_max z_min z_max dx dy n_columns n_rows ...
    fields = subprocess.run(["gmt", "grdinfo", "-C", path], check=True, capture_output=True,
                            text=True).stdout.split()
    x_min, x_max, y_min, y_max = (float(v) for v in fields[1:5])
    assert (x_min, x_max, y_min, y_max) == pytest.approx((x[0], x[-1], y[0], y[-1]), abs=1e-9)
    assert y_min < y_max
    assert (int(fields[9]), int(fields[10])) == (len(x), len(y))
    assert (float(fields[5]), float(fields[6])) == pytest.approx((expected.min(), expected.max()), abs=1e-9)
    # Every node where GMT puts it holds the value of the station there.
    table = subprocess.run(["gmt", "grd2xyz", path], check=True, capture_output=True, text=True).stdout
    nodes = np.array([[float(v) for v in line.split()] for line in table.splitlines()])
    assert len(nodes) == len(x) * len(y)
    for gx, gy, gz in nodes:
        i, j = int(np.argmin(abs(y - gy))), int(np.argmin(abs(x - gx)))
        assert (y[i], x[j]) == pytest.approx((gy, gx), abs=1e-9)
        assert gz == pytest.approx(expected[i, j], abs=1e-9)
