/*
 * Turns a command line into table_options, checks the output paths, runs the caller's computation
 * and maps the outcome to an exit status, for two kinds of program told apart by p.layered. The
 * options pass from read_options through the checks to compute, and a guard object spans compute
 * so that new directories can be undone. The checks, the directory-making table_paths and the
 * closing report all build their names with joined_paths, so they agree on the files. A non-empty
 * o.store switches from separate tables to one store file.
 */
#include "app/table_program_options.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <new>
#include <string_view>
#include <system_error>
#include <vector>

#include "app/arguments.hpp"
#include "app/failure.hpp"
#include "app/threads.hpp"
#include "base/constants.hpp"
#include "base/errors.hpp"
#include "generators/earth_model.hpp"
#include "output/output_guard.hpp"
#include "tables/grid_rules.hpp"
#include "tables/source_constants.hpp"

namespace korva {

namespace {

// The range of --accuracy: below it the quadrature cannot get, above it the
// tables would be too rough to be worth writing.
constexpr double least_accuracy = 1e-12, most_accuracy = 1e-3;

// The options of a grid rule, as the user wrote them.
const char* option_of(grid_rule r) {
  // The result starts the error message, so a broken step rule reads "--r, --zs: ...".
  switch (r) {
  case grid_rule::distance_count:
  case grid_rule::distances: return "--r";
  case grid_rule::depth_count:
  case grid_rule::depths: return "--zs";
  case grid_rule::steps: return "--r, --zs";
  case grid_rule::moduli: return "--lambda, --mu";
  case grid_rule::observation_depth: return "--zrec";
  }
  return "";
}

// Help and version end the reading where they stand: later options are not looked at, while a
// mistake before them is still reported.
enum class asked { run, help, version };

// The options in order; the checks once all are read.
asked read_options(const table_program& p, int argc, char** argv, table_options& o) {
  // One flag per option seen, because the value cannot tell whether it was given: 0 is a legal
  // --zrec.
  bool zrec = false, r = false, zs = false, out = false, lambda = false, mu = false, names = false;
  bool zrec_range = false;
  std::string zrec_list;
  double zmin = 0, zmax = 0;
  int nz = 0;
  for (int k = 0; k < argc; ++k) {
    const std::string arg = argv[k];
    // An empty argument or one with a blank goes into single quotes, so that o.command still shows
    // it as one word: my dir becomes 'my dir'.
    const bool plain = !arg.empty() && arg.find_first_of(" \t'\"\\$") == std::string::npos;
    o.command += (k ? " " : "") + (plain ? arg : "'" + arg + "'");
  }
  // A reference into o, so the values read below are the ones compute receives.
  green_header& h = o.grid;
  // --names takes a fourth name, the explosion table's, when --explosion is
  // given anywhere on the line.
  for (int k = 1; k < argc; ++k)
    if (std::string_view(argv[k]) == "--explosion") o.explosion = true;
  arguments a(argc, argv);
  while (a.more()) {
    const std::string_view opt = a.next("option");
    if (opt == "--help" || opt == "-h") return asked::help;
    if (opt == "--version") return asked::version;
    if (opt == "--zrec") {
      h.zrec0 = a.real("--zrec"), zrec = true;
    } else if (opt == "--r") {
      // The comma operator fixes the order of the calls, so RMIN, RMAX and NR are taken from left
      // to right. A repeated option replaces the earlier values.
      h.rmin = a.real("--r RMIN"), h.rmax = a.real("--r RMAX"), h.nr = a.integer("--r NR"), r = true;
    } else if (opt == "--zs") {
      h.zsmin = a.real("--zs ZMIN"), h.zsmax = a.real("--zs ZMAX"), h.nzs = a.integer("--zs NZS"), zs = true;
    } else if (opt == "--out") {
      o.dir = a.next("--out DIR"), out = true;
    } else if (p.layered && opt == "--zrec-range") {
      zmin = a.real("--zrec-range ZMIN"), zmax = a.real("--zrec-range ZMAX"), nz = a.integer("--zrec-range NZ");
      zrec_range = true;
    } else if (p.layered && opt == "--zrec-list") {
      zrec_list = a.next("--zrec-list FILE");
    } else if (p.layered && opt == "--store") {
      o.store = a.next("--store FILE");
      // Later code tells the store form by a non-empty o.store, so an empty name would pass for no
      // --store at all.
      require(!o.store.empty(), "--store: the file name is empty");
    } else if (opt == "--names") {
      names = true;
      const char* what = o.explosion ? "--names SS DS CL EX" : "--names SS DS CL";
      for (std::string& n : o.names) n = a.next(what);
      if (o.explosion) o.explosion_name = a.next(what);
    } else if (opt == "--quiet") {
      o.quiet = true;
    } else if (opt == "--explosion") {
      // read before the loop
    } else if (!p.layered && opt == "--lambda") {
      h.lambda = a.real("--lambda"), lambda = true;
    } else if (!p.layered && opt == "--mu") {
      h.mu = a.real("--mu"), mu = true;
    } else if (p.layered && opt == "--accuracy") {
      o.accuracy = a.real("--accuracy");
    } else if (opt.size() > 1 && opt[0] == '-') {
      // An option that belongs to the other kind of program ends here too, such as --lambda given
      // to a layered one. A lone "-" does not: it goes on to the branches below and can be the
      // model's name.
      throw bad_argument("unknown option '" + std::string(opt) + "'");
    } else if (!p.layered) {
      throw bad_argument("unexpected argument '" + std::string(opt) + "'");
    } else if (o.model.empty()) {
      // The first argument that is neither an option nor an option's value is the model, wherever
      // it stands on the line.
      o.model = opt;
    } else {
      throw bad_argument("a second model file '" + std::string(opt) + "' after '" + o.model + "'");
    }
  }
  // From here on the rules depend on the form asked for. Options of the other form are refused
  // rather than ignored, so that a user learns that they have no effect.
  if (p.layered && !o.store.empty()) {
    require(!o.model.empty(), "the earth model file is needed");
    require(!zrec && !out && !names, "--store writes one file in place of --zrec, --out and --names");
    // Holds when exactly one of the two was given: with both it compares true with true, with
    // neither false with false.
    require(zrec_range != !zrec_list.empty(), "--store needs one of --zrec-range ZMIN ZMAX NZ and --zrec-list FILE");
    require(r && zs, "--store needs --r and --zs");
#ifndef KORVA_HAVE_NETCDF
    // One line, without the usage hint: the command is right, the build lacks a part.
    throw io_error("--store: this korva was built without NetCDF (install libnetcdf-dev and build korva again)");
#endif
    if (zrec_range) {
      require(nz >= 1 && nz <= max_green_depths,
              "--zrec-range NZ: between 1 and " + std::to_string(max_green_depths) + " depths");
      // A single depth must be written with ZMAX = ZMIN; several need a range that grows, or the
      // depths would not increase.
      require(zmin >= 0 && (nz == 1 ? zmax == zmin : zmax > zmin),
              "--zrec-range: ZMIN >= 0 and ZMAX > ZMIN (ZMAX = ZMIN for one depth)");
      // The step is (zmax - zmin) / (nz - 1): 0 to 100 with NZ = 5 gives 0, 25, 50, 75, 100. The
      // case nz == 1 keeps the divisor from being 0.
      for (int k = 0; k < nz; ++k) o.zrec.push_back(nz == 1 ? zmin : zmin + k * ((zmax - zmin) / (nz - 1)));
      // Puts the last depth at exactly ZMAX, which the multiplied step can miss by rounding.
      o.zrec.back() = zmax;
    } else {
      o.zrec = read_depth_list(zrec_list);
    }
    h.zrec0 = o.zrec.front(); // for the grid rules
  } else if (p.layered) {
    require(!o.model.empty(), "the earth model file is needed");
    require(!zrec_range && zrec_list.empty(), "--zrec-range and --zrec-list go with --store");
    require(zrec && r && zs && out, "--zrec, --r, --zs and --out are all needed");
  } else {
    require(lambda && mu && zrec && r && zs && out, "--lambda, --mu, --zrec, --r, --zs and --out are all needed");
  }
  // A grid to compute on starts at distance 0 or beyond and at the surface or
  // below; a stack of layers takes its moduli from the model.
  if (const auto fault = grid_fault_of(h, {.from_zero = true, .moduli = !p.layered}))
    throw bad_argument(std::string(option_of(fault->rule)) + ": " + fault->text);
  // Both ends of the range are allowed. The numbers in this message and in the usage text are
  // typed out, so they must be changed together with the two constants.
  if (p.layered)
    require(o.accuracy >= least_accuracy && o.accuracy <= most_accuracy,
            "--accuracy: EPS must be between 1e-12 and 1e-3");
  return asked::run;
}

// The tables' paths in the --out directory, as the user wrote it.
green_table_files joined_paths(const table_options& o) {
  // An empty directory leaves the names bare, relative to the current directory. The slash is
  // added only where it is missing, so out and out/ both give out/ss.dat.
  std::string dir = o.dir;
  if (!dir.empty() && dir.back() != '/') dir += '/';
  // The last two paths stay empty without --explosion, and name_written_files relies on that to
  // skip them.
  green_table_files f{{dir + o.names[0], dir + o.names[1], dir + o.names[2]}, {}, {}};
  if (o.explosion) {
    f.explosion = dir + o.explosion_name;
    f.constants = dir + source_constants_name;
  }
  return f;
}

// Every table can be written (in --out as it is, or as it will be made),
// goes to a file of its own and not over the earth model: checked before the
// model is read and anything computed or made.
void check_table_outputs(const table_program& p, const table_options& o) {
  // The store form refuses --out and --names, so its one file is all there is to compare with the
  // model.
  if (!o.store.empty()) {
    check_outputs({{"the store", o.store}}, {{"the earth model file", o.model}});
    return;
  }
  const green_table_files f = joined_paths(o);
  const auto& path = f.tables;
  std::vector<named_file> outputs = {
      {"the strike-slip table", path[0]}, {"the dip-slip table", path[1]}, {"the clvd table", path[2]}};
  if (o.explosion) {
    outputs.push_back({"the explosion table", f.explosion});
    outputs.push_back({"the source constants", f.constants});
  }
  // A program without layers takes no model file, so its list of files read stays empty.
  std::vector<named_file> reads;
  if (p.layered) reads.push_back({"the earth model file", o.model});
  check_outputs(outputs, reads, o.dir);
}

// The directories of --out that are not there yet: made by table_paths once
// the tables are sure to be written, and removed again (when still empty) if
// the run fails after all, so that a failed run leaves nothing behind.
class directories_made_for {
public:
  // Walks up from dir and records each path that does not exist, stopping at the first that does
  // or at the empty parent of a relative path. If only a exists, a/b/c records a/b/c and then a/b,
  // the order in which they can be removed. It must run before the directories are made, since
  // afterwards new ones could not be told from old ones. An empty dir, as in the store form,
  // records nothing.
  explicit directories_made_for(const std::string& dir) {
    std::error_code ec;
    for (auto at = std::filesystem::path(dir).lexically_normal(); !at.empty() && !std::filesystem::exists(at, ec);
         at = at.parent_path())
      missing_.push_back(at);
  }
  ~directories_made_for() {
    if (kept_) return;
    // Errors go into ec and are dropped: this destructor can run while an exception is on its way,
    // and a second one would end the program.
    std::error_code ec;
    for (const auto& d : missing_) std::filesystem::remove(d, ec); // deepest first; only an empty one goes
  }
  // A copy would not learn of a later keep() and would remove the directories at its own end.
  directories_made_for(const directories_made_for&) = delete;
  directories_made_for& operator=(const directories_made_for&) = delete;
  void keep() { kept_ = true; }

private:
  std::vector<std::filesystem::path> missing_;
  bool kept_ = false;
};

// A quiet run's account of what it wrote, on standard error.
void name_written_files(const table_options& o) {
  if (!o.store.empty()) {
    std::fprintf(stderr, "wrote %s\n", o.store.c_str());
    return;
  }
  const green_table_files f = joined_paths(o);
  for (const std::string& path : f.tables) std::fprintf(stderr, "wrote %s\n", path.c_str());
  for (const std::string& path : {f.explosion, f.constants})
    if (!path.empty()) std::fprintf(stderr, "wrote %s\n", path.c_str());
}

} // namespace

std::string table_program_usage(const table_program& p) {
  // The indent is the width of "usage: " (7), the name and one blank, so a name of 6 letters gives
  // 14 and the continuation lines start under the first argument.
  const std::string name = p.name, indent(name.size() + 8, ' ');
  // These limits are taken from the constants, so the text follows when they change.
  const std::string distances = std::to_string(max_green_distances), depths = std::to_string(max_green_depths);
  std::string u = "usage: " + name + (p.layered ? " MODEL" : " --lambda L --mu M") +
                  " --zrec Z --r RMIN RMAX NR --zs ZMIN ZMAX NZS --out DIR\n" + indent +
                  "[--names SS DS CL [EX]] [--explosion] [--quiet]" + (p.layered ? " [--accuracy EPS]" : "") + "\n";
  if (p.layered)
    u += "       " + name + " MODEL (--zrec-range ZMIN ZMAX NZ | --zrec-list FILE) --r RMIN RMAX NR\n" + indent +
         "--zs ZMIN ZMAX NZS --store FILE.nc [--explosion] [--quiet] [--accuracy EPS]\n";
  u += "\n" + std::string(p.about) + "\n";
  if (p.layered)
    u += "  MODEL              the earth model: a text file with one line per layer,\n"
         "                       top_depth vp vs rho      (m, m/s, m/s, kg/m^3)\n"
         "                     tops strictly increasing from 0, the last line the\n"
         "                     half-space; '#' starts a comment, blank lines are skipped.\n"
         "                     lambda = rho (vp^2 - 2 vs^2), mu = rho vs^2; vs > 0, rho > 0,\n"
         "                     mu > 0 and 3 lambda + 2 mu > 0 (vp > vs sqrt(4/3)); at most\n"
         "                     " +
         std::to_string(max_earth_layers) +
         " layers. A depth on an interface belongs to the layer\n"
         "                     below it (a source there takes that layer's mu).\n";
  else
    u += "  --lambda L         Lame's first parameter, Pa\n"
         "  --mu M             shear modulus, Pa (mu > 0 and 3 lambda + 2 mu > 0)\n";
  u += "  --zrec Z           depth of the observation plane, m (>= 0)\n"
       "  --r RMIN RMAX NR   horizontal distances: NR values from RMIN to RMAX, m\n"
       "                     (2 <= NR <= " +
       distances +
       ", RMIN >= 0, RMAX > RMIN)\n"
       "  --zs ZMIN ZMAX NZS source depths: NZS values from ZMIN to ZMAX, m\n"
       "                     (2 <= NZS <= " +
       depths +
       ", ZMIN >= 0, ZMAX > ZMIN)\n"
       "  --out DIR          directory to write the tables into (made if missing)\n"
       "  --names SS DS CL   file names of the three tables (default ss.dat ds.dat cl.dat);\n"
       "                     with --explosion a fourth, the explosion table's (default ex.dat)\n"
       "  --explosion        also the explosion table (the response to one unit of volume\n"
       "                     change, moment Ks I, Ks = lambda + 2 mu / 3 at the source),\n"
       "                     which openings, Mogi sources and moment tensors with a trace\n"
       "                     need, and " +
       std::string(source_constants_name) +
       " (zs lambda mu of the layer that holds\n"
       "                     each source depth), which moments in N m need\n";
  // Shown to layered programs alone, which matches read_options: it accepts these options from no
  // other.
  if (p.layered)
    u += "  --store FILE.nc    instead of --zrec and --out: one NetCDF file (a Green-function\n"
         "                     store) with the tables of every observation depth, nodes\n"
         "                     on both sides of every interface in range, each depth's\n"
         "                     lambda and mu, the source constants and the model's text,\n"
         "                     and for the sources in the observation depth's layer the\n"
         "                     remainder: the tables less the homogeneous half-space of\n"
         "                     that layer's constants (docs/green-tables.md)\n"
         "  --zrec-range ZMIN ZMAX NZ  the store's observation depths: NZ values, m\n"
         "  --zrec-list FILE   the store's observation depths from a file: numbers,\n"
         "                     increasing, '#' starts a comment\n"
         "  --accuracy EPS     relative accuracy of the wavenumber integration\n"
         "                     (default 1e-7; 1e-12 <= EPS <= 1e-3): the part of each\n"
         "                     integral beyond the last wavenumber, and the quadrature\n"
         "                     error, stay below EPS of the largest value of its column\n"
         "                     at that depth; a tenfold smaller EPS costs about half as\n"
         "                     much time again\n";
  u += "  --quiet            no progress line; one line 'wrote PATH' on standard error\n"
       "                     per file written\n"
       "  --help             this text\n"
       "  --version          the version of " +
       name + "\n\n" + p.notes;
  return u;
}

int run_table_program(const table_program& p, int argc, char** argv,
                      const std::function<void(const table_options&)>& compute) {
  // A failure in the options, the checks or compute becomes an exit status here instead of
  // reaching the caller.
  try {
    table_options o;
    switch (read_options(p, argc, argv, o)) {
    // Help and version go to standard output and return before any path is checked or thread
    // prepared.
    case asked::help: std::fputs(table_program_usage(p).c_str(), stdout); return 0;
    case asked::version: std::printf("%s %s\nMIT licence: see LICENSE\n", p.name, p.version); return 0;
    case asked::run: break;
    }
    check_table_outputs(p, o);
    prepare_threads(p.name);
    // Must stand before compute, to see the disk as it was before table_paths changed it. If
    // compute throws, this object is destroyed before the handler runs, so the new directories are
    // dealt with before the failure is reported.
    directories_made_for made(o.dir);
    compute(o);
    // Reached only when compute has returned; from here on the directories stay.
    made.keep();
    if (o.quiet) name_written_files(o);
    return 0;
  } catch (const bad_argument& e) {
    // A bad_argument has its own handler for the sake of the usage hint; every other exception
    // goes through failure_of and report.
    std::fprintf(stderr, "%s: %s\nrun '%s --help' for the usage\n", p.name, e.what(), p.name);
    return exit_io;
  } catch (...) {
    return report(failure_of(std::current_exception()), p.name);
  }
}

// Reads the file line by line, cuts each line at '#', and parses the rest as tokens parted by
// blanks, commas or tabs. Several depths may share a line, and the increasing order holds across
// the whole file, not just within a line. The plain FILE pointer has no owner, so each throw while
// it is open is preceded by fclose.
std::vector<double> read_depth_list(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "r");
  if (!f) throw io_error(path + ": cannot be read");
  std::vector<double> z;
  std::string line;
  long number = 0;
  // The end of the file is tested after the line has been handled, so a last line without a
  // newline still counts.
  for (int c = 0; c != EOF;) {
    line.clear();
    while ((c = std::fgetc(f)) != EOF && c != '\n') line += static_cast<char>(c);
    // Blank and comment lines are counted too, so the number in a message matches what an editor
    // shows.
    ++number;
    if (const auto hash = line.find('#'); hash != std::string::npos) line.resize(hash);
    // Turning '\r' into a blank lets files with CR LF line ends be read like the others.
    for (char& ch : line)
      if (ch == ',' || ch == '\t' || ch == '\r') ch = ' ';
    size_t at = 0;
    while ((at = line.find_first_not_of(' ', at)) != std::string::npos) {
      // At the line's last token find returns npos, which min turns into the line's length. In "5
      // 10" the tokens run from 0 to 1 and from 2 to 4, and at moves to each end in turn.
      const size_t end = std::min(line.find(' ', at), line.size());
      const std::string token = line.substr(at, end - at);
      at = end;
      double v = 0;
      const std::string where = path + ", line " + std::to_string(number) + ": '" + token + "'";
      // The finite test is needed beside the parse: a NaN as the first depth would pass both
      // comparisons below.
      if (!parse_real(token, v) || !std::isfinite(v)) {
        std::fclose(f);
        throw io_error(where + " is not a depth");
      }
      // A repeated depth is refused as well: 0, 10, 10 fails at the second 10. The first depth has
      // no predecessor to beat, and 0 itself is allowed.
      if (v < 0 || (!z.empty() && !(v > z.back()))) {
        std::fclose(f);
        throw io_error(where + (v < 0 ? ": a depth below 0" : ": the depths do not increase"));
      }
      z.push_back(v);
    }
  }
  std::fclose(f);
  // read_options takes front() of the result, which needs at least one depth.
  if (z.empty()) throw io_error(path + ": no depth");
  // Checked once the whole file is read, so the message can give the full count; the limit is the
  // same as for --zrec-range.
  if (z.size() > static_cast<size_t>(max_green_depths))
    throw io_error(path + ": " + std::to_string(z.size()) + " depths, more than " + std::to_string(max_green_depths));
  return z;
}

green_table_files table_paths(const table_options& o) {
  if (!o.dir.empty()) {
    std::error_code ec;
    // Makes missing parents as well, and reports no error for a directory that is already there,
    // so a second call is harmless. Should it fail halfway, the guard in run_table_program removes
    // the part that was made.
    std::filesystem::create_directories(o.dir, ec);
    if (ec) throw io_error("cannot make the directory '" + o.dir + "': " + ec.message());
  }
  return joined_paths(o);
}

} // namespace korva
