// The weighted normal equations N += Gᵀ diag(w) G, r += Gᵀ diag(w) d: against
// the sums in long double, and bit for bit against the plain loop in the
// kernel's order of terms, on one thread and many, on every instruction set
// the processor has, and accumulated in blocks.

#include <gtest/gtest.h>

#include <omp.h>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "helpers.hpp"
#include "post/normal_equations.hpp"

namespace korva {
namespace {

struct problem {
  std::size_t rows, cols, stride;
  std::vector<double> g, w, d, n0, r0;
};

// Rows of mixed sign and magnitude (weights over six decades, as 1/σ² of
// GNSS and InSAR together), and a nonzero starting N and r.
problem make(std::size_t rows, std::size_t cols, std::size_t stride, std::uint64_t seed) {
  test::numbers u(seed);
  problem p{rows, cols, stride, {}, {}, {}, {}, {}};
  p.g.resize(rows * stride);
  for (double& x : p.g) x = u.between(-1, 1) * std::pow(10.0, u.between(-3, 0));
  for (std::size_t k = 0; k < rows; ++k) p.w.push_back(std::pow(10.0, u.between(0, 6)));
  for (std::size_t k = 0; k < rows; ++k) p.d.push_back(u.between(-1, 1));
  p.n0.resize(cols * cols);
  for (std::size_t i = 0; i < cols; ++i)
    for (std::size_t j = i; j < cols; ++j) p.n0[i * cols + j] = p.n0[j * cols + i] = u.between(-1, 1);
  for (std::size_t i = 0; i < cols; ++i) p.r0.push_back(u.between(-1, 1));
  return p;
}

weighted_rows rows_of(const problem& p, std::size_t k0, std::size_t k1) {
  return {std::span<const double>(p.g).subspan(k0 * p.stride, (k1 - k0) * p.stride),
          k1 - k0,
          p.cols,
          p.stride,
          std::span<const double>(p.w).subspan(k0, k1 - k0),
          std::span<const double>(p.d).subspan(k0, k1 - k0)};
}

struct result {
  std::vector<double> n, r;
};

result kernel(const problem& p, int threads, product_set set, std::vector<std::size_t> cuts = {}) {
  result out{p.n0, p.r0};
  cuts.insert(cuts.begin(), 0);
  cuts.push_back(p.rows);
  for (std::size_t c = 0; c + 1 < cuts.size(); ++c)
    add_normal_equations(rows_of(p, cuts[c], cuts[c + 1]), out.n, out.r, threads, set);
  return out;
}

// The plain loop in the kernel's order: each element from its start, the
// rows in turn, the term (w_k g_ki) g_kj; the upper triangle mirrored.
result plain(const problem& p) {
  result out{p.n0, p.r0};
  const std::size_t m = p.cols;
  for (std::size_t i = 0; i < m; ++i) {
    for (std::size_t j = i; j < m; ++j) {
      double s = out.n[i * m + j];
      for (std::size_t k = 0; k < p.rows; ++k) s += (p.w[k] * p.g[k * p.stride + i]) * p.g[k * p.stride + j];
      out.n[i * m + j] = out.n[j * m + i] = s;
    }
    double s = out.r[i];
    for (std::size_t k = 0; k < p.rows; ++k) s += (p.w[k] * p.g[k * p.stride + i]) * p.d[k];
    out.r[i] = s;
  }
  return out;
}

bool same_bits(const std::vector<double>& a, const std::vector<double>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}

const product_set all_sets[] = {product_set::generic, product_set::avx2, product_set::avx512};
const char* name_of(product_set s) {
  return s == product_set::generic ? "generic" : s == product_set::avx2 ? "avx2" : "avx512";
}

// Shapes around the kernel's sizes: fewer rows than a panel and several
// panels with a short last one, columns below one microkernel, between its
// widths, across tiles of 128, and a row stride wider than the columns (a
// block of a larger matrix).
struct shape {
  std::size_t rows, cols, stride;
};
const shape shapes[] = {{1, 1, 1},     {7, 3, 3},       {40, 17, 17},  {300, 5, 9},
                        {257, 64, 64}, {530, 131, 140}, {90, 260, 263}};

TEST(NormalEquations, SumsAgainstLongDouble) {
  for (const shape& s : shapes) {
    const problem p = make(s.rows, s.cols, s.stride, 11 + s.rows);
    const result got = kernel(p, 0, widest_product_set());
    const std::size_t m = p.cols;
    for (std::size_t i = 0; i < m; ++i) {
      for (std::size_t j = 0; j < m; ++j) {
        long double sum = p.n0[i * m + j], size = std::fabs(p.n0[i * m + j]);
        for (std::size_t k = 0; k < p.rows; ++k) {
          const long double t = static_cast<long double>(p.w[k]) * p.g[k * s.stride + i] * p.g[k * s.stride + j];
          sum += t;
          size += std::fabs(t);
        }
        // Rounding of a sequential sum: at most (rows + 2) ulps of the sum of magnitudes.
        const double bound = static_cast<double>(size) * 0x1p-52 * static_cast<double>(p.rows + 2);
        ASSERT_NEAR(got.n[i * m + j], static_cast<double>(sum), bound) << s.rows << "x" << m << " at " << i << "," << j;
        ASSERT_EQ(got.n[i * m + j], got.n[j * m + i]) << "not symmetric at " << i << "," << j;
      }
      long double sum = p.r0[i], size = std::fabs(p.r0[i]);
      for (std::size_t k = 0; k < p.rows; ++k) {
        const long double t = static_cast<long double>(p.w[k]) * p.g[k * s.stride + i] * p.d[k];
        sum += t;
        size += std::fabs(t);
      }
      ASSERT_NEAR(got.r[i], static_cast<double>(sum), static_cast<double>(size) * 0x1p-52 * double(p.rows + 2))
          << s.rows << "x" << m << " r at " << i;
    }
  }
}

// The same bits as the plain loop whatever the set, the threads and the
// blocks: the order of every sum is fixed.
TEST(NormalEquations, BitsOfThePlainLoopOnEverySetThreadCountAndBlocking) {
  const int many = std::max(4, omp_get_num_procs());
  for (const shape& s : shapes) {
    const problem p = make(s.rows, s.cols, s.stride, 5 + s.cols);
    const result want = plain(p);
    for (product_set set : all_sets) {
      if (!product_set_available(set)) continue; // the processor lacks it: path not tested here
      for (int threads : {1, 3, many}) {
        const result got = kernel(p, threads, set);
        EXPECT_TRUE(same_bits(got.n, want.n))
            << name_of(set) << " " << threads << " threads " << s.rows << "x" << s.cols;
        EXPECT_TRUE(same_bits(got.r, want.r))
            << name_of(set) << " " << threads << " threads " << s.rows << "x" << s.cols;
      }
      if (s.rows >= 7) {
        const result blocks = kernel(p, many, set, {1, s.rows / 3, s.rows / 3 + 1, s.rows - 2});
        EXPECT_TRUE(same_bits(blocks.n, want.n)) << name_of(set) << " in blocks " << s.rows << "x" << s.cols;
        EXPECT_TRUE(same_bits(blocks.r, want.r)) << name_of(set) << " in blocks " << s.rows << "x" << s.cols;
      }
    }
  }
}

TEST(NormalEquations, WithoutDataLeavesRAlone) {
  problem p = make(20, 6, 6, 3);
  weighted_rows b = rows_of(p, 0, 20);
  b.d = {};
  std::vector<double> n(36, 0.0);
  add_normal_equations(b, n, {});
  const result want = plain(p);
  for (std::size_t i = 0; i < 6; ++i)
    for (std::size_t j = 0; j < 6; ++j) EXPECT_NEAR(n[i * 6 + j], want.n[i * 6 + j] - p.n0[i * 6 + j], 1e-9);
}

TEST(NormalEquations, RefusesSizesThatDoNotFit) {
  const problem p = make(10, 4, 4, 1);
  std::vector<double> n(16), r(4), small(15);
  weighted_rows b = rows_of(p, 0, 10);
  EXPECT_THROW(add_normal_equations(b, small, r), std::invalid_argument);
  EXPECT_THROW(add_normal_equations(b, n, std::span<double>(r).first(3)), std::invalid_argument);
  weighted_rows few_weights = b;
  few_weights.w = few_weights.w.first(9);
  EXPECT_THROW(add_normal_equations(few_weights, n, r), std::invalid_argument);
  weighted_rows short_g = b;
  short_g.g = short_g.g.first(39);
  EXPECT_THROW(add_normal_equations(short_g, n, r), std::invalid_argument);
  weighted_rows narrow = b;
  narrow.stride = 3;
  EXPECT_THROW(add_normal_equations(narrow, n, r), std::invalid_argument);
}

// A symmetric positive definite matrix: BᵀB + I for a random B, m x m.
std::vector<double> positive_definite(std::size_t m, std::uint64_t seed) {
  test::numbers u(seed);
  std::vector<double> b(m * m), a(m * m);
  for (double& x : b) x = u.between(-1, 1);
  for (std::size_t i = 0; i < m; ++i)
    for (std::size_t j = i; j < m; ++j) {
      double s = i == j ? 1.0 : 0.0;
      for (std::size_t k = 0; k < m; ++k) s += b[k * m + i] * b[k * m + j];
      a[i * m + j] = a[j * m + i] = s;
    }
  return a;
}

// The plain right-looking loop: row i divided by the root of its pivot, then
// taken from every row below it.
std::vector<double> plain_cholesky(std::vector<double> u, std::size_t m) {
  for (std::size_t i = 0; i < m; ++i) {
    u[i * m + i] = std::sqrt(u[i * m + i]);
    for (std::size_t j = i + 1; j < m; ++j) u[i * m + j] /= u[i * m + i];
    for (std::size_t p = i + 1; p < m; ++p)
      for (std::size_t j = p; j < m; ++j) u[p * m + j] -= u[i * m + p] * u[i * m + j];
  }
  for (std::size_t i = 1; i < m; ++i)
    for (std::size_t j = 0; j < i; ++j) u[i * m + j] = 0.0;
  return u;
}

// Sizes within one block of rows, across tiles of 128 and across blocks of 256.
TEST(NormalEquations, CholeskyIsThePlainLoopsBitsAndRebuildsTheMatrix) {
  const int many = std::max(4, omp_get_num_procs());
  for (std::size_t m : {1, 6, 131, 300, 530}) {
    const std::vector<double> a = positive_definite(m, 40 + m);
    const std::vector<double> want = plain_cholesky(a, m);
    for (product_set set : all_sets) {
      if (!product_set_available(set)) continue; // the processor lacks it: path not tested here
      for (int threads : {1, many}) {
        std::vector<double> u = a;
        ASSERT_EQ(cholesky_upper(u, m, threads, set), m);
        EXPECT_TRUE(same_bits(u, want)) << name_of(set) << " " << threads << " threads, m = " << m;
      }
    }
    // UᵀU against the matrix, in long double: backward stable to a few
    // ulps of m times the diagonal.
    double largest = 0;
    for (std::size_t i = 0; i < m; ++i) largest = std::max(largest, a[i * m + i]);
    double worst = 0;
    for (std::size_t i = 0; i < m; ++i)
      for (std::size_t j = i; j < m; ++j) {
        long double s = 0;
        for (std::size_t k = 0; k <= i; ++k) s += static_cast<long double>(want[k * m + i]) * want[k * m + j];
        worst = std::max(worst, std::fabs(static_cast<double>(s) - a[i * m + j]));
      }
    EXPECT_LE(worst, 4.0 * static_cast<double>(m) * 0x1p-52 * largest) << "m = " << m;
  }
}

TEST(NormalEquations, CholeskyNamesTheFirstPivotThatIsNotPositive) {
  // Positive definite but for row 200 (a zero on the diagonal of a diagonal
  // matrix), and a matrix whose third row repeats the first two's sum.
  std::vector<double> d(300 * 300, 0.0);
  for (std::size_t i = 0; i < 300; ++i) d[i * 300 + i] = i == 200 ? 0.0 : 1.0 + static_cast<double>(i);
  EXPECT_EQ(cholesky_upper(d, 300), 200u);
  std::vector<double> rank2 = {2, 1, 3, 1, 2, 3, 3, 3, 6};
  EXPECT_EQ(cholesky_upper(rank2, 3), 2u);
  std::vector<double> wrong(8);
  EXPECT_THROW(cholesky_upper(wrong, 3), std::invalid_argument);
}

// The inverse times the matrix is the identity (the matrices are BᵀB + I of a
// uniform B: condition numbers of a few hundred to a few thousand), the
// inverse is symmetric and has the same bits on one thread and many.
TEST(NormalEquations, InverseFromTheFactorTimesTheMatrixIsTheIdentity) {
  const int many = std::max(4, omp_get_num_procs());
  for (std::size_t m : {1, 9, 131, 300}) {
    const std::vector<double> a = positive_definite(m, 70 + m);
    std::vector<double> u = a;
    ASSERT_EQ(cholesky_upper(u, m), m);
    std::vector<double> inv(m * m), again(m * m);
    inverse_from_cholesky(u, m, inv, 1);
    inverse_from_cholesky(u, m, again, many);
    EXPECT_TRUE(same_bits(inv, again)) << "m = " << m;
    double worst = 0;
    for (std::size_t i = 0; i < m; ++i)
      for (std::size_t j = 0; j < m; ++j) {
        ASSERT_EQ(inv[i * m + j], inv[j * m + i]) << "not symmetric at " << i << "," << j;
        long double s = 0;
        for (std::size_t k = 0; k < m; ++k) s += static_cast<long double>(a[i * m + k]) * inv[k * m + j];
        worst = std::max(worst, std::fabs(static_cast<double>(s) - (i == j ? 1.0 : 0.0)));
      }
    EXPECT_LE(worst, 1e-10) << "m = " << m;
  }
  std::vector<double> u(9), out(8);
  EXPECT_THROW(inverse_from_cholesky(u, 3, out), std::invalid_argument);
}

} // namespace
} // namespace korva
