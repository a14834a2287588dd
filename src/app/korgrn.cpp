#include "app/korgrn.hpp"

#include <array>
#include <string>

#include "greens/green_tables.hpp"
#include "layered/kordisc.hpp"
#include "layered/superpose.hpp"
#include "base/errors.hpp"
#include "app/records.hpp"
#include "app/terminal.hpp"

namespace korva {

namespace {

void clear_results(int nrec) {
  for (int i = 0; i < nrec; ++i) {
    for (int k = 0; k < 3; ++k) obsarray.disp[k * NRECMAX + i] = 0;
    for (int k = 0; k < 6; ++k) obsarray.strn[k * NRECMAX + i] = 0;
    for (int k = 0; k < 2; ++k) obsarray.tilt[k * NRECMAX + i] = 0;
  }
}

// The directory part of grndir is the text before its first blank, joined to
// each file name without a separator. A grndir of 80 characters without any
// blank has been cut by the reader or fills its field to the last column:
// the rule would drop it and open same-named files in the working directory,
// a silent mix-up of tables; it is refused instead, like the output directory.
std::array<std::string, 3> table_paths(const name80& grndir, const std::array<const name80*, 3>& grnfile) {
  bool has_blank = false;
  const std::string dir(before_first_blank(grndir, &has_blank));
  if (!has_blank) throw stop_error(" Error in korgrn: wrong for Green fct directory!");
  std::array<std::string, 3> path;
  for (size_t k = 0; k < 3; ++k) path[k] = dir + std::string(trimmed(*grnfile[k]));
  return path;
}

} // namespace

void korgrn(int nrect, int nrec, const name80& grndir, const name80& grnfile1, const name80& grnfile2,
            const name80& grnfile3) {
  clear_results(nrec);
  green_tables g = read_green_tables(table_paths(grndir, {&grnfile1, &grnfile2, &grnfile3}));
  list_line("... read in Green fcts successful ...");
  list_line("... discretise the finite sources ...");
  substitute_zero_distance(g);
  const int nps = kordisc(nrect, g.grid.zsmin, g.grid.zsmax, g.dr, g.dzs);
  superpose(g, nrec, nps);
}

} // namespace korva
