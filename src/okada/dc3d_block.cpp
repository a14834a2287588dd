#include "okada/dc3d_block.hpp"

#include <cmath>

namespace korva {

finite_source prepare_finite(const c0_t& c0, float depth, float al1, float al2, float aw1, float aw2, float disl1,
                             float disl2, float disl3) {
  finite_source s{};
  s.c0 = c0;
  float w1 = aw1, w2 = aw2, d1 = disl1;
  if (c0.cd != 0 && std::fabs(c0.cd) < near_vertical_cos && c0.sd < 0) {
    s.c0.sd = -c0.sd;
    s.c0.cd = -c0.cd;
    w1 = -aw2;
    w2 = -aw1;
    d1 = -disl1;
  }
  s.al1 = al1;
  s.al2 = al2;
  s.aw1 = w1;
  s.aw2 = w2;
  s.depth = depth;
  s.disl1 = d1;
  s.disl2 = disl2;
  // The turn by 180 degrees reverses the normal and swaps the walls: the
  // opening, the jump along the normal, is the same.
  s.disl3 = disl3;
  s.length = std::fabs(static_cast<double>(al2) - static_cast<double>(al1));
  s.width = std::fabs(s.aw2 - s.aw1);
  return s;
}

} // namespace korva
