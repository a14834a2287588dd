#pragma once
// The evaluation of dc3d for the stations in the lanes (okada/dc3d_block.hpp),
// compiled in each lane region (okada/lanes/region.hpp). Each step is the
// one-station form of the evaluation (the reference is
// tests/okada/literal_dc3d.cpp), its decisions taken lane by lane.

#ifndef KORVA_LANE_REGION
#error "okada/dc3d_lanes.hpp belongs inside a lane region (okada/lanes/region.hpp)"
#endif

#include "okada/dc3d_block.hpp"
#include "okada/dccon.hpp"
#include "okada/dccon_lanes.hpp"
#include "okada/kernels_finite.hpp"
#include "okada/lanes/ops.hpp"

namespace korva {

namespace dc3d_detail {

// The offsets xi along strike and q from the plane below single-precision 1e-6
// (9.999999974752427e-07) are exactly 0 (q only for a station on the fault
// itself, on_fault): a station that close to the fault is on it. The offset eta up the dip is kept as it is: replacing it by 0 moves
// the station along the dip, which for a dipping fault (and for a vertical one
// whose edge is within 1e-6 of the surface) moves the real source's and the
// image's views of a station at the surface apart vertically; beside a surface
// trace their terms in 1/distance then no longer cancel (at 89.9999 degrees a
// strain 1 cm from the trace was off by half). Nothing needs the zero: a
// station on an edge lies in its band, one on the prolongation of an edge takes
// the reflected forms.
inline constexpr double eps = static_cast<double>(1e-6f);
// The station constants then replace xi and q below double-precision 1e-6 by
// 0 as well, before their first use by any corner.
inline constexpr double tiny = 1e-6;

// Coordinates of the stations relative to one source block (the real source
// or its image): the two up-dip corner offsets and the distance from the
// fault plane, with the masks of the reflected forms for the corners of an
// edge beyond its negative end (where R + xi or R + et may vanish).
template <class L>
struct block {
  lanes_t<L> et[2];
  lanes_t<L> q;
  mask_t<L> kxi[2];
  mask_t<L> ket[2];
};

// d is depth + z for the real source and depth - z for its image; q is the
// distance from the plane as it is (the snap onto the fault is on_fault's).
template <class L>
[[gnu::always_inline]] inline block<L> block_coordinates(lanes_t<L> y, lanes_t<L> d, const finite_source& s) {
  block<L> b;
  const lanes_t<L> p = y * s.c0.cd + d * s.c0.sd;
  b.q = y * s.c0.sd - d * s.c0.cd;
  b.et[0] = p - s.aw1;
  b.et[1] = p - s.aw2;
  return b;
}

// The lanes whose station lies on the fault itself: nearer to its plane than
// `within` and with its projection onto the plane on the rectangle. Only
// there does the snap q = 0 apply (the mean of the two sides). A station
// beside a surface trace whose projection falls beyond the trace is no
// nearer than its distance to the trace, whatever its distance from the
// plane: at 3 um from the trace of a 1 m fault dipping 10 degrees it is
// 0.5 um from the plane, and snapping it gave strains 1e5 times too large.
template <class L>
[[gnu::always_inline]] inline mask_t<L> on_fault(const lanes_t<L> xi[2], const block<L>& b, double within) {
  return (abs<L>(b.q) < within) & (min<L>(xi[0], xi[1]) <= 0) & (max<L>(xi[0], xi[1]) >= 0) &
         (min<L>(b.et[0], b.et[1]) <= 0) & (max<L>(b.et[0], b.et[1]) >= 0);
}

// A station within a few single-precision units of the rectangle's scale
// (the largest of its corner offsets, its length and width) from one of its
// edges is on it: the station and the rectangle reach the kernels in single
// precision, so nearer than that the side of the edge the station lies on is
// not known (a strike of 90 degrees, through the single-precision degree
// factor, alone moves a station on the trace of a 1000 km fault 1 cm off it).
// |q| and the offset across the edge within the band, the offset along the
// edge within the edge widened by the band.
template <class L>
[[gnu::always_inline]] inline mask_t<L> near_edge(const lanes_t<L> xi[2], const block<L>& b, double length,
                                                  double width) {
  using V = lanes_t<L>;
  const V ax0 = abs<L>(xi[0]), ax1 = abs<L>(xi[1]), ae0 = abs<L>(b.et[0]), ae1 = abs<L>(b.et[1]);
  const V aq = abs<L>(b.q);
  const V scale =
      max<L>(max<L>(max<L>(max<L>(max<L>(ax0, ax1), ae0), ae1), aq), splat<L>(length < width ? width : length));
  const V tol = max<L>(edge_band * scale, splat<L>(edge_band_floor));
  const mask_t<L> along_xi = (min<L>(ae0, ae1) <= tol) & (min<L>(xi[0], xi[1]) <= tol) & (max<L>(xi[0], xi[1]) >= -tol);
  const mask_t<L> along_et =
      (min<L>(ax0, ax1) <= tol) & (min<L>(b.et[0], b.et[1]) <= tol) & (max<L>(b.et[0], b.et[1]) >= -tol);
  return ~(aq > tol) & (along_xi | along_et);
}

// The two corners of an edge beyond its negative xi end take the reflected
// forms (okada/dccon.hpp) where R + xi of the farther corner vanishes (below
// single-precision 1e-6) or cancels; likewise for et. The square root is
// formed only when a lane may need it: where R + xi does not cancel
// (rho^2 >= 2^-12 xi^2) it is at least |xi| 2^-13 (1 - 2^-8) after the
// roundings, above 1e-6 for |xi| >= 0.01, so there the flag is the
// cancellation's alone.
template <class L>
[[gnu::always_inline]] inline mask_t<L> reflect(mask_t<L> behind, lanes_t<L> m, lanes_t<L> rho2) {
  const mask_t<L> cancels = rho2 < cancel_ratio * (m * m);
  const mask_t<L> near = behind & (m > -0.01);
  if (!L::any(near)) return behind & cancels;
  return behind & ((L::sqrt(m * m + rho2) + m < eps) | cancels);
}

// A line along the dip (finite_source::double_far_end) takes the reflected
// forms wherever both xi are negative: its field is the difference of two
// corners eps apart, which magnifies any loss in R + xi by distance/eps
// (at 30 widths behind the line the direct sum R + xi alone left 1e-2 of the
// field), and the reflected forms lose nothing there.
template <class L>
[[gnu::always_inline]] inline void set_flags(const lanes_t<L> xi[2], block<L>& b, bool reflect_behind) {
  using V = lanes_t<L>;
  const V q2 = b.q * b.q;
  b.kxi[0] = b.kxi[1] = b.ket[0] = b.ket[1] = mask_t<L>{};
  const mask_t<L> behind_xi = (xi[0] < 0) & (xi[1] < 0);
  if (reflect_behind) {
    b.kxi[0] = b.kxi[1] = behind_xi;
  } else if (L::any(behind_xi)) {
    const V xm = min<L>(xi[0], xi[1]);
    for (int k = 0; k < 2; ++k) b.kxi[k] = reflect<L>(behind_xi, xm, b.et[k] * b.et[k] + q2);
  }
  const mask_t<L> behind_et = (b.et[0] < 0) & (b.et[1] < 0);
  if (L::any(behind_et)) {
    const V em = min<L>(b.et[0], b.et[1]);
    for (int j = 0; j < 2; ++j) b.ket[j] = reflect<L>(behind_et, em, xi[j] * xi[j] + q2);
  }
}

// du of one corner of the real source: A turned back from the dip frame.
template <class L>
[[gnu::always_inline]] inline lanes12<L> real_rule(const lanes12<L>& a, double sd, double cd) {
  lanes12<L> du;
  for (int t = 0; t < 9; t += 3) {
    du[t] = -a[t];
    du[t + 1] = -a[t + 1] * cd + a[t + 2] * sd;
    du[t + 2] = -a[t + 1] * sd - a[t + 2] * cd;
  }
  du[9] = a[9];
  du[10] = a[10] * cd - a[11] * sd;
  du[11] = a[10] * sd + a[11] * cd;
  return du;
}

// du of one corner of the image source: A + B + z C turned back, and the z
// derivative of the factor z in z C.
template <class L>
[[gnu::always_inline]] inline lanes12<L> image_rule(const lanes12<L>& a, const lanes12<L>& bb, const lanes12<L>& c,
                                                    lanes_t<L> zz, double sd, double cd) {
  lanes12<L> du;
  for (int t = 0; t < 12; t += 3) {
    const lanes_t<L> s0 = a[t] + bb[t], s1 = a[t + 1] + bb[t + 1], s2 = a[t + 2] + bb[t + 2];
    du[t] = s0 + zz * c[t];
    du[t + 1] = (s1 + zz * c[t + 1]) * cd - (s2 + zz * c[t + 2]) * sd;
    du[t + 2] = (s1 - zz * c[t + 1]) * sd + (s2 - zz * c[t + 2]) * cd;
  }
  du[9] += c[0];
  du[10] += c[1] * cd - c[2] * sd;
  du[11] -= c[1] * sd + c[2] * cd;
  return du;
}

// One block (the real source or its image): the corners (xi_j, et_k) in the
// order k = 0, 1 and j = 0, 1, summed with + for j = k and - otherwise, for
// each of the N slips (u[n]); the station constants of a corner serve them
// all. A lane with a corner at R = 0 (the band of the edges, at least 1e-6,
// has caught such a station already; kept as the last guard) or, in the
// image block, at R + dtil = 0 is marked singular.
template <class L, bool image, int N, int K>
[[gnu::always_inline]] inline void add_block(lanes12<L> (&u)[N], const lanes_t<L> xi[2], const block<L>& b,
                                             lanes_t<L> z, const finite_source& s, const slips_t<N, K>& slips,
                                             mask_t<L>& singular) {
  const c0_t& c0 = s.c0;
  for (int k = 0; k < 2; ++k) {
    for (int j = 0; j < 2; ++j) {
      basic_c2<lanes_t<L>> c2;
      dccon2_lanes<L, image>(xi[j], b.et[k], b.q, c0.sd, c0.cd, b.kxi[k], b.ket[j], c2);
      singular |= c2.r == 0;
      // R + dtil = 0 (a corner above the surface, the station straight above
      // its image) is singular too.
      if constexpr (image) singular |= (c2.dtil < 0) & (c2.xi2 + c2.ytil * c2.ytil == 0);
      const corner_terms<L, N> a = ua<L, N, K>(xi[j], b.et[k], b.q, slips, c0, c2);
      corner_terms<L, N> bb, c;
      if constexpr (image) {
        bb = ub<L, N, K>(xi[j], b.et[k], b.q, slips, c0, c2);
        c = uc<L, N, K>(xi[j], b.et[k], b.q, z, slips, c0, c2);
      }
      for (int n = 0; n < N; ++n) {
        const lanes12<L> du =
            image ? image_rule<L>(a.v[n], bb.v[n], c.v[n], z, c0.sd, c0.cd) : real_rule<L>(a.v[n], c0.sd, c0.cd);
        if (j == k) {
          for (int i = 0; i < 12; ++i) u[n][i] += du[i];
        } else {
          for (int i = 0; i < 12; ++i) u[n][i] -= du[i];
        }
      }
    }
  }
}

} // namespace dc3d_detail

// The stations of the lanes against one rectangle, for N slips on it at once
// (slips[n] = {disl1, disl2} or, with K = 3, {disl1, disl2, disl3}, which
// replace those of s), each result out[n]
// what the rectangle with that slip alone gives, bit for bit. Only the first
// `stored` of the twelve outputs are written: the rest, and the operations
// only they need, are left out. The sums and differences of single-precision
// values that the one-station form takes in single precision (x - al1,
// depth + z) are formed in double precision and rounded to single precision:
// with 53 >= 2 x 24 + 2 bits that is the same result.
template <class L, int N, int stored, int K>
[[gnu::always_inline]] inline void dc3d_lanes_of(const finite_source& s, const slips_t<N, K>& slips,
                                                 const station_lanes& st, lane_results* out) {
  using namespace dc3d_detail;
  using V = lanes_t<L>;
  const V x = load<L>(st.x), y = load<L>(st.y), z = load<L>(st.z);
  const V far_end = x - s.al2; // in single precision but for a line along the dip (finite_source)
  V xi[2] = {zero_below<L>(L::to_float(x - s.al1), eps),
             zero_below<L>(s.double_far_end ? far_end : L::to_float(far_end), eps)};
  lanes12<L> u[N];
  for (int n = 0; n < N; ++n)
    for (int i = 0; i < 12; ++i) u[n][i] = V{};

  // Real source: the full-space term A alone. A station on the fault
  // (on_fault) is moved onto its plane, q = 0.
  block<L> b = block_coordinates<L>(y, L::to_float(s.depth + z), s);
  const V q_off = b.q;
  const mask_t<L> snapped = on_fault<L>(xi, b, tiny);
  b.q = select<L>(on_fault<L>(xi, b, eps), V{}, b.q);
  mask_t<L> singular = near_edge<L>(xi, b, s.length, s.width);
  set_flags<L>(xi, b, s.double_far_end);
  xi[0] = zero_below<L>(xi[0], tiny);
  xi[1] = zero_below<L>(xi[1], tiny);
  b.q = select<L>(snapped, V{}, b.q);
  add_block<L, false, N, K>(u, xi, b, z, s, slips, singular);

  // Image source: A, the surface correction B and z times C, with the xi of
  // the real source's block, seen from the same station: a station moved
  // onto the fault's plane is moved for the image too (along the normal, by
  // its distance q), and the image's own q is not snapped. Else near a
  // surface trace the two blocks would see two different stations and their
  // terms in 1/distance from the trace would no longer cancel.
  const mask_t<L> moved = snapped & (q_off != 0);
  V yi = y, zi = z;
  if (L::any(moved)) {
    yi = select<L>(moved, y - q_off * s.c0.sd, y);
    zi = select<L>(moved, z + q_off * s.c0.cd, z);
  }
  b = block_coordinates<L>(yi, L::to_float(s.depth - zi), s);
  singular |= near_edge<L>(xi, b, s.length, s.width);
  set_flags<L>(xi, b, s.double_far_end);
  add_block<L, true, N, K>(u, xi, b, zi, s, slips, singular);

  for (int n = 0; n < N; ++n) {
    for (int i = 0; i < stored; ++i) store<L>(out[n].u[i], select<L>(singular, V{}, u[n][i]));
    for (int l = 0; l < L::n; ++l) out[n].iret[l] = singular[l] != 0;
  }
}

// One rectangle with its own slip: dc3d for the stations in the lanes, the
// kernels without the tensile terms (its disl3 is not read).
template <class L>
[[gnu::always_inline]] inline void dc3d_lanes_of(const finite_source& s, const station_lanes& st, lane_results& out) {
  const slips_t<1, 2> slip = {{s.disl1, s.disl2}};
  dc3d_lanes_of<L, 1, 12, 2>(s, slip, st, &out);
}

// The same with the tensile terms: for disl3 = 0 the bits of the form above
// (a component that is 0 adds nothing), which a rectangle without opening
// takes, at the cost of the shear terms alone.
template <class L>
[[gnu::always_inline]] inline void dc3d_lanes_opening_of(const finite_source& s, const station_lanes& st,
                                                         lane_results& out) {
  const slips_t<1, 3> slip = {{s.disl1, s.disl2, s.disl3}};
  dc3d_lanes_of<L, 1, 12, 3>(s, slip, st, &out);
}

} // namespace korva
