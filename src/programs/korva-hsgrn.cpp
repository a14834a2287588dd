// korva-hsgrn: Green-function tables of a homogeneous half-space for the
// layered route of korva.
#include <array>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <new>
#include <string>
#include <string_view>
#include <system_error>

#include "app/arguments.hpp"
#include "app/threads.hpp"
#include "base/errors.hpp"
#include "generators/halfspace.hpp"
#include "generators/table_files.hpp"

namespace {

constexpr const char* usage =
    "usage: korva-hsgrn --lambda L --mu M --zrec Z --r RMIN RMAX NR --zs ZMIN ZMAX NZS --out DIR\n"
    "                   [--names SS DS CL]\n"
    "\n"
    "Writes the three Green-function tables (strike-slip, dip-slip, clvd) that korva's\n"
    "layered model reads, for a homogeneous elastic half-space, from the point-source\n"
    "solution of Okada (1992).\n"
    "\n"
    "  --lambda L          Lame's first parameter, Pa\n"
    "  --mu M              shear modulus, Pa\n"
    "  --zrec Z            depth of the observation plane, m (>= 0)\n"
    "  --r RMIN RMAX NR    horizontal distances: NR values from RMIN to RMAX, m\n"
    "                      (2 <= NR <= 10000, RMIN >= 0, RMAX > RMIN)\n"
    "  --zs ZMIN ZMAX NZS  source depths: NZS values from ZMIN to ZMAX, m\n"
    "                      (2 <= NZS <= 401, ZMIN >= 0, ZMAX > ZMIN)\n"
    "  --out DIR           directory to write the tables into (made if missing)\n"
    "  --names SS DS CL    file names of the three tables (default ss.dat ds.dat cl.dat)\n"
    "  --help              this text\n"
    "  --version           the version of korva-hsgrn\n"
    "\n"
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
    "layered-model record, e.g. './grn/' ss.dat ds.dat cl.dat\n";

} // namespace

int main(int argc, char** argv) {
  using korva::arguments, korva::bad_argument, korva::require;
  try {
    korva::green_header h;
    std::string dir;
    std::array<std::string, 3> names = {"ss.dat", "ds.dat", "cl.dat"};
    bool have[6] = {};
    arguments a(argc, argv);
    while (a.more()) {
      const std::string_view opt = a.next("option");
      if (opt == "--help" || opt == "-h") {
        std::fputs(usage, stdout);
        return 0;
      } else if (opt == "--version") {
        std::printf("korva-hsgrn %s\n", KORVA_VERSION);
        return 0;
      } else if (opt == "--lambda") {
        h.lambda = a.real("--lambda"), have[0] = true;
      } else if (opt == "--mu") {
        h.mu = a.real("--mu"), have[1] = true;
      } else if (opt == "--zrec") {
        h.zrec0 = a.real("--zrec"), have[2] = true;
      } else if (opt == "--r") {
        h.rmin = a.real("--r RMIN"), h.rmax = a.real("--r RMAX"), h.nr = a.integer("--r NR"), have[3] = true;
      } else if (opt == "--zs") {
        h.zsmin = a.real("--zs ZMIN"), h.zsmax = a.real("--zs ZMAX"), h.nzs = a.integer("--zs NZS"), have[4] = true;
      } else if (opt == "--out") {
        dir = a.next("--out DIR"), have[5] = true;
      } else if (opt == "--names") {
        for (auto& n : names) n = a.next("--names SS DS CL");
      } else {
        throw bad_argument("unknown option '" + std::string(opt) + "'");
      }
    }
    require(have[0] && have[1] && have[2] && have[3] && have[4] && have[5],
            "--lambda, --mu, --zrec, --r, --zs and --out are all needed");
    require(h.mu > 0 && h.lambda + 2 * h.mu / 3 > 0, "the medium must be stable: mu > 0 and lambda + 2 mu / 3 > 0");
    require(h.zrec0 >= 0, "--zrec: the observation plane lies in the medium, at a depth >= 0");
    require(h.nr >= 2 && h.nr <= korva::max_green_distances, "--r: NR must be between 2 and 10000");
    require(h.nzs >= 2 && h.nzs <= korva::max_green_depths, "--zs: NZS must be between 2 and 401");
    require(h.rmin >= 0 && h.rmax > h.rmin, "--r: distances from RMIN >= 0 up to RMAX > RMIN");
    require(h.zsmin >= 0 && h.zsmax > h.zsmin, "--zs: depths from ZMIN >= 0 down to ZMAX > ZMIN");
    if (!dir.empty()) {
      std::error_code ec;
      std::filesystem::create_directories(dir, ec);
      if (ec) throw korva::io_error("cannot make the directory '" + dir + "': " + ec.message());
      if (dir.back() != '/') dir += '/';
    }
    korva::prepare_threads("korva-hsgrn");
    korva::write_halfspace_tables(h, {dir + names[0], dir + names[1], dir + names[2]});
    return 0;
  } catch (const bad_argument& e) {
    std::fprintf(stderr, "korva-hsgrn: %s\n%s", e.what(), "run 'korva-hsgrn --help' for the usage\n");
    return 2;
  } catch (const korva::io_error& e) {
    std::fprintf(stderr, "korva-hsgrn: %s\n", e.what());
    return 2;
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "korva-hsgrn: out of memory\n");
    return 2;
  }
}
