#include "app/koroutput.hpp"

#include "app/records.hpp"
#include "app/terminal_sink.hpp"
#include "output/result_tables.hpp"
#include "sequence/sequence.hpp"

namespace korva {

void koroutput_check(const name80& outdir, const std::array<int, 4>& iout, const std::array<name80, 4>& outfile,
                     const std::vector<protected_file>& reads) {
  table_request r = requested_tables(outdir, iout, outfile);
  r.reads = reads;
  check_tables(r);
}

void koroutput(int nrec, const name80& inputfile, const name80& outdir, const std::array<int, 4>& iout,
               const std::array<name80, 4>& outfile) {
  table_request r = requested_tables(outdir, iout, outfile);
  // The name up to its first blank (nothing when it begins with a blank or
  // holds none).
  r.input_name = before_first_blank(inputfile);
  terminal_sink sink;
  write_tables(r, obsarray.points(nrec), as_const(obsarray.results()), nrec, obsarray.zrec0,
               {elasticity.lambda, elasticity.mu}, sink);
}

} // namespace korva
