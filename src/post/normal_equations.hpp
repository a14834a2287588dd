#pragma once
// The weighted normal equations of a least-squares problem, accumulated block
// by block of data rows: N += Gᵀ diag(w) G and r += Gᵀ diag(w) d. With the
// rows of a Green matrix as G, the weights 1/σ² of independent observations
// (or the whitened rows of correlated ones with w = 1), N is the matrix of
// the normal equations of a slip inversion and r their right-hand side.
//
// Every element is summed in one fixed order, whatever the threads, the
// tiling or the instruction set: N(i, j) starts from its value on entry and
// adds (w_k G(k, i)) G(k, j) for k = 0, 1, ... in turn (r(i) adds
// (w_k G(k, i)) d_k), without fused multiply-adds. So the bits are those of
// the plain loop in that order, on one thread or many and on every set, and
// a matrix accumulated in several blocks is the same bits as one block of
// all the rows.

#include <cstddef>
#include <span>

namespace korva {

// The instruction sets of the product's microkernel; all give the same bits.
enum class product_set { generic, avx2, avx512 };

bool product_set_available(product_set s);
product_set widest_product_set();

struct weighted_rows {
  std::span<const double> g; // rows x cols, row-major, row k at g[k * stride]
  std::size_t rows = 0;
  std::size_t cols = 0;
  std::size_t stride = 0;    // >= cols
  std::span<const double> w; // rows weights
  std::span<const double> d; // rows data, or empty (r is then left alone)
};

// Adds the block's products to n (cols x cols, row-major, symmetric: both
// triangles are written, the lower one a copy of the upper) and, when the
// block has data, to r (cols). threads <= 0: the OpenMP default team.
// Throws std::invalid_argument when the sizes do not fit.
void add_normal_equations(const weighted_rows& block, std::span<double> n, std::span<double> r, int threads = 0,
                          product_set set = widest_product_set());

// The Cholesky factor of a symmetric positive definite m x m matrix (row-major,
// its upper triangle read): a = UᵀU, U written over the upper triangle and
// the lower one set to zero. In blocks of rows, the rest of the matrix
// updated by the product above (the same tiles, threads and bits): each
// element sees its terms in the order of the plain right-looking loop, so
// the factor is that loop's bits at any thread count and on every set.
// Returns m, or the row whose pivot is not positive (a then partly
// overwritten). Throws std::invalid_argument when a is not m x m.
std::size_t cholesky_upper(std::span<double> a, std::size_t m, int threads = 0, product_set set = widest_product_set());

// The inverse of a = UᵀU from its upper factor U (m x m, row-major, zero
// below the diagonal), into out (m x m, symmetric): the columns of U⁻¹ by back
// substitution, then U⁻¹U⁻ᵀ by the product above, on all cores, the same bits
// at any thread count. Throws std::invalid_argument when the sizes differ.
void inverse_from_cholesky(std::span<const double> u, std::size_t m, std::span<double> out, int threads = 0,
                           product_set set = widest_product_set());

} // namespace korva
