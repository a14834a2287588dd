"""The smoothing operator: a Laplacian over each fault's patch grid, from
the actual distances between patch centres, each slip component apart."""

import numpy as np
from scipy import sparse


def laplacian(patches, ncomp):
    """L (n_patches * ncomp, n_patches * ncomp), sparse.

    Row (p, k) is the second difference of component k at patch p along
    strike plus down dip, sum over its sides of a_side (f_side - f_p), with
    a_side = 2 / (h_side (h_before + h_after)) for the distances h between
    the centres (the standard three-point form on an uneven grid). Beyond a
    buried edge the slip is zero, one patch size away; beyond an edge on the
    free surface nothing is imposed (the side's term is left out, as for a
    zero gradient there).
    """
    n = len(patches)
    c = patches.centres
    rows, cols, vals = [], [], []
    index = {}
    for p in range(n):
        index[(patches.fault[p], patches.along[p], patches.down[p])] = p
    for p in range(n):
        f, i, j = patches.fault[p], patches.along[p], patches.down[p]
        length, width = patches.rects[p, 4], patches.rects[p, 5]
        terms = []
        for axis, size in ((0, length), (1, width)):
            sides = []
            for step in (-1, 1):
                key = (f, i + step, j) if axis == 0 else (f, i, j + step)
                q = index.get(key)
                if q is not None:
                    sides.append((q, float(np.linalg.norm(c[q] - c[p]))))
                elif axis == 1 and step == -1 and patches.at_surface[p]:
                    sides.append(("free", size))
                else:
                    sides.append((None, size))  # zero slip beyond the edge
            h_sum = sides[0][1] + sides[1][1]
            for q, h in sides:
                if q == "free":
                    continue
                terms.append((q, 2.0 / (h * h_sum)))
        for k in range(ncomp):
            r = p * ncomp + k
            centre = 0.0
            for q, a in terms:
                centre -= a
                if q is not None:
                    rows.append(r)
                    cols.append(q * ncomp + k)
                    vals.append(a)
            rows.append(r)
            cols.append(r)
            vals.append(centre)
    m = n * ncomp
    return sparse.csr_matrix((vals, (rows, cols)), shape=(m, m))
