"""Green-function stores: the tables of many observation depths in one file."""

import os

from . import _core


class StoreNodes:
    """Depth nodes of a store, increasing; an interface in range appears twice.

    Attributes
    ----------
    z : ndarray, the depths, m (positive down)
    layer : ndarray of int, the earth-model layer of each node, 0 at the surface;
        at an interface the first of the two nodes is the layer above (the limit
        from above), the second the layer below
    lam, mu : ndarray, that layer's elastic constants, Pa
    """

    def __init__(self, d):
        self.z = d["z"]
        self.layer = d["layer"]
        self.lam = d["lam"]
        self.mu = d["mu"]

    def __len__(self):
        return len(self.z)

    def __repr__(self):
        return f"StoreNodes({len(self)} nodes from {self.z[0]:g} to {self.z[-1]:g} m)"


class GreenStore:
    """A Green-function store read by :func:`read_green_store`.

    Attributes
    ----------
    zrec : StoreNodes, the observation depths
    zs : StoreNodes, the source depths, with the source constants
    r : ndarray, the distances, m (regular, step ``dr``)
    full : ndarray (len(zrec), len(zs), len(r), place), read-only: per
        observation node, source node and distance the place of the tables
        (28 values, or 36 with the explosion; ``columns`` names them), the
        responses to the unit-potency sources of docs/green-tables.md
    remainder : ndarray of the same shape, read-only: for the sources in the
        observation node's layer, ``full`` less the homogeneous half-space of
        that layer's constants, formed in the wavenumber domain; zero for the
        sources of other layers
    columns : list of str, the names of a place's values ("ss_uz", ..., "pad")
    explosion : bool, whether the explosion's columns are there
    interfaces : list of float, the depths of the layers' tops below the surface, m
    model_name, model_text : the earth model file and its text
    command : the korva-grn command that wrote the store
    accuracy : the wavenumber integration's relative accuracy
    """

    def __init__(self, d):
        self.zrec = StoreNodes(d["zrec"])
        self.zs = StoreNodes(d["zs"])
        self.r = d["r"]
        self.dr = d["dr"]
        self.full = d["full"]
        self.remainder = d["remainder"]
        self.interfaces = list(d["interfaces"])
        self.model_name = d["model_name"]
        self.model_text = d["model_text"]
        self.command = d["command"]
        self.accuracy = d["accuracy"]
        self.explosion = self.full.shape[3] == 36
        self.columns = _columns(self.full.shape[3])

    def same_layer(self, k, j):
        """Whether source node j lies in the layer of observation node k."""
        return self.zrec.layer[k] == self.zs.layer[j]

    def __repr__(self):
        return (
            f"GreenStore({len(self.zrec)} observation depths, {len(self.zs)} source depths, "
            f"{len(self.r)} distances, model {self.model_name!r})"
        )


def _columns(place):
    f = ["uz", "ur", "ezz", "err", "ett", "ezr", "uzr"]
    g = ["ut", "ert", "ezt"]
    names = [f"{s}_{c}" for s in ("ss", "ds", "cl") for c in f]
    names += [f"{s}_{c}" for s in ("ss", "ds") for c in g]
    if place == 36:
        return names + [f"ex_{c}" for c in f] + ["pad", "pad"]
    return names + ["pad"]


def read_green_store(path):
    """Reads a Green-function store written by ``korva-grn --store``.

    The file is checked as korva checks it: its layout, both node lists
    increasing (a depth repeated only as the two sides of an interface), each
    node's layer the one that holds its depth, elastic constants, regular
    distances, finite values. The tables are read whole into memory and
    shared with the arrays (not copied).

    Parameters
    ----------
    path : str or path

    Returns
    -------
    GreenStore

    Raises
    ------
    OSError
        for a file that is missing, is not a store, or fails a check (the
        message names the file, the node and its value); also when this korva
        was built without NetCDF.
    """
    return GreenStore(_core.read_green_store(os.fspath(path)))
