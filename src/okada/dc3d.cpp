/*
 * Evaluates one station by running the block kernel on copies of it: dc3d narrows the result of
 * dc3d_unrounded, which passes w.c0 on to dc3d_unrounded_on, so the caller must fill w.c0 first.
 */
#include "okada/dc3d.hpp"

#include "okada/dc3d_block.hpp"

namespace korva {

vec12 dc3d_unrounded_on(lane_set set, const c0_t& c0, float x, float y, float z, float depth, float al1, float al2,
                        float aw1, float aw2, float disl1, float disl2, int& iret, float disl3) {
  const finite_source s = prepare_finite(c0, depth, al1, al2, aw1, aw2, disl1, disl2, disl3);
  station_lanes st;
  // Filling all max_lanes covers the lanes of whichever set was asked for.
  for (int l = 0; l < max_lanes; ++l) st.x[l] = x, st.y[l] = y, st.z[l] = z;
  lane_results r;
  dc3d_lanes(s, set, st, r);
  vec12 u;
  // Lane 0 can stand for the others because each held the same station.
  for (int i = 0; i < 12; ++i) u[i] = r.u[i][0];
  iret = r.iret[0];
  return u;
}

// One station: the narrowest lanes, two (SSE2), the second a copy of the first.
vec12 dc3d_unrounded(dc3d_scratch& w, float x, float y, float z, float depth, float al1, float al2, float aw1,
                     float aw2, float disl1, float disl2, float disl3, int& iret) {
  // Assigned on every call, so a reused record keeps no flag from an earlier station; z = 0 leaves
  // it false.
  w.positive_z = z > 0;
  return dc3d_unrounded_on(lane_set::sse2, w.c0, x, y, z, depth, al1, al2, aw1, aw2, disl1, disl2, iret, disl3);
}

void dc3d(dc3d_scratch& w, float x, float y, float z, float depth, float al1, float al2, float aw1, float aw2,
          float disl1, float disl2, float disl3, out12& out, int& iret) {
  const vec12 u = dc3d_unrounded(w, x, y, z, depth, al1, al2, aw1, aw2, disl1, disl2, disl3, iret);
  for (int i = 0; i < 12; ++i) out[i] = static_cast<float>(u[i]);
}

} // namespace korva
