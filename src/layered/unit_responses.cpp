#include "layered/unit_responses.hpp"

#include <algorithm>
#include <vector>

#include <omp.h>

#include "base/errors.hpp"
#include "layered/discretise.hpp"
#include "layered/superpose.hpp"

namespace korva {

namespace {

// Passes on the diagnostics of the discretisation but not its lines, which
// describe a run's rectangles, not a matrix's columns.
class reports_only final : public diagnostics_sink {
public:
  explicit reports_only(diagnostics_sink& to) : to_(to) {}
  void line(std::string_view) override {}
  void report(diag kind, std::int64_t count) override { to_.report(kind, count); }

private:
  diagnostics_sink& to_;
};

} // namespace

void layered_unit_responses(const prepared_tables& tables, std::span<const rectangle> rects, const stations& st,
                            std::int64_t first, std::int64_t last, const unit_response_view& out,
                            diagnostics_sink& sink, progress_sink* progress, bool opening) {
  if (last <= first || rects.empty()) return;
  const green_tables& g = *tables;
  const int kinds = opening ? 3 : 2;
  if (opening && !g.has_explosion())
    throw stop_error(" Error in kordisc: the unit responses of opening need the explosion table (korva-grn or "
                     "korva-hsgrn --explosion), and the tables have none!");
  std::vector<point_sources> sources;
  sources.reserve(static_cast<std::size_t>(kinds) * rects.size());
  reports_only discretisation(sink);
  for (const rectangle& r : rects)
    for (int k = 0; k < kinds; ++k) {
      rectangle unit = k < 2 ? unit_slip(r, k) : r;
      if (k < 2) {
        unit.opening = 0;
      } else {
        unit.slip = 0;
        unit.opening = 1;
      }
      sources.push_back(
          kordisc(std::span<const rectangle>(&unit, 1), g.grid.zsmin, g.grid.zsmax, g.dr, g.dzs, discretisation));
    }

  // A rectangle's point sources lie at the same places for every slip and
  // for its opening (the cut depends on its shape alone): the table lookups
  // of a pair are made once for all its columns. Should they ever differ,
  // its columns are summed one at a time.
  std::vector<bool> shared(rects.size());
  for (std::size_t j = 0; j < rects.size(); ++j) {
    const point_sources& first_set = sources[static_cast<std::size_t>(kinds) * j];
    bool same = true;
    for (int k = 1; k < kinds; ++k) {
      const point_sources& other = sources[static_cast<std::size_t>(kinds) * j + static_cast<std::size_t>(k)];
      same = same && other.x == first_set.x && other.y == first_set.y && other.z == first_set.z;
    }
    shared[j] = same;
  }

  const std::int64_t block = 2048 * std::max(1, omp_get_max_threads());
  const std::int64_t held = std::min(block, last - first);
  std::vector<double> strn, tilt; // for the columns summed one at a time
  std::vector<field<3>> columns(sources.size());
  std::vector<displacement_group> groups;
  progress_checks checks(progress);
  for (std::int64_t begin = first; begin < last; begin += block) {
    const std::int64_t count = std::min(block, last - begin);
    const stations part{{&st.x[begin], st.x.stride}, {&st.y[begin], st.y.stride}, count};
    for (std::size_t c = 0; c < sources.size(); ++c)
      columns[c] = {&out(begin, static_cast<std::int64_t>(c) / kinds, static_cast<int>(c) % kinds, 0), out.point_stride,
                    out.component_stride};
    // The rectangles whose columns share their places, all at once; the
    // others after them, column by column. The warnings keep the order of the
    // rectangles either way within each kind of rectangle.
    groups.clear();
    for (std::size_t j = 0; j < rects.size(); ++j)
      if (shared[j]) {
        const std::size_t c = static_cast<std::size_t>(kinds) * j;
        groups.push_back({std::span<const point_sources>(&sources[c], static_cast<std::size_t>(kinds)),
                          std::span<const field<3>>(&columns[c], static_cast<std::size_t>(kinds))});
      }
    superpose_displacements(tables, groups, part, 0, count, sink, checks.for_route());
    for (std::size_t j = 0; j < rects.size(); ++j) {
      if (shared[j]) continue;
      strn.resize(6 * static_cast<std::size_t>(held));
      tilt.resize(2 * static_cast<std::size_t>(held));
      for (std::size_t c = static_cast<std::size_t>(kinds) * j; c < static_cast<std::size_t>(kinds) * (j + 1); ++c) {
        const results_view view{columns[c], field<6>::columns(strn.data(), held), field<2>::columns(tilt.data(), held)};
        superpose(tables, sources[c], part, 0, count, view, sink, checks.for_route());
      }
    }
    if (progress) progress->advance(count);
  }
}

} // namespace korva
