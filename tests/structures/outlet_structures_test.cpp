// The outlet structures of the boundary-flow stage on the flow grid
// (flow_grid.hpp): the outflow of a branch by layer and its temperature and
// concentration, the hand-on to the branch it feeds, and the water pumped
// back between the pair of branches of the layer-range card, followed into
// the branch-end columns of the first hydrodynamic pass.
#include <gtest/gtest.h>

#include <string>

#include "io/errors.hpp"
#include "run/stages.hpp"
#include "structures/boundary_flows.hpp"
#include "structures/flow_grid.hpp"

namespace {

using kv::ModelState;
using kvtest::FlowGrid;
using kvtest::point_structure;
using kvtest::set_layers;

// Branch 1 (last segment 4) has one point structure at 96.5 m limited to
// layers 3 and 4, in uniform water: its 4 m^3/s leave by face area, 10 and
// 30 m^2, as 1 and 3 m^3/s, from cells at 10 and 20 deg C and 100 and 300
// g/m^3: (1 x 10 + 3 x 20) / 4 = 17.5 deg C and (100 + 900) / 4 = 250 g/m^3.
// Its outlet feeds branch 2, whose fed inflow takes exactly that. Branch 2
// has two structures in stratified water (5 and 2.5 m^3/s): its layer flows
// sum to 7.5. Branch 3 has none: QOUT = 0, its last outflow temperature
// stays, and the branch it feeds gets nothing.
TEST(OutletStructures, TheOutflowByLayerSumsToTheStructureFlowsAndCarriesTheCellsMixedByFlow) {
  FlowGrid g("outlets", {.branches = 3, .structures = 2, .constituents_on = 1});
  ModelState& s = g.state();
  point_structure(s, 1, 1, 4.0, 96.5, 3, 4);
  s.CELL_FACE_AREA(4, 4) = 30.0;
  s.TEMPERATURE(3, 4) = 10.0;
  s.TEMPERATURE(4, 4) = 20.0;
  s.CONSTITUENT_CONC(3, 4, 1) = 100.0;
  s.CONSTITUENT_CONC(4, 4, 1) = 300.0;
  s.FEEDS_BRANCH(1) = 2;

  point_structure(s, 1, 2, 5.0, 96.2, 2, 5);
  point_structure(s, 2, 2, 2.5, 94.9, 2, 5);
  set_layers(s.DENSITY, g.last(2), {999.2, 999.5, 1000.1, 1000.9});

  s.OUTFLOW_TEMPERATURE(3) = 7.0;
  s.FEEDS_BRANCH(3) = 1;
  s.BRANCH_STEP_VALUE_A(1) = 99.0;  // the step entry clears it

  kv::structures::outlet_structures(g.run());

  EXPECT_NEAR(s.QOUT_LAYER(3, 1), 1.0, 1e-12);
  EXPECT_NEAR(s.QOUT_LAYER(4, 1), 3.0, 1e-12);
  EXPECT_DOUBLE_EQ(s.QOUT(1), 4.0);
  EXPECT_DOUBLE_EQ(s.OUTFLOW_TEMPERATURE(1), 17.5);
  EXPECT_DOUBLE_EQ(s.BRANCH_OUTFLOW_CONC_SUM(1, 1), 250.0);
  EXPECT_DOUBLE_EQ(s.BRANCH_STEP_VALUE_A(2), 4.0);
  EXPECT_DOUBLE_EQ(s.BRANCH_STEP_VALUE_B(2), 17.5);
  EXPECT_DOUBLE_EQ(s.BRANCH_CONSTITUENT_VALUE(1, 2), 250.0);

  double sum = 0.0;
  for (int k = 2; k <= 5; ++k) sum += s.QOUT_LAYER(k, 2);
  EXPECT_NEAR(sum, 7.5, 1e-12);
  EXPECT_NEAR(s.QOUT(2), 7.5, 1e-12);

  EXPECT_EQ(s.QOUT(3), 0.0);
  EXPECT_EQ(s.OUTFLOW_TEMPERATURE(3), 7.0);
  EXPECT_EQ(s.BRANCH_STEP_VALUE_A(1), 0.0);
}

// Pumping back: branch 1's structure carries -3 m^3/s; the layer-range card
// returns it over layers 2..4 of branch 1 and takes it from layers 2..4 of
// branch 2's upstream segment 7, whose cells hold 10, 14, 18, 22 deg C and
// 100, 200, 300, 400 g/m^3 in layers 2..5.
struct PumpCase {
  const char* name;
  int surface;         // KT
  int fixed_top, fixed_bottom;
  int uniform_bottom;
  int last_bottom;     // bottom layer of branch 1's last segment
  int first, last;     // layers that get the returned water
  double temperature;  // the intake's mean
  double concentration;
  friend void PrintTo(const PumpCase& c, std::ostream* os) { *os << c.name; }
};

class PumpingBack : public ::testing::TestWithParam<PumpCase> {};

// The water and heat taken from the fixed-inflow branch's upstream end (QIN,
// TIN) equal those returned into branch 1 through its boundary column past
// the last segment (QOUT_LAYER times the column's temperature), to round-off;
// the mass of the constituent likewise. In the pumping-back step branch 1's
// outflow carries the returned water's temperature and concentration.
TEST_P(PumpingBack, TheWaterAndHeatTakenFromTheFixedInflowBranchAreThoseReturned) {
  const PumpCase& c = GetParam();
  FlowGrid g("pumping_back", {.branches = 2, .constituents_on = 1});
  ModelState& s = g.state();
  s.KT(1) = c.surface;
  point_structure(s, 1, 1, -3.0, 96.5, 2, 5);
  s.UNIFORM_OUTFLOW_BRANCH = 1;
  s.UNIFORM_OUTFLOW_TOP_LAYER = 2;
  s.UNIFORM_OUTFLOW_BOTTOM_LAYER = c.uniform_bottom;
  s.FIXED_INFLOW_BRANCH = 2;
  s.FIXED_INFLOW_TOP_LAYER = c.fixed_top;
  s.FIXED_INFLOW_BOTTOM_LAYER = c.fixed_bottom;
  s.REFERENCE_WATERBODY = 1;
  s.BOTTOM_LAYER(4) = c.last_bottom;
  set_layers(s.TEMPERATURE, 7, {10.0, 14.0, 18.0, 22.0});
  for (int k = 2; k <= 5; ++k) s.CONSTITUENT_CONC(k, 7, 1) = 100.0 * (k - 1);
  s.BRANCH_INFLOW_VALUE_B(2) = 5.0;  // the file inflow of branch 2, not taken meanwhile

  kv::structures::outlet_structures(g.run());
  EXPECT_TRUE(s.DN_JOINED(1));
  EXPECT_TRUE(s.DN_HEAD_FLAG_B(2));
  EXPECT_FALSE(s.DN_HEAD_FLAG_C(2));
  const double share = -3.0 / (c.last - c.first + 1);
  for (int k = 1; k <= 6; ++k) EXPECT_DOUBLE_EQ(s.QOUT_LAYER(k, 1), k >= c.first && k <= c.last ? share : 0.0) << k;
  EXPECT_DOUBLE_EQ(s.QOUT(1), -3.0);
  EXPECT_DOUBLE_EQ(s.OUTFLOW_TEMPERATURE(1), c.temperature);
  EXPECT_DOUBLE_EQ(s.BRANCH_OUTFLOW_CONC_SUM(1, 1), c.concentration);

  kv::hydrodynamic_passes(g.run());
  EXPECT_DOUBLE_EQ(s.QIN(2), -3.0);
  EXPECT_DOUBLE_EQ(s.TIN(2), c.temperature);
  double water = 0.0, heat = 0.0, mass = 0.0;
  for (int k = c.surface; k <= c.last_bottom; ++k) {
    water += s.QOUT_LAYER(k, 1);
    heat += s.QOUT_LAYER(k, 1) * s.T2(k, 5);
    mass += s.QOUT_LAYER(k, 1) * s.CONSTITUENT_CONC_UNCLIPPED(k, 5, 1);
  }
  EXPECT_NEAR(water, s.QIN(2), 1e-12);
  EXPECT_NEAR(heat, s.QIN(2) * s.TIN(2), 1e-11);
  EXPECT_NEAR(mass, s.QIN(2) * s.CIN(1, 2), 1e-10);
  // While water is pumped out of its upstream end, branch 2's boundary
  // column repeats its first column.
  for (int k = c.surface; k <= 5; ++k) EXPECT_EQ(s.T2(k, 6), s.T2(k, 7)) << k;

  // The next step releases 2 m^3/s: the outlet feeds branch 2 again, with
  // the outflow temperature last formed for branch 1.
  s.QSTR(1, 1) = 2.0;
  kv::structures::outlet_structures(g.run());
  EXPECT_FALSE(s.DN_JOINED(1));
  EXPECT_FALSE(s.DN_HEAD_FLAG_B(2));
  EXPECT_TRUE(s.DN_HEAD_FLAG_C(2));
  EXPECT_DOUBLE_EQ(s.TIN(2), c.temperature);
}

INSTANTIATE_TEST_SUITE_P(
    Ranges, PumpingBack,
    ::testing::Values(
        // (10 + 14 + 18) / 3 = 14 deg C, (100 + 200 + 300) / 3 = 200 g/m^3.
        PumpCase{"fixed_range", 2, 2, 4, 4, 5, 2, 4, 14.0, 200.0},
        // The surface in layer 3 lies below the fixed range 1..2: the whole
        // wet depth 3..5, (14 + 18 + 22) / 3 = 18 deg C; the return starts
        // at the surface layer.
        PumpCase{"surface_below_the_fixed_range", 3, 1, 2, 4, 5, 3, 4, 18.0, 300.0},
        // The uniform range 2..5 reaches below the last segment's bottom
        // layer 3: the water returns over layers 2 and 3 only, all of it.
        PumpCase{"return_range_below_the_bottom", 2, 2, 4, 5, 3, 2, 3, 14.0, 200.0}),
    [](const auto& p) { return std::string(p.param.name); });

// A negative structure flow takes its water from the fixed-inflow branch; a
// layer-range card that leaves it blank (0) names no branch.
TEST(OutletStructures, PumpingBackWithoutAFixedInflowBranchStops) {
  FlowGrid g("pumping_back_nowhere", {.branches = 2});
  ModelState& s = g.state();
  point_structure(s, 1, 2, -3.0, 96.5, 2, 5);
  s.FIXED_INFLOW_BRANCH = 0;
  EXPECT_THROW(kv::structures::outlet_structures(g.run()), kv::ModelStop);
  EXPECT_EQ(g.errors(),
            "Branch 2, outlet structure 1: its flow of -3.000 m^3/s pumps water back from the fixed-inflow branch "
            "of the layer-range card, 0, which is not a branch of the model (1 to 2)\n");
}

}  // namespace
