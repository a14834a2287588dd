#include "base/diagnostics.hpp"

#include <array>

namespace korva {

const diag_info& info(diag kind) {
  static const std::array<diag_info, diag_kinds> table{{
      {" ** POSITIVE Z WAS GIVEN IN SUB-DC3D", false},
      {"0** POSITIVE Z WAS GIVEN IN SUB-DC3D0", false},
      {"  Warning: too large distances ignored!", true},
      {"  Warning: too shallow sources ignored!", true},
      {"  Warning: too deep sources ignored!", true},
      {"  Warning: parts of source rectangles shallower\n           than the Green function grids!", true},
      {"  Warning: parts of source rectangles deeper\n           than the Green function grids!", true},
  }};
  return table[static_cast<std::size_t>(kind)];
}

} // namespace korva
