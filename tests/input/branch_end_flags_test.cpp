// The branch ends: flow boundaries, external and internal heads, ends fed by
// another branch and end-to-end joins, from the branch-end codes.
#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>

#include "input/option_flags.hpp"
#include "run/stages.hpp"
#include "run/run.hpp"
#include "support/small_run.hpp"

namespace {

using kv::ModelState;

// Three branches in 20 segments: branch 1 holds segments 2-5 and branch 2
// segments 8-11 (waterbody 1), branch 3 segments 14-17 (waterbody 2). Every
// end code 0 unless a test says otherwise.
std::unique_ptr<kv::Run> three_branches() {
  auto run = kvtest::sized_run({.waterbodies = 2, .branches = 3, .segments = 20, .layers = 6});
  ModelState& s = run->state;
  const int up[] = {2, 8, 14};
  const int dn[] = {5, 11, 17};
  for (int jb = 1; jb <= 3; ++jb) {
    s.BR_UPSTREAM_SEGMENT(jb) = up[jb - 1];
    s.BR_DOWNSTREAM_SEGMENT(jb) = dn[jb - 1];
  }
  s.WB_FIRST_BRANCH(1) = 1;
  s.WB_LAST_BRANCH(1) = 2;
  s.WB_FIRST_BRANCH(2) = 3;
  s.WB_LAST_BRANCH(2) = 3;
  // Values the outlet stage or a restart may have left: cleared here.
  s.DN_JOINED.fill(true);
  s.DN_HEAD_FLAG_B.fill(true);
  s.DN_HEAD_FLAG_C.fill(true);
  s.UP_JOINED.fill(true);
  s.UP_FED_BY_BRANCH.fill(true);
  s.UP_JOIN_END_TO_END.fill(true);
  s.FEEDS_BRANCH.fill(9);
  s.EXTERNAL_HEAD_IN_WATERBODY.fill(true);
  return run;
}

// "T" and "F", one letter per flag.
std::string flags(std::initializer_list<bool> fs) {
  std::string t;
  for (bool f : fs) t += f ? 'T' : 'F';
  return t;
}

// The codes of branch 2 (first segment 8) and of branch 1's downstream end
// (branch 1's last segment is 5), and what branch 2's ends become.
struct EndCase {
  const char* situation;
  int up, dn;      // branch 2's end codes
  int dn_branch1;  // branch 1's downstream code
  int item5, item6;
  // UP_FLOW UP_HEAD UP_HEAD_INTERNAL UP_HEAD_EXTERNAL UP_JOINED UP_JOIN_END_TO_END UP_FED_BY_BRANCH
  const char* up_flags;
  bool up_flow_specified, up_internal_flow;
  int up_code;       // the upstream code after the classification
  int feeds;         // FEEDS_BRANCH(1)
  int join_index;    // JOIN_BRANCH_INDEX after the search (0: no search)
  const char* dn_flags;  // DN_FLOW DN_HEAD DN_HEAD_INTERNAL DN_HEAD_EXTERNAL
  bool dn_flow_specified, dn_internal_flow;
  bool external_head_wb1;
};

const EndCase kEnds[] = {
    // Upstream ends.
    {"flow boundary", 0, 0, 0, 1, 0, "TFFFFFF", true, true, 0, 0, 0, "TFFF", true, false, false},
    {"external head", -1, 0, 0, 0, 2, "FTFTFFF", false, false, -1, 0, 4, "TFFF", true, true, true},
    {"internal head inside branch 1", 3, 0, 0, 0, 0, "FTTFFFF", false, false, 3, 0, 1, "TFFF", true, false, false},
    {"internal head at branch 1's last segment, branch 1 ends in a flow boundary", 5, 0, 0, 0, 0, "FTTFFFF", false,
     false, 5, 0, 1, "TFFF", true, false, false},
    {"internal head at branch 1's last segment, branch 1 ends in branch 2 past its first segment", 5, 0, 9, 0, 0,
     "FTTFFFF", false, false, 5, 0, 1, "TFFF", true, false, false},
    {"joined end to end", 5, 0, 8, 1, 0, "TFFFTTF", false, true, 5, 0, 1, "TFFF", true, false, false},
    {"fed by branch 1", -5, 0, 0, 1, 0, "TFFFTFT", false, false, 5, 2, 1, "TFFF", true, false, false},
    {"fed by branch 1 and joined end to end", -5, 0, 8, 0, 0, "TFFFTTT", false, false, 5, 2, 1, "TFFF", true, false,
     false},
    {"negative code inside branch 1: a head of no kind", -3, 0, 0, 0, 0, "FTFFFFF", false, false, -3, 0, 1, "TFFF",
     true, false, false},
    {"negative code in no branch: a head of no kind", -7, 0, 0, 0, 0, "FTFFFFF", false, false, -7, 0, 4, "TFFF", true,
     false, false},
    // Downstream ends.
    {"downstream external head", 0, -1, 0, 0, 0, "TFFFFFF", true, false, 0, 0, 0, "FTFT", false, false, true},
    {"downstream internal head in branch 3", 0, 15, 0, 0, 1, "TFFFFFF", true, false, 0, 0, 0, "FTTF", false, true,
     false},
    {"downstream code below -1: a head of no kind", 0, -4, 0, 0, 0, "TFFFFFF", true, false, 0, 0, 0, "FTFF", false,
     false, false},
};

TEST(BranchEnds, EachEndCodeGivesItsKindOfEnd) {
  for (const EndCase& c : kEnds) {
    auto run = three_branches();
    ModelState& s = run->state;
    s.UP_HEAD_SEGMENT(2) = c.up;
    s.DN_HEAD_SEGMENT(2) = c.dn;
    s.DN_HEAD_SEGMENT(1) = c.dn_branch1;
    s.BRANCH_CARD_ITEM5(2) = c.item5;
    s.BRANCH_CARD_ITEM6(2) = c.item6;
    kv::classify_branch_ends(*run);
    const std::string at = c.situation;

    EXPECT_EQ(flags({s.UP_FLOW(2), s.UP_HEAD(2), s.UP_HEAD_INTERNAL(2), s.UP_HEAD_EXTERNAL(2), s.UP_JOINED(2),
                     s.UP_JOIN_END_TO_END(2), s.UP_FED_BY_BRANCH(2)}),
              c.up_flags)
        << at;
    EXPECT_EQ(s.UP_FLOW_SPECIFIED(2), c.up_flow_specified) << at;
    EXPECT_EQ(s.UP_INTERNAL_FLOW(2), c.up_internal_flow) << at;
    EXPECT_EQ(s.UP_HEAD_SEGMENT(2), c.up_code) << at;
    EXPECT_EQ(s.FEEDS_BRANCH(1), c.feeds) << at;
    EXPECT_EQ(s.FEEDS_BRANCH(2), 0) << at;
    EXPECT_EQ(s.FEEDS_BRANCH(3), 0) << at;
    EXPECT_EQ(s.JOIN_BRANCH_INDEX, c.join_index) << at;

    EXPECT_EQ(flags({s.DN_FLOW(2), s.DN_HEAD(2), s.DN_HEAD_INTERNAL(2), s.DN_HEAD_EXTERNAL(2)}), c.dn_flags) << at;
    EXPECT_EQ(s.DN_FLOW_SPECIFIED(2), c.dn_flow_specified) << at;
    EXPECT_EQ(s.DN_INTERNAL_FLOW(2), c.dn_internal_flow) << at;
    EXPECT_EQ(s.DN_CONNECTION_SEGMENT(2), c.dn) << at;
    EXPECT_EQ(s.DN_CONNECTION_SEGMENT(1), c.dn_branch1) << at;

    EXPECT_EQ(s.EXTERNAL_HEAD_IN_WATERBODY(1), c.external_head_wb1) << at;
    EXPECT_FALSE(s.EXTERNAL_HEAD_IN_WATERBODY(2)) << at;
    // The outlet stage's flags start false for every branch.
    for (kv::Index jb = 1; jb <= 3; ++jb) {
      EXPECT_FALSE(s.DN_JOINED(jb)) << at;
      EXPECT_FALSE(s.DN_HEAD_FLAG_B(jb)) << at;
      EXPECT_FALSE(s.DN_HEAD_FLAG_C(jb)) << at;
    }
    // Branch 3, with both codes 0, is a flow boundary at both ends.
    EXPECT_EQ(flags({s.UP_FLOW(3), s.UP_HEAD(3), s.UP_HEAD_INTERNAL(3), s.UP_HEAD_EXTERNAL(3), s.UP_JOINED(3),
                     s.UP_JOIN_END_TO_END(3), s.UP_FED_BY_BRANCH(3), s.UP_FLOW_SPECIFIED(3)}),
              "TFFFFFFT")
        << at;
    EXPECT_EQ(flags({s.DN_FLOW(3), s.DN_HEAD(3), s.DN_HEAD_INTERNAL(3), s.DN_HEAD_EXTERNAL(3), s.DN_FLOW_SPECIFIED(3)}),
              "TFFFT")
        << at;
  }
}

TEST(BranchEnds, BranchesFeedBranchesAcrossWaterbodies) {
  // Branch 1 feeds branch 2, branch 2 feeds branch 3 (in waterbody 2), whose
  // downstream end is an external head.
  auto run = three_branches();
  ModelState& s = run->state;
  s.UP_HEAD_SEGMENT(2) = -5;
  s.UP_HEAD_SEGMENT(3) = -11;
  s.DN_HEAD_SEGMENT(3) = -1;
  kv::classify_branch_ends(*run);
  EXPECT_EQ(s.FEEDS_BRANCH(1), 2);
  EXPECT_EQ(s.FEEDS_BRANCH(2), 3);
  EXPECT_EQ(s.FEEDS_BRANCH(3), 0);
  EXPECT_EQ(s.UP_HEAD_SEGMENT(2), 5);
  EXPECT_EQ(s.UP_HEAD_SEGMENT(3), 11);
  EXPECT_TRUE(s.UP_FED_BY_BRANCH(3));
  EXPECT_FALSE(s.UP_JOIN_END_TO_END(3));
  EXPECT_FALSE(s.EXTERNAL_HEAD_IN_WATERBODY(1));
  EXPECT_TRUE(s.EXTERNAL_HEAD_IN_WATERBODY(2));
}

TEST(BranchEnds, TheFlagStageClassifiesTheEnds) {
  auto run = three_branches();
  ModelState& s = run->state;
  s.UP_HEAD_SEGMENT(1) = -1;
  s.DN_HEAD_SEGMENT(1) = 8;
  s.UP_HEAD_SEGMENT(2) = 5;
  kv::derive_option_flags_from_switches(*run);
  kv::derive_option_flags_and_counts(*run);
  EXPECT_TRUE(s.UP_HEAD_EXTERNAL(1));
  EXPECT_TRUE(s.DN_HEAD_INTERNAL(1));
  EXPECT_TRUE(s.UP_JOIN_END_TO_END(2));
  EXPECT_TRUE(s.UP_FLOW(2));
  EXPECT_TRUE(s.EXTERNAL_HEAD_IN_WATERBODY(1));
  EXPECT_FALSE(s.EXTERNAL_HEAD_IN_WATERBODY(2));
  EXPECT_EQ(s.DN_CONNECTION_SEGMENT(1), 8);
}

}  // namespace
