#pragma once
// The earth model of a run with its sources, ready to compute from. The
// problem's earth-model selector is looked at here and nowhere else: the
// homogeneous half-space keeps the rectangles, the moduli and the depth of
// observation the input file gives; the layered one takes its tables from a
// table source (which hands them out prepared, tables/prepared_tables.hpp),
// and with them its depth of observation and moduli, and cuts the
// rectangles into point sources of about the tables' distance step.

#include <array>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "base/diagnostics.hpp"
#include "base/names.hpp"
#include "input/problem.hpp"
#include "layered/store_superpose.hpp"
#include "layered/store_tables.hpp"
#include "model/medium.hpp"
#include "model/point_sources.hpp"
#include "model/rectangle.hpp"
#include "tables/prepared_tables.hpp"

namespace korva {

struct homogeneous_earth {
  std::vector<rectangle> rects;
  medium elastic;
  double zrec0 = 0; // depth of the observation plane, m
};

struct layered_earth {
  prepared_tables tables;
  point_sources sources; // the rectangles cut by kordisc
};

// The layered model from a Green-function store: stations at any depth,
// each with its layer's constants (layered/store_superpose.hpp).
struct store_earth {
  std::shared_ptr<const store_tables> tables;
  store_sources sources;
  near_field mode = near_field::exact;
};

struct earth {
  std::variant<homogeneous_earth, layered_earth, store_earth> model;

  // The depth of observation and the moduli of the results: the input
  // file's, or the tables' in the layered model. From a store, 0 and the
  // top layer's: there each station has its own, from the route.
  double zrec0() const;
  medium elastic() const;
};

// Where the tables of a layered run come from: the files, read in this
// process, or a copy that the processes of one machine share.
class table_source {
public:
  // The three tables at path (strike-slip, dip-slip, clvd), the reader's
  // lines going to lines.
  virtual prepared_tables read(const std::array<std::string, 3>& path, diagnostics_sink& lines) = 0;

protected:
  table_source() = default;
  table_source(const table_source&) = default;
  table_source& operator=(const table_source&) = default;
  ~table_source() = default;
};

// The layered model of rects with the tables at path: the tables read from
// source, the rectangles cut into point sources; the lines from the
// reader's to the announcement of the superposition go to sink.
layered_earth prepare_layered(std::span<const rectangle> rects, const std::array<std::string, 3>& path,
                              table_source& source, diagnostics_sink& sink);

// The earth model of p: in the layered model its tables are read from
// tables. The lines of the run from the model's name to the announcement of
// the superposition go to sink, as the program prints them. stop_error and
// io_error from the table paths, the tables and the cut.
earth prepare_earth(const problem& p, table_source& tables, diagnostics_sink& sink);

// The tables read in this process.
class file_tables final : public table_source {
public:
  prepared_tables read(const std::array<std::string, 3>& path, diagnostics_sink& lines) override;
};

// The paths of the three tables (strike-slip, dip-slip, clvd): the directory
// part of grndir followed directly by each file name without its trailing
// blanks; no separator is inserted, so grndir carries its own "/". The
// directory part is grndir without its trailing blanks (the reader ends a
// bare name at its first blank, so only a quoted name holds blanks, and they
// are part of it), or nothing when grndir begins with a blank. A grndir that
// reaches its 80th column has been cut by the reader or leaves no room to
// end: joined, it would open other files than the ones meant, so it is
// refused (stop_error " Error in korgrn: wrong for Green fct directory!"),
// like the output directory; find_green_table_paths gives nothing for it.
std::array<std::string, 3> green_table_paths(const name80& grndir, const std::array<const name80*, 3>& grnfile);
std::optional<std::array<std::string, 3>> find_green_table_paths(const name80& grndir,
                                                                 const std::array<const name80*, 3>& grnfile);
// The paths of p's tables.
std::array<std::string, 3> green_table_paths(const problem& p);

} // namespace korva
