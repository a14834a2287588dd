// korva-hsgrn: Green-function tables of a homogeneous half-space for the
// layered route of korva.
#include "app/table_program_options.hpp"
#include "generators/table_files.hpp"

namespace {

// The texts must stay in step with what write_halfspace_table_set writes and with the layout
// korva's layered route reads. As an example of the sizes described, nzs = 10 and nr = 100 give
// 1000 records per file: 10000 values in the strike-slip and dip-slip tables, 7000 in the clvd
// table.
const korva::table_program program = {
    "korva-hsgrn", KORVA_VERSION, false,
    "Writes the three Green-function tables (strike-slip, dip-slip, clvd) that korva's\n"
    "layered model reads, for a homogeneous elastic half-space, from the point-source\n"
    "solution of Okada (1992).\n",
    "Each file holds '#' comment lines, the header line\n"
    "  nr rmin rmax nzs zsmin zsmax zrec0 lambda mu\n"
    "and nzs x nr records, depth by depth, distances increasing: ten values\n"
    "(uz ur ut ezz err ett ezr ert ezt duz/dr) for the strike-slip and dip-slip\n"
    "sources, seven (uz ur ezz err ett ezr duz/dr) for the clvd source, cylindrical\n"
    "components with z down, each the response to the unit moment-tensor source of\n"
    "potency that korva's discretisation weights it with. Exit status 0 on success,\n"
    "2 on a bad argument or a file that cannot be written.\n"
    "\n"
    "korva's frame is right-handed: x north, y east, z down. The tables depend on\n"
    "distance and depth only; korva applies the azimuth of each observation point\n"
    "seen from a source, clockwise from north (from x towards y).\n"
    "\n"
    "The input file of korva then names the directory and the three files in its\n"
    "layered-model record, e.g. './grn/' ss.dat ds.dat cl.dat\n"
    "\n"
    "With --explosion the explosion table (the inflation point source of Okada 1992\n"
    "scaled to one unit of volume change; the clvd table's columns) and sources.dat\n"
    "(zs lambda mu at each source depth) are written too.\n"};

} // namespace

// The shared runner takes the command line and the description above and returns the exit status.
// The lambda supplies the one step particular to this program: it receives the parsed options,
// derives the file paths from them and writes the tables for the grid they hold. It captures
// nothing, so all it needs must be in the options.
int main(int argc, char** argv) {
  return korva::run_table_program(program, argc, argv, [](const korva::table_options& o) {
    korva::write_halfspace_table_set(o.grid, korva::table_paths(o));
  });
}
