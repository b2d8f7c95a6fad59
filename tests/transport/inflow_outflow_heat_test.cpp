// The heat of the inflows and outflows of a branch on the prepared heat grid
// (segments 2..4, layers 2..5, water at 10 deg C, steps of 60 s): what each
// flow adds to the cells, at which temperature, and what it books with its
// water, worked by hand per case; every case books exactly what it adds.
// Then the branch ends that take their head at another branch: in the same
// waterbody the stored heat of the last step returns to the head segment and
// the partner is charged; the two halves of an end-to-end pair add nothing;
// at a head in another waterbody the joins add the heat, once per branch end
// and step.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "run/balances.hpp"
#include "run/stages.hpp"
#include "transport/heat_grid.hpp"
#include "transport/temperature_step.hpp"
#include "transport/transport.hpp"

namespace {

using kv::balance::Heat;
using kv::balance::Water;

struct CellSource {
  int k, i;
  double value;  // deg C m^3/s
};

struct FlowCase {
  std::string name;
  std::function<void(kv::ModelState&)> set;
  std::vector<CellSource> sources;  // every other cell gets none
  Heat heat_term;
  double heat;  // deg C m^3, booked
  Water water_term;
  double water;  // m^3, booked
};

class FlowHeat : public testing::TestWithParam<FlowCase> {};

TEST_P(FlowHeat, EachFlowCarriesItsTemperatureAndIsBookedWithItsWater) {
  const FlowCase& c = GetParam();
  auto run = kvtest::heat_grid({.segments = 5, .layers = 6, .tributaries = 1, .withdrawals = 1});
  kv::ModelState& s = run->state;
  c.set(s);
  kv::inflow_outflow_heat_of_branch(*run);

  for (int i = 1; i <= 5; ++i)
    for (int k = 1; k <= 6; ++k) {
      double expected = 0.0;
      for (const CellSource& e : c.sources)
        if (e.k == k && e.i == i) expected = e.value;
      EXPECT_NEAR(s.TEMPERATURE_SOURCE_SINK(k, i), expected, 1e-12) << "cell " << k << ", " << i;
    }
  for (int term = 0; term <= static_cast<int>(Heat::Ice); ++term) {
    const auto h = static_cast<Heat>(term);
    EXPECT_NEAR(kv::balance::heat_term(s, h, 1), h == c.heat_term ? c.heat : 0.0, 1e-9) << "heat term " << term;
  }
  for (int term = 0; term <= static_cast<int>(Water::BranchInflow); ++term) {
    const auto w = static_cast<Water>(term);
    EXPECT_NEAR(kv::balance::water_term(s, w, 1), w == c.water_term ? c.water : 0.0, 1e-9) << "water term " << term;
  }
  EXPECT_NEAR(kv::balance::heat_temporal_sum(s, 1), kvtest::total_source(s) * s.DLT, 1e-9);
}

// One inflow entry of branch 1 at `segment` over layers 2..`bottom`, the
// layer fractions 0.25 and 0.75 (or 1 for one layer), q m^3/s at 15 deg C.
void tributary_entry(kv::ModelState& s, int segment, int bottom, double q) {
  s.TRIBUTARIES_PRESENT = true;
  s.TRIBUTARY_ENTRY_COUNT = 1;
  s.INFLOW_ENTRY_BRANCH(1) = 1;
  s.TRIBUTARY_SEGMENT(1) = segment;
  s.INFLOW_ENTRY_TOP_LAYER(1) = 2;
  s.KTWB(1) = bottom;
  s.INFLOW_LAYER_FRACTION(2, 1) = bottom == 2 ? 1.0 : 0.25;
  s.INFLOW_LAYER_FRACTION(3, 1) = 0.75;
  s.QTR(1) = q;
  s.TTR(1) = 15.0;
}

// One outflow entry of branch 1 at segment 4 over layers 3..`bottom`, q
// m^3/s in all, 0.5 and 1.0 m^3/s from the two layers.
void withdrawal_entry(kv::ModelState& s, int bottom, double q) {
  s.WITHDRAWALS_PRESENT = true;
  s.WITHDRAWAL_ENTRY_COUNT = 1;
  s.WITHDRAWAL_ENTRY_BRANCH(1) = 1;
  s.IWD(1) = 4;
  s.QWD(1) = q;
  s.WITHDRAWAL_TOP_LAYER(1) = 3;
  s.WITHDRAWAL_BOTTOM_LAYER(1) = bottom;
  s.QSW(3, 1) = 0.5;
  s.QSW(4, 1) = 1.0;
}

// The grid's step is 60 s: a flow of q m^3/s books 60 q m^3, a heat source
// of h deg C m^3/s books 60 h deg C m^3.
const FlowCase kFlowCases[] = {
    {"evaporation_at_the_surface_temperature",
     [](kv::ModelState& s) {
       s.EVAPORATION_ON(1) = true;
       s.EV(3) = 0.01;
       s.TEMPERATURE(2, 3) = 12.0;
     },
     {{2, 3, -0.12}},  // 0.01 x 12
     Heat::Evaporation, -7.2, Water::Evaporation, -0.6},
    {"precipitation_at_its_temperature",
     [](kv::ModelState& s) {
       s.PRECIPITATION_ON(1) = true;
       s.PR(4) = 0.02;
       s.PRECIPITATION_TEMPERATURE(1) = 4.0;
     },
     {{2, 4, 0.08}},
     Heat::Precipitation, 4.8, Water::Precipitation, 1.2},
    {"tributary_over_its_layers",
     [](kv::ModelState& s) { tributary_entry(s, 3, 3, 2.0); },
     {{2, 3, 7.5}, {3, 3, 22.5}},  // 2 x 0.25 x 15, 2 x 0.75 x 15
     Heat::Tributaries, 1800.0, Water::Tributaries, 120.0},
    {"tributary_drawing_water_takes_the_cells_own_temperature",
     [](kv::ModelState& s) {
       tributary_entry(s, 3, 3, -2.0);
       s.TEMPERATURE(3, 3) = 12.0;
     },
     {{2, 3, -5.0}, {3, 3, -18.0}},  // -2 x 0.25 x 10, -2 x 0.75 x 12
     Heat::Tributaries, -1380.0, Water::Tributaries, -120.0},
    {"tributary_above_the_first_active_segment_enters_it",
     [](kv::ModelState& s) {
       s.CUS(1) = 3;
       s.BRANCH_FIRST_SEGMENT = 3;
       tributary_entry(s, 2, 2, 1.0);
     },
     {{2, 3, 15.0}},
     Heat::Tributaries, 900.0, Water::Tributaries, 60.0},
    {"distributed_tributary_in_and_out",
     [](kv::ModelState& s) {
       s.DISTRIBUTED_TRIBUTARY_ON(1) = true;
       s.DISTRIBUTED_TRIBUTARY_SEGMENT_FLOW(2) = 0.1;
       s.DISTRIBUTED_TRIBUTARY_SEGMENT_FLOW(4) = -0.05;
       s.TDTR(1) = 20.0;
     },
     {{2, 2, 2.0}, {2, 4, -0.5}},  // 0.1 x 20; -0.05 x 10
     Heat::DistributedTributary, 90.0, Water::DistributedTributary, 3.0},
    {"withdrawal_at_the_temperatures_of_its_layers",
     [](kv::ModelState& s) {
       withdrawal_entry(s, 4, 1.5);
       s.TEMPERATURE(3, 4) = 9.0;
       s.TEMPERATURE(4, 4) = 8.0;
     },
     {{3, 4, -4.5}, {4, 4, -8.0}},
     Heat::Withdrawals, -750.0, Water::Withdrawals, -90.0},
    {"withdrawal_of_no_flow_is_skipped",
     [](kv::ModelState& s) { withdrawal_entry(s, 4, 0.0); },  // layer flows left from another step
     {},
     Heat::Withdrawals, 0.0, Water::Withdrawals, 0.0},
    {"branch_inflow_at_its_temperature",
     [](kv::ModelState& s) {
       s.UP_FLOW(1) = true;
       s.QIN(1) = 3.0;
       s.TIN(1) = 20.0;
       for (int k = 2; k <= 5; ++k) s.BRANCH_INFLOW_LAYER_FRACTION(k, 1) = 0.1 * (k - 1);
     },
     {{2, 2, 6.0}, {3, 2, 12.0}, {4, 2, 18.0}, {5, 2, 24.0}},  // 3 x 0.1 x 20, ...
     Heat::BranchInflow, 3600.0, Water::BranchInflow, 180.0},
    {"branch_inflow_taken_by_a_linked_device_at_the_first_segments_temperature",
     [](kv::ModelState& s) {
       s.UP_FLOW(1) = true;
       s.DN_HEAD_FLAG_B(1) = true;
       s.QIN(1) = 3.0;
       s.TIN(1) = 20.0;
       for (int k = 2; k <= 5; ++k) {
         s.BRANCH_INFLOW_LAYER_FRACTION(k, 1) = 0.1 * (k - 1);
         s.TEMPERATURE(k, 2) = 8.0 + k;
       }
     },
     {{2, 2, 3.0}, {3, 2, 6.6}, {4, 2, 10.8}, {5, 2, 15.6}},  // 3 x 0.1 x 10, 3 x 0.2 x 11, ...
     Heat::BranchInflow, 2160.0, Water::BranchInflow, 180.0},
    {"joined_end_to_end_the_face_flow_at_the_new_level_upwind",
     [](kv::ModelState& s) {
       s.UP_FLOW(1) = true;
       s.UP_JOIN_END_TO_END(1) = true;
       s.QIN(1) = 2.5;
       s.TIN(1) = 20.0;
       const double u[] = {0.1, 0.1, -0.05, 0.0};
       for (int k = 2; k <= 5; ++k) {
         s.HORIZONTAL_VELOCITY(k, 1) = u[k - 2];
         s.CELL_FACE_AREA(k, 1) = 99.0;  // the surface layer's is the surface cell's own
         s.TEMPERATURE(k, 1) = 30.0;     // the old level is not used
         s.T2(k, 1) = 7.0;
         s.T2(k, 2) = 9.0;
       }
       s.SEGMENT_WORK_F(1) = 20.0;
       s.CELL_FACE_AREA(3, 1) = 16.0;
       s.CELL_FACE_AREA(4, 1) = 10.0;
     },
     {{2, 2, 14.0}, {3, 2, 11.2}, {4, 2, -4.5}},  // 0.1 x 20 x 7, 0.1 x 16 x 7, -0.05 x 10 x 9
     Heat::BranchInflow, 1242.0, Water::BranchInflow, 150.0},
    {"outlet_outflow_at_the_boundary_columns_temperature",
     [](kv::ModelState& s) {
       s.DN_FLOW(1) = true;
       s.QOUT_LAYER(3, 1) = 2.0;
       s.QOUT_LAYER(4, 1) = 1.0;
       for (int k = 2; k <= 5; ++k) s.TEMPERATURE(k, 5) = 6.0;
     },
     {{3, 4, -12.0}, {4, 4, -6.0}},
     Heat::Outflow, -1080.0, Water::Outflow, -180.0},
    {"upstream_head_upwind_with_its_flux_recorded",
     [](kv::ModelState& s) {
       s.UP_HEAD(1) = true;
       s.UPSTREAM_LAYER_FLOW(2, 1) = 0.5;
       s.UPSTREAM_LAYER_FLOW(3, 1) = -0.2;
       for (int k = 2; k <= 5; ++k) s.TEMPERATURE(k, 1) = 5.0;
     },
     {{2, 2, 2.5}, {3, 2, -2.0}},  // 0.5 x 5 from the column; -0.2 x 10 from the segment
     Heat::UpstreamHead, 30.0, Water::UpstreamHead, 18.0},
    {"downstream_head_upwind_with_its_flux_recorded",
     [](kv::ModelState& s) {
       s.DN_HEAD(1) = true;
       s.DOWNSTREAM_LAYER_FLOW(2, 1) = 0.4;
       s.DOWNSTREAM_LAYER_FLOW(3, 1) = -0.3;
       for (int k = 2; k <= 5; ++k) s.TEMPERATURE(k, 5) = 6.0;
     },
     {{2, 4, -4.0}, {3, 4, 1.8}},  // 0.4 x 10 out of the segment; 0.3 x 6 in from the column
     Heat::DownstreamHead, -132.0, Water::DownstreamHead, -6.0},
};

INSTANTIATE_TEST_SUITE_P(Flows, FlowHeat, testing::ValuesIn(kFlowCases),
                         [](const auto& p) { return p.param.name; });

TEST(HeadHeat, EachHeadRecordsItsLayerFluxes) {
  auto run = kvtest::heat_grid();
  kv::ModelState& s = run->state;
  s.UP_HEAD(1) = true;
  s.DN_HEAD(1) = true;
  s.UPSTREAM_LAYER_FLOW(2, 1) = 0.5;
  s.UPSTREAM_LAYER_FLOW(3, 1) = -0.2;
  s.DOWNSTREAM_LAYER_FLOW(2, 1) = 0.4;
  s.DOWNSTREAM_LAYER_FLOW(3, 1) = -0.3;
  for (int k = 2; k <= 5; ++k) {
    s.TEMPERATURE(k, 1) = 5.0;
    s.TEMPERATURE(k, 5) = 6.0;
  }
  kv::inflow_outflow_heat_of_branch(*run);
  EXPECT_DOUBLE_EQ(s.UPSTREAM_LAYER_HEAT_FLUX(2, 1), 2.5);
  EXPECT_DOUBLE_EQ(s.UPSTREAM_LAYER_HEAT_FLUX(3, 1), -2.0);
  EXPECT_DOUBLE_EQ(s.DOWNSTREAM_LAYER_HEAT_FLUX(2, 1), 4.0);
  EXPECT_DOUBLE_EQ(s.DOWNSTREAM_LAYER_HEAT_FLUX(3, 1), -1.8);
  EXPECT_EQ(s.UPSTREAM_LAYER_HEAT_FLUX(4, 1), 0.0);
}

// ---- branch ends at another branch ------------------------------------------
//
// Two branches of three active segments, 2..4 between 1 and 5 and 7..9
// between 6 and 10, each in waterbody `second_waterbody` ? 1 and 2 : 1; the
// columns of the heat grid, the boundary columns 5 and 6 only three layers
// deep (bottom layer 4). Surface exchange off: only the branch ends act.
std::unique_ptr<kv::Run> two_branches(bool second_waterbody) {
  auto run = kvtest::heat_grid({.waterbodies = second_waterbody ? 2 : 1, .branches = 2, .segments = 10, .layers = 6});
  kv::ModelState& s = run->state;
  for (int i = 6; i <= 10; ++i) {
    s.BOTTOM_LAYER(i) = 5;
    s.SEGMENT_SURFACE_LAYER(i) = 2;
    s.SEGMENT_LENGTH(i) = 100.0;
    for (int k = 1; k <= 6; ++k) {
      s.WIDTH(k, i) = s.WIDTH(k, 1);
      s.TEMPERATURE(k, i) = 10.0;
    }
  }
  s.BOTTOM_LAYER(5) = 4;
  s.BOTTOM_LAYER(6) = 4;
  s.BR_UPSTREAM_SEGMENT(2) = 7;
  s.BR_DOWNSTREAM_SEGMENT(2) = 9;
  s.CUS(2) = 7;
  for (int jw = 1; jw <= s.WATERBODY_COUNT; ++jw) {
    s.KT(jw) = 2;
    s.SURFACE_EXCHANGE_OFF(jw) = true;
  }
  if (second_waterbody) {
    s.WB_FIRST_BRANCH(2) = 2;
    s.WB_LAST_BRANCH(2) = 2;
  } else {
    s.WB_LAST_BRANCH(1) = 2;
  }
  return run;
}

// Branch 2's upstream end takes its head at segment 3 of branch 1; branch 1's
// downstream end at segment 8 of branch 2. The stored volumes of the last
// step, per layer k of the branch's end column: heat 60 k deg C m^3 and
// water 6 k m^3 upstream, 120 k and 12 k downstream.
void internal_heads(kv::ModelState& s) {
  s.UP_HEAD_INTERNAL(2) = true;
  s.UP_END_INDEX(2) = 1;
  s.UP_HEAD_SEGMENT(2) = 3;
  s.DN_HEAD_INTERNAL(1) = true;
  s.DN_END_INDEX(1) = 2;
  s.DN_HEAD_SEGMENT(1) = 8;
  for (int k = 1; k <= 6; ++k) {
    s.UPSTREAM_LAYER_HEAT_VOLUME(k, 2) = 60.0 * k;
    s.UPSTREAM_LAYER_VOLUME(k, 2) = 6.0 * k;
    s.DOWNSTREAM_LAYER_HEAT_VOLUME(k, 1) = 120.0 * k;
    s.DOWNSTREAM_LAYER_VOLUME(k, 1) = 12.0 * k;
  }
}

TEST(InternalHeads, TheLastStepsHeatReturnsToTheHeadSegmentAndThePartnerIsCharged) {
  auto run = two_branches(false);
  kv::ModelState& s = run->state;
  internal_heads(s);
  kv::surface_heat_and_ice(*run);

  // Layers 2..4 of the end columns 6 and 5 (bottom layer 4): upstream
  // 60 k / 60 s leave segment 3, downstream 120 k / 60 s enter segment 8.
  for (int k = 1; k <= 6; ++k) {
    const bool in_range = k >= 2 && k <= 4;
    EXPECT_DOUBLE_EQ(s.TEMPERATURE_SOURCE_SINK(k, 3), in_range ? -1.0 * k : 0.0) << k;
    EXPECT_DOUBLE_EQ(s.TEMPERATURE_SOURCE_SINK(k, 8), in_range ? 2.0 * k : 0.0) << k;
  }
  // The partner's terms: 60 (2 + 3 + 4) = 540 and 6 x 9 = 54 taken from
  // branch 1; 120 x 9 = 1080 and 12 x 9 = 108 given to branch 2.
  EXPECT_DOUBLE_EQ(s.HEAT_UPSTREAM_HEAD(1), -540.0);
  EXPECT_DOUBLE_EQ(s.VOLUME_UPSTREAM_HEAD(1), -54.0);
  EXPECT_DOUBLE_EQ(s.HEAT_DOWNSTREAM_HEAD(2), 1080.0);
  EXPECT_DOUBLE_EQ(s.VOLUME_DOWNSTREAM_HEAD(2), 108.0);
  EXPECT_EQ(s.HEAT_UPSTREAM_HEAD(2), 0.0);
  EXPECT_EQ(s.HEAT_DOWNSTREAM_HEAD(1), 0.0);
}

TEST(InternalHeads, TheTwoHalvesOfAnEndToEndPairAddNothing) {
  auto run = two_branches(false);
  kv::ModelState& s = run->state;
  internal_heads(s);
  s.UP_HEAD_SEGMENT(2) = 4;  // branch 1's last segment
  s.DN_HEAD_SEGMENT(1) = 7;  // branch 2's first segment
  kv::surface_heat_and_ice(*run);
  EXPECT_EQ(kvtest::total_source(s), 0.0);
  for (int jb = 1; jb <= 2; ++jb) {
    EXPECT_EQ(kv::balance::heat_temporal_sum(s, jb), 0.0);
    EXPECT_EQ(kv::balance::water_temporal_sum(s, jb), 0.0);
  }
}

// The joins' temperature source, as the joins would call it: records the
// call and adds 1 deg C m^3/s at the head segment's surface cell.
struct JoinCalls {
  int upstream = 0;
  int downstream = 0;
  bool right_fields = true;
  int branch = 0;
};
JoinCalls calls;

void count(kv::Run& run, const kv::ArrayRef<kv::real, 2>& values, const kv::ArrayRef<kv::real, 2>& sources, int& n,
           int head) {
  kv::ModelState& s = run.state;
  ++n;
  calls.right_fields = calls.right_fields && values.data() == s.TEMPERATURE.data() &&
                       sources.data() == s.TEMPERATURE_SOURCE_SINK.data();
  calls.branch = s.BRANCH_INDEX;
  sources(2, head) += 1.0;
}
void upstream_entry(kv::Run& run, const kv::ArrayRef<kv::real, 2>& values, const kv::ArrayRef<kv::real, 2>& sources) {
  count(run, values, sources, calls.upstream, run.state.UP_HEAD_SEGMENT(run.state.BRANCH_INDEX));
}
void downstream_entry(kv::Run& run, const kv::ArrayRef<kv::real, 2>& values, const kv::ArrayRef<kv::real, 2>& sources) {
  count(run, values, sources, calls.downstream, run.state.DN_HEAD_SEGMENT(run.state.BRANCH_INDEX));
}

TEST(InternalHeads, AtAHeadInAnotherWaterbodyTheJoinsAddTheHeatOncePerEndAndStep) {
  auto run = two_branches(true);
  kv::ModelState& s = run->state;
  internal_heads(s);
  kv::transport::TransportArrays& t = kv::transport::transport_arrays(*run);
  t.upstream_join_source = upstream_entry;
  t.downstream_join_source = downstream_entry;
  calls = {};
  kv::surface_heat_and_ice(*run);

  EXPECT_EQ(calls.upstream, 1);
  EXPECT_EQ(calls.downstream, 1);
  EXPECT_TRUE(calls.right_fields);
  EXPECT_EQ(calls.branch, 2);  // the upstream end of branch 2 came last
  // Only what the joins added: the stored heat is not returned layer by layer.
  EXPECT_EQ(s.TEMPERATURE_SOURCE_SINK(2, 3), 1.0);
  EXPECT_EQ(s.TEMPERATURE_SOURCE_SINK(2, 8), 1.0);
  EXPECT_EQ(kvtest::total_source(s), 2.0);
  // The partners are charged as in one waterbody.
  EXPECT_DOUBLE_EQ(s.HEAT_UPSTREAM_HEAD(1), -540.0);
  EXPECT_DOUBLE_EQ(s.VOLUME_UPSTREAM_HEAD(1), -54.0);
  EXPECT_DOUBLE_EQ(s.HEAT_DOWNSTREAM_HEAD(2), 1080.0);
  EXPECT_DOUBLE_EQ(s.VOLUME_DOWNSTREAM_HEAD(2), 108.0);
}

}  // namespace
