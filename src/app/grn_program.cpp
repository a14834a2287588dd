/*
 * Computes Green-function tables for a layered model and writes them either as a set of separate
 * files or as one store covering several observation depths. run_table_program takes the command
 * line and hands the options to a callback, which picks the store when a store path was given.
 * Both branches read the model, copy the accuracy and explosion options into the settings, and let
 * an unsuitable model fail before output begins. The progress line is passed to the writers as a
 * pointer, null for a quiet run.
 */
#include "app/grn_program.hpp"

#include "app/table_program_options.hpp"
#include <fstream>
#include <sstream>

#include "base/errors.hpp"
#include "generators/earth_model.hpp"
#include "generators/store_grn.hpp"
#include "generators/table_files.hpp"

namespace korva {

namespace {

// The texts tell the user the exit statuses, the file handling and what --explosion and --store
// add, so a change to any of these has to be carried over here.
const table_program program = {"korva-grn", KORVA_VERSION, true,
                               "Writes the three Green-function tables (strike-slip, dip-slip, clvd) that korva's\n"
                               "layered model reads, for a stack of homogeneous, isotropic, elastic layers over a\n"
                               "homogeneous half-space, by wavenumber integration of the static point-source\n"
                               "solution. Same tables, columns, units and normalisation as korva-hsgrn's, which\n"
                               "a one-layer model reproduces.\n",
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
                               "layered-model record, e.g. './grn/' ss.dat ds.dat cl.dat\n"
                               "\n"
                               "With --explosion the explosion table (same header and columns as the clvd one)\n"
                               "and sources.dat are written too, for openings, Mogi sources and moment tensors\n"
                               "through Python (korva.read_green_tables(dir, ss, ds, cl, ex)).\n"
                               "\n"
                               "With --store the tables of many observation depths go into one NetCDF file,\n"
                               "which records the model's text and this command; korva.read_green_store reads\n"
                               "it. Its layout and size are in docs/green-tables.md.\n"};

// The model file's text, as the store records it.
std::string text_of(const std::string& path) {
  // Binary mode keeps the bytes as they are, without line-end translation, so the recorded text is
  // that of the file.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  // A file that did not open leaves in failed without end of file, and that is what is caught
  // here. An empty file passes and gives an empty string, since inserting nothing marks text as
  // failed, not in.
  if (!in && !in.eof()) throw io_error(path + ": cannot be read");
  return text.str();
}

// The model file is read twice, once parsed for the computation and once as plain text for the
// record in the store.
void write_store(const table_options& o, const progress_timing& timing) {
  const earth_model model = read_earth_model(o.model);
  stack_settings settings;
  settings.accuracy = o.accuracy;
  settings.explosion = o.explosion;
  store_request request;
  request.zrec = o.zrec;
  request.grid = o.grid;
  request.model_text = text_of(o.model);
  request.command = o.command;
  // The nodes, and a model that needs more wavenumbers than a depth may
  // use, before anything is written.
  const green_store layout = store_layout(model, request, settings);
  // The total is the product of the three grid sizes in the layout. The first factor is widened
  // before multiplying, because the product can pass the range of int: 100 x 100 x 1,000,000 is
  // 10,000,000,000.
  progress line(static_cast<long long>(layout.nzrec()) * layout.nzs() * layout.nr, "korva-grn", "places", timing);
  write_green_store_file(model, request, settings, o.store, o.quiet ? nullptr : &line);
}

} // namespace

int grn_program(int argc, char** argv, const progress_timing& timing) {
  // The callback reports failure only by throwing; the exit status is whatever run_table_program
  // returns. The reference captures are used during that call.
  return run_table_program(program, argc, argv, [&](const table_options& o) {
    if (!o.store.empty()) return write_store(o, timing);
    const earth_model model = read_earth_model(o.model);
    stack_settings settings;
    settings.accuracy = o.accuracy;
    // A model that needs more wavenumbers than a depth may use is refused
    // before any directory or table is made.
    check_stack_grid(model, o.grid, settings);
    const auto paths = table_paths(o);
    // A table set has a single observation depth, so the total is distances times source depths:
    // 200 x 50 gives 10,000 places.
    progress line(static_cast<long long>(o.grid.nr) * o.grid.nzs, "korva-grn", "places", timing);
    write_stack_table_set(model, o.grid, settings, paths, o.quiet ? nullptr : &line);
  });
}

} // namespace korva
