#pragma once
// The computations of a run that depend on how its observation points are
// shared out: in one process the routes run over all of them; a distributed
// run (korva-mpi) has each rank compute a block of them and brings the
// results and diagnostics together on the rank that prints and writes. The
// driver and the classic entry points call them through this interface, so
// that the sequence of lines and checks of a run is written once.

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "base/diagnostics.hpp"
#include "input/problem.hpp"
#include "model/fields.hpp"
#include "model/medium.hpp"
#include "model/point_sources.hpp"
#include "model/rectangle.hpp"
#include "tables/green_tables.hpp"

namespace korva {

class station_routes {
public:
  // The problem has been read and checked and nothing has been computed yet
  // (called before the driver takes the points into its records).
  virtual void start(const problem& p) = 0;
  // The three Green-function tables as the routes compute with them: as
  // read_green_tables reads them, the lines of the reader going to lines,
  // with the zero distance substituted (substitute_zero_distance).
  virtual green_tables read_tables(const std::array<std::string, 3>& path, diagnostics_sink& lines) = 0;
  // superpose and okada_route over stations 0 .. n-1 of st (n >= 1), with
  // their diagnostics passed to sink in the order of a one-thread run.
  virtual void superpose(const green_tables& g, const point_sources& ps, const stations& st, std::int64_t n,
                         const results_view& out, diagnostics_sink& sink) = 0;
  virtual void okada(std::span<const rectangle> rects, const medium& elastic, double zrec0, const stations& st,
                     std::int64_t n, const results_view& out, diagnostics_sink& sink) = 0;

protected:
  station_routes() = default;
  station_routes(const station_routes&) = default;
  station_routes& operator=(const station_routes&) = default;
  ~station_routes() = default;
};

// All stations in this process, on all its threads, with the progress line.
// It keeps no state.
station_routes& in_process_routes();

} // namespace korva
