/*
 * Builds the earth a run computes from and answers for its depth of observation and moduli,
 * whichever model it holds. prepare_earth chooses between the homogeneous half-space and the
 * layered model; the layered way joins the table paths, reads the tables through the table_source
 * and then has kordisc cut the rectangles. A stop_error on that way is given the problem file's
 * name and line when the problem carries them.
 */
#include "sequence/earth.hpp"

#include <string>
#include <utility>

#include "base/errors.hpp"
#include "layered/discretise.hpp"

namespace korva {

layered_earth prepare_layered(std::span<const rectangle> rects, const std::array<std::string, 3>& path,
                              table_source& source, diagnostics_sink& sink) {
  layered_earth e;
  // The tables must be read before the cut: the source depth range and the steps passed to kordisc
  // come from them. A read that throws leaves the success line unprinted.
  e.tables = source.read(path, sink);
  sink.line(" ... read in Green fcts successful ...");
  sink.line(" ... discretise the finite sources ...");
  const green_tables& g = *e.tables;
  e.sources = kordisc(rects, g.grid.zsmin, g.grid.zsmax, g.dr, g.dzs, sink);
  sink.line(" ... superposition of all discrete point sources ...");
  return e;
}

double earth::zrec0() const {
  if (const auto* h = std::get_if<homogeneous_earth>(&model)) return h->zrec0;
  if (std::holds_alternative<store_earth>(model)) return 0;
  // The last alternative is taken without a test: a model added to the variant needs its own
  // branch here and in elastic(), or std::get throws std::bad_variant_access.
  return std::get<layered_earth>(model).tables->grid.zrec0;
}

medium earth::elastic() const {
  if (const auto* h = std::get_if<homogeneous_earth>(&model)) return h->elastic;
  if (const auto* s = std::get_if<store_earth>(&model)) return s->tables->depths().elastic.front();
  const green_header& g = std::get<layered_earth>(model).tables->grid;
  return {g.lambda, g.mu};
}

namespace {

// A check on rectangle n's values made after reading (kordisc's) names the
// rectangle; its record's place is known here, when the problem was read
// in this process.
[[noreturn]] void rethrow_with_record(const stop_error& e, const problem& p) {
  // An error without a context, or with one that already names a file, goes on unchanged.
  if (!e.context || !e.context->file.empty()) throw e;
  const auto n = static_cast<std::size_t>(e.context->rectangle);
  // Rectangles are numbered from 1, so rectangle 3 takes the line in rects[2]. A number outside
  // the recorded lines adds nothing and the error goes on as it came.
  if (n < 1 || n > p.lines.rects.size() || p.lines.file.empty()) throw e;
  check_context c = *e.context;
  c.file = p.lines.file;
  c.line = p.lines.rects[n - 1];
  throw with_context(e, std::move(c));
}

} // namespace

earth prepare_earth(const problem& p, table_source& tables, diagnostics_sink& sink) {
  if (p.iearth == 1) {
    sink.line(" ... layered half-space model considered ...");
    sink.line(" ... use the Green function approach ...");
    // The paths are joined inside the try as well; their error already names the file when one is
    // known, so rethrow_with_record passes it on as it is.
    try {
      return {prepare_layered(p.rects, green_table_paths(p), tables, sink)};
    } catch (const stop_error& e) {
      rethrow_with_record(e, p);
    }
  }
  sink.line(" ... homogeneous half-space model considered ...");
  sink.line(" ... use analytical solutions of Okada ...");
  return {homogeneous_earth{p.rects, p.elastic, p.zrec0}};
}

prepared_tables file_tables::read(const std::array<std::string, 3>& path, diagnostics_sink& lines) {
  return read_green_tables(path, lines);
}

std::optional<std::array<std::string, 3>> find_green_table_paths(const name80& grndir,
                                                                 const std::array<const name80*, 3>& grnfile) {
  std::string dir;
  if (grndir.front() != ' ') {
    // Tested only when the directory is used: a field that begins with a blank leaves dir empty,
    // and the file names stand alone.
    if (fills_field(grndir)) return std::nullopt;
    dir = trimmed(grndir);
  }
  std::array<std::string, 3> path;
  // Plain concatenation: 'green/' and 'ss.dat' give 'green/ss.dat', but 'green' gives
  // 'greenss.dat'.
  for (std::size_t k = 0; k < 3; ++k) path[k] = dir + std::string(trimmed(*grnfile[k]));
  return path;
}

std::array<std::string, 3> green_table_paths(const name80& grndir, const std::array<const name80*, 3>& grnfile) {
  auto path = find_green_table_paths(grndir, grnfile);
  if (!path) throw stop_error(" Error in korgrn: wrong for Green fct directory!");
  return *path;
}

std::array<std::string, 3> green_table_paths(const problem& p) {
  try {
    return green_table_paths(p.grndir, {&p.grnfile[0], &p.grnfile[1], &p.grnfile[2]});
  } catch (const stop_error& e) {
    // With no file name recorded there is no place to add, so the original error is rethrown.
    if (p.lines.file.empty()) throw;
    throw with_context(e, {p.lines.file, p.lines.model,
                           "the Green function directory (record 9) '" + std::string(trimmed(p.grndir)) +
                               "' fills the 80 columns of its field; a directory name must end before column 80",
                           0});
  }
}

} // namespace korva
