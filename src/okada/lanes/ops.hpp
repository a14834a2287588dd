#pragma once
// Operations on lanes of stations common to every instruction set, for the
// lane traits L of okada/lanes/*.hpp (L::V the lanes of doubles, L::M a mask,
// all bits set in a lane where a comparison holds). Each is the IEEE
// operation or the choice of the one-station form, lane by lane: a branch of
// the formulas that depends on the station becomes a blend of both forms,
// each lane keeping the one the one-station form would take.

#ifndef KORVA_LANE_REGION
#error "okada/lanes/ops.hpp belongs inside a lane region (okada/lanes/region.hpp)"
#endif

namespace korva {

template <class L>
using lanes_t = typename L::V;
template <class L>
using mask_t = typename L::M;

// Every lane = s.
template <class L>
[[gnu::always_inline]] inline lanes_t<L> splat(double s) {
  lanes_t<L> v;
  for (int l = 0; l < L::n; ++l) v[l] = s;
  return v;
}

// m ? a : b, lane by lane.
template <class L>
[[gnu::always_inline]] inline lanes_t<L> select(mask_t<L> m, lanes_t<L> a, lanes_t<L> b) {
  return m ? a : b;
}

// |a| (the sign bit cleared, as fabs).
template <class L>
[[gnu::always_inline]] inline lanes_t<L> abs(lanes_t<L> a) {
  using M = mask_t<L>;
  return lanes_t<L>(M(a) & ~M(splat<L>(-0.0)));
}

// std::min and std::max lane by lane: min(a, b) = b < a ? b : a,
// max(a, b) = a < b ? b : a.
template <class L>
[[gnu::always_inline]] inline lanes_t<L> min(lanes_t<L> a, lanes_t<L> b) {
  return b < a ? b : a;
}
template <class L>
[[gnu::always_inline]] inline lanes_t<L> max(lanes_t<L> a, lanes_t<L> b) {
  return a < b ? b : a;
}

// 0 where |v| < t, else v.
template <class L>
[[gnu::always_inline]] inline lanes_t<L> zero_below(lanes_t<L> v, double t) {
  return abs<L>(v) < t ? lanes_t<L>{} : v;
}

// -v where m, else v.
template <class L>
[[gnu::always_inline]] inline lanes_t<L> negate_where(mask_t<L> m, lanes_t<L> v) {
  return m ? -v : v;
}

// The twelve values of one result (okada/dccon.hpp, vec12), in lanes.
template <class L>
struct lanes12 {
  lanes_t<L> v[12];
  lanes_t<L>& operator[](int i) { return v[i]; }
  const lanes_t<L>& operator[](int i) const { return v[i]; }
};

template <class L>
[[gnu::always_inline]] inline lanes_t<L> load(const double* p) {
  lanes_t<L> v;
  __builtin_memcpy(&v, p, sizeof v);
  return v;
}
template <class L>
[[gnu::always_inline]] inline void store(double* p, lanes_t<L> v) {
  __builtin_memcpy(p, &v, sizeof v);
}

} // namespace korva
