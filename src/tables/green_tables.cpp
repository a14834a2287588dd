#include "tables/green_tables.hpp"
#include "tables/prepared_tables.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>
#include <string>

#include "base/constants.hpp"
#include "base/errors.hpp"
#include "tables/green_file.hpp"
#include "tables/grid_rules.hpp"
#include "tables/parallel_body.hpp"
#include "tables/source_constants.hpp"

namespace korva {

const record_layout& layout_of(green_source s) {
  using namespace offsets;
  // File order of a strike-slip or dip-slip record: uz ur ut ezz err ett ezr ert ezt uzr.
  static const record_layout ss{10,
                                {ss_f + uz, ss_f + ur, ss_g + ut, ss_f + ezz, ss_f + err, ss_f + ett, ss_f + ezr,
                                 ss_g + ert, ss_g + ezt, ss_f + uzr},
                                {"uz", "ur", "ut", "ezz", "err", "ett", "ezr", "ert", "ezt", "duz/dr"}};
  static const record_layout ds{10,
                                {ds_f + uz, ds_f + ur, ds_g + ut, ds_f + ezz, ds_f + err, ds_f + ett, ds_f + ezr,
                                 ds_g + ert, ds_g + ezt, ds_f + uzr},
                                {"uz", "ur", "ut", "ezz", "err", "ett", "ezr", "ert", "ezt", "duz/dr"}};
  // File order of a clvd record: uz ur ezz err ett ezr uzr (axially symmetric: no tangential part).
  static const record_layout cl{7,
                                {cl_f + uz, cl_f + ur, cl_f + ezz, cl_f + err, cl_f + ett, cl_f + ezr, cl_f + uzr},
                                {"uz", "ur", "ezz", "err", "ett", "ezr", "duz/dr"}};
  // The explosion's record is the clvd's, into the explosion's F group.
  static const record_layout ex{7,
                                {ex_f + uz, ex_f + ur, ex_f + ezz, ex_f + err, ex_f + ett, ex_f + ezr, ex_f + uzr},
                                {"uz", "ur", "ezz", "err", "ett", "ezr", "duz/dr"}};
  switch (s) {
  case green_source::strike_slip: return ss;
  case green_source::dip_slip: return ds;
  case green_source::clvd: return cl;
  case green_source::explosion: return ex;
  }
  return ss;
}

namespace {

// Where a table's header was read, for the context of its checks: the
// file and the header's line, and which table it is ("the dip-slip table").
struct header_place {
  std::string file;
  long line = 0;
  std::string table;
};

// A header value as read, in the fewest digits that give it back exactly:
// two headers that differ in the 17th digit show the difference.
std::string exact(double v) {
  char text[32];
  const auto end = std::to_chars(text, text + sizeof text, v).ptr;
  return std::string(text, end);
}

std::string grid_values(const green_header& h) {
  return std::to_string(h.nr) + " " + exact(h.rmin) + " " + exact(h.rmax) + " " + std::to_string(h.nzs) + " " +
         exact(h.zsmin) + " " + exact(h.zsmax);
}

[[noreturn]] void stop_at(const char* message, const header_place& at, const std::string& value) {
  if (at.file.empty()) throw stop_error(message);
  throw stop_error(message, check_context{at.file, at.line, value, 0});
}

// The strike-slip header, which sizes the storage and gives the grid, the
// observation depth and the moduli of the run: the grid rules
// (tables/grid_rules.hpp) in the reader's frame. The two capacities keep
// their classic messages.
void check_header(const green_header& h, const header_place& at) {
  const std::optional<grid_fault> fault = grid_fault_of(h);
  if (!fault) return;
  if (fault->rule == grid_rule::distance_count && h.nr > max_green_distances)
    stop_at(" Error in korgrn: to large no of Green fct distantces!", at,
            at.table + "'s header has nr " + std::to_string(h.nr) + " distances; at most " +
                std::to_string(max_green_distances) + " (KORVA_MAX_GREEN_DISTANCES)");
  if (fault->rule == grid_rule::depth_count && h.nzs > max_green_depths)
    stop_at(" Error in korgrn: to large no of Green fct depths!", at,
            at.table + "'s header has nzs " + std::to_string(h.nzs) + " source depths; at most " +
                std::to_string(max_green_depths) + " (KORVA_MAX_GREEN_DEPTHS)");
  const std::string message = " Error in korgrn: Green fct header: " + fault->text + "!";
  stop_at(message.c_str(), at,
          at.table + "'s header (nr rmin rmax nzs zsmin zsmax zrec0 lambda mu) is " + grid_values(h) + " " +
              exact(h.zrec0) + " " + exact(h.lambda) + " " + exact(h.mu));
}

// A dip-slip or clvd header against the strike-slip one, exact equality of the
// values as read.
void check_same(const green_header& h, const green_header& ss, const header_place& at, const header_place& ss_at) {
  const std::string theirs = ", the strike-slip table's (" + ss_at.file + ", line " + std::to_string(ss_at.line) + ") ";
  if (h.nr != ss.nr || h.rmin != ss.rmin || h.rmax != ss.rmax || h.nzs != ss.nzs || h.zsmin != ss.zsmin ||
      h.zsmax != ss.zsmax)
    stop_at(" Error in korgrn: different grids in Green functions!", at,
            at.table + "'s grid (nr rmin rmax nzs zsmin zsmax) is " + grid_values(h) + theirs + grid_values(ss));
  if (h.lambda != ss.lambda || h.mu != ss.mu)
    stop_at(" Error in korgrn: different Lame const. in Green fcts!", at,
            at.table + "'s lambda and mu are " + exact(h.lambda) + " and " + exact(h.mu) + theirs + exact(ss.lambda) +
                " and " + exact(ss.mu));
  if (h.zrec0 != ss.zrec0)
    stop_at(" Error in korgrn: different obs.depth in Green fcts!", at,
            at.table + "'s observation depth zrec0 is " + exact(h.zrec0) + theirs + exact(ss.zrec0));
}

// The header of the table being read, where it was read.
header_place header_of(const green_file& in, const char* table) { return {in.name(), in.last_line(), table}; }

} // namespace

void check_green_grid(const green_header& h) { check_header(h, {}); }

prepared_tables read_green_tables(const std::array<std::string, 3>& path, diagnostics_sink& lines,
                                  const table_reading& how) {
  return read_green_table_set(green_table_files{path, {}, {}}, lines, how);
}

prepared_tables read_green_table_set(const green_table_files& files, diagnostics_sink& lines,
                                     const table_reading& how) {
  const std::array<std::string, 3>& path = files.tables;
  green_tables g;
  header_place ss_place;
  g.place = files.explosion.empty() ? place_size : explosion_place_size;
  {
    lines.line(" ... read Green fcts for the strike-slip source ...");
    green_file in(path[0]);
    g.grid = in.read_header();
    ss_place = header_of(in, "the strike-slip table");
    check_header(g.grid, ss_place);
    g.nrp = g.grid.nr + 2;
    g.nzp = g.grid.nzs + 2;
    // Zeros: every place the bodies do not fill, the spare ones beyond the
    // last distance and depth included, holds zero.
    const size_t n = static_cast<size_t>(g.nrp) * static_cast<size_t>(g.nzp) * static_cast<size_t>(g.place);
    g.value = how.storage ? how.storage(n) : zeroed_doubles(n);
    read_body(in, green_source::strike_slip, g, how);
  }
  {
    lines.line(" ... read Green fcts for the dip-slip source ...");
    green_file in(path[1]);
    const green_header h = in.read_header();
    check_same(h, g.grid, header_of(in, "the dip-slip table"), ss_place);
    read_body(in, green_source::dip_slip, g, how);
  }
  {
    lines.line(" ... read Green fcts for the clvd source ...");
    green_file in(path[2]);
    const green_header h = in.read_header();
    check_same(h, g.grid, header_of(in, "the clvd table"), ss_place);
    read_body(in, green_source::clvd, g, how);
  }
  if (!files.explosion.empty()) {
    lines.line(" ... read Green fcts for the explosion source ...");
    green_file in(files.explosion);
    const green_header h = in.read_header();
    check_same(h, g.grid, header_of(in, "the explosion table"), ss_place);
    read_body(in, green_source::explosion, g, how);
  }
  g.dr = (g.grid.rmax - g.grid.rmin) / (g.grid.nr - 1);
  g.dzs = (g.grid.zsmax - g.grid.zsmin) / (g.grid.nzs - 1);
  if (!files.constants.empty()) g.sources = read_source_constants(files.constants, g.grid);
  return prepared_tables(std::move(g));
}

} // namespace korva
