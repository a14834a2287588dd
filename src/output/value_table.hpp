#pragma once
// A table of values of one's own (Coulomb stress, say) in the format of the
// result tables: line 1 the title, line 2 "# The input data file is " and a
// name, line 3 "#   X_m" in 16 characters, then "Y_m" and the labels each
// left-aligned in 12 (the last one unpadded), then one line of 12-character
// (E12.4) fields per station: x, y and the values. Written whole to a
// temporary file and renamed into place (base/replace_set.hpp).

#include <span>
#include <string>
#include <vector>

#include "model/fields.hpp"

namespace korva {

struct value_table {
  std::string title;               // line 1, beginning with '#'
  std::string input_name;          // shown on line 2
  std::vector<std::string> labels; // the columns after X_m and Y_m, 1 to 11 characters each
};

// Line 3 of such a table.
std::string value_header_line(const std::vector<std::string>& labels);

// Writes the table at path: station i of st with values[i * labels.size() ..]
// for i from 0 to st.count - 1. std::invalid_argument when a label is empty
// or too long, or values does not hold labels.size() values per station;
// io_error naming path when the file cannot be written.
void write_value_table(const std::string& path, const value_table& t, const stations& st,
                       std::span<const double> values);

} // namespace korva
