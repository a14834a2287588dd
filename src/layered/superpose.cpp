#include "layered/superpose.hpp"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <utility>
#include <vector>

#include <omp.h>

#include "layered/pointsources.hpp"
#include "app/progress.hpp"
#include "app/records.hpp"
#include "app/terminal.hpp"

namespace korva {

namespace {

enum class warning_kind : unsigned char { none, too_far, too_shallow, too_deep };

// What does not depend on the observation point, worked out once per source:
// its depth cell and the weights.
struct alignas(64) source_cell {
  double b, one_minus_b; // depth fraction within the cell
  size_t row;            // offset of the cell's upper depth in the tables
  double w[5];
  warning_kind depth; // too_shallow or too_deep when the source lies outside the depth grid
};

source_cell prepare(const green_tables& g, int k) {
  const pointsources_t& ps = pointsources;
  source_cell s{};
  std::copy_n(ps.wps + 5 * static_cast<size_t>(k), 5, s.w);
  const double z = ps.zps[k];
  if (z < g.grid.zsmin) {
    s.depth = warning_kind::too_shallow;
  } else if (z > g.grid.zsmax) {
    s.depth = warning_kind::too_deep;
  } else {
    s.depth = warning_kind::none;
    // The quotient is not negative here: truncation is the floor.
    const int n = static_cast<int>((z - g.grid.zsmin) / g.dzs);
    s.b = (z - (g.grid.zsmin + n * g.dzs)) / g.dzs;
    s.one_minus_b = 1 - s.b;
    s.row = static_cast<size_t>(n) * g.depth_stride();
  }
  return s;
}

// The warnings of a block of points in the order they arose, as runs of one
// kind: a source outside the grid warns at every point, and the runs keep
// such a block small.
class warning_log {
public:
  void add(warning_kind k) {
    if (!runs_.empty() && runs_.back().first == k)
      ++runs_.back().second;
    else
      runs_.emplace_back(k, 1);
    ++count_;
  }
  long long count() const { return count_; }
  void clear() {
    runs_.clear();
    count_ = 0;
  }
  void write() const {
    for (const auto& [kind, n] : runs_) {
      const char* text = kind == warning_kind::too_far       ? " Warning: too large distances ignored!"
                         : kind == warning_kind::too_shallow ? " Warning: too shallow sources ignored!"
                                                             : " Warning: too deep sources ignored!";
      for (long long i = 0; i < n; ++i) list_line(text);
    }
  }

private:
  std::vector<std::pair<warning_kind, long long>> runs_;
  long long count_ = 0;
};

// Sums of one observation point.
struct point_sum {
  double ux = 0, uy = 0, uz = 0;
  double exx = 0, eyy = 0, ezz = 0, exy = 0, eyz = 0, ezx = 0;
  double gx = 0, gy = 0; // d(uz)/dx, d(uz)/dy
};

// Where a batch of pairs of one observation point stands: distance r, the
// azimuth (c, s) = (cos, sin) of the point seen from the source, and the
// distance cell i with its fraction a. Worked out for a batch at a time, so
// that these short independent sums run side by side instead of waiting on
// each other pair by pair.
constexpr int batch = 64;
struct pair_batch {
  double r[batch], c[batch], s[batch], a[batch];
  int i[batch];
};

[[gnu::always_inline]] inline void locate(const green_tables& g, double xr, double yr, const double* x, const double* y, pair_batch& b) {
  const double rmin = g.grid.rmin, dr = g.dr, last = g.grid.nr;
  for (int m = 0; m < batch; ++m) {
    const double dx = xr - x[m], dy = yr - y[m];
    const double r = std::sqrt(dx * dx + dy * dy);
    // The azimuth is 0 straight above the source.
    const double d = r > 0 ? r : 1;
    b.r[m] = r;
    b.c[m] = r > 0 ? dx / d : 1;
    b.s[m] = r > 0 ? dy / d : 0;
    // Closer than the first distance takes the first distance's values, not
    // an extrapolation. Beyond the grid the cell is not used; the bound only
    // keeps the conversion defined.
    const int i = r > rmin ? static_cast<int>(std::min((r - rmin) / dr, last)) : 0;
    b.i[m] = i;
    b.a[m] = r > rmin ? (r - (rmin + i * dr)) / dr : 0;
  }
}

// The contribution of source src at distance r, azimuth (c, s) and distance
// cell (i, a).
[[gnu::always_inline]] inline void add_source(const green_tables& g, const source_cell& src, double r, double c, double s, int i, double a,
                       point_sum& acc) {
  using namespace place;
  const double* p00 = g.value.data() + src.row + static_cast<size_t>(i) * place_size;
  const double* p10 = p00 + place_size;
  const double* p01 = p00 + g.depth_stride();
  const double* p11 = p01 + place_size;
  const double w00 = (1 - a) * src.one_minus_b, w01 = (1 - a) * src.b;
  const double w10 = a * src.one_minus_b, w11 = a * src.b;
  double v[place_size];
  for (int m = 0; m < place_size; ++m) v[m] = w00 * p00[m] + w01 * p01[m] + w10 * p10[m] + w11 * p11[m];

  // Azimuthal factors: order 2 for the strike-slip source, order 1 for the
  // dip-slip source, axially symmetric clvd.
  const double c2 = c * c - s * s, s2 = 2 * s * c;
  const double* w = src.w;
  const double fss = w[3] * c2 + w[0] * s2, gss = w[0] * c2 - w[3] * s2;
  const double fds = w[1] * c + w[4] * s, gds = w[1] * s - w[4] * c;
  const double fcl = w[2];
  double f[f_columns];
  for (int m = 0; m < f_columns; ++m) f[m] = v[ss_f + m] * fss + v[ds_f + m] * fds + v[cl_f + m] * fcl;
  double t[g_columns];
  for (int m = 0; m < g_columns; ++m) t[m] = v[ss_g + m] * gss + v[ds_g + m] * gds;
  const double uz = f[place::uz], ur = f[place::ur], ezz = f[place::ezz], err = f[place::err];
  const double ett = f[place::ett], ezr = f[place::ezr], uzr = f[place::uzr];
  const double ut = t[place::ut], ert = t[place::ert], ezt = t[place::ezt];
  // (1/r) d(Uz)/d(theta). Straight above the source uz/r has the limit
  // d(uz)/dr, taken from the radial-derivative columns.
  const double uzt = r > 0 ? (2 * v[ss_f + place::uz] * gss - v[ds_f + place::uz] * gds) / r
                           : 2 * v[ss_f + place::uzr] * gss - v[ds_f + place::uzr] * gds;

  acc.ux += ur * c - ut * s;
  acc.uy += ur * s + ut * c;
  acc.uz += uz;
  acc.exx += err * (c * c) + ett * (s * s) - ert * s2;
  acc.eyy += err * (s * s) + ett * (c * c) + ert * s2;
  acc.ezz += ezz;
  acc.exy += 0.5 * (err - ett) * s2 + ert * c2;
  acc.eyz += ezr * s + ezt * c;
  acc.ezx += ezr * c - ezt * s;
  acc.gx += uzr * c - uzt * s;
  acc.gy += uzr * s + uzt * c;
}

// x and y of the sources, padded to whole batches.
struct source_xy {
  std::vector<double> x, y;
};

[[gnu::always_inline]] inline void sum_point(const green_tables& g, const std::vector<source_cell>& sources,
                                             const source_xy& xy, int p, warning_log& log) {
  const double xr = obsarray.xrec[p], yr = obsarray.yrec[p];
  const double rmax = g.grid.rmax;
  const int nps = static_cast<int>(sources.size());
  point_sum acc;
  pair_batch b;
  for (int k0 = 0; k0 < nps; k0 += batch) {
    locate(g, xr, yr, xy.x.data() + k0, xy.y.data() + k0, b);
    const int n = std::min(batch, nps - k0);
    for (int m = 0; m < n; ++m) {
      const source_cell& src = sources[static_cast<size_t>(k0 + m)];
      if (b.r[m] > rmax) {
        log.add(warning_kind::too_far);
        continue;
      }
      if (src.depth != warning_kind::none) {
        log.add(src.depth);
        continue;
      }
      add_source(g, src, b.r[m], b.c[m], b.s[m], b.i[m], b.a[m], acc);
    }
  }
  double* disp = obsarray.disp;
  double* strn = obsarray.strn;
  double* tilt = obsarray.tilt;
  disp[0 * NRECMAX + p] = acc.ux;
  disp[1 * NRECMAX + p] = acc.uy;
  disp[2 * NRECMAX + p] = acc.uz;
  strn[0 * NRECMAX + p] = acc.exx;
  strn[1 * NRECMAX + p] = acc.eyy;
  strn[2 * NRECMAX + p] = acc.ezz;
  strn[3 * NRECMAX + p] = acc.exy;
  strn[4 * NRECMAX + p] = acc.eyz;
  strn[5 * NRECMAX + p] = acc.ezx;
  // 2 ezx = dux/dz + duz/dx and 2 eyz = duy/dz + duz/dy.
  tilt[0 * NRECMAX + p] = 2 * acc.ezx - acc.gx;
  tilt[1 * NRECMAX + p] = 2 * acc.eyz - acc.gy;
}

// The same code for two instruction sets: the baseline of every x86-64 and,
// where the processor has it, AVX2 with twice the vector width. Both round
// every operation the same way (no contraction into fused multiply-adds,
// correctly rounded square roots and quotients), so the results are the same
// to the bit.
using block_sum = void (*)(const green_tables&, const std::vector<source_cell>&, const source_xy&, int, int,
                           warning_log&);

void sum_block_baseline(const green_tables& g, const std::vector<source_cell>& sources, const source_xy& xy,
                        int first, int last, warning_log& log) {
  for (int p = first; p < last; ++p) sum_point(g, sources, xy, p, log);
}

#if defined(__x86_64__) && defined(__GNUC__)
__attribute__((target("avx2"))) void sum_block_avx2(const green_tables& g, const std::vector<source_cell>& sources,
                                                    const source_xy& xy, int first, int last, warning_log& log) {
  for (int p = first; p < last; ++p) sum_point(g, sources, xy, p, log);
}
#endif

block_sum choose(instruction_set set) {
#if defined(__x86_64__) && defined(__GNUC__)
  if (set == instruction_set::automatic && __builtin_cpu_supports("avx2")) return sum_block_avx2;
#else
  (void)set;
#endif
  return sum_block_baseline;
}

} // namespace

void superpose(const green_tables& g, int nrec, int nps, instruction_set set) {
  list_line("... superposition of all discrete point sources ...");
  if (nrec < 1) return;
  std::vector<source_cell> sources(static_cast<size_t>(std::max(nps, 0)));
  for (int k = 0; k < nps; ++k) sources[static_cast<size_t>(k)] = prepare(g, k);
  source_xy xy;
  const size_t padded = (sources.size() + batch - 1) / batch * batch;
  xy.x.assign(padded, 0.0);
  xy.y.assign(padded, 0.0);
  std::copy_n(pointsources.xps, sources.size(), xy.x.begin());
  std::copy_n(pointsources.yps, sources.size(), xy.y.begin());

  // The points go out in blocks, small enough to share out evenly; the
  // blocks are taken in waves, and after each wave one thread writes the
  // warnings of its blocks in their order. No thread ever waits for one
  // particular other thread, so a busy or oversubscribed machine costs only
  // its share. The results do not depend on the block or wave size.
  const int threads = omp_get_max_threads();
  const int per_block = std::clamp(nrec / (16 * threads), 1, 64);
  const int blocks = (nrec + per_block - 1) / per_block;
  const int wave = std::min(blocks, 16 * threads);
  std::vector<warning_log> logs(static_cast<size_t>(wave));
  const block_sum sum_block = choose(set);
  long long nwarn = 0;
  progress bar(nrec);
  std::atomic<long long> done{0};
#pragma omp parallel
  for (int first = 0; first < blocks; first += wave) {
    const int end = std::min(blocks, first + wave);
#pragma omp for schedule(dynamic, 1)
    for (int blk = first; blk < end; ++blk) {
      warning_log& log = logs[static_cast<size_t>(blk - first)];
      log.clear();
      const int last = std::min(nrec, (blk + 1) * per_block);
      sum_block(g, sources, xy, blk * per_block, last, log);
      bar.update(done.fetch_add(last - blk * per_block) + (last - blk * per_block));
    }
#pragma omp single
    for (int blk = first; blk < end; ++blk) {
      const warning_log& log = logs[static_cast<size_t>(blk - first)];
      log.write();
      nwarn += log.count();
    }
  }
  // nwarn is a 32-bit count; billions of warning lines stop at its largest value.
  warnings.nwarn = static_cast<int>(std::min<long long>(INT_MAX, warnings.nwarn + nwarn));
}

} // namespace korva
