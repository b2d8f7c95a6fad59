// The circular section of a pipe, its critical depth and the root search
// behind it, against hand values: the segment of a circle of radius r filled
// to depth h has the area r^2 acos((r - h)/r) - (r - h) sqrt(2 r h - h^2),
// the chord 2 sqrt(2 r h - h^2) and the arc 2 r acos((r - h)/r).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "structures/pipe_family.hpp"

namespace {

using namespace kv::structures;

TEST(PipeSection, AreaWidthAndPerimeterByHand) {
  struct Row {
    const char* what;
    double y, d;
    double area, width, perimeter;
  };
  const Row rows[] = {
      // Half full: pi/8 d^2, the diameter, pi/2 d (to the digits of the constants).
      {"half full", 0.75, 1.5, 0.39269908169875 * 2.25, 1.5, 1.570796326795 * 1.5},
      // r = 1, h = 0.5: acos(0.5) - 0.5 sqrt(0.75), 2 sqrt(0.75), 2 acos(0.5).
      {"a quarter of the diameter", 0.5, 2.0, 0.6141848493043786, 1.7320508075688772, 2.0943951023931957},
      // Full: pi/4 d^2, the crown slot 0.005 d, pi d; fuller the same.
      {"full", 2.0, 2.0, 0.7853981633975 * 4.0, 0.01, 3.14159265359 * 2.0},
      {"above the crown", 2.7, 2.0, 0.7853981633975 * 4.0, 0.01, 3.14159265359 * 2.0},
  };
  for (const Row& r : rows) {
    EXPECT_NEAR(pipe_flow_area(r.y, r.d), r.area, 1e-12) << r.what;
    EXPECT_NEAR(pipe_top_width(r.y, r.d), r.width, 1e-12) << r.what;
    EXPECT_NEAR(pipe_wetted_perimeter(r.y, r.d), r.perimeter, 1e-12) << r.what;
  }
  // The area runs on into the full pipe; the width drops to the slot.
  const double just_below = 2.0 * (1.0 - 1e-12);
  EXPECT_NEAR(pipe_flow_area(just_below, 2.0), pipe_flow_area(2.0, 2.0), 1e-9);
  EXPECT_LT(pipe_top_width(just_below, 2.0), 0.01);
}

// Q^2 B = g A^3, solved by bisection on the circle-segment formulas above:
// 0.573022 m for 1 m^3/s in a 1 m pipe, 0.174315 m for 0.1 m^3/s, 0.726752 m
// for 2 m^3/s in a 1.5 m pipe. The search tolerance is 1 mm.
TEST(PipeSection, CriticalDepthByHand) {
  EXPECT_NEAR(pipe_critical_depth(1.0, 1.0), 0.5730221, 1e-3);
  EXPECT_NEAR(pipe_critical_depth(0.1, 1.0), 0.1743150, 1e-3);
  EXPECT_NEAR(pipe_critical_depth(2.0, 1.5), 0.7267524, 1e-3);
  EXPECT_NEAR(critical_flow_residual(0.5730221473028407, 1.0, 1.0), 0.0, 1e-9);
}

// A flow too large for a critical depth below the crown is at critical depth
// when the pipe is just full: in a 0.2 m pipe every flow above
// (g (pi/4 0.04)^3 / (0.005 x 0.2))^0.5 = (9.81 x 3.1006e-5 / 0.001)^0.5 =
// 0.5515 m^3/s. So are a zero flow and the round-off flows of water at rest,
// for which the search used to widen its bracket below 0 (the listed flows
// did so in the listed pipes).
TEST(PipeSection, CriticalDepthStaysInsideThePipe) {
  EXPECT_DOUBLE_EQ(pipe_critical_depth(5.0, 0.2), 0.2);
  for (const double d : {0.15, 0.3, 0.6, 1.0, 1.05, 1.2}) {
    for (const double q : {0.0, 3.5481338923357606e-19, 1.995262314968883e-18, 1.1220184543019653e-17,
                           4.466835921509616e-17, 6.309573444801943e-17, 1.0e-12, 1.0e-3}) {
      const double yc = pipe_critical_depth(q, d);
      EXPECT_TRUE(std::isfinite(yc)) << d << " m, " << q << " m^3/s";
      EXPECT_GT(yc, 0.0) << d << " m, " << q << " m^3/s";
      EXPECT_LE(yc, d) << d << " m, " << q << " m^3/s";
    }
  }
}

TEST(PipeSection, RootSearchKeepsItsBracketPositive) {
  // Negative everywhere and nearer 0 at the lower end: the lower end is
  // widened, which must never reach 0 or below (the square root of a
  // negative bound).
  double lowest = std::numeric_limits<double>::infinity();
  const auto f = [&lowest](double x) {
    lowest = std::min(lowest, x);
    return -1.0 - std::sqrt(x);
  };
  double x1 = 1.0e-7;
  double x2 = 1.0;
  const double root = bracket_and_brent_root(f, x1, x2, 0.001);
  EXPECT_GT(lowest, 0.0);
  EXPECT_TRUE(std::isfinite(root));
  EXPECT_GT(root, 0.0);

  // A plain root: x^2 - 2 between 1 and 2 (bounds changed in place).
  x1 = 1.0;
  x2 = 2.0;
  EXPECT_NEAR(bracket_and_brent_root([](double x) { return x * x - 2.0; }, x1, x2, 1e-10), std::sqrt(2.0), 1e-9);
}

}  // namespace
