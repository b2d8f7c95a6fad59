// The inflow, outflow and branch-end terms of the constituents as a table of
// cases on a prepared grid of two waterbodies (branches 1 and 2, and branch
// 3). Each case sets up one kind of term; the terms it adds are compared
// with hand values and every other cell of every constituent must stay 0.
// The concentrations tell which cell and level a term took: the old level as
// transported holds 1000 c + 10 i + k in cell (k, i) of constituent c, the
// new level the same plus 0.5, and the clipped level -1 everywhere.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "kinetics/kinetics.hpp"
#include "kinetics/kinetics_grid.hpp"

namespace {

struct Term {
  int k, i, c;
  double value;
};

struct JoinCall {
  bool upstream;
  int constituent, branch;
  bool operator==(const JoinCall&) const = default;
};

std::vector<JoinCall> g_join_calls;

struct BoundaryCase {
  const char* name;
  std::function<void(kv::ModelState&)> setup;
  std::vector<Term> want;
  std::vector<JoinCall> joins;
  friend void PrintTo(const BoundaryCase& b, std::ostream* os) { *os << b.name; }
};

double old_level(int k, int i, int c) { return 1000.0 * c + 10.0 * i + k; }

// The current position on branch jb (waterbody jw).
void on_branch(kv::ModelState& s, int jw, int jb) {
  s.WATERBODY_INDEX = jw;
  s.BRANCH_INDEX = jb;
  s.BRANCH_FIRST_SEGMENT = s.CUS(jb);
  s.BRANCH_LAST_SEGMENT = s.BR_DOWNSTREAM_SEGMENT(jb);
}

void inflow_entry(kv::ModelState& s, int j, int branch, int segment, double q) {
  s.TRIBUTARIES_PRESENT = true;
  s.TRIBUTARY_ENTRY_COUNT = 2;
  s.INFLOW_ENTRY_BRANCH(j) = branch;
  s.TRIBUTARY_SEGMENT(j) = segment;
  s.QTR(j) = q;
  s.INFLOW_ENTRY_TOP_LAYER(j) = 2;
  s.KTWB(j) = 3;
  s.INFLOW_LAYER_FRACTION(2, j) = 0.25;
  s.INFLOW_LAYER_FRACTION(3, j) = 0.75;
  s.CTR(1, j) = 20.0;
  s.CTR(2, j) = 10.0;
}

// Branch 2's upstream end an internal head at segment `head`, and branch 1's
// downstream end at segment `down` (0: a flow end).
void internal_upstream(kv::ModelState& s, int head, int down) {
  on_branch(s, 1, 2);
  s.UP_HEAD(2) = true;
  s.UP_HEAD_INTERNAL(2) = true;
  s.UP_HEAD_SEGMENT(2) = head;
  s.UP_END_INDEX(2) = 1;
  s.DN_HEAD_SEGMENT(1) = down;
  for (int k = 2; k <= 4; ++k) s.UPSTREAM_LAYER_CONSTITUENT_VOLUME(k, 2, 2) = 100.0 * (k - 1);
}

// Branch 1's downstream end an internal head at segment `head`, and branch
// 2's upstream end at segment `up`; the boundary column past branch 1 holds
// layers down to 3.
void internal_downstream(kv::ModelState& s, int head, int up) {
  s.DN_HEAD(1) = true;
  s.DN_HEAD_INTERNAL(1) = true;
  s.DN_HEAD_SEGMENT(1) = head;
  s.DN_END_INDEX(1) = 2;
  s.UP_HEAD_SEGMENT(2) = up;
  s.BOTTOM_LAYER(5) = 3;
  for (int k = 2; k <= 4; ++k) s.DOWNSTREAM_LAYER_CONSTITUENT_VOLUME(k, 2, 1) = 100.0 * (k - 1);
}

const BoundaryCase kCases[] = {
    // Q x fraction x CTR, each constituent its own; an entry of another
    // branch adds nothing here.
    {"tributary_inflow_per_constituent",
     [](kv::ModelState& s) {
       s.ACTIVE_CONSTITUENT_COUNT = 2;
       s.ACTIVE_CONSTITUENT_LIST(1) = 1;
       s.ACTIVE_CONSTITUENT_LIST(2) = 2;
       inflow_entry(s, 1, 1, 3, 4.0);
       inflow_entry(s, 2, 2, 8, 5.0);
     },
     {{2, 3, 1, 20.0}, {3, 3, 1, 60.0}, {2, 3, 2, 10.0}, {3, 3, 2, 30.0}},
     {}},
    // Negative flow removes at the new level of the receiving cell: -4 x 0.25 x 2032.5.
    {"tributary_outflow_at_new_level",
     [](kv::ModelState& s) { inflow_entry(s, 1, 1, 3, -4.0); },
     {{2, 3, 2, -2032.5}, {3, 3, 2, -6100.5}},
     {}},
    // An entry upstream of the current upstream segment enters that segment.
    {"tributary_above_current_upstream_segment",
     [](kv::ModelState& s) {
       s.CUS(1) = 3;
       on_branch(s, 1, 1);
       inflow_entry(s, 1, 1, 2, 4.0);
     },
     {{2, 3, 2, 10.0}, {3, 3, 2, 30.0}},
     {}},
    // q x CDT into the surface cell, or q x the new level when q < 0.
    {"distributed_tributary",
     [](kv::ModelState& s) {
       s.DISTRIBUTED_TRIBUTARY_ON(1) = true;
       s.DISTRIBUTED_TRIBUTARY_SEGMENT_FLOW(2) = 0.5;
       s.DISTRIBUTED_TRIBUTARY_SEGMENT_FLOW(3) = -0.2;
       s.CDT(2, 1) = 6.0;
     },
     {{2, 2, 2, 3.0}, {2, 3, 2, -406.5}},
     {}},
    // The old level x the layer flow; the entry of exactly 0 flow is skipped
    // although its layer flows were left from an earlier step.
    {"withdrawals_and_a_zero_entry",
     [](kv::ModelState& s) {
       s.WITHDRAWALS_PRESENT = true;
       s.WITHDRAWAL_ENTRY_COUNT = 2;
       for (int e = 1; e <= 2; ++e) {
         s.WITHDRAWAL_ENTRY_BRANCH(e) = 1;
         s.WITHDRAWAL_TOP_LAYER(e) = 2;
         s.WITHDRAWAL_BOTTOM_LAYER(e) = 3;
       }
       s.IWD(1) = 3, s.QWD(1) = 3.0, s.QSW(2, 1) = 1.0, s.QSW(3, 1) = 2.0;
       s.IWD(2) = 4, s.QWD(2) = 0.0, s.QSW(2, 2) = 5.0, s.QSW(3, 2) = 5.0;
     },
     {{2, 3, 2, -2032.0}, {3, 3, 2, -4066.0}},
     {}},
    {"precipitation",
     [](kv::ModelState& s) {
       s.PRECIPITATION_ON(1) = true;
       s.PR(2) = 0.1, s.PR(3) = 0.2, s.PR(4) = 0.3;
       s.PRECIPITATION_CONCENTRATION(2, 1) = 4.0;
     },
     {{2, 2, 2, 0.4}, {2, 3, 2, 0.8}, {2, 4, 2, 1.2}},
     {}},
    // Layer fraction x QIN x CIN.
    {"upstream_inflow",
     [](kv::ModelState& s) {
       s.UP_FLOW(1) = true;
       s.BRANCH_INFLOW_LAYER_FRACTION(2, 1) = 0.5;
       s.BRANCH_INFLOW_LAYER_FRACTION(3, 1) = 0.3;
       s.BRANCH_INFLOW_LAYER_FRACTION(4, 1) = 0.2;
       s.QIN(1) = 10.0;
       s.CIN(2, 1) = 3.0;
     },
     {{2, 2, 2, 15.0}, {3, 2, 2, 9.0}, {4, 2, 2, 6.0}},
     {}},
    // u x face area x the old level upwind: 0.1 x 25 x C(2,1); -0.2 x 40 x
    // C(3,2); 0.3 x 30 x C(4,1).
    {"upstream_joined_end_to_end",
     [](kv::ModelState& s) {
       s.UP_FLOW(1) = true;
       s.UP_JOIN_END_TO_END(1) = true;
       s.HORIZONTAL_VELOCITY(2, 1) = 0.1, s.HORIZONTAL_VELOCITY(3, 1) = -0.2, s.HORIZONTAL_VELOCITY(4, 1) = 0.3;
       s.SEGMENT_WORK_F(1) = 25.0;
       s.CELL_FACE_AREA(3, 1) = 40.0, s.CELL_FACE_AREA(4, 1) = 30.0;
       s.QIN(1) = 10.0;  // not used when joined
       s.CIN(2, 1) = 3.0;
     },
     {{2, 2, 2, 5030.0}, {3, 2, 2, -16184.0}, {4, 2, 2, 18126.0}},
     {}},
    // The outlet outflow carries the last segment's own concentration.
    {"downstream_outflow",
     [](kv::ModelState& s) {
       s.DN_FLOW(1) = true;
       s.QOUT_LAYER(2, 1) = 1.0, s.QOUT_LAYER(3, 1) = 2.0;
     },
     {{2, 4, 2, -2042.0}, {3, 4, 2, -4086.0}},
     {}},
    // q x the old level upwind: 2 x C(2,1); -1 x C(3,2); 0.5 x C(4,1).
    {"upstream_head",
     [](kv::ModelState& s) {
       s.UP_HEAD(1) = true;
       s.UPSTREAM_LAYER_FLOW(2, 1) = 2.0, s.UPSTREAM_LAYER_FLOW(3, 1) = -1.0, s.UPSTREAM_LAYER_FLOW(4, 1) = 0.5;
     },
     {{2, 2, 2, 4024.0}, {3, 2, 2, -2023.0}, {4, 2, 2, 1007.0}},
     {}},
    // Over the layers of the boundary column past the branch (to 3):
    // -(1 x C(2,4)); -(-2 x C(3,5)).
    {"downstream_head",
     [](kv::ModelState& s) {
       s.DN_HEAD(1) = true;
       s.BOTTOM_LAYER(5) = 3;
       s.DOWNSTREAM_LAYER_FLOW(2, 1) = 1.0, s.DOWNSTREAM_LAYER_FLOW(3, 1) = -2.0, s.DOWNSTREAM_LAYER_FLOW(4, 1) = 7.0;
     },
     {{2, 4, 2, -2042.0}, {3, 4, 2, 4106.0}},
     {}},
    // The partner's stored flux returned to the head segment: -100/100, -200/100, -300/100.
    {"internal_upstream_head_same_waterbody",
     [](kv::ModelState& s) { internal_upstream(s, 3, 0); },
     {{2, 3, 2, -1.0}, {3, 3, 2, -2.0}, {4, 3, 2, -3.0}},
     {}},
    // Branch 2 starts where branch 1 ends and branch 1 ends where branch 2
    // starts: an end-to-end pair adds nothing.
    {"internal_upstream_head_end_to_end_pair", [](kv::ModelState& s) { internal_upstream(s, 4, 7); }, {}, {}},
    {"internal_upstream_head_other_waterbody",
     [](kv::ModelState& s) {
       on_branch(s, 2, 3);
       s.UP_HEAD(3) = s.UP_HEAD_INTERNAL(3) = true;
       s.UP_HEAD_SEGMENT(3) = 3;
       s.UP_END_INDEX(3) = 1;
       s.UPSTREAM_LAYER_CONSTITUENT_VOLUME(2, 2, 3) = 100.0;
     },
     {},
     {{true, 2, 3}}},
    // Over the layers of the boundary column past branch 1 (to 3): +100/100, +200/100.
    {"internal_downstream_head_same_waterbody",
     [](kv::ModelState& s) { internal_downstream(s, 8, 0); },
     {{2, 8, 2, 1.0}, {3, 8, 2, 2.0}},
     {}},
    {"internal_downstream_head_end_to_end_pair", [](kv::ModelState& s) { internal_downstream(s, 7, 4); }, {}, {}},
    {"internal_downstream_head_other_waterbody",
     [](kv::ModelState& s) {
       on_branch(s, 2, 3);
       s.DN_HEAD_INTERNAL(3) = true;
       s.DN_HEAD_SEGMENT(3) = 8;
       s.DN_END_INDEX(3) = 2;
       s.DOWNSTREAM_LAYER_CONSTITUENT_VOLUME(2, 2, 3) = 100.0;
     },
     {},
     {{false, 2, 3}}},
};

class ConstituentBoundaryTerms : public ::testing::TestWithParam<BoundaryCase> {};

TEST_P(ConstituentBoundaryTerms, AddTheirTermsAndNothingElse) {
  const BoundaryCase& bc = GetParam();
  auto run = kvtest::kinetics_grid({.layers = 5, .tributaries = 2, .withdrawals = 2, .generic = 1}, {2, 1});
  kv::ModelState& s = run->state;
  for (int c = 1; c <= s.CONSTITUENT_COUNT; ++c)
    for (int i = 1; i <= s.SEGMENT_COUNT; ++i)
      for (int k = 1; k <= s.LAYER_COUNT; ++k) {
        s.CONSTITUENT_CONC_UNCLIPPED(k, i, c) = old_level(k, i, c);
        s.CONSTITUENT_CONC_NEW(k, i, c) = old_level(k, i, c) + 0.5;
      }
  s.CONSTITUENT_CONC.fill(-1.0);
  s.ACTIVE_CONSTITUENT_COUNT = 1;
  s.ACTIVE_CONSTITUENT_LIST(1) = 2;
  kv::kinetics::Entries& e = kv::kinetics::family(*run).entries;
  e.upstream_join = [](kv::Run& r, kv::integer c) { g_join_calls.push_back({true, c, r.state.BRANCH_INDEX}); };
  e.downstream_join = [](kv::Run& r, kv::integer c) { g_join_calls.push_back({false, c, r.state.BRANCH_INDEX}); };
  g_join_calls.clear();
  bc.setup(s);

  kv::kinetics::constituent_boundary_terms(*run);

  std::vector<double> want(static_cast<std::size_t>(s.CONSTITUENT_BOUNDARY_SOURCE_SINK.size()), 0.0);
  const auto at = [&](int k, int i, int c) {
    return static_cast<std::size_t>((c - 1) * s.SEGMENT_COUNT * s.LAYER_COUNT + (i - 1) * s.LAYER_COUNT + (k - 1));
  };
  for (const Term& t : bc.want) want[at(t.k, t.i, t.c)] = t.value;
  for (int c = 1; c <= s.CONSTITUENT_COUNT; ++c)
    for (int i = 1; i <= s.SEGMENT_COUNT; ++i)
      for (int k = 1; k <= s.LAYER_COUNT; ++k)
        EXPECT_NEAR(s.CONSTITUENT_BOUNDARY_SOURCE_SINK(k, i, c), want[at(k, i, c)], 1e-9)
            << "layer " << k << ", segment " << i << ", constituent " << c;
  EXPECT_EQ(g_join_calls, bc.joins);
}

INSTANTIATE_TEST_SUITE_P(Cases, ConstituentBoundaryTerms, ::testing::ValuesIn(kCases),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// The head fluxes are recorded per layer for the end of the step.
TEST(ConstituentBoundaryTermsHeads, RecordTheirLayerFluxes) {
  auto run = kvtest::kinetics_grid({.layers = 5, .generic = 1});
  kv::ModelState& s = run->state;
  for (int i = 1; i <= s.SEGMENT_COUNT; ++i)
    for (int k = 1; k <= s.LAYER_COUNT; ++k) s.CONSTITUENT_CONC_UNCLIPPED(k, i, 2) = old_level(k, i, 2);
  s.ACTIVE_CONSTITUENT_COUNT = 1;
  s.ACTIVE_CONSTITUENT_LIST(1) = 2;
  s.UP_HEAD(1) = s.DN_HEAD(1) = true;
  s.UPSTREAM_LAYER_FLOW(3, 1) = -1.0;
  s.DOWNSTREAM_LAYER_FLOW(2, 1) = 1.0;
  kv::kinetics::constituent_boundary_terms(*run);
  EXPECT_EQ(s.UPSTREAM_LAYER_CONSTITUENT_FLUX(3, 2, 1), -2023.0);   // -1 x C(3,2)
  EXPECT_EQ(s.DOWNSTREAM_LAYER_CONSTITUENT_FLUX(2, 2, 1), 2042.0);  // 1 x C(2,4)
  EXPECT_EQ(s.CONSTITUENT_INDEX, 2);
}

}  // namespace
