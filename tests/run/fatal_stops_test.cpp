// The two fatal stops of a step: the unstable-surface record with its table of
// elevations along the failing branch, and the insufficient-segments record.
// Each is in "kv.err", flushed, when the stop unwinds to the program entry;
// "kv.wrn" is left in place.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "run/loop_grid.hpp"
#include "run/stages.hpp"
#include "io/errors.hpp"

namespace {

using kv::ModelState;
using kvtest::LoopGrid;
using kvtest::LoopGridSizes;
using Lines = std::vector<std::string>;

std::string blanks(std::size_t n) { return std::string(n, ' '); }

// Columns 6-8 the segment, 21-28, 47-54 and 69-76 the three elevations.
std::string row(const std::string& segment3, const std::string& w8, const std::string& b8, const std::string& d8) {
  return blanks(5) + segment3 + blanks(12) + w8 + blanks(18) + b8 + blanks(14) + d8;
}

const char* const kHeader = "Segment, Water surface elevation, m  Bottom elevation, m  Elevation difference, m";

struct UnstableCase {
  const char* name;
  int branches;
  int branch;  // the failing branch (current)
  std::function<void(ModelState&)> prepare;
  Lines table;  // the lines after the three head lines
  friend void PrintTo(const UnstableCase& c, std::ostream* os) { *os << c.name; }
};

class UnstableSurface : public ::testing::TestWithParam<UnstableCase> {};

TEST_P(UnstableSurface, WritesTheDayTheIterationAndTheBranchTable) {
  const UnstableCase& c = GetParam();
  LoopGrid g(std::string("stop_unstable_") + c.name, LoopGridSizes{.branches = c.branches});
  ModelState& s = g.state();
  g.run().diagnostics.open_files();
  s.WATERBODY_INDEX = 1;
  s.BRANCH_INDEX = c.branch;
  s.SURFACE_LAYER = 2;
  s.JDAY = 12.25;
  s.NIT = 1234;
  c.prepare(s);

  EXPECT_THROW(kv::unstable_surface_stop(g.run()), kv::ModelStop);

  Lines expected = {"Unstable water surface elevation on day 12.250",
                    ", negative surface layer thickness using minimum timestep at iteration 1234", kHeader};
  expected.insert(expected.end(), c.table.begin(), c.table.end());
  // Read without flushing: the stop has flushed the record.
  std::string text;
  for (const std::string& line : expected) text += line + "\n";
  EXPECT_EQ(g.dir().read("kv.err"), text);
  EXPECT_TRUE(g.dir().exists("kv.wrn"));
}

INSTANTIATE_TEST_SUITE_P(
    Branches, UnstableSurface,
    ::testing::Values(
        // A sloped branch (cosine 0.8): the surface 100 - Z x 0.8 at every
        // segment, the boundary ones included; segment 5's bottom layer is 3
        // (top at 98 m), the others' 4 (96 m).
        UnstableCase{"sloped", 1, 1,
                     [](ModelState& s) {
                       s.BRANCH_COS_ANGLE(1) = 0.8;
                       const double z[] = {0.25, 0.5, 2.001, -0.125, 0.0};
                       for (int i = 1; i <= 5; ++i) s.Z(i) = z[i - 1];
                       s.BOTTOM_LAYER(5) = 3;
                     },
                     {row("  1", "  99.800", "  96.000", "   3.800"), row("  2", "  99.600", "  96.000", "   3.600"),
                      row("  3", "  98.399", "  96.000", "   2.399"), row("  4", " 100.100", "  96.000", "   4.100"),
                      row("  5", " 100.000", "  98.000", "   2.000")}},
        // A branch whose first active segment is its last: three lines.
        UnstableCase{"one_active_segment", 1, 1, [](ModelState& s) { s.CUS(1) = 4; },
                     {row("  3", " 100.000", "  96.000", "   4.000"), row("  4", " 100.000", "  96.000", "   4.000"),
                      row("  5", " 100.000", "  96.000", "   4.000")}},
        // Values too wide for their fields fill them with asterisks.
        UnstableCase{"too_wide",
                     1, 1,
                     [](ModelState& s) {
                       s.LAYER_ELEVATION(2, 2) = 10000.0;
                       s.LAYER_ELEVATION(4, 3) = -1000.0;
                       s.LAYER_ELEVATION(2, 4) = -999.5;
                     },
                     {row("  1", " 100.000", "  96.000", "   4.000"), row("  2", "********", "  96.000", "9904.000"),
                      row("  3", " 100.000", "********", "1100.000"), row("  4", "-999.500", "  96.000", "********"),
                      row("  5", " 100.000", "  96.000", "   4.000")}},
        // The last branch of 200: segments 996 to 1000, the last one too wide
        // for its three columns.
        UnstableCase{"segment_numbers", 200, 200, [](ModelState&) {},
                     {row("996", " 100.000", "  96.000", "   4.000"), row("997", " 100.000", "  96.000", "   4.000"),
                      row("998", " 100.000", "  96.000", "   4.000"), row("999", " 100.000", "  96.000", "   4.000"),
                      row("***", " 100.000", "  96.000", "   4.000")}}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(UnstableSurfaceStop, LineOneEndsInTheDayAndLineTwoInTheIteration) {
  LoopGrid g("stop_unstable_head");
  ModelState& s = g.state();
  s.WATERBODY_INDEX = 1;
  s.BRANCH_INDEX = 1;
  s.JDAY = 3.0;
  s.NIT = 0;
  EXPECT_THROW(kv::unstable_surface_stop(g.run()), kv::ModelStop);
  const Lines err = g.lines("kv.err");
  ASSERT_GE(err.size(), 2u);
  EXPECT_EQ(err[0], "Unstable water surface elevation on day 3.000");
  EXPECT_EQ(err[0].size(), 45u);  // the 40-character text and the day
  EXPECT_EQ(err[1], ", negative surface layer thickness using minimum timestep at iteration 0");
  EXPECT_EQ(err[1].size(), 72u);
}

struct SegmentsCase {
  const char* name;
  int branch;
  double jday;
  int surface_layer;
  int lowest_segment;
  int lowest_bottom_layer;
  Lines record;
  friend void PrintTo(const SegmentsCase& c, std::ostream* os) { *os << c.name; }
};

class InsufficientSegments : public ::testing::TestWithParam<SegmentsCase> {};

TEST_P(InsufficientSegments, WritesTheBranchTheDayAndTheLowestSurface) {
  const SegmentsCase& c = GetParam();
  LoopGrid g(std::string("stop_segments_") + c.name, LoopGridSizes{.branches = 2});
  ModelState& s = g.state();
  g.run().diagnostics.open_files();
  s.WATERBODY_INDEX = 1;
  s.BRANCH_INDEX = c.branch;
  s.JDAY = c.jday;
  s.SURFACE_LAYER = c.surface_layer;
  s.KT(1) = c.surface_layer;
  s.WB_LOWEST_SURFACE_SEGMENT(1) = c.lowest_segment;
  if (c.lowest_segment >= 1) s.BOTTOM_LAYER(c.lowest_segment) = c.lowest_bottom_layer;

  EXPECT_THROW(kv::insufficient_segments_stop(g.run()), kv::ModelStop);

  std::string text;
  for (const std::string& line : c.record) text += line + "\n";
  EXPECT_EQ(g.dir().read("kv.err"), text);  // flushed by the stop
  // "kv.wrn" stays even though it holds no warning.
  EXPECT_TRUE(g.dir().exists("kv.wrn"));
  EXPECT_FALSE(s.WARNING_WRITTEN);
}

INSTANTIATE_TEST_SUITE_P(
    Records, InsufficientSegments,
    ::testing::Values(
        SegmentsCase{"branch_two", 2, 1.5, 3, 7, 4,
                     {"Fatal error - insufficient segments in branch 2", "Julian day = 1.50 water surface layer = 3",
                      "Minimum water surface located at segment 7 with a bottom layer at 4"}},
        // The lowest surface may lie in another branch of the waterbody.
        SegmentsCase{"lowest_in_another_branch", 2, 200.25, 4, 3, 3,
                     {"Fatal error - insufficient segments in branch 2",
                      "Julian day = 200.25 water surface layer = 4",
                      "Minimum water surface located at segment 3 with a bottom layer at 3"}},
        // No lowest segment was found (0): the record still stands, with no
        // bottom layer to read.
        SegmentsCase{"no_lowest_segment", 1, 10.75, 2, 0, 0,
                     {"Fatal error - insufficient segments in branch 1", "Julian day = 10.75 water surface layer = 2",
                      "Minimum water surface located at segment 0 with a bottom layer at 0"}}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
