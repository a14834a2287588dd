#pragma once
// korva-coulomb's work apart from its command line: the stress change at the
// observation points, computed by the run sequence from an input file or
// read from a stress table, and the table of the Coulomb stress on receiver
// planes or on the optimal planes of a regional stress.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "base/diagnostics.hpp"
#include "output/value_table.hpp"
#include "post/coulomb.hpp"

namespace korva {

// The stress change at the observation points, station by station.
struct stress_field {
  std::vector<double> x, y, stress; // stress: six components per station, Pa, tension positive
  std::string input_name;           // for line 2 of the table
  std::string source;               // for the title
};

// Both take out, the Coulomb table to be written, and check it before
// anything is computed or read (output/output_guard.hpp): it must be
// writable and not one of the files the run reads, which it would destroy.
//
// From an input file, at full precision, by the route it names (its output
// directory and tables are not used); its lines and warnings go to sink. The
// input file and the Green-function tables it names are the files read.
stress_field stress_from_input(const std::string& path, const std::string& out, diagnostics_sink& sink);
// From a stress table written by korva (four printed digits); io_error
// naming the file and line for anything else.
stress_field stress_from_table(const std::string& path, const std::string& out);

struct coulomb_table {
  value_table table;          // title, input name and column labels
  std::vector<double> values; // per station, the row's values
};

// On one receiver orientation (degrees) for all stations.
coulomb_table receiver_table(const stress_field& f, double strike, double dip, double rake, double friction,
                             double skempton);
// On the two optimal planes of the total field at every station.
coulomb_table optimal_table(const stress_field& f, const sym6& regional, double friction, double skempton);

} // namespace korva
