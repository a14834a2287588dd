#include "app/kormain.hpp"

#include <iostream>
#include <string>

#include "app/korgrn.hpp"
#include "okada/okada.hpp"
#include "output/koroutput.hpp"
#include "app/banner.hpp"
#include "base/errors.hpp"
#include "input/read_input.hpp"
#include "app/records.hpp"
#include "app/terminal.hpp"
#include "text/text_input.hpp"

namespace korva {

void kormain() {
  warnings.nwarn = 0;
  startup_banner();
  exact_text(" Please type the file name of input data: "); // format (a,$): no line end
  flush_terminal();

  std::string reply;
  if (!std::getline(std::cin, reply)) throw io_error("standard input ended before the name of the input file was typed");
  if (!reply.empty() && reply.back() == '\r') reply.pop_back();
  const name80 inputfile = make_name80(reply);

  input_values v;
  {
    text_input in{std::string(trimmed(inputfile))};
    read_input(in, v);
  }
  // Checked here, not after the computation: a run that cannot write its
  // results must not compute for hours first.
  koroutput_check(v.outdir, v.iout, v.outfile);
  list_line("... input data successful ...");

  if (v.iearth == 1) {
    list_line("... layered half-space model considered ...");
    list_line("... use the Green function approach ...");
    korgrn(v.nrect, v.nrec, v.grndir, v.grnfile[0], v.grnfile[1], v.grnfile[2]);
  } else {
    list_line("... homogeneous half-space model considered ...");
    list_line("... use analytical solutions of Okada ...");
    const rectangles_t& r = rectangles;
    okada(v.nrect, NRECTMAX, v.nrec, NRECMAX, elasticity.lambda, elasticity.mu, r.slip, r.xs, r.ys, r.zs, r.length,
          r.width, r.strike, r.dip, r.rake, obsarray.xrec, obsarray.yrec, obsarray.zrec0, obsarray.disp,
          obsarray.strn, obsarray.tilt);
  }

  list_line("... outputs ...");
  koroutput(v.nrec, inputfile, v.outdir, v.iout, v.outfile);
  closing_banner(warnings.nwarn);
  flush_terminal();
}

} // namespace korva
