"""Figures from korva's result tables: maps for grid runs, curves for profiles."""

# korva's version, which the tool shares (the project's CMakeLists.txt holds it).
__version__ = "0.1"
