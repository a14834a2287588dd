// The weighted normal equations on all cores. The rows are taken in panels
// of a fixed count; each panel is packed once (w∘G in slivers of MR columns,
// G in slivers of NR columns, k running inside a sliver), and the upper
// triangle of N is cut into square tiles that the threads take in turn. A
// microkernel holds an MR x NR part of N in registers and adds the panel's
// products to it in the order of the rows: plain loops over small fixed
// sizes, which the compiler turns into vector instructions of the set it
// compiles the kernel for. Only different elements share a vector register,
// never terms of one sum, so every set and every tiling gives the same bits.

#include "post/normal_equations.hpp"

#include <omp.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace korva {

namespace {

constexpr std::size_t panel_rows = 256; // rows packed at a time: a sliver of G stays in the first-level cache
constexpr std::size_t tile = 128;       // the side of a tile of N: a multiple of every set's MR and NR

std::size_t padded(std::size_t cols, std::size_t width) { return (cols + width - 1) / width * width; }

// Columns [0, cols) of rows k0 .. k0 + kc as slivers of `width` columns,
// sliver s at out[s * kc * width], zero beyond cols; scaled by w when given.
void pack_sliver(const weighted_rows& b, std::size_t k0, std::size_t kc, std::size_t width, std::size_t s, bool scaled,
                 double* out) {
  const std::size_t c0 = s * width;
  const std::size_t nc = std::min(width, b.cols - c0);
  double* o = out + s * kc * width;
  for (std::size_t k = 0; k < kc; ++k) {
    const double* row = b.g.data() + (k0 + k) * b.stride + c0;
    const double wk = scaled ? b.w[k0 + k] : 1.0;
    for (std::size_t c = 0; c < nc; ++c) o[c] = scaled ? wk * row[c] : row[c];
    for (std::size_t c = nc; c < width; ++c) o[c] = 0.0;
    o += width;
  }
}

struct tile_job {
  const double* a; // packed w∘G, slivers of MR
  const double* b; // packed G, slivers of NR
  std::size_t kc;
  std::size_t i0, i1, j0, j1; // the tile's rows and columns of N (within cols)
  double* n;
  std::size_t m;   // the side of the part of N updated
  std::size_t ldn; // N's row stride
};

// The MR x NR part of N at (i, j): loaded, the panel's products added row
// after row, stored; the parts beyond m are zero and not stored.
template <int MR, int NR>
[[gnu::always_inline]] inline void micro(const tile_job& t, const double* as, const double* bs, std::size_t i,
                                         std::size_t j) {
  const std::size_t ni = std::min<std::size_t>(MR, t.m - i), nj = std::min<std::size_t>(NR, t.m - j);
  double acc[MR][NR];
  for (int a = 0; a < MR; ++a)
    for (int c = 0; c < NR; ++c)
      acc[a][c] = (std::size_t(a) < ni && std::size_t(c) < nj) ? t.n[(i + a) * t.ldn + j + c] : 0.0;
  for (std::size_t k = 0; k < t.kc; ++k) {
    const double* ak = as + k * MR;
    const double* bk = bs + k * NR;
    for (int a = 0; a < MR; ++a)
      for (int c = 0; c < NR; ++c) acc[a][c] += ak[a] * bk[c];
  }
  for (std::size_t a = 0; a < ni; ++a)
    for (std::size_t c = 0; c < nj; ++c) t.n[(i + a) * t.ldn + j + c] = acc[a][c];
}

// A tile: column slivers outside (one sliver of G is reused by every row
// sliver), only the parts that reach the upper triangle.
template <int MR, int NR>
[[gnu::always_inline]] inline void tile_product(const tile_job& t) {
  for (std::size_t j = t.j0; j < t.j1; j += NR) {
    const double* bs = t.b + (j / NR) * t.kc * NR;
    for (std::size_t i = t.i0; i < t.i1 && i < j + NR; i += MR) micro<MR, NR>(t, t.a + (i / MR) * t.kc * MR, bs, i, j);
  }
}

void tiles_generic(const tile_job& t) { tile_product<4, 4>(t); }
[[gnu::target("avx2")]] void tiles_avx2(const tile_job& t) { tile_product<4, 8>(t); }
[[gnu::target("avx512f")]] void tiles_avx512(const tile_job& t) { tile_product<4, 8>(t); }

struct kernel {
  void (*tiles)(const tile_job&);
  std::size_t mr, nr;
};

kernel kernel_of(product_set s) {
  switch (s) {
  case product_set::generic: return {tiles_generic, 4, 4};
  case product_set::avx2: return {tiles_avx2, 4, 8};
  case product_set::avx512: return {tiles_avx512, 4, 8};
  }
  return {tiles_generic, 4, 4};
}

void check(const weighted_rows& b, std::span<double> n, std::span<double> r) {
  auto fail = [](const std::string& what) { throw std::invalid_argument("add_normal_equations: " + what); };
  if (b.stride < b.cols) fail("row stride " + std::to_string(b.stride) + " < cols " + std::to_string(b.cols));
  if (b.rows > 0 && b.g.size() < (b.rows - 1) * b.stride + b.cols)
    fail("G holds " + std::to_string(b.g.size()) + " values, fewer than " + std::to_string(b.rows) + " rows need");
  if (b.w.size() != b.rows) fail(std::to_string(b.w.size()) + " weights for " + std::to_string(b.rows) + " rows");
  if (!b.d.empty() && b.d.size() != b.rows)
    fail(std::to_string(b.d.size()) + " data for " + std::to_string(b.rows) + " rows");
  if (n.size() != b.cols * b.cols)
    fail("N holds " + std::to_string(n.size()) + " values, not " + std::to_string(b.cols) + " squared");
  if (!b.d.empty() && r.size() != b.cols)
    fail("r holds " + std::to_string(r.size()) + " values, not " + std::to_string(b.cols));
}

} // namespace

bool product_set_available(product_set s) {
  switch (s) {
  case product_set::generic: return true;
  case product_set::avx2: return __builtin_cpu_supports("avx2");
  case product_set::avx512: return __builtin_cpu_supports("avx512f");
  }
  return false;
}

product_set widest_product_set() {
  return product_set_available(product_set::avx512) ? product_set::avx512
         : product_set_available(product_set::avx2) ? product_set::avx2
                                                    : product_set::generic;
}

namespace {

// n (m x m within rows of stride ldn) += bᵀ diag(w) b on its upper triangle,
// the lower one mirrored when asked; r += bᵀ diag(w) d when there are data.
void accumulate(const weighted_rows& b, double* n, std::size_t ldn, std::span<double> r, int threads, product_set set,
                bool mirror) {
  const std::size_t m = b.cols;
  if (m == 0 || b.rows == 0) return;
  const kernel kern = kernel_of(set);
  const std::size_t kc_max = std::min(panel_rows, b.rows);
  std::vector<double> pa(padded(m, kern.mr) * kc_max), pb(padded(m, kern.nr) * kc_max);
  const std::size_t sa = padded(m, kern.mr) / kern.mr, sb = padded(m, kern.nr) / kern.nr;
  const std::size_t nt = (m + tile - 1) / tile;
  std::vector<std::pair<std::size_t, std::size_t>> pairs;
  for (std::size_t ti = 0; ti < nt; ++ti)
    for (std::size_t tj = ti; tj < nt; ++tj) pairs.emplace_back(ti, tj);
  const auto np = static_cast<std::ptrdiff_t>(pairs.size());
  const bool data = !b.d.empty();
  // No more threads than tiles: a small product is not worth waking a team.
  const int team = static_cast<int>(std::min<std::ptrdiff_t>(threads > 0 ? threads : omp_get_max_threads(), np));

#pragma omp parallel num_threads(team)
  {
    for (std::size_t k0 = 0; k0 < b.rows; k0 += panel_rows) {
      const std::size_t kc = std::min(panel_rows, b.rows - k0);
#pragma omp for schedule(static)
      for (std::size_t s = 0; s < sa; ++s) pack_sliver(b, k0, kc, kern.mr, s, true, pa.data());
#pragma omp for schedule(static)
      for (std::size_t s = 0; s < sb; ++s) pack_sliver(b, k0, kc, kern.nr, s, false, pb.data());
      if (data) {
#pragma omp for schedule(static) nowait
        for (std::size_t i = 0; i < m; ++i) {
          const double* as = pa.data() + (i / kern.mr) * kc * kern.mr + i % kern.mr;
          double s = r[i];
          for (std::size_t k = 0; k < kc; ++k) s += as[k * kern.mr] * b.d[k0 + k];
          r[i] = s;
        }
      }
#pragma omp for schedule(dynamic)
      for (std::ptrdiff_t p = 0; p < np; ++p) {
        const auto [ti, tj] = pairs[static_cast<std::size_t>(p)];
        const tile_job job{pa.data(),
                           pb.data(),
                           kc,
                           ti * tile,
                           std::min(m, ti * tile + tile),
                           tj * tile,
                           std::min(m, tj * tile + tile),
                           n,
                           m,
                           ldn};
        kern.tiles(job);
      }
    }
    if (mirror) {
      // The lower triangle a copy of the upper, in tiles for the caches.
#pragma omp for schedule(dynamic)
      for (std::ptrdiff_t p = 0; p < np; ++p) {
        const auto [ti, tj] = pairs[static_cast<std::size_t>(p)];
        for (std::size_t i = ti * tile; i < std::min(m, ti * tile + tile); ++i)
          for (std::size_t j = std::max(i + 1, tj * tile); j < std::min(m, tj * tile + tile); ++j)
            n[j * ldn + i] = n[i * ldn + j];
      }
    }
  }
}

} // namespace

void add_normal_equations(const weighted_rows& b, std::span<double> n, std::span<double> r, int threads,
                          product_set set) {
  check(b, n, r);
  if (!product_set_available(set)) throw std::invalid_argument("add_normal_equations: the processor lacks the set");
  accumulate(b, n.data(), b.cols, r, threads, set, true);
}

std::size_t cholesky_upper(std::span<double> a, std::size_t m, int threads, product_set set) {
  if (a.size() != m * m)
    throw std::invalid_argument("cholesky_upper: the matrix holds " + std::to_string(a.size()) + " values, not " +
                                std::to_string(m) + " squared");
  if (!product_set_available(set)) throw std::invalid_argument("cholesky_upper: the processor lacks the set");
  const int team = threads > 0 ? threads : omp_get_max_threads();
  double* u = a.data();
  constexpr std::size_t nb = panel_rows;
  for (std::size_t k0 = 0; k0 < m; k0 += nb) {
    const std::size_t k1 = std::min(m, k0 + nb);
    // The block row k0 .. k1, right-looking: row i divided by its pivot,
    // then taken from the rows below it, column by column independent, so
    // the columns right of the diagonal block are shared out.
    for (std::size_t i = k0; i < k1; ++i) {
      const double pivot = u[i * m + i];
      if (!(pivot > 0) || !std::isfinite(pivot)) return i;
      const double root = std::sqrt(pivot);
      u[i * m + i] = root;
      for (std::size_t j = i + 1; j < k1; ++j) u[i * m + j] /= root;
      for (std::size_t p = i + 1; p < k1; ++p)
        for (std::size_t j = p; j < k1; ++j) u[p * m + j] -= u[i * m + p] * u[i * m + j];
    }
    const std::size_t width = m - k1;
    const std::size_t chunks = (width + 63) / 64;
#pragma omp parallel for schedule(static) num_threads(std::max <int>(1, std::min <int>(team, int(chunks))))
    for (std::size_t c = 0; c < chunks; ++c) {
      const std::size_t j0 = k1 + c * 64, j1 = std::min(m, j0 + 64);
      for (std::size_t i = k0; i < k1; ++i) {
        const double root = u[i * m + i];
        for (std::size_t j = j0; j < j1; ++j) u[i * m + j] /= root;
        for (std::size_t p = i + 1; p < k1; ++p) {
          const double f = u[i * m + p];
          for (std::size_t j = j0; j < j1; ++j) u[p * m + j] -= f * u[i * m + j];
        }
      }
    }
    if (width == 0) continue;
    // The rest: A22 - U12ᵀU12, the rows of the block row as the rows of the
    // product with weight -1 ((-1 · u_ki) u_kj is -(u_ki u_kj) exactly).
    const std::vector<double> minus_one(k1 - k0, -1.0);
    const weighted_rows rows{{u + k0 * m + k1, (k1 - k0 - 1) * m + width}, k1 - k0, width, m, minus_one, {}};
    accumulate(rows, u + k1 * m + k1, m, {}, team, set, false);
  }
  for (std::size_t i = 1; i < m; ++i)
    for (std::size_t j = 0; j < i; ++j) u[i * m + j] = 0.0;
  return m;
}

void inverse_from_cholesky(std::span<const double> u, std::size_t m, std::span<double> out, int threads,
                           product_set set) {
  if (u.size() != m * m || out.size() != m * m)
    throw std::invalid_argument("inverse_from_cholesky: the factor and the inverse must hold " + std::to_string(m) +
                                " squared values, not " + std::to_string(u.size()) + " and " +
                                std::to_string(out.size()));
  if (!product_set_available(set)) throw std::invalid_argument("inverse_from_cholesky: the processor lacks the set");
  const int team = threads > 0 ? threads : omp_get_max_threads();
  // Y = U⁻ᵀ, lower triangular: row j of Y is column j of U⁻¹, the solution
  // of U x = e_j by back substitution; a few columns at a time share the
  // reading of U, each column's sums in the order of the rows.
  constexpr std::size_t cb = 8;
  std::vector<double> y(m * m, 0.0);
  const std::size_t blocks = (m + cb - 1) / cb;
#pragma omp parallel for schedule(dynamic) num_threads(std::max <int>(1, std::min <int>(team, int(blocks))))
  for (std::size_t b = 0; b < blocks; ++b) {
    const std::size_t j0 = b * cb, j1 = std::min(m, j0 + cb);
    std::vector<double> x(j1 * cb, 0.0);
    for (std::size_t i = j1; i-- > 0;) {
      double s[cb] = {};
      for (std::size_t l = i + 1; l < j1; ++l) {
        const double f = u[i * m + l];
        for (std::size_t c = 0; c < cb; ++c) s[c] += f * x[l * cb + c];
      }
      for (std::size_t c = 0; c < j1 - j0; ++c) {
        const std::size_t j = j0 + c;
        x[i * cb + c] = i > j ? 0.0 : ((i == j ? 1.0 : 0.0) - s[c]) / u[i * m + i];
      }
    }
    for (std::size_t c = 0; c < j1 - j0; ++c)
      for (std::size_t i = 0; i <= j0 + c; ++i) y[(j0 + c) * m + i] = x[i * cb + c];
  }
  // (UᵀU)⁻¹ = U⁻¹U⁻ᵀ = YᵀY: the normal equations of the rows of Y.
  const std::vector<double> ones(m, 1.0);
  std::fill(out.begin(), out.end(), 0.0);
  const weighted_rows rows{y, m, m, m, ones, {}};
  accumulate(rows, out.data(), m, {}, team, set, true);
}

} // namespace korva
