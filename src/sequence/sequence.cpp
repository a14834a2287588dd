/*
 * Runs one problem from its input file in a fixed order: read, plan and check the outputs, prepare
 * the earth, solve, write. The station_routes object passed in does the computing of the stations,
 * so the sequence stays the same whichever routes are used. The table request made while planning
 * is carried unchanged to the writing, which keeps the checked paths and the written ones
 * identical.
 */
#include "sequence/sequence.hpp"

#include <algorithm>

#include "output/paths.hpp"
#include "sequence/route.hpp"
#include "text/text_input.hpp"

namespace korva {

prepared_tables local_routes::read(const std::array<std::string, 3>& path, diagnostics_sink& lines) {
  return file_tables{}.read(path, lines);
}

void local_routes::compute(const earth& e, const stations& st, std::int64_t n, const results_view& out,
                           diagnostics_sink& sink) {
  // The qualified name reaches the free function; plain compute would find this member instead.
  korva::compute(e, st, 0, n, out, sink, progress_);
}

table_request requested_tables(const name80& outdir, const std::array<int, 4>& iout,
                               const std::array<name80, 4>& outfile) {
  const std::string_view directory = output_directory(outdir);
  table_request r;
  for (std::size_t k = 0; k < 4; ++k) {
    // Only the value 1 selects a table. The path is filled in for unselected ones too.
    r.selected[k] = iout[k] == 1;
    r.path[k] = table_path(directory, outfile[k]);
  }
  return r;
}

problem read_input(const std::string& path, diagnostics_sink& sink) {
  text_input in{path};
  return read_problem(in, sink);
}

// Without writing, the result carries the selection alone: its paths and reads stay empty.
table_request plan_outputs(const problem& p, const run_request& rq) {
  table_request t;
  if (!rq.write_tables) {
    // Only announced: the output directory is not looked at.
    for (std::size_t k = 0; k < 4; ++k) t.selected[k] = p.iout[k] == 1;
    return t;
  }
  check_output_directory(p.outdir, p.lines.file, p.lines.outdir);
  t = requested_tables(p.outdir, p.iout, p.outfile);
  t.input_name = before_first_blank(rq.input_name);
  // A run that cannot write its results must not compute for hours first,
  // nor replace a file it reads. A Green-function directory that the tables'
  // step refuses has no tables to protect.
  t.reads.push_back({"the input file", rq.input_path});
  if (p.iearth == 1) {
    if (const auto grn = find_green_table_paths(p.grndir, {&p.grnfile[0], &p.grnfile[1], &p.grnfile[2]})) {
      const char* what[3] = {"the strike-slip Green function table", "the dip-slip Green function table",
                             "the clvd Green function table"};
      for (std::size_t k = 0; k < 3; ++k) t.reads.push_back({what[k], (*grn)[k]});
    }
  }
  check_tables(t);
  return t;
}

solution solve(const problem& p, const earth& e, station_routes& routes, diagnostics_sink& sink) {
  // A negative count is treated as no stations.
  const std::int64_t n = std::max(p.nrec, 0);
  // The columns start uncleared, so the route has to write every value of the n rows.
  solution s{uncleared_result_columns(n), e.zrec0(), e.elastic()};
  if (n > 0) routes.compute(e, station_arrays(p.x.data(), p.y.data(), n), n, s.results.view(), sink);
  return s;
}

void write_outputs(const table_request& t, const problem& p, const solution& s, bool write, diagnostics_sink& sink) {
  sink.line(" ... outputs ...");
  if (!write) {
    // Announces the selected tables in index order without touching a file.
    for (int k = 0; k < 4; ++k)
      if (t.selected[static_cast<std::size_t>(k)]) announce_table(k, sink);
    return;
  }
  const std::int64_t n = std::max(p.nrec, 0);
  write_tables(t, station_arrays(p.x.data(), p.y.data(), n), s.results.view(), n, s.zrec0, s.elastic, sink);
}

run_output run_sequence(const run_request& rq, station_routes& routes, diagnostics_sink& sink) {
  run_output run;
  run.input = read_input(rq.input_path, sink);
  const problem& p = run.input;
  const table_request tables = plan_outputs(p, rq);
  // Reached only once the input is read and the outputs are accepted, so a refused problem never
  // starts the routes.
  routes.start(p);
  sink.line(" ... input data successful ...");
  const earth e = prepare_earth(p, routes, sink);
  run.result = solve(p, e, routes, sink);
  write_outputs(tables, p, run.result, rq.write_tables, sink);
  return run;
}

} // namespace korva
