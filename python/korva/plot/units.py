"""Units for the axes and colour scales: values in SI as written by korva,
shown with a power of a thousand that keeps the numbers readable."""

import numpy as np

# Coordinates are shown in km once the map spans or reaches this many metres.
KM_FROM = 5000.0

_PREFIX = {0: "", -3: "m", -6: "µ", -9: "n", -12: "p", 3: "k", 6: "M", 9: "G"}


class Scale:
    """Divide values by `factor` and label them with `unit`."""

    def __init__(self, factor, unit):
        self.factor = factor
        self.unit = unit


def coordinate_scale(*coords):
    reach = max(float(np.max(np.abs(c))) if len(c) else 0.0 for c in coords)
    span = max(float(np.ptp(c)) if len(c) else 0.0 for c in coords)
    return Scale(1000.0, "km") if max(reach, span) >= KM_FROM else Scale(1.0, "m")


def _thousands(peak):
    """The power of ten, a multiple of 3, that brings `peak` into [1, 1000)."""
    if not np.isfinite(peak) or peak <= 0:
        return 0
    return int(3 * np.floor(np.log10(peak) / 3))


def value_scale(kind, values):
    """Scale for the values of one component of a table of `kind`."""
    finite = np.abs(values[np.isfinite(values)])
    peak = float(finite.max()) if finite.size else 0.0
    if kind.quantity == "displacement":
        for factor, unit in ((1.0, "m"), (1e-2, "cm"), (1e-3, "mm"), (1e-6, "µm"), (1e-9, "nm")):
            if peak >= factor:
                return Scale(factor, unit)
        return Scale(1e-9, "nm") if peak > 0 else Scale(1.0, "m")
    power = max(-12, min(9, _thousands(peak)))
    if kind.quantity in ("stress", "coulomb"):
        return Scale(10.0 ** power, _PREFIX[power] + "Pa")
    if kind.quantity == "tilt":
        return Scale(10.0 ** power, _PREFIX[power] + "rad")
    if power == 0:
        return Scale(1.0, "")
    return Scale(10.0 ** power, f"{_PREFIX[power]}strain" if power < 0 else f"×10^{power}")


def coordinate_units(choice, x, y):
    """Scale of the coordinate axes: 'm', 'km' or 'auto'."""
    if choice == "m":
        return Scale(1.0, "m")
    if choice == "km":
        return Scale(1000.0, "km")
    return coordinate_scale(x, y)


# The units a figure may be told to show, by quantity, with their size in SI.
UNITS = {
    "displacement": {"m": 1.0, "cm": 1e-2, "mm": 1e-3, "µm": 1e-6, "um": 1e-6, "nm": 1e-9},
    "stress": {"Pa": 1.0, "kPa": 1e3, "MPa": 1e6, "GPa": 1e9, "bar": 1e5},
    "strain": {"strain": 1.0, "mstrain": 1e-3, "µstrain": 1e-6, "ustrain": 1e-6, "nstrain": 1e-9},
    "tilt": {"rad": 1.0, "mrad": 1e-3, "µrad": 1e-6, "urad": 1e-6, "nrad": 1e-9},
}
UNITS["coulomb"] = UNITS["stress"]


def parse_unit(quantity, text):
    """The Scale of a unit named for a table of `quantity`; ValueError, naming
    the units it may have, for one of another quantity."""
    choices = UNITS[quantity]
    if text not in choices:
        names = [u for u in choices if not u.startswith("u")]
        raise ValueError(f"no unit '{text}' for {quantity}s: one of {', '.join(names)}")
    shown = "µ" + text[1:] if text.startswith("u") and text != "u" else text
    return Scale(choices[text], "" if shown == "strain" else shown)
