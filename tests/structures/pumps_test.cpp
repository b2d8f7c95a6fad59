// The switching rule of a pump as a table: operating period (first day in,
// last day out), switch-on level (at or above) and switch-off level (at or
// below is off), the flow, and the level at the intake face of a pump set
// "    DOWN".
#include <gtest/gtest.h>

#include "structures/structures.hpp"
#include "structures/device_grid.hpp"

namespace {

// Pump 1 drawing from segment `segment` of branch `branch` at the segment's
// centre, in its period from day 150 to 170, switch-on 44 m, switch-off 41 m,
// 6.5 m^3/s.
kvtest::DeviceGrid pump_grid(int segment, int branch) {
  kvtest::DeviceGrid g({.pumps = 1});
  kv::ModelState& s = g.state();
  s.PUMP_UP_SEGMENT(1) = segment;
  s.PUMP_UP_BRANCH(1) = branch;
  s.PUMP_UP_WATERBODY(1) = 1;
  s.PUMP_LATERAL(1) = true;
  s.PUMP_PARAMETER_2(1) = 150.0;
  s.PUMP_PARAMETER_3(1) = 170.0;
  s.PUMP_PARAMETER_4(1) = 44.0;
  s.PUMP_PARAMETER_5(1) = 41.0;
  s.PUMP_PARAMETER_6(1) = 6.5;
  return g;
}

struct PumpCase {
  const char* what;
  double day;
  double surface;  // at the intake segment's centre, m
  double on = 44.0, off = 41.0, flow = 6.5;
  bool runs = false;
};

TEST(Pumps, SwitchingTable) {
  const PumpCase cases[] = {
      {"first day of the period", 150.0, 45.0, 44.0, 41.0, 6.5, true},
      {"before the period", 149.99, 45.0, 44.0, 41.0, 6.5, false},
      {"last day of the period is out", 170.0, 45.0, 44.0, 41.0, 6.5, false},
      {"just before the last day", 169.99, 45.0, 44.0, 41.0, 6.5, true},
      {"exactly at the switch-on level", 160.0, 44.0, 44.0, 41.0, 6.5, true},
      {"just below the switch-on level", 160.0, 43.99, 44.0, 41.0, 6.5, false},
      {"exactly at the switch-off level", 160.0, 41.0, 44.0, 41.0, 6.5, false},
      // Switch-off level above the switch-on level: only above the switch-off level.
      {"off above on, between them", 160.0, 43.0, 41.0, 44.0, 6.5, false},
      {"off above on, at the switch-off level", 160.0, 44.0, 41.0, 44.0, 6.5, false},
      {"off above on, above both", 160.0, 44.5, 41.0, 44.0, 6.5, true},
      {"no flow", 160.0, 45.0, 44.0, 41.0, 0.0, false},
      {"negative flow", 160.0, 45.0, 44.0, 41.0, -1.0, false},
  };
  for (const PumpCase& c : cases) {
    kvtest::DeviceGrid g = pump_grid(3, 1);
    kv::ModelState& s = g.state();
    s.PUMP_PARAMETER_4(1) = c.on;
    s.PUMP_PARAMETER_5(1) = c.off;
    s.PUMP_PARAMETER_6(1) = c.flow;
    s.JDAY = c.day;
    g.surface(3, c.surface);
    EXPECT_EQ(kv::pump_runs(s, 1), c.runs) << c.what;
  }
}

// The intake surface: the surface depression along the pump's own branch
// (cosine 0.5), and for a "    DOWN" pump the downstream face, half the bed
// drop (0.001 x 1000 / 2 = 0.5 m) lower.
TEST(Pumps, TheIntakeLevel) {
  kvtest::DeviceGrid g = pump_grid(8, 2);
  kv::ModelState& s = g.state();
  s.JDAY = 160.0;
  s.BRANCH_COS_ANGLE(2) = 0.5;
  s.BRANCH_SIN_ANGLE(2) = 0.001;
  s.Z(8) = 1.0;
  g.surface(8, 44.6);
  EXPECT_TRUE(kv::pump_runs(s, 1));  // 44.6 - 1 x 0.5 = 44.1
  s.PUMP_LATERAL(1) = false;
  EXPECT_FALSE(kv::pump_runs(s, 1));  // 44.1 - 0.5 = 43.6
}

}  // namespace
