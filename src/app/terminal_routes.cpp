#include "app/station_routes.hpp"

#include "app/progress.hpp"
#include "layered/superpose.hpp"
#include "okada/route.hpp"

namespace korva {

namespace {

class in_process final : public station_routes {
public:
  void start(const problem&) override {}
  green_tables read_tables(const std::array<std::string, 3>& path, diagnostics_sink& lines) override {
    green_tables g = read_green_tables(path, lines);
    substitute_zero_distance(g);
    return g;
  }
  void superpose(const green_tables& g, const point_sources& ps, const stations& st, std::int64_t n,
                 const results_view& out, diagnostics_sink& sink) override {
    progress bar(n);
    korva::superpose(g, ps, st, 0, n, out, sink, &bar);
  }
  void okada(std::span<const rectangle> rects, const medium& elastic, double zrec0, const stations& st, std::int64_t n,
             const results_view& out, diagnostics_sink& sink) override {
    progress bar(n);
    okada_route(rects, elastic, zrec0, st, 0, n, out, sink, &bar);
  }
};

} // namespace

station_routes& in_process_routes() {
  static in_process routes;
  return routes;
}

} // namespace korva
