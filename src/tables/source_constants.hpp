#pragma once
// The source constants written beside the Green-function tables: lambda and
// mu of the layer that holds each grid source depth (the layer below when the
// depth lies on an interface). The tables respond to weights of potency
// (moment over mu at the source) and of transformational volume change (the
// explosion: moment over the bulk modulus at the source), so a source given
// as a moment in N m, or as the volume change of a Mogi cavity, needs them.
//
// The file: '#' comment lines, then one line per grid depth in grid order,
//   zs lambda mu        (m, Pa, Pa)
// each value with seventeen significant digits.

#include <string>

#include "model/medium.hpp"
#include "tables/green_tables.hpp"

namespace korva {

// The file's name beside the tables, as the table programs write it.
inline constexpr const char* source_constants_name = "sources.dat";

// The text of the file for the grid depths of h.
std::string source_constants_text(const source_constants& c);

// Reads the file at path for the grid of h: one record per grid depth, each
// depth the grid's (to a part in 1e9 of the depth step), every medium elastic
// (medium.hpp). io_error naming the file, the line and the value otherwise.
source_constants read_source_constants(const std::string& path, const green_header& h);

// The constants that a point source at depth z takes: those of the nearest
// grid depth (of the deeper one half-way between two), as the tables' depth
// cells hold one layer each unless an interface cuts them. c not empty.
medium source_medium_at(const source_constants& c, double zsmin, double dzs, double z);

// The constants of the layer a point source at depth z belongs to as the
// superposition takes it: those of the upper depth of its depth cell, where
// an interface inside a cell is placed at the cell's deeper end (the
// generators give a depth on an interface to the layer below, so tables with
// a depth on every interface place each one exactly). c not empty.
medium source_layer_at(const source_constants& c, double zsmin, double dzs, double z);

} // namespace korva
