#pragma once
// korva-coulomb --receivers FILE: one receiver plane per station, from a CSV
// file. A header line names the columns: strike, dip and rake (degrees, as
// --receiver takes them), optionally friction, and optionally name. With a
// name column each row is the receiver of the station of that name (the
// stations of an input file are named by their number, "1", "2", ... in
// input order), in any order; without one, row k is the receiver of station
// k. Blank lines and lines starting with '#' are skipped; values are
// separated by commas, with blanks around them allowed.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "app/coulomb_run.hpp"

namespace korva {

struct receiver_set {
  std::vector<double> strike, dip, rake; // per station, degrees
  std::vector<double> friction;          // per station; empty without the column
};

// The receivers of `stations` stations from path. io_error naming the file
// and the line for an unreadable file, a missing column, a value that is not
// a number, a name that is no station's or given twice, rows beyond the
// stations (without names), and, naming it, the first station without a
// receiver.
receiver_set read_receivers(const std::string& path, std::size_t stations);

// The Coulomb stress of every station on its own receiver, with its own
// friction where the file gives one and friction otherwise (io_error when a
// station has neither).
coulomb_table receivers_table(const stress_field& f, const receiver_set& r, std::optional<double> friction,
                              double skempton, const std::string& path);

} // namespace korva
