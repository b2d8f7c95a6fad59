// The walk of the layer elevations over the branches of a sloping waterbody,
// checked against elevations worked out by hand.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "geometry/initial_geometry.hpp"
#include "io/errors.hpp"
#include "run/run.hpp"
#include "run/stages.hpp"
#include "support/control_fixture.hpp"
#include "support/model_dir.hpp"
#include "support/small_run.hpp"

namespace kv {
namespace {

struct Branch {
  integer us, ds;
  real sine, cosine;
  integer up_code = 0, down_code = 0;
  bool up_head = false, dn_head = false;
};

// Waterbody 1 of the given branches (all of the model's), the reference
// branch and base elevation, layer heights and segment lengths (segment 1
// first).
std::unique_ptr<Run> walk_run(const std::vector<Branch>& branches, integer reference, real base,
                              const std::vector<real>& heights, const std::vector<real>& lengths) {
  auto run = kvtest::sized_run({.branches = static_cast<integer>(branches.size()),
                                 .segments = static_cast<integer>(lengths.size()),
                                 .layers = static_cast<integer>(heights.size()),
                                 .date_list = 0});
  ModelState& s = run->state;
  s.WB_FIRST_BRANCH(1) = 1;
  s.WB_LAST_BRANCH(1) = s.BRANCH_COUNT;
  s.WATERBODY_GEOMETRY_INDEX(1) = reference;
  s.WATERBODY_BASE_ELEVATION(1) = base;
  for (std::size_t k = 0; k < heights.size(); ++k) s.LAYER_HEIGHT(static_cast<Index>(k) + 1, 1) = heights[k];
  for (std::size_t i = 0; i < lengths.size(); ++i) s.SEGMENT_LENGTH(static_cast<Index>(i) + 1) = lengths[i];
  Index jb = 1;
  for (const Branch& b : branches) {
    s.BR_UPSTREAM_SEGMENT(jb) = b.us;
    s.BR_DOWNSTREAM_SEGMENT(jb) = b.ds;
    s.BRANCH_SIN_ANGLE(jb) = b.sine;
    s.BRANCH_COS_ANGLE(jb) = b.cosine;
    s.UP_HEAD_SEGMENT(jb) = b.up_code;
    s.DN_HEAD_SEGMENT(jb) = b.down_code;
    s.UP_HEAD(jb) = b.up_head;
    s.DN_HEAD(jb) = b.dn_head;
    ++jb;
  }
  return run;
}

// Elevations of segments, top row first, within rounding of the decimal
// values worked out by hand.
void expect_columns(const ModelState& s, const std::vector<std::pair<Index, std::vector<real>>>& columns,
                    const std::string& what) {
  for (const auto& [i, rows] : columns)
    for (std::size_t k = 0; k < rows.size(); ++k)
      EXPECT_NEAR(s.LAYER_ELEVATION(static_cast<Index>(k) + 1, i), rows[k], 1e-9)
          << what << ": LAYER_ELEVATION(" << k + 1 << ", " << i << ")";
}

void expect_walk_done(const ModelState& s, integer reached, integer partner, const std::string& what) {
  EXPECT_EQ(s.ELEVATION_BRANCHES_REACHED, reached) << what;
  EXPECT_EQ(s.ELEVATION_WALK_DOWNSTREAM, 0) << what;
  EXPECT_EQ(s.ELEVATION_WALK_FROM_JOIN, 0) << what;
  for (Index jb = 1; jb <= s.BRANCH_COUNT; ++jb) EXPECT_EQ(s.BRANCH_INT_WORK_A(jb), 1) << what << " branch " << jb;
  if (partner != 0) {
    EXPECT_EQ(s.JOIN_BRANCH_INDEX, partner) << what;
  }
}

// One branch, segments 2..4, sine 0.6 and cosine 0.8, layers 1, 2 and 3 m,
// lengths 10, 20 and 30 m, base 50 m. The last segment sits on the base; going
// upstream the bottom rises by the sine times the distance between segment
// centres (15 m, then 9 m); the layer tops climb by height times cosine.
TEST(ElevationWalk, OneSlopingBranch) {
  struct Case {
    const char* name;
    bool up_head, dn_head;
    std::vector<real> upstream_column, downstream_column;
  };
  const Case cases[] = {
      // A head downstream: the boundary column lies a whole segment length
      // times the sine (18 m) lower; the base stays at the last segment.
      {"downstream head", false, true, {76.4, 75.6, 74.0}, {34.4, 33.6, 32.0}},
      // Flow boundaries: both boundary columns copy their neighbours, so the
      // bottom of the boundary segment holds the base too.
      {"flow boundaries", false, false, {76.4, 75.6, 74.0}, {52.4, 51.6, 50.0}},
      // A head upstream: 0.6 x 10 m higher than the first segment.
      {"upstream head", true, false, {82.4, 81.6, 80.0}, {52.4, 51.6, 50.0}},
  };
  for (const Case& c : cases) {
    Branch b{2, 4, 0.6, 0.8};
    b.up_head = c.up_head;
    b.dn_head = c.dn_head;
    auto run = walk_run({b}, 1, 50.0, {1.0, 2.0, 3.0}, {0, 10, 20, 30, 0});
    ModelState& s = run->state;
    sloped_layer_elevations(*run, 1);
    expect_columns(s, {{4, {52.4, 51.6, 50.0}}, {3, {67.4, 66.6, 65.0}}, {2, {76.4, 75.6, 74.0}}}, c.name);
    expect_columns(s, {{1, c.upstream_column}, {5, c.downstream_column}}, c.name);
    expect_walk_done(s, 1, 0, c.name);
  }
}

// Three branches. Branch 1 (reference, segments 2..3, sine 0.6) leaves branch 2
// at its inner segment 7: its upstream end takes its head there. Branch 2
// (segments 6..8, sine 0.28) is reached through that junction and computed
// both ways from it. Branch 3 (segments 11..12, sine 0.8) ends where branch 2
// takes its upstream head, at segment 12, and is computed upstream from there.
TEST(ElevationWalk, ThreeBranchesWithAJunction) {
  std::vector<Branch> branches(3);
  branches[0] = {2, 3, 0.6, 0.8, 7, 0, true, false};
  branches[1] = {6, 8, 0.28, 0.96, 12, 0, true, false};
  branches[2] = {11, 12, 0.8, 0.6, 0, 0, false, false};
  const std::vector<real> lengths = {0, 10, 20, 0, 0, 40, 50, 60, 0, 0, 30, 20, 0};
  auto run = walk_run(branches, 1, 100.0, {1.0, 2.0, 3.0}, lengths);
  ModelState& s = run->state;
  sloped_layer_elevations(*run, 1);

  // Branch 1 from the base; its upstream head column 0.6 x 10 m higher.
  expect_columns(s,
                 {{1, {117.4, 116.6, 115.0}},
                  {2, {111.4, 110.6, 109.0}},
                  {3, {102.4, 101.6, 100.0}},
                  {4, {102.4, 101.6, 100.0}}},
                 "branch 1");
  // The junction segment 7: branch 1's first bottom (109) plus half its first
  // segment times its sine (3); then 0.28 x 55 m down to segment 8 and
  // 0.28 x 45 m up to segment 6.
  expect_columns(s,
                 {{6, {127.48, 126.52, 124.6}}, {7, {114.88, 113.92, 112.0}}, {8, {99.48, 98.52, 96.6}}},
                 "branch 2");
  // Branch 2's boundary columns, as after the other passes: an upstream head
  // 0.28 x 40 m above segment 6, a flow end copying segment 8.
  expect_columns(s, {{5, {138.68, 137.72, 135.8}}, {9, {99.48, 98.52, 96.6}}}, "branch 2 boundary columns");
  // Branch 3's start: segment 6's bottom plus half of 0.28 x 40 + 0.8 x 20.
  expect_columns(s,
                 {{10, {160.0, 159.4, 158.2}},
                  {11, {160.0, 159.4, 158.2}},
                  {12, {140.0, 139.4, 138.2}},
                  {13, {140.0, 139.4, 138.2}}},
                 "branch 3");
  expect_walk_done(s, 3, 2, "three branches with a junction");
}

// Branches 1 (reference, 2..4), 2 (7..8) and 3 (11..12) with two layers (the
// upper one 1.5 m thick). Branch 2's downstream end takes its head at segment
// 3 of branch 1; branch 3's upstream end takes its head at segment 7 of
// branch 2 (first case) or at segment 3 of branch 1 while its downstream end
// takes its head at segment 8 of branch 2 (second case: the lower-numbered
// partner, branch 1, decides, though the other relation comes first in the
// order of the connections).
TEST(ElevationWalk, ThreeBranchesFromTheDownstreamAndUpstreamEnds) {
  struct Case {
    const char* name;
    integer up_code_3, down_code_3;
    bool dn_head_3;
    std::vector<std::pair<Index, std::vector<real>>> branch_3;
    integer partner;
  };
  const Case cases[] = {
      {"upstream end at a segment of branch 2",
       7,
       0,
       false,
       {{10, {68.44, 67.0}}, {11, {54.44, 53.0}}, {12, {43.24, 41.8}}, {13, {43.24, 41.8}}},
       2},
      {"two partners: the lower-numbered decides",
       3,
       8,
       true,
       {{10, {24.44, 23.0}}, {11, {10.44, 9.0}}, {12, {-0.76, -2.2}}, {13, {-9.16, -10.6}}},
       1},
  };
  for (const Case& c : cases) {
    std::vector<Branch> branches(3);
    branches[0] = {2, 4, 0.6, 0.8};
    branches[1] = {7, 8, 0.8, 0.6, 0, 3, false, true};
    branches[2] = {11, 12, 0.28, 0.96, c.up_code_3, c.down_code_3, true, c.dn_head_3};
    const std::vector<real> lengths = {0, 10, 10, 10, 0, 0, 20, 40, 0, 0, 50, 30, 0};
    auto run = walk_run(branches, 1, 10.0, {1.5, 2.0}, lengths);
    ModelState& s = run->state;
    sloped_layer_elevations(*run, 1);

    expect_columns(s, {{1, {23.2, 22.0}}, {2, {23.2, 22.0}}, {3, {17.2, 16.0}}, {4, {11.2, 10.0}}, {5, {11.2, 10.0}}},
                   c.name);
    // Branch 2 from after its last segment: segment 3's bottom plus
    // 0.8 x (40 + 10) / 2; its downstream head column 0.8 x 40 m lower.
    expect_columns(s, {{6, {60.9, 60.0}}, {7, {60.9, 60.0}}, {8, {36.9, 36.0}}, {9, {4.9, 4.0}}}, c.name);
    // Branch 3 downstream from before its first segment: the head segment's
    // bottom less 0.28 x 50 / 2, then 0.28 x 40 m lower at segment 12; its
    // upstream head column 0.28 x 50 m higher.
    expect_columns(s, c.branch_3, c.name);
    expect_walk_done(s, 3, c.partner, c.name);
  }
}

// Edge cases of the walk, each worked out by hand (E(N) first computed, then
// the rows above it by height times cosine).
TEST(ElevationWalk, EdgeCasesOfTheWalk) {
  struct Case {
    const char* name;
    std::vector<Branch> branches;
    real base;
    std::vector<real> heights, lengths;
    std::vector<std::pair<Index, std::vector<real>>> columns;
    integer reached, partner;
  };
  const Case cases[] = {
      // Branch 1 is a single segment (2): it takes the base unchanged, its
      // downstream head column lies 0.6 x 10 m lower. Branch 2 (5..6) has slope
      // 0 and ends at segment 2: its bottoms all take the start value 50 +
      // (30 + 10) x 0 x 0.5, the layer heights unscaled above them, and its
      // boundary columns copy their neighbours.
      {"single segment and a level branch",
       {{2, 2, 0.6, 0.8, 0, 0, false, true}, {5, 6, 0.0, 1.0, 0, 2, false, true}},
       50.0,
       {1.0, 2.0},
       {0, 10, 0, 0, 20, 30, 0},
       {{1, {50.8, 50.0}},
        {2, {50.8, 50.0}},
        {3, {44.8, 44.0}},
        {4, {51.0, 50.0}},
        {5, {51.0, 50.0}},
        {6, {51.0, 50.0}},
        {7, {51.0, 50.0}}},
       2,
       1},
      // Branch 1's upstream end takes its head at the first segment (7) of
      // branch 2: the junction case, with no upstream part. Segment 7 holds the
      // start value itself, 109 + 0.6 x 10 x 0.5 = 112; then 0.28 x 45 m and
      // 0.28 x 55 m lower. Branch 2's boundary columns: a flow end copying
      // segment 7, a head end 0.28 x 60 m below segment 9.
      {"junction at the first segment",
       {{2, 3, 0.6, 0.8, 7, 0, true, false}, {7, 9, 0.28, 0.96, 0, 0, false, true}},
       100.0,
       {1.0, 2.0},
       {0, 10, 20, 0, 0, 0, 40, 50, 60, 0},
       {{1, {115.8, 115.0}},
        {2, {109.8, 109.0}},
        {3, {100.8, 100.0}},
        {4, {100.8, 100.0}},
        {6, {112.96, 112.0}},
        {7, {112.96, 112.0}},
        {8, {100.36, 99.4}},
        {9, {84.96, 84.0}},
        {10, {68.16, 67.2}}},
       2,
       1},
      // Both ends of branch 2 take their head in branch 1 (downstream at
      // segment 3, upstream at segment 2): the downstream connection decides,
      // so branch 2 is computed upstream from 16 + (40 + 10) x 0.8 x 0.5 = 36
      // (from its upstream end it would start at 22 - 0.8 x 20 x 0.5 = 14).
      {"both ends in one partner: the downstream end decides",
       {{2, 4, 0.6, 0.8}, {7, 8, 0.8, 0.6, 2, 3, true, true}},
       10.0,
       {1.5, 2.0},
       {0, 10, 10, 10, 0, 0, 20, 40, 0},
       {{2, {23.2, 22.0}},
        {3, {17.2, 16.0}},
        {4, {11.2, 10.0}},
        {6, {76.9, 76.0}},
        {7, {60.9, 60.0}},
        {8, {36.9, 36.0}},
        {9, {4.9, 4.0}}},
       2,
       1},
      // One layer: only row 1 is written, from the base up the slope.
      {"one layer",
       {{2, 3, 0.6, 0.8}},
       5.0,
       {2.0},
       {0, 10, 10, 0},
       {{1, {11.0}}, {2, {11.0}}, {3, {5.0}}, {4, {5.0}}},
       1,
       0},
  };
  for (const Case& c : cases) {
    auto run = walk_run(c.branches, 1, c.base, c.heights, c.lengths);
    ModelState& s = run->state;
    sloped_layer_elevations(*run, 1);
    expect_columns(s, c.columns, c.name);
    expect_walk_done(s, c.reached, c.partner, c.name);
  }
}

TEST(ElevationWalk, UnreachableBranchOrReferenceStops) {
  struct Case {
    const char* name;
    integer reference;
    integer down_code_1, down_code_2;
    const char* record;
  };
  const Case cases[] = {
      // A reached branch whose downstream end points into the unreached one
      // does not connect them.
      {"reached branch pointing into the other", 1, 8, 0,
       "Waterbody 1: branch 2 is connected by its end codes to no branch whose layer elevations are known (the "
       "walk starts at reference branch 1), so its layer elevations cannot be found"},
      // Branch 3 belongs to waterbody 2: no connection there counts.
      {"end code in another waterbody", 1, 0, 12,
       "Waterbody 1: branch 2 is connected by its end codes to no branch whose layer elevations are known (the "
       "walk starts at reference branch 1), so its layer elevations cannot be found"},
      {"reference branch of another waterbody", 3, 0, 3,
       "Waterbody 1: its reference branch 3 is not one of its branches 1 to 2, so the layer elevations of its "
       "sloping branches have no start"},
  };
  for (const Case& c : cases) {
    kvtest::ModelDir dir("elevationwalk");
    kvtest::InDirectory here(dir.path());
    std::vector<Branch> branches(3);
    branches[0] = {2, 4, 0.6, 0.8, 0, c.down_code_1, false, c.down_code_1 != 0};
    branches[1] = {7, 8, 0.6, 0.8, 0, c.down_code_2, false, c.down_code_2 != 0};
    branches[2] = {11, 12, 0.6, 0.8};
    auto run = walk_run(branches, c.reference, 10.0, {1.0, 1.0, 1.0}, std::vector<real>(13, 10.0));
    ModelState& s = run->state;
    s.WB_LAST_BRANCH(1) = 2;  // branch 3 is left to a second waterbody
    EXPECT_THROW(sloped_layer_elevations(*run, 1), ModelStop) << c.name;
    EXPECT_EQ(dir.read("kv.err"), std::string(c.record) + "\n") << c.name;
  }
}

}  // namespace
}  // namespace kv
