// The branch-end columns and densities of the first hydrodynamic pass, on
// the flow grid (structures/flow_grid.hpp; branch 1 segments 2..4 with
// boundary columns 1 and 5, branch 2 segments 7..9 with columns 6 and 10;
// layers 2..5 wet, water at 10 deg C), run through the two passes as the
// time loop runs them, with dissolved solids the one active constituent.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "properties/water_density.hpp"
#include "run/stages.hpp"
#include "structures/flow_grid.hpp"

namespace {

using kv::ModelState;
using kvtest::FlowGrid;

struct EndCase {
  const char* name;
  std::function<void(ModelState&)> setup;
  std::function<void(ModelState&)> check;
};

double density_at(const ModelState& s, double t) { return kv::water_density(s, t, 0.0, 0.0); }

void expect_column(const ModelState& s, int i, int first, int last, const std::function<double(int)>& t,
                   const std::function<double(int)>& c, bool all_levels) {
  for (int k = first; k <= last; ++k) {
    SCOPED_TRACE("layer " + std::to_string(k) + " of column " + std::to_string(i));
    EXPECT_DOUBLE_EQ(s.T2(k, i), t(k));
    EXPECT_DOUBLE_EQ(s.TEMPERATURE(k, i), t(k));
    EXPECT_DOUBLE_EQ(s.CONSTITUENT_CONC_UNCLIPPED(k, i, 1), c(k));
    if (all_levels) {
      EXPECT_DOUBLE_EQ(s.CONSTITUENT_CONC_NEW(k, i, 1), c(k));
      EXPECT_DOUBLE_EQ(s.CONSTITUENT_CONC(k, i, 1), c(k));
    }
  }
}

// The stage alone, for every branch with the position set as the first
// hydrodynamic pass sets it.
void branch_end_columns_of_every_branch(kv::Run& run) {
  ModelState& s = run.state;
  for (kv::integer jw = 1; jw <= s.WATERBODY_COUNT; ++jw)
    for (kv::integer jb = s.WB_FIRST_BRANCH(jw); jb <= s.WB_LAST_BRANCH(jw); ++jb) {
      s.set_branch_position(jw, jb);
      kv::branch_end_columns(run);
    }
}

class BranchEndConditions : public ::testing::TestWithParam<EndCase> {};

TEST_P(BranchEndConditions, TheBoundaryColumnsTakeWhatTheEndConditionPrescribes) {
  FlowGrid g("branch_ends", {.branches = 2, .constituents_on = 1});
  ModelState& s = g.state();
  GetParam().setup(s);
  branch_end_columns_of_every_branch(g.run());
  GetParam().check(s);
}

INSTANTIATE_TEST_SUITE_P(
    Ends, BranchEndConditions,
    ::testing::Values(
        // No inflow from the file and none fed: QIN = 0, TIN and the column
        // take the file's temperature and concentration, CIN keeps its value.
        EndCase{"no_inflow",
                [](ModelState& s) {
                  s.BRANCH_INFLOW_VALUE_A(1) = 7.0;
                  s.BRANCH_INFLOW_CONCENTRATION(1, 1) = 55.0;
                  s.CIN(1, 1) = 99.0;
                  s.QIN(1) = 8.0;
                },
                [](ModelState& s) {
                  EXPECT_EQ(s.QIN(1), 0.0);
                  EXPECT_EQ(s.TIN(1), 7.0);
                  EXPECT_EQ(s.CIN(1, 1), 99.0);
                  expect_column(s, 1, 2, 5, [](int) { return 7.0; }, [](int) { return 55.0; }, false);
                }},
        // Fed by branch 1's outlet (4 m^3/s at 17.5 deg C and 250 g/m^3): the
        // fed inflow alone, down to the bottom layer of branch 2's last
        // segment, which is 3; layers 4 and 5 keep their water.
        EndCase{"fed_by_a_branch",
                [](ModelState& s) {
                  s.UP_JOINED(2) = true;
                  s.UP_FED_BY_BRANCH(2) = true;
                  s.UP_HEAD_SEGMENT(2) = 4;
                  s.FEEDS_BRANCH(1) = 2;
                  s.BRANCH_INFLOW_VALUE_B(2) = 9.0;  // not taken
                  s.BOTTOM_LAYER(9) = 3;
                  s.BRANCH_STEP_VALUE_A(2) = 4.0;
                  s.BRANCH_STEP_VALUE_B(2) = 17.5;
                  s.BRANCH_CONSTITUENT_VALUE(1, 2) = 250.0;
                },
                [](ModelState& s) {
                  EXPECT_EQ(s.QIN(2), 4.0);
                  EXPECT_EQ(s.TIN(2), 17.5);
                  EXPECT_EQ(s.CIN(1, 2), 250.0);
                  expect_column(s, 6, 2, 3, [](int) { return 17.5; }, [](int) { return 250.0; }, false);
                  expect_column(s, 6, 4, 5, [](int) { return 10.0; }, [](int) { return 0.0; }, false);
                }},
        // Joined end to end to branch 1 of the same waterbody: the column
        // takes branch 1's last column (new temperatures 11..14, uncut
        // concentrations 1..4); TIN and CIN are its surface cell's; QIN stays.
        EndCase{"end_to_end",
                [](ModelState& s) {
                  s.UP_JOINED(2) = true;
                  s.UP_JOIN_END_TO_END(2) = true;
                  s.UP_END_INDEX(2) = 1;
                  s.UP_HEAD_SEGMENT(2) = 4;
                  s.QIN(2) = 3.0;
                  for (int k = 2; k <= 5; ++k) {
                    s.T2(k, 4) = 9.0 + k;
                    s.CONSTITUENT_CONC_UNCLIPPED(k, 4, 1) = k - 1.0;
                  }
                },
                [](ModelState& s) {
                  EXPECT_EQ(s.QIN(2), 3.0);
                  EXPECT_EQ(s.TIN(2), 11.0);
                  EXPECT_EQ(s.CIN(1, 2), 1.0);
                  expect_column(s, 6, 2, 5, [](int k) { return 9.0 + k; }, [](int k) { return k - 1.0; }, true);
                }},
        // An external upstream head: the head's profile (4 + k deg C, 10 k
        // g/m^3), and the column's density from it.
        EndCase{"external_upstream_head",
                [](ModelState& s) {
                  s.UP_FLOW(1) = false;
                  s.UP_HEAD(1) = true;
                  s.UP_HEAD_EXTERNAL(1) = true;
                  for (int k = 2; k <= 5; ++k) {
                    s.UPSTREAM_HEAD_TEMPERATURE(k, 1) = 4.0 + k;
                    s.UPSTREAM_HEAD_CONCENTRATION(k, 1, 1) = 10.0 * k;
                  }
                },
                [](ModelState& s) {
                  expect_column(s, 1, 2, 5, [](int k) { return 4.0 + k; }, [](int k) { return 10.0 * k; }, true);
                  for (int k = 2; k <= 5; ++k) EXPECT_DOUBLE_EQ(s.DENSITY(k, 1), density_at(s, 4.0 + k)) << k;
                }},
        // Branch 2's downstream end takes its head at segment 3 of branch 1:
        // the column past its last segment takes segment 3's temperatures
        // (21..24) and concentrations (5..8), and its density from them.
        EndCase{"internal_downstream_head",
                [](ModelState& s) {
                  s.DN_FLOW(2) = false;
                  s.DN_HEAD(2) = true;
                  s.DN_HEAD_INTERNAL(2) = true;
                  s.DN_HEAD_SEGMENT(2) = 3;
                  s.DN_END_INDEX(2) = 1;
                  for (int k = 2; k <= 5; ++k) {
                    s.TEMPERATURE(k, 3) = 19.0 + k;
                    s.CONSTITUENT_CONC_UNCLIPPED(k, 3, 1) = 3.0 + k;
                  }
                },
                [](ModelState& s) {
                  expect_column(s, 10, 2, 5, [](int k) { return 19.0 + k; }, [](int k) { return 3.0 + k; }, true);
                  for (int k = 2; k <= 5; ++k) EXPECT_DOUBLE_EQ(s.DENSITY(k, 10), density_at(s, 19.0 + k)) << k;
                }},
        // A downstream flow end repeats the last column's old temperature
        // (30 + k; its new one differs) and its uncut concentrations.
        EndCase{"downstream_flow_end",
                [](ModelState& s) {
                  for (int k = 2; k <= 5; ++k) {
                    s.TEMPERATURE(k, 4) = 30.0 + k;
                    s.T2(k, 4) = -1.0;
                    s.CONSTITUENT_CONC_UNCLIPPED(k, 4, 1) = 2.0 * k;
                  }
                },
                [](ModelState& s) {
                  expect_column(s, 5, 2, 5, [](int k) { return 30.0 + k; }, [](int k) { return 2.0 * k; }, false);
                }}),
    [](const auto& p) { return std::string(p.param.name); });

// Both ends of branch 1 flow boundaries: the densities of its segments 2..4
// follow their temperatures, and its boundary columns keep theirs.
TEST(BranchEndColumns, DensitiesOfAFlowBranchStayInsideTheBranch) {
  FlowGrid g("branch_densities");
  ModelState& s = g.state();
  for (int i = 1; i <= 5; ++i)
    for (int k = 1; k <= 6; ++k) {
      s.TEMPERATURE(k, i) = 4.0 + k + 0.5 * i;
      s.DENSITY(k, i) = 123.0;
    }
  branch_end_columns_of_every_branch(g.run());
  for (int i = 1; i <= 5; ++i)
    for (int k = 1; k <= 6; ++k) {
      const bool inside = i >= 2 && i <= 4 && k >= 2 && k <= 5;
      EXPECT_DOUBLE_EQ(s.DENSITY(k, i), inside ? density_at(s, 4.0 + k + 0.5 * i) : 123.0) << k << ", " << i;
    }
}

// Two waterbodies, surface layers 2 and 3, branch 1 and branch 2 with file
// inflows of 5 m^3/s at 20 deg C and 6 m^3/s at 25 deg C: whatever position
// the stage before left, each branch's stages find their own waterbody,
// surface layer and segments, so each boundary column takes its inflow from
// its own surface layer down, and each waterbody's densities start at its
// own surface layer.
TEST(HydrodynamicPasses, EveryStageFindsItsBranchsPositionSet) {
  FlowGrid g("passes_position", {.waterbodies = 2, .branches = 2});
  ModelState& s = g.state();
  s.KT(2) = 3;
  s.BRANCH_INFLOW_VALUE_B(1) = 5.0;
  s.BRANCH_INFLOW_VALUE_A(1) = 20.0;
  s.BRANCH_INFLOW_VALUE_B(2) = 6.0;
  s.BRANCH_INFLOW_VALUE_A(2) = 25.0;
  for (int i = 1; i <= s.SEGMENT_COUNT; ++i) s.DENSITY(2, i) = 123.0;
  s.WATERBODY_INDEX = 2;
  s.BRANCH_INDEX = 2;
  s.SURFACE_LAYER = 4;
  s.BRANCH_FIRST_SEGMENT = 8;
  s.BRANCH_LAST_SEGMENT = 8;
  branch_end_columns_of_every_branch(g.run());

  EXPECT_EQ(s.QIN(1), 5.0);
  EXPECT_EQ(s.QIN(2), 6.0);
  for (int k = 1; k <= 6; ++k) {
    SCOPED_TRACE("layer " + std::to_string(k));
    EXPECT_EQ(s.T2(k, 1), k >= 2 && k <= 5 ? 20.0 : 10.0);
    EXPECT_EQ(s.T2(k, 6), k >= 3 && k <= 5 ? 25.0 : 10.0);
  }
  EXPECT_DOUBLE_EQ(s.DENSITY(2, 3), density_at(s, 10.0));
  EXPECT_EQ(s.DENSITY(2, 8), 123.0);
  EXPECT_DOUBLE_EQ(s.DENSITY(3, 8), density_at(s, 10.0));
}

}  // namespace
