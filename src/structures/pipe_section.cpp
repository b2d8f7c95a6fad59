// Geometry of a circular pipe section filled to a depth, and the critical
// depth of a flow in it. Below the crown the area, top width and wetted
// perimeter follow from the angle the surface makes at the centre; a full
// pipe keeps its full area and perimeter and has a slot of 0.005 diameters at
// the crown as its surface width. The critical depth is the root of
// Q^2 B / (g A^3) = 1, found by a bracket search and Brent's method.
// Depths and diameters m, areas m^2, flows m^3/s.
#include <algorithm>
#include <cmath>

#include "state/constants.hpp"
#include "structures/pipe_family.hpp"

namespace kv::structures {

namespace {

// pi/8, pi/4, pi/2 and pi to the digits the section formulas use.
constexpr real kPiEighth = 0.39269908169875;
constexpr real kPiQuarter = 0.7853981633975;
constexpr real kPiHalf = 1.570796326795;
constexpr real kPiWhole = 3.14159265359;
// Width of the crown slot of a full pipe, in diameters.
constexpr real kSlotWidth = 0.005;
// The critical-depth search: lower bound in diameters, tolerance in m.
constexpr real kCriticalSearchLower = 1.0e-7;
constexpr real kCriticalSearchTolerance = 0.001;

// Half the chord at depth y, and the angle of the surface from the centre.
real half_chord(real y, real d) { return std::sqrt((d - y) * y); }
real surface_angle(real y, real d) { return std::asin((2.0 * y - d) / d); }

}  // namespace

real pipe_flow_area(real y, real d) {
  if (y >= d) return kPiQuarter * d * d;
  return kPiEighth * d * d + 0.25 * d * d * surface_angle(y, d) + (y - d / 2.0) * half_chord(y, d);
}

real pipe_top_width(real y, real d) {
  if (y >= d) return kSlotWidth * d;
  return 2.0 * half_chord(y, d);
}

real pipe_wetted_perimeter(real y, real d) {
  if (y >= d) return kPiWhole * d;
  return (surface_angle(y, d) + kPiHalf) * d;
}

real critical_flow_residual(real y, real q, real d) {
  const real area = pipe_flow_area(y, d);
  return q * q * pipe_top_width(y, d) / (area * area * area * GRAVITY) - 1.0;
}

real pipe_critical_depth(real q, real d) {
  real lower = kCriticalSearchLower * d;
  real upper = d;
  const real depth = bracket_and_brent_root([q, d](real y) { return critical_flow_residual(y, q, d); }, lower, upper,
                                            kCriticalSearchTolerance);
  return std::min(depth, d);
}

}  // namespace kv::structures
