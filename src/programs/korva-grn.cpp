// korva-grn: Green-function tables of a layered half-space for the layered
// route of korva.
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <new>
#include <string>
#include <string_view>
#include <system_error>

#include "app/arguments.hpp"
#include "app/progress.hpp"
#include "app/threads.hpp"
#include "base/constants.hpp"
#include "base/errors.hpp"
#include "generators/earth_model.hpp"
#include "generators/table_files.hpp"
#include "generators/wavenumber_grid.hpp"

namespace {

constexpr const char* usage = "usage: korva-grn MODEL --zrec Z --r RMIN RMAX NR --zs ZMIN ZMAX NZS --out DIR\n"
                              "                 [--names SS DS CL] [--accuracy EPS]\n"
                              "\n"
                              "Writes the three Green-function tables (strike-slip, dip-slip, clvd) that korva's\n"
                              "layered model reads, for a stack of homogeneous, isotropic, elastic layers over a\n"
                              "homogeneous half-space, by wavenumber integration of the static point-source\n"
                              "solution. Same tables, columns, units and normalisation as korva-hsgrn's, which\n"
                              "a one-layer model reproduces.\n"
                              "\n"
                              "  MODEL              the earth model: a text file with one line per layer,\n"
                              "                       top_depth vp vs rho      (m, m/s, m/s, kg/m^3)\n"
                              "                     tops strictly increasing from 0, the last line the\n"
                              "                     half-space; '#' starts a comment, blank lines are skipped.\n"
                              "                     lambda = rho (vp^2 - 2 vs^2), mu = rho vs^2; vs > 0, rho > 0,\n"
                              "                     vp > vs sqrt(4/3); at most 1000 layers. A depth on an\n"
                              "                     interface belongs to the layer below it (a source there\n"
                              "                     takes that layer's mu).\n"
                              "  --zrec Z           depth of the observation plane, m (>= 0)\n"
                              "  --r RMIN RMAX NR   horizontal distances: NR values from RMIN to RMAX, m\n"
                              "                     (2 <= NR <= 10000, RMIN >= 0, RMAX > RMIN)\n"
                              "  --zs ZMIN ZMAX NZS source depths: NZS values from ZMIN to ZMAX, m\n"
                              "                     (2 <= NZS <= 401, ZMIN >= 0, ZMAX > ZMIN)\n"
                              "  --out DIR          directory to write the tables into (made if missing)\n"
                              "  --names SS DS CL   file names of the three tables (default ss.dat ds.dat cl.dat)\n"
                              "  --accuracy EPS     relative accuracy of the wavenumber integration\n"
                              "                     (default 1e-7; 1e-12 <= EPS <= 1e-3): the part of each\n"
                              "                     integral beyond the last wavenumber, and the quadrature\n"
                              "                     error, stay below EPS of the largest value of its column\n"
                              "                     at that depth; a tenfold smaller EPS costs about half as\n"
                              "                     much time again\n"
                              "  --help             this text\n"
                              "  --version          the version of korva-grn\n"
                              "\n"
                              "Each table is the response to a unit-potency source (moment = mu x potency, with\n"
                              "the mu of the layer that holds the source); the header's lambda and mu are\n"
                              "those of the layer at the observation depth. At r = 0 with the source at the\n"
                              "observation depth the field is singular; that place holds what korva-hsgrn\n"
                              "writes there (zeros), and korva replaces it when it reads the tables.\n"
                              "\n"
                              "The tables are written whole and renamed into place together. Exit status 0 on\n"
                              "success, 2 on a bad argument, a bad model file or a file that cannot be written\n"
                              "(no table is then written). Uses all cores (OMP_NUM_THREADS to limit them); the\n"
                              "tables do not depend on the number of threads.\n"
                              "\n"
                              "The input file of korva then names the directory and the three files in its\n"
                              "layered-model record, e.g. './grn/' ss.dat ds.dat cl.dat\n";

} // namespace

int main(int argc, char** argv) {
  using korva::arguments, korva::bad_argument, korva::require;
  try {
    korva::green_header h;
    korva::stack_settings settings;
    settings.accuracy = korva::default_accuracy;
    std::string model_path, dir;
    std::array<std::string, 3> names = {"ss.dat", "ds.dat", "cl.dat"};
    bool have[4] = {};
    arguments a(argc, argv);
    while (a.more()) {
      const std::string_view opt = a.next("option");
      if (opt == "--help" || opt == "-h") {
        std::fputs(usage, stdout);
        return 0;
      } else if (opt == "--version") {
        std::printf("korva-grn %s\n", KORVA_VERSION);
        return 0;
      } else if (opt == "--zrec") {
        h.zrec0 = a.real("--zrec"), have[0] = true;
      } else if (opt == "--r") {
        h.rmin = a.real("--r RMIN"), h.rmax = a.real("--r RMAX"), h.nr = a.integer("--r NR"), have[1] = true;
      } else if (opt == "--zs") {
        h.zsmin = a.real("--zs ZMIN"), h.zsmax = a.real("--zs ZMAX"), h.nzs = a.integer("--zs NZS"), have[2] = true;
      } else if (opt == "--out") {
        dir = a.next("--out DIR"), have[3] = true;
      } else if (opt == "--names") {
        for (auto& n : names) n = a.next("--names SS DS CL");
      } else if (opt == "--accuracy") {
        settings.accuracy = a.real("--accuracy");
      } else if (!opt.empty() && opt[0] == '-' && opt.size() > 1) {
        throw bad_argument("unknown option '" + std::string(opt) + "'");
      } else if (model_path.empty()) {
        model_path = opt;
      } else {
        throw bad_argument("a second model file '" + std::string(opt) + "' after '" + model_path + "'");
      }
    }
    require(!model_path.empty(), "the earth model file is needed");
    require(have[0] && have[1] && have[2] && have[3], "--zrec, --r, --zs and --out are all needed");
    require(h.zrec0 >= 0, "--zrec: the observation plane lies in the medium, at a depth >= 0");
    require(h.nr >= 2 && h.nr <= korva::max_green_distances,
            "--r: NR must be between 2 and " + std::to_string(korva::max_green_distances));
    require(h.nzs >= 2 && h.nzs <= korva::max_green_depths,
            "--zs: NZS must be between 2 and " + std::to_string(korva::max_green_depths));
    require(h.rmin >= 0 && h.rmax > h.rmin, "--r: distances from RMIN >= 0 up to RMAX > RMIN");
    require(h.zsmin >= 0 && h.zsmax > h.zsmin, "--zs: source depths from ZMIN >= 0 down to ZMAX > ZMIN");
    // The layered route refuses a grid whose step is not a usable number.
    const double dr = (h.rmax - h.rmin) / (h.nr - 1), dzs = (h.zsmax - h.zsmin) / (h.nzs - 1);
    require(std::isfinite(dr) && dr > 0 && std::isfinite(dzs) && dzs > 0, "--r, --zs: the grid steps are out of range");
    require(settings.accuracy >= 1e-12 && settings.accuracy <= 1e-3, "--accuracy: EPS must be between 1e-12 and 1e-3");

    const korva::earth_model model = korva::read_earth_model(model_path);
    korva::check_stack_grid(model, h, settings);
    if (!dir.empty()) {
      std::error_code ec;
      std::filesystem::create_directories(dir, ec);
      if (ec) throw korva::io_error("cannot make the directory '" + dir + "': " + ec.message());
      if (dir.back() != '/') dir += '/';
    }
    korva::prepare_threads("korva-grn");
    korva::progress line(static_cast<long long>(h.nr) * h.nzs, "korva-grn", "places");
    korva::write_stack_tables(model, h, settings, {dir + names[0], dir + names[1], dir + names[2]}, &line);
    return 0;
  } catch (const bad_argument& e) {
    std::fprintf(stderr, "korva-grn: %s\n%s", e.what(), "run 'korva-grn --help' for the usage\n");
    return 2;
  } catch (const korva::io_error& e) {
    std::fprintf(stderr, "korva-grn: %s\n", e.what());
    return 2;
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "korva-grn: out of memory\n");
    return 2;
  }
}
