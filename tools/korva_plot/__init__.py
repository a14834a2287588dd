"""Figures from korva's result tables: maps for grid runs, curves for profiles."""
