#include "app/kormain.hpp"

#include <algorithm>
#include <iostream>
#include <string>

#include "app/banner.hpp"
#include "app/korgrn.hpp"
#include "app/koroutput.hpp"
#include "app/okada_entry.hpp"
#include "app/records.hpp"
#include "app/terminal.hpp"
#include "app/terminal_sink.hpp"
#include "base/constants.hpp"
#include "base/errors.hpp"
#include "input/problem.hpp"
#include "text/text_input.hpp"

namespace korva {

namespace {

// The records of the run from the problem read: the points with zeroed
// results, the rectangles, and in the homogeneous model the observation depth
// and the elastic constants (the layered route takes them from its tables).
void fill_records(problem& v) {
  // The points move over from the problem rather than being copied.
  obsarray.xrec = std::move(v.x);
  obsarray.yrec = std::move(v.y);
  obsarray.resize(v.nrec);
  rectangles_t& r = rectangles;
  r = rectangles_t{};
  for (const rectangle& s : v.rects) {
    r.slip.push_back(s.slip), r.xs.push_back(s.xs), r.ys.push_back(s.ys), r.zs.push_back(s.zs);
    r.length.push_back(s.length), r.width.push_back(s.width);
    r.strike.push_back(s.strike), r.dip.push_back(s.dip), r.rake.push_back(s.rake);
  }
  if (v.iearth == 0) {
    obsarray.zrec0 = v.zrec0;
    elasticity = {v.elastic.lambda, v.elastic.mu};
  }
}

} // namespace

void kormain(const std::optional<std::string>& file, station_routes& routes) {
  warnings = warnings_t{};
  startup_banner();
  std::string reply;
  if (file) {
    reply = *file;
  } else {
    exact_text(" Please type the file name of input data: "); // format (a,$): no line end
    flush_terminal();
    if (!std::getline(std::cin, reply))
      throw io_error("standard input ended before the name of the input file was typed");
    if (!reply.empty() && reply.back() == '\r') reply.pop_back();
  }
  const name80 inputfile = make_name80(reply);

  problem v;
  {
    text_input in{std::string(trimmed(inputfile))};
    terminal_sink notes;
    v = read_problem(in, notes);
  }
  // Checked here, not after the computation: a run that cannot write its
  // results must not compute for hours first, nor replace a file it reads.
  // A Green-function directory that korgrn refuses has no tables to protect.
  std::vector<protected_file> reads{{"the input file", std::string(trimmed(inputfile))}};
  if (v.iearth == 1) {
    if (const auto grn = find_green_table_paths(v.grndir, {&v.grnfile[0], &v.grnfile[1], &v.grnfile[2]})) {
      const char* what[3] = {"the strike-slip Green function table", "the dip-slip Green function table",
                             "the clvd Green function table"};
      for (std::size_t k = 0; k < 3; ++k) reads.push_back({what[k], (*grn)[k]});
    }
  }
  koroutput_check(v.outdir, v.iout, v.outfile, reads);
  routes.start(v);
  fill_records(v);
  list_line("... input data successful ...");

  if (v.iearth == 1) {
    list_line("... layered half-space model considered ...");
    list_line("... use the Green function approach ...");
    korgrn(v.nrect, v.nrec, v.grndir, v.grnfile[0], v.grnfile[1], v.grnfile[2], routes);
  } else {
    list_line("... homogeneous half-space model considered ...");
    list_line("... use analytical solutions of Okada ...");
    const rectangles_t& r = rectangles;
    okada(v.nrect, NRECTMAX, v.nrec, obsarray.leading, elasticity.lambda, elasticity.mu, r.slip.data(), r.xs.data(),
          r.ys.data(), r.zs.data(), r.length.data(), r.width.data(), r.strike.data(), r.dip.data(), r.rake.data(),
          obsarray.xrec.data(), obsarray.yrec.data(), obsarray.zrec0, obsarray.disp.data(), obsarray.strn.data(),
          obsarray.tilt.data(), routes);
  }

  list_line("... outputs ...");
  koroutput(v.nrec, inputfile, v.outdir, v.iout, v.outfile);
  print_cut_diagnostics();
  closing_banner(warnings.nwarn);
  flush_terminal();
}

} // namespace korva
