#pragma once
// The four result tables and their three header lines.

#include <array>
#include <string>
#include <string_view>

namespace korva {

struct table_layout {
  std::string_view progress; // the terminal line announcing the table
  std::string_view title;    // line 1 of the file
  int ncomponents;           // values after x and y on a data line
  std::array<std::string_view, 6> labels;
  int header_width; // line 3 is cut to this many characters
};

// In the order of the selectors: displacements, strains, stresses, tilts.
extern const std::array<table_layout, 4> table_layouts;

// Line 2: the prefix and the input file name as it is to be shown.
std::string input_name_line(std::string_view input_name);

// Line 3: "#   X_m" in 16 characters, then "Y_m" and the labels each left-aligned
// in 12, cut to the table's width (hence the trailing blank of the
// displacement line).
std::string column_header_line(const table_layout& table);

} // namespace korva
