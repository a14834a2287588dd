/*
 * Gets a stress field in one of two ways, by running the solver on an input file or by reading a
 * finished stress table, and turns it into a Coulomb table for one fixed plane or for the optimal
 * planes. Both sources fill the same layout, six stresses per station in the order Sxx, Syy, Szz,
 * Sxy, Syz, Szx, so the table functions need not know where the field came from. The field's
 * source text is carried into the title, which records the origin. Each table's values run station
 * by station in the order of its labels.
 */
#include "app/coulomb_run.hpp"

#include <cmath>
#include <string>
#include <string_view>

#include "base/errors.hpp"
#include "base/format.hpp"
#include "base/names.hpp"
#include "model/hooke.hpp"
#include "output/output_guard.hpp"
#include "output/read_table.hpp"
#include "sequence/sequence.hpp"

namespace korva {

namespace {

std::string coefficients(double friction, double skempton) {
  return "friction " + real_text(friction, 6) + ", Skempton " + real_text(skempton, 6);
}

// Shared by both output checks, so the file to be written has the same name in either one's
// messages.
const char* const coulomb_role = "the Coulomb table";

} // namespace

// The input is read before the output is checked, because only the parsed problem tells which
// Green-function tables the run will read. The costly steps, prepare_earth and solve, come after
// the check.
stress_field stress_from_input(const std::string& path, const std::string& out, diagnostics_sink& sink) {
  // The sequence's steps without its tables: the Coulomb table takes their place.
  const problem p = read_input(path, sink);
  std::vector<named_file> reads = {{"the input file", path}};
  // Only iearth 1 adds the three tables to the files that must not be overwritten. If their paths
  // are not found, the check goes on with the input file alone.
  if (p.iearth == 1)
    if (const auto grn = find_green_table_paths(p.grndir, {&p.grnfile[0], &p.grnfile[1], &p.grnfile[2]})) {
      const char* what[3] = {"the strike-slip Green function table", "the dip-slip Green function table",
                             "the clvd Green function table"};
      for (std::size_t k = 0; k < 3; ++k) reads.push_back({what[k], (*grn)[k]});
    }
  check_outputs({{coulomb_role, out}}, reads);
  local_routes routes;
  routes.start(p);
  const earth e = prepare_earth(p, routes, sink);
  const solution s = solve(p, e, routes, sink);
  stress_field f{p.x, p.y, std::vector<double>(6 * p.x.size()), path, "computed from " + path};
  const const_results_view r = s.results.view();
  // The elastic constants and the observation depth are taken from the solution, not from the
  // problem as read. Station i writes its six stresses from index 6 * i on.
  for (std::size_t i = 0; i < p.x.size(); ++i) {
    double strain[6];
    for (int c = 0; c < 6; ++c) strain[c] = r.strn(static_cast<std::int64_t>(i), c);
    // As the stress table is formed: only the free surface itself is free of traction.
    stresses(strain, s.elastic.lambda, s.elastic.mu, s.zrec0 == 0.0, &f.stress[6 * i]);
  }
  return f;
}

// Accepts a table only if its title and its column labels both match, and then checks each stress,
// so a table of another kind is refused before any number is used.
stress_field stress_from_table(const std::string& path, const std::string& out) {
  check_outputs({{coulomb_role, out}}, {{"the stress table", path}});
  const result_table t = read_result_table(path);
  constexpr std::string_view title = "# Stresses calculated with korva";
  // Only the beginning of the title is compared, so text after it is allowed. A title shorter than
  // the expected one simply compares unequal.
  if (std::string_view(t.title).substr(0, title.size()) != title)
    throw io_error(path + ", line 1: expected the title of a stress table '" + std::string(title) + "', found '" +
                   t.title + "'");
  const std::vector<std::string> labels = {"X_m", "Y_m", "Sxx_Pa", "Syy_Pa", "Szz_Pa", "Sxy_Pa", "Syz_Pa", "Szx_Pa"};
  if (t.labels != labels)
    throw io_error(path + ", line 3: expected the columns X_m Y_m Sxx_Pa Syy_Pa Szz_Pa Sxy_Pa Syz_Pa Szx_Pa, found '" +
                   t.header + "'");
  stress_field f;
  constexpr std::string_view prefix = "# The input data file is ";
  // rfind with position 0 tests whether the line starts with the prefix. If it does not, the input
  // name is left empty and the table is still accepted.
  f.input_name = t.input_line.rfind(prefix, 0) == 0 ? t.input_line.substr(prefix.size()) : std::string();
  f.source = "stresses of table " + path + " (four digits)";
  for (std::int64_t i = 0; i < t.rows; ++i) {
    f.x.push_back(t.at(i, 0));
    f.y.push_back(t.at(i, 1));
    for (std::size_t c = 0; c < 6; ++c) {
      // A NaN or an infinity in the table (a run beyond the kernels' range)
      // is named where it stands: data line i is line 4 + i.
      const double v = t.at(i, 2 + c);
      if (!std::isfinite(v))
        throw io_error(path + ", line " + std::to_string(4 + i) + ": expected a finite stress (" + labels[2 + c] +
                       "), found " + std::to_string(v));
      f.stress.push_back(v);
    }
  }
  return f;
}

coulomb_table receiver_table(const stress_field& f, double strike, double dip, double rake, double friction,
                             double skempton) {
  // One plane and one friction hold for all stations, so a single call takes the whole stress
  // array, with each angle passed as a span of length one.
  const coulomb_result r = coulomb(f.stress, {{&strike, 1}, {&dip, 1}, {&rake, 1}}, friction, skempton);
  coulomb_table t;
  t.table.input_name = f.input_name;
  t.table.title = "# Coulomb stress on receiver planes calculated with korva-coulomb: strike " + real_text(strike, 6) +
                  ", dip " + real_text(dip, 6) + ", rake " + real_text(rake, 6) + "; " +
                  coefficients(friction, skempton) + "; " + f.source;
  t.table.labels = {"Shear_Pa", "Normal_Pa", "CFS_Pa"};
  for (std::size_t i = 0; i < f.x.size(); ++i) t.values.insert(t.values.end(), {r.shear[i], r.normal[i], r.cfs[i]});
  return t;
}

coulomb_table optimal_table(const stress_field& f, const sym6& g, double friction, double skempton) {
  // The result holds two planes per station, side by side: station i has entries 2 * i and 2 * i +
  // 1, so the third station (i = 2) has 4 and 5.
  const optimal_result r = optimal_planes(f.stress, g, friction, skempton);
  coulomb_table t;
  t.table.input_name = f.input_name;
  t.table.title = "# Coulomb stress on optimal planes calculated with korva-coulomb: regional Sxx " +
                  real_text(g[0], 6) + ", Syy " + real_text(g[1], 6) + ", Szz " + real_text(g[2], 6) + ", Sxy " +
                  real_text(g[3], 6) + ", Syz " + real_text(g[4], 6) + ", Szx " + real_text(g[5], 6) + " Pa; " +
                  coefficients(friction, skempton) + "; " + f.source;
  constexpr std::array<std::array<const char*, 2>, 6> columns = {
      {{"Strike", ""}, {"Dip", ""}, {"Rake", ""}, {"Shear", "_Pa"}, {"Normal", "_Pa"}, {"CFS", "_Pa"}}};
  // The plane is the outer loop, giving Strike1, Dip1, Rake1, Shear1_Pa, Normal1_Pa, CFS1_Pa and
  // then the same six for plane 2. The value loop below must keep this order, or the twelve
  // numbers of a row fall under the wrong labels.
  for (const char* plane : {"1", "2"})
    for (const auto& [label, unit] : columns) t.table.labels.push_back(std::string(label) + plane + unit);
  for (std::size_t i = 0; i < f.x.size(); ++i)
    for (std::size_t j = 0; j < 2; ++j)
      t.values.insert(t.values.end(), {r.strike[2 * i + j], r.dip[2 * i + j], r.rake[2 * i + j], r.shear[2 * i + j],
                                       r.normal[2 * i + j], r.cfs[2 * i + j]});
  return t;
}

} // namespace korva
