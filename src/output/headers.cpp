#include "output/headers.hpp"

namespace korva {

const std::array<table_layout, 4> table_layouts{{
    {"... output 3 displacement components ...",
     "# Displacements calculated with korva",
     3,
     {"Ux_m", "Uy_m", "Uz_m"},
     57},
    {"... output 6 strain components ...",
     "# Strains calculated with korva",
     6,
     {"Exx", "Eyy", "Ezz", "Exy", "Eyz", "Ezx"},
     91},
    {"... output 6 stress components ...",
     "# Stresses calculated with korva",
     6,
     {"Sxx_Pa", "Syy_Pa", "Szz_Pa", "Sxy_Pa", "Syz_Pa", "Szx_Pa"},
     94},
    {"... output 2 tilt components ...", "# Vertical tilts calculated with korva", 2, {"dUx/dz", "dUy/dz"}, 46},
}};

std::string input_name_line(std::string_view input_name) {
  return "# The input data file is " + std::string(input_name);
}

std::string column_header_line(const table_layout& table) {
  auto in_field = [](std::string_view label) {
    std::string field(label);
    field.resize(12, ' ');
    return field;
  };
  std::string line = "#   X_m         " + in_field("Y_m");
  for (int c = 0; c < table.ncomponents; ++c) line += in_field(table.labels[static_cast<size_t>(c)]);
  // Each width ends the line at or just after its last label: for displacements the 16 + 4 x 12 =
  // 64 characters are cut to 57, one blank past Uz_m, which ends at 56.
  line.resize(static_cast<size_t>(table.header_width), ' ');
  return line;
}

} // namespace korva
