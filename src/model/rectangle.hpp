#pragma once
// A source rectangle as the input file gives it, and the shape it is
// evaluated as.

namespace korva {

// Lengths in m, angles in degrees, unconverted. The reference corner (xs, ys,
// zs) is the upper corner at the start of the strike direction; the rectangle
// extends from it by length along strike and by width down dip. zs, length and
// width are never negative once read.
struct rectangle {
  double slip = 0;   // m (for a line: slip times the thin extent, m^2; for a point: potency, m^3)
  double xs = 0;     // m
  double ys = 0;     // m
  double zs = 0;     // depth of the reference corner, m, positive down
  double length = 0; // along strike, m
  double width = 0;  // down dip, m
  double strike = 0; // degrees, from the x axis towards the y axis
  double dip = 0;    // degrees
  double rake = 0;   // degrees, from the strike direction
  // The opening, the jump of the displacement along the normal of the plane,
  // positive when the walls separate (m; as slip: for a line times the thin
  // extent, m^2; for a point the tensile potency, m^3). The homogeneous route
  // evaluates it; the input file's rectangle lines never set it.
  double opening = 0;
};

// A rectangle with a zero extent is a line or a point source; the comparison
// with zero is exact.
enum class shape { area, horizontal_line, vertical_line, point };

inline shape shape_of(const rectangle& r) {
  if (r.length != 0 && r.width != 0) return shape::area;
  if (r.length != 0) return shape::horizontal_line;
  if (r.width != 0) return shape::vertical_line;
  return shape::point;
}

} // namespace korva
