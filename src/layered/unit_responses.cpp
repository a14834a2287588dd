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

  const std::int64_t block = 2048 * std::max(1, omp_get_max_threads());
  const std::int64_t held = std::min(block, last - first);
  std::vector<double> strn(6 * static_cast<std::size_t>(held)), tilt(2 * static_cast<std::size_t>(held));
  progress_checks checks(progress);
  for (std::int64_t begin = first; begin < last; begin += block) {
    const std::int64_t count = std::min(block, last - begin);
    const stations part{{&st.x[begin], st.x.stride}, {&st.y[begin], st.y.stride}, count};
    for (std::size_t j = 0; j < rects.size(); ++j) {
      for (int k = 0; k < kinds; ++k) {
        const results_view view{
            {&out(begin, static_cast<std::int64_t>(j), k, 0), out.point_stride, out.component_stride},
            field<6>::columns(strn.data(), held),
            field<2>::columns(tilt.data(), held)};
        superpose(tables, sources[static_cast<std::size_t>(kinds) * j + static_cast<std::size_t>(k)], part, 0, count,
                  view, sink, checks.for_route());
      }
    }
    if (progress) progress->advance(count);
  }
}

} // namespace korva
