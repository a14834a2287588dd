#pragma once
// Tables of korva-grn's generator computed into memory for the tests, and the
// 27 values of a grid place addressed as one list (strike-slip, dip-slip,
// clvd records in file order).

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "generators/earth_model.hpp"
#include "generators/stack_grn.hpp"
#include "tables/green_rows.hpp"

namespace korva::test {

inline constexpr int record_values = 27;

inline const char* value_name(int c) {
  static const char* const names[record_values] = {
      "ss uz",     "ss ur",     "ss ut", "ss ezz", "ss err", "ss ett", "ss ezr", "ss ert", "ss ezt",
      "ss duz/dr", "ds uz",     "ds ur", "ds ut",  "ds ezz", "ds err", "ds ett", "ds ezr", "ds ert",
      "ds ezt",    "ds duz/dr", "cl uz", "cl ur",  "cl ezz", "cl err", "cl ett", "cl ezr", "cl duz/dr"};
  return names[c];
}

inline double value_of(const green_record& r, int c) { return c < 10 ? r.ss[c] : c < 20 ? r.ds[c - 10] : r.cl[c - 20]; }

// Displacements (uz ur ut) and strains (with duz/dr) have different units.
inline bool is_displacement(int c) { return c < 20 ? c % 10 < 3 : c - 20 < 2; }

// Layers as (top, vp, vs, rho).
inline earth_model model_of(const std::vector<std::array<double, 4>>& layers) {
  std::vector<earth_layer> l;
  for (const auto& v : layers) {
    earth_layer e;
    e.top = v[0], e.vp = v[1], e.vs = v[2], e.rho = v[3];
    l.push_back(e);
  }
  return make_earth_model("test model", std::move(l));
}

struct collect_rows final : green_row_sink {
  explicit collect_rows(int places) : nr(static_cast<size_t>(places)) {}
  void rows(int, int count, const green_record* r, const explosion_record* e) override {
    all.insert(all.end(), r, r + count * nr);
    if (e) ex.insert(ex.end(), e, e + count * nr);
  }
  size_t nr;
  std::vector<green_record> all;
  std::vector<explosion_record> ex; // only with the explosion
};

inline green_header grid_of(double rmin, double rmax, int nr, double zsmin, double zsmax, int nzs, double zrec0) {
  green_header h;
  h.rmin = rmin, h.rmax = rmax, h.nr = nr, h.zsmin = zsmin, h.zsmax = zsmax, h.nzs = nzs, h.zrec0 = zrec0;
  return h;
}

// All places of the grid, depth rows one after another.
inline std::vector<green_record> layered_places(const earth_model& m, const green_header& grid, double accuracy = 0) {
  collect_rows sink(grid.nr);
  stack_rows(m, stack_header(m, grid), {accuracy}, sink);
  return sink.all;
}

// The far-field scale of the issue: per depth row and value, the largest
// magnitude beyond three distance steps.
inline std::vector<std::array<double, record_values>> row_scales(const std::vector<green_record>& v, int nr) {
  std::vector<std::array<double, record_values>> s(v.size() / static_cast<size_t>(nr));
  for (size_t j = 0; j < s.size(); ++j) {
    s[j].fill(0);
    for (int i = 3; i < nr; ++i)
      for (int c = 0; c < record_values; ++c)
        s[j][static_cast<size_t>(c)] =
            std::max(s[j][static_cast<size_t>(c)],
                     std::abs(value_of(v[j * static_cast<size_t>(nr) + static_cast<size_t>(i)], c)));
  }
  return s;
}

// The scale to compare a value with: its column's far-field scale, or, for a
// column that vanishes there (the dip-slip ut at the surface of a homogeneous
// half-space, where only rounding is left), 1e-6 of the largest scale of the
// same kind in the same source's record.
inline std::vector<std::array<double, record_values>> comparison_scales(const std::vector<green_record>& v, int nr) {
  auto s = row_scales(v, nr);
  for (auto& row : s) {
    double kind[3][2] = {};
    for (int c = 0; c < record_values; ++c) {
      const int src = c < 10 ? 0 : c < 20 ? 1 : 2;
      kind[src][is_displacement(c)] = std::max(kind[src][is_displacement(c)], row[static_cast<size_t>(c)]);
    }
    for (int c = 0; c < record_values; ++c) {
      const int src = c < 10 ? 0 : c < 20 ? 1 : 2;
      row[static_cast<size_t>(c)] = std::max(row[static_cast<size_t>(c)], 1e-6 * kind[src][is_displacement(c)]);
    }
  }
  return s;
}

} // namespace korva::test
