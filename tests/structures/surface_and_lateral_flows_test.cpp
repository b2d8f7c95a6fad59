// Evaporation, precipitation, the distributed tributary, the lateral
// withdrawals and the flows at internal heads, as numbers worked out by hand
// on the flow grid (flow_grid.hpp: segments 100 m long, cells 10 m wide,
// layer 2 the surface layer).
#include <gtest/gtest.h>

#include <string>

#include "structures/boundary_flows.hpp"
#include "structures/flow_grid.hpp"

namespace {

using kv::ModelState;
using kvtest::FlowGrid;

// One meteorology over segment 3 (50 m wide at the surface, 200 m long):
// surface 20 deg C, dew point 10, air 15, wind 3 m/s at 10 m, sheltered to
// 0.8. At 2 m the wind is 3 x 0.8 x ln(2 / 0.003) / ln(10 / 0.003) =
// 2.4 x 6.502290 / 8.111728 = 1.923819 m/s; beta at the mean 15 deg C is
// 0.35 + 0.015 x 15 + 0.0012 x 225 = 0.845.
// - The waterbody's law, f = 0.46 Ws^2 + 9.2 = 10.902497:
//   EV = 10 x 0.845 x 10.902497 x 50 x 200 / 2.45e9 = 3.760249e-4 m^3/s.
// - The built-in law: saturation pressures 17.534166 mm Hg at 20 deg C and
//   9.208346 at 10, virtual temperatures 293 / (1 - 0.000497368 x 17.534166)
//   - 288 / (1 - 0.000497368 x 9.208346) = 6.252624, f = 3.59 x
//   6.252624^0.3333333 + 4.26 x 1.923819 = 14.809230:
//   EV = 10 x 0.845 x 14.809230 x 50 x 200 / 2.45e9 = 5.107673e-4 m^3/s.
// - No evaporation under ice, nor from a surface colder than the dew point
//   (8 deg C), nor by the built-in law in calm air over a surface (12 deg C,
//   dew point 5) colder than the air (25), whose virtual-temperature
//   difference (-12.47) is raised to 0.0084 x 0^3 = 0.
TEST(SurfaceFlows, EvaporationForOneMeteorology) {
  struct Case {
    const char* name;
    bool built_in;
    double surface, dew, air, wind;
    bool ice;
    double want;
  };
  const Case cases[] = {
      {"coefficient law", false, 20.0, 10.0, 15.0, 3.0, false, 3.760248809095523e-4},
      {"built-in law", true, 20.0, 10.0, 15.0, 3.0, false, 5.107673308033718e-4},
      {"under ice", false, 20.0, 10.0, 15.0, 3.0, true, 0.0},
      {"surface colder than the dew point", false, 8.0, 10.0, 15.0, 3.0, false, 0.0},
      {"calm air, built-in law, surface colder than the air", true, 12.0, 5.0, 25.0, 0.0, false, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FlowGrid g("evaporation");
    ModelState& s = g.state();
    s.WIND_FUNCTION_SWITCH(1) = c.built_in;
    s.EVAPORATION_WIND_COEFF_A(1) = 0.46;
    s.EVAPORATION_WIND_COEFF_B(1) = 2.0;
    s.EVAPORATION_WIND_COEFF_C(1) = 9.2;
    s.WIND_MEASUREMENT_HEIGHT(1) = 10.0;
    s.WIND_SPEED(1) = c.wind;
    s.TDEW(1) = c.dew;
    s.TAIR(1) = c.air;
    s.WIND_SHELTER(3) = 0.8;
    s.ICE_COVERED(3) = c.ice;
    s.TEMPERATURE(2, 3) = c.surface;
    s.WIDTH(2, 3) = 50.0;
    s.SEGMENT_LENGTH(3) = 200.0;
    EXPECT_NEAR(kv::structures::evaporation_flow(s, 1, 3, 2), c.want, 1e-12 * c.want + 1e-300);
  }
}

// Branch 1 (segments 2..4; its current upstream segment made 3, so segment 2
// takes no part) with precipitation of 2e-7 m/s, a distributed tributary of
// 0.6 m^3/s and one lateral withdrawal of 0.3 m^3/s at segment 2. Segment 3's
// own surface layer is layer 3, 40 m wide, while layer 2 is 10 m wide
// everywhere.
// - Precipitation: rate x the width of the segment's own surface layer x
//   length: 2e-7 x 40 x 100 = 8e-4 m^3/s at segment 3, 2e-7 x 10 x 100 =
//   2e-4 at segment 4; into the surface cell.
// - Distributed tributary: surface areas 4000 and 1000 m^2, so 0.48 and
//   0.12 m^3/s.
// - The withdrawal upstream of the current upstream segment acts on it: its
//   zone's layer flows leave segment 3.
TEST(SurfaceFlows, PrecipitationDistributedTributaryAndWithdrawalsEnterTheirCells) {
  FlowGrid g("surface_flows", {.withdrawals = 1});
  ModelState& s = g.state();
  s.CUS(1) = 3;
  s.PRECIPITATION_ON(1) = true;
  s.PRECIPITATION_RATE(1) = 2e-7;
  s.DISTRIBUTED_TRIBUTARY_ON(1) = true;
  s.QDTR(1) = 0.6;
  s.SEGMENT_SURFACE_LAYER(3) = 3;
  s.WIDTH(3, 3) = 40.0;
  s.WITHDRAWALS_PRESENT = true;
  kvtest::withdrawal_entry(s, 1, 2, 1, 0.3, 96.5, 2, 5);

  kv::structures::surface_and_lateral_flows(g.run());
  EXPECT_NEAR(s.PR(3), 8e-4, 1e-18);
  EXPECT_NEAR(s.PR(4), 2e-4, 1e-18);
  EXPECT_NEAR(s.PRECIPITATION_WORK_A(1), 1e-3, 1e-18);
  EXPECT_NEAR(s.DISTRIBUTED_TRIBUTARY_SEGMENT_FLOW(3), 0.48, 1e-15);
  EXPECT_NEAR(s.DISTRIBUTED_TRIBUTARY_SEGMENT_FLOW(4), 0.12, 1e-15);
  // Uniform water: the withdrawal takes 0.075 m^3/s from each layer 2..5.
  EXPECT_NEAR(s.CELL_SOURCE_FLOW(2, 3), 8e-4 + 0.48 - 0.075, 1e-15);
  EXPECT_NEAR(s.CELL_SOURCE_FLOW(2, 4), 2e-4 + 0.12, 1e-15);
  for (int k = 3; k <= 5; ++k) {
    EXPECT_NEAR(s.CELL_SOURCE_FLOW(k, 3), -0.075, 1e-15) << k;
    EXPECT_EQ(s.CELL_SOURCE_FLOW(k, 4), 0.0) << k;
  }
  for (int k = 1; k <= 6; ++k) EXPECT_EQ(s.CELL_SOURCE_FLOW(k, 2), 0.0) << k;
}

// Internal heads within the waterbody: branch 2 (segments 7..9) takes its
// upstream head at segment 3 of branch 1, branch 1 its downstream head at
// segment 8 of branch 2. The layer volumes through the end faces in the last
// step, over DLT = 100 s, leave segment 3 (upstream: 100 k m^3, k m^3/s in
// layer k) and enter segment 8 (downstream: 50 m^3, 0.5 m^3/s per layer). Two
// branches joined end to end both ways exchange nothing here.
TEST(SurfaceFlows, InternalHeadsExchangeTheLastStepsLayerVolumes) {
  for (const bool end_to_end : {false, true}) {
    SCOPED_TRACE(end_to_end ? "joined end to end both ways" : "internal heads");
    FlowGrid g("internal_heads", {.branches = 2});
    ModelState& s = g.state();
    s.UP_HEAD_INTERNAL(2) = true;
    s.UP_END_INDEX(2) = 1;
    s.UP_HEAD_SEGMENT(2) = end_to_end ? 4 : 3;
    s.DN_HEAD_INTERNAL(1) = true;
    s.DN_END_INDEX(1) = 2;
    s.DN_HEAD_SEGMENT(1) = end_to_end ? 7 : 8;
    s.DN_CONNECTION_SEGMENT(1) = s.DN_HEAD_SEGMENT(1);
    for (int k = 1; k <= 6; ++k) {
      s.UPSTREAM_LAYER_VOLUME(k, 2) = 100.0 * k;
      s.DOWNSTREAM_LAYER_VOLUME(k, 1) = 50.0;
    }
    kv::structures::surface_and_lateral_flows(g.run());
    for (int k = 1; k <= 6; ++k) {
      const bool wet = k >= 2 && k <= 5;
      EXPECT_DOUBLE_EQ(s.CELL_SOURCE_FLOW(k, 3), wet && !end_to_end ? -1.0 * k : 0.0) << k;
      EXPECT_DOUBLE_EQ(s.CELL_SOURCE_FLOW(k, 8), wet && !end_to_end ? 0.5 : 0.0) << k;
    }
  }
}

}  // namespace
