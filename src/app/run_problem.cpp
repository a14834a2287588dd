/*
 * Chains reading, solving and writing: the problem lands in run.input, solve fills run.result from
 * it, and the writer takes the points from the one and the fields from the other.
 */
#include "app/run_problem.hpp"

#include <algorithm>

#include "output/paths.hpp"
#include "text/text_input.hpp"

namespace korva {

table_request requested_tables(const name80& outdir, const std::array<int, 4>& iout,
                               const std::array<name80, 4>& outfile) {
  const std::string_view directory = output_directory(outdir);
  table_request r;
  for (std::size_t k = 0; k < 4; ++k) {
    // A selector of 0, 2 or -1 leaves the table out, though its path is still formed.
    r.selected[k] = iout[k] == 1;
    r.path[k] = table_path(directory, outfile[k]);
  }
  return r;
}

run_output run_problem(const std::string& input_file, bool write, diagnostics_sink& sink, progress_sink* progress) {
  run_output run;
  {
    text_input in{input_file};
    run.input = read_problem(in, sink);
  }
  const problem& p = run.input;
  table_request request;
  if (write) {
    request = requested_tables(p.outdir, p.iout, p.outfile);
    request.input_name = before_first_blank(make_name80(input_file));
    check_tables(request);
  }
  run.result = solve(p, sink, progress);
  if (write) {
    // A negative nrec counts as no points, the same rule as in solve.
    const std::int64_t n = std::max(p.nrec, 0);
    write_tables(request, station_arrays(p.x.data(), p.y.data(), n), as_const(run.result.results.view()), n,
                 run.result.zrec0, run.result.elastic, sink);
  }
  return run;
}

} // namespace korva
