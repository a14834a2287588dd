#pragma once
// The one run sequence of every program: read the problem, check where its
// outputs go, prepare the earth model and its sources, compute on all its
// stations through the routes it is handed, and write the outputs, with the
// lines of the run going to the sink it is handed in the order the program
// prints them. korva and korva-mpi's first rank walk it through kormain,
// which adds the terminal dialogue; the Python module's run and
// korva-coulomb walk it directly. Every value goes from step to step as an
// argument.

#include <array>
#include <cstdint>
#include <string>

#include "base/diagnostics.hpp"
#include "base/names.hpp"
#include "input/problem.hpp"
#include "model/fields.hpp"
#include "model/medium.hpp"
#include "output/result_tables.hpp"
#include "sequence/earth.hpp"

namespace korva {

// How the stations of a run are computed: all of them in this process, or
// shared out over the ranks of a distributed run, whose first rank brings
// the others' results and diagnostics together in station order. The table
// source is the routes' too: one machine's ranks may share one copy.
class station_routes : public table_source {
public:
  // The problem has been read and checked, and nothing computed yet.
  virtual void start(const problem& p) = 0;
  // The route over stations 0 .. n-1 of st (n >= 1), the diagnostics passed
  // to sink in the order of a one-thread run.
  virtual void compute(const earth& e, const stations& st, std::int64_t n, const results_view& out,
                       diagnostics_sink& sink) = 0;

protected:
  station_routes() = default;
  station_routes(const station_routes&) = default;
  station_routes& operator=(const station_routes&) = default;
  ~station_routes() = default;
};

// All stations in this process, on all its threads; progress, when given,
// hears of them (and may stop the computation, progress_sink).
class local_routes final : public station_routes {
public:
  explicit local_routes(progress_sink* progress = nullptr) : progress_(progress) {}
  void start(const problem&) override {}
  prepared_tables read(const std::array<std::string, 3>& path, diagnostics_sink& lines) override;
  void compute(const earth& e, const stations& st, std::int64_t n, const results_view& out,
               diagnostics_sink& sink) override;

private:
  progress_sink* progress_;
};

struct run_request {
  std::string input_path; // the input file, opened as given
  name80 input_name;      // the name as typed: line 2 of the tables shows it up to its first blank
  bool write_tables = true;
};

struct solution {
  uncleared_result_columns results; // one column per component, p.nrec points, each written by the route
  double zrec0 = 0;                 // the observation depth used, m (from the tables in the layered model)
  medium elastic{};                 // the elastic constants used (from the tables in the layered model)
};

struct run_output {
  problem input;   // as read, its observation points included
  solution result; // the unrounded fields, the observation depth and the constants used
};

// The tables an input file selects (selector exactly 1) and their paths: the
// output directory's text before its first blank joined to each file name
// without a separator. stop_error for an output directory text the program
// refuses.
table_request requested_tables(const name80& outdir, const std::array<int, 4>& iout,
                               const std::array<name80, 4>& outfile);

// The steps, each an argument to the next.
//   read:    the problem the input file states, checked (its notes to sink)
//   plan:    the selected tables, checked against the files the run reads
//            and each other before anything is computed (only when written)
//   prepare: prepare_earth (sequence/earth.hpp)
//   solve:   the route over all stations
//   write:   the tables, each announced; without write_tables only announced
problem read_input(const std::string& path, diagnostics_sink& sink);
table_request plan_outputs(const problem& p, const run_request& rq);
solution solve(const problem& p, const earth& e, station_routes& routes, diagnostics_sink& sink);
void write_outputs(const table_request& t, const problem& p, const solution& s, bool write, diagnostics_sink& sink);

// The whole sequence. stop_error and io_error as the steps raise them.
run_output run_sequence(const run_request& rq, station_routes& routes, diagnostics_sink& sink);

} // namespace korva
