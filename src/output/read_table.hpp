#pragma once
// Reading a result table back: the three header lines and the (8E12.4)
// fields of every data line, as korva writes them (output/e12_4.hpp). The
// values are what the four printed digits say, no more: a stress of
// 0.1235E+07 Pa may have been anything from 1 234 500 to 1 235 500 Pa.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace korva {

struct result_table {
  std::string title;               // line 1, as written
  std::string input_line;          // line 2, as written
  std::string header;              // line 3, as written
  std::vector<std::string> labels; // the column labels of line 3, X_m and Y_m included
  std::int64_t rows = 0;           // data lines
  std::vector<double> values;      // rows x labels.size(), line by line
  double at(std::int64_t row, std::size_t column) const {
    return values[static_cast<std::size_t>(row) * labels.size() + column];
  }
};

// The value of one field of 12 characters in one of the forms the writer
// produces: "  0.1235E+04", " -0.4500E-03", "  0.1000+101" (a three-digit
// exponent without the E), "         NaN", "    Infinity", "   -Infinity".
// False for anything else.
bool parse_e12_4(std::string_view field, double& value);

// Reads the whole table at path. Every data line must hold one field per
// label of line 3, exactly 12 characters each (a carriage return before the
// line end is allowed). io_error naming the file, the line and what was found
// when it cannot be opened or read, or a line is not of that form.
result_table read_result_table(const std::string& path);

} // namespace korva
