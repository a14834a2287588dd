/*
 * Holds the printed text and flags of each diagnostic kind and derives from a text its one-line
 * form.
 */
#include "base/diagnostics.hpp"

#include <algorithm>
#include <array>

namespace korva {

const diag_info& info(diag kind) {
  // Indexed by the enumerator's value, so the rows must keep the order of diag.
  static const std::array<diag_info, diag_kinds> table{{
      {" ** POSITIVE Z WAS GIVEN IN SUB-DC3D", false},
      {"0** POSITIVE Z WAS GIVEN IN SUB-DC3D0", false},
      {"  Warning: too large distances ignored!", true},
      {"  Warning: too shallow sources ignored!", true},
      {"  Warning: too deep sources ignored!", true},
      {"  Warning: parts of source rectangles shallower\n           than the Green function grids!", true},
      {"  Warning: parts of source rectangles deeper\n           than the Green function grids!", true},
      {" a station at a point source: its field is singular there, zeros", false, false},
  }};
  return table[static_cast<std::size_t>(kind)];
}

std::string one_line_text(diag kind) {
  std::string text;
  std::string_view rest = info(kind).text;
  while (!rest.empty()) {
    // On the last line find gives npos, which min turns into the length of what is left.
    const std::size_t end = std::min(rest.find('\n'), rest.size());
    std::string_view part = rest.substr(0, end);
    // A line of blanks alone gives npos here and is dropped whole.
    part.remove_prefix(std::min(part.find_first_not_of(' '), part.size()));
    if (!text.empty()) text += ' ';
    text += part;
    rest.remove_prefix(std::min(end + 1, rest.size()));
  }
  return text;
}

} // namespace korva
