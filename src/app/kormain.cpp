#include "app/kormain.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <string>

#include "app/banner.hpp"
#include "app/records.hpp"
#include "app/terminal.hpp"
#include "app/terminal_routes.hpp"
#include "app/terminal_sink.hpp"
#include "base/errors.hpp"
#include "base/names.hpp"
#include "base/shortest.hpp"
#include "layered/coverage.hpp"
#include "sequence/earth.hpp"
#include "tables/green_file.hpp"

namespace korva {

namespace {

// A control character in a file name (a NUL, a carriage return, an escape)
// would open a file other than the one the tables' line 2 shows, or none.
void refuse_control_characters(std::string_view name, const char* what) {
  for (std::size_t k = 0; k < name.size(); ++k) {
    const unsigned char c = static_cast<unsigned char>(name[k]);
    if (c < 32 || c == 127)
      throw io_error(std::string(what) + " holds a control character (code " + std::to_string(c) + " at character " +
                     std::to_string(k + 1) + "): no file name holds one");
  }
}

// The typed reply to the prompt: a name of at most 80 characters (trailing
// blanks are no part of it). A longer one is refused rather than cut: the cut
// name may well exist and run another file.
std::string typed_reply(bool quiet) {
  if (!quiet) exact_text(" Please type the file name of input data: "); // format (a,$): no line end
  flush_terminal();
  std::string reply;
  if (!std::getline(std::cin, reply))
    throw io_error("standard input ended before the name of the input file was typed");
  if (!reply.empty() && reply.back() == '\r') reply.pop_back();
  const std::size_t length = reply.find_last_not_of(' ') + 1;
  reply.resize(length);
  refuse_control_characters(reply, "the typed name of the input file");
  if (length > std::tuple_size_v<name80>)
    throw io_error("the typed name of the input file has " + std::to_string(length) +
                   " characters, more than the 80 a typed name may have (give a longer path on the command line)");
  return reply;
}

// The file to read: the typed reply, or the path of the command line, which
// is opened whole however long it is; the tables' line 2 shows its first 80
// characters up to the first blank, as it shows a typed name.
run_request input_request(const std::optional<std::string>& file, bool quiet) {
  if (file) refuse_control_characters(*file, "the input file's name on the command line");
  const std::string path = file ? *file : typed_reply(quiet);
  return {path, make_name80(path), true};
}

// A quiet run's account of what it wrote, on standard error: the tables the
// input selects, each once it is in place.
void name_written_tables(const problem& p) {
  const table_request t = requested_tables(p.outdir, p.iout, p.outfile);
  for (std::size_t k = 0; k < 4; ++k)
    if (t.selected[k]) std::fprintf(stderr, "wrote %s\n", t.path[k].c_str());
}

// The notes of a layered run whose tables missed pairs, on standard error
// (standard output and the warnings stay the input file's): per rectangle
// the point sources skipped for their depth and their share of its potency,
// and the stations with sources beyond the last distance with the distance
// they need. Worked out from the strike-slip table's header alone, and only
// when the run counted warnings.
void note_partial_sums(const problem& p) {
  if (p.iearth != 1 || warnings.nwarn == 0 || p.nrec <= 0) return;
  green_tables g;
  try {
    green_file ss(green_table_paths(p)[0]);
    g.grid = ss.read_header();
  } catch (const std::exception&) {
    return; // the run read the tables; a note is not worth a failure now
  }
  g.dr = (g.grid.rmax - g.grid.rmin) / (g.grid.nr - 1);
  g.dzs = (g.grid.zsmax - g.grid.zsmin) / (g.grid.nzs - 1);
  const std::vector<rectangle> rects(p.rects.begin(), p.rects.begin() + std::max(p.nrect, 0));
  const stations st{{p.x.data(), 1}, {p.y.data(), 1}, p.nrec};
  const table_coverage c = coverage_of(g, rects, {}, std::span(&st, 1));
  for (std::size_t k = 0; k < c.rects.size(); ++k) {
    const rectangle_coverage& r = c.rects[k];
    if (r.shallower + r.deeper == 0) continue;
    std::fprintf(stderr,
                 "korva: note: rectangle %zu: %zu of %zu point sources skipped, outside the tables' depths %s to %s "
                 "m (%.3g %% of its potency)\n",
                 k + 1, r.shallower + r.deeper, r.sources, shortest(g.grid.zsmin).c_str(),
                 shortest(g.grid.zsmax).c_str(), r.norm > 0 ? 100 * r.norm_outside / r.norm : 0.0);
  }
  if (c.stations_beyond > 0)
    std::fprintf(stderr,
                 "korva: note: %lld of %d stations miss the pairs beyond the tables' last distance %s m; they need "
                 "rmax >= %s m\n",
                 static_cast<long long>(c.stations_beyond), p.nrec, shortest(g.grid.rmax).c_str(),
                 shortest(std::ceil(c.farthest)).c_str());
}

} // namespace

void kormain(const std::optional<std::string>& file, station_routes& routes, bool quiet) {
  warnings = warnings_t{};
  if (!quiet) startup_banner();
  check_terminal(); // lines that cannot be written stop the run before anything is read
  const run_request request = input_request(file, quiet);
  terminal_sink sink(quiet);
  const run_output run = run_sequence(request, routes, sink);
  sink.close();
  if (!quiet) note_partial_sums(run.input); // a quiet run says only what it wrote
  if (quiet)
    name_written_tables(run.input);
  else
    closing_banner(warnings.nwarn);
  check_terminal();
}

void kormain(const std::optional<std::string>& file) {
  terminal_routes routes;
  kormain(file, routes);
}

} // namespace korva
