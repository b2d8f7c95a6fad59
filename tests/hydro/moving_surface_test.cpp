// The surface tests of the moving surface, as one table: a layer is added
// when the lowest surface of the waterbody lies strictly more than 0.85 of
// the height of KT - 1 above the top of KT (0.8 for a further layer in the
// same step), never when KT is 2; removed when it lies strictly more than 0.6
// of the height of KT below that top, again while that holds; the low-water
// guard keeps the last water layer of a sloping branch whose lowest segment
// has a single layer.
//
// The grid: four segments 2..5 of 1000 m, 20 m wide, eight layers of 2.5 m
// over 100 m (tops 117.5, 115, 112.5, 110, 107.5, 105, 102.5 m), bottom layer
// 7. With layers of 2.5 m every threshold is a whole number of eighths:
// 0.85 x 2.5 = 2.125, 0.8 x 2.5 = 2, 0.6 x 2.5 = 1.5, 0.99 x 2.5 = 2.475,
// and Z + 2.5 is exact, so that a surface set on a threshold stays on it.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "hydro/moving_surface_fixture.hpp"
#include "io/errors.hpp"

namespace {

using kvtest::BranchShape;
using kvtest::SurfaceBranch;

constexpr double kInf = std::numeric_limits<double>::infinity();
double below(double x) { return std::nextafter(x, -kInf); }
double above(double x) { return std::nextafter(x, kInf); }

struct SurfaceCase {
  const char* name;
  double surface;  // initial water surface of the grid, m (fixes KT)
  int kt;          // KT it gives
  double slope;    // BRANCH_SLOPE set afterwards (the guard reads only its sign)
  std::function<double(int i)> z;
  int kt_after;                    // KT after the stage
  bool warning_written;            // WARNING_WRITTEN after the stage
  std::vector<std::string> wrn;    // "kv.wrn"
  bool stops = false;              // the stage ends the run (insufficient segments)
  friend void PrintTo(const SurfaceCase& c, std::ostream* os) { *os << c.name; }
};

auto level(double z) {
  return [z](int) { return z; };
}

class SurfaceTests : public ::testing::TestWithParam<SurfaceCase> {};

TEST_P(SurfaceTests, AddOrRemoveLayersAtTheThresholds) {
  const SurfaceCase& c = GetParam();
  BranchShape shape;
  shape.layers = 8;
  shape.layer_height = 2.5;
  shape.surface = c.surface;
  // Segment 3 ends a layer higher in the case that needs a single-layer
  // column above the last water layer.
  shape.widths = [&c](int k, int i) { return c.kt == 6 && i == 3 && k == 7 ? 0.0 : 20.0; };
  SurfaceBranch g(std::string("surface_") + c.name, shape);
  kv::ModelState& s = g.state();
  ASSERT_EQ(s.KT(1), c.kt);
  s.BRANCH_SLOPE(1) = c.slope;
  g.set_surface(c.z);
  s.JDAY = 3.5;

  if (c.stops) {
    EXPECT_THROW(g.changes(), kv::ModelStop);
  } else {
    g.changes();
  }
  EXPECT_EQ(s.KT(1), c.kt_after);
  EXPECT_EQ(s.WARNING_WRITTEN, c.warning_written);
  EXPECT_EQ(g.lines("kv.wrn"), c.wrn);
}

const std::vector<std::string> kNone;

INSTANTIATE_TEST_SUITE_P(
    Thresholds, SurfaceTests,
    ::testing::Values(
        // Surface 108.75 m: KT = 5 (top 107.5 m), Z = -1.25.
        SurfaceCase{"add_at_first_threshold", 108.75, 5, 0.0, level(-2.125), 5, false, kNone},
        SurfaceCase{"add_past_first_threshold", 108.75, 5, 0.0, level(below(-2.125)), 4, false, kNone},
        // Only the lowest surface counts: segment 3 on the threshold holds
        // the others back.
        SurfaceCase{"lowest_surface_decides", 108.75, 5, 0.0, [](int i) { return i == 3 ? -2.125 : -2.4; }, 5, false,
                    kNone},
        // -4.5 + 2.5 = -2: on the repeat threshold, one layer; past it, two.
        SurfaceCase{"repeat_at_threshold", 108.75, 5, 0.0, level(-4.5), 4, false, kNone},
        SurfaceCase{"repeat_past_threshold", 108.75, 5, 0.0, level(below(-4.5)), 3, false, kNone},
        // Surface 116 m: KT = 2; however high the surface, no layer above.
        SurfaceCase{"surface_layer_two", 116.0, 2, 0.0, level(-30.0), 2, false, kNone},
        SurfaceCase{"remove_at_threshold", 108.75, 5, 0.0, level(1.5), 5, false, kNone},
        SurfaceCase{"remove_past_threshold", 108.75, 5, 0.0, level(above(1.5)), 6, false, kNone},
        // 4 - 2.5 = 1.5: on the threshold again after one removal; past it,
        // a second layer goes in the same pass.
        SurfaceCase{"remove_repeat_at_threshold", 108.75, 5, 0.0, level(4.0), 6, false, kNone},
        SurfaceCase{"remove_repeat_past_threshold", 108.75, 5, 0.0, level(above(4.0)), 7, false, kNone},
        // Surface 103 m: KT = 7, the last layer above the grid's bottom
        // boundary layer; every segment has that one layer.
        SurfaceCase{"low_water_kept_on_a_slope", 103.0, 7, 0.001, level(2.0), 7, true, kNone},
        SurfaceCase{"low_water_warned_on_a_slope", 103.0, 7, 0.001, level(2.48), 7, true,
                    {"Low water in segment 2 water surface deviation = 2.480 at day 3.500"}},
        SurfaceCase{"low_water_at_the_guard_threshold", 103.0, 7, 0.001, level(2.475), 7, true, kNone},
        // The first segment met with the lowest surface is the one named.
        SurfaceCase{"low_water_names_the_first_lowest", 103.0, 7, 0.001, [](int i) { return i >= 4 ? 2.48 : 2.0; },
                    7, true, {"Low water in segment 4 water surface deviation = 2.480 at day 3.500"}},
        // Not guarded: a level branch and a falling one lose the layer, and
        // with it every segment (the run ends).
        SurfaceCase{"low_water_level_branch", 103.0, 7, 0.0, level(2.0), 8, false, kNone, true},
        SurfaceCase{"low_water_negative_slope", 103.0, 7, -0.001, level(2.0), 8, false, kNone, true},
        // Surface 105.5 m: KT = 6, one layer above the last; segment 3 has the
        // single layer 6 and the lowest surface, but the layer goes.
        SurfaceCase{"low_water_only_in_the_last_layer", 105.5, 6, 0.001, [](int i) { return i == 3 ? 2.0 : 1.9; }, 7,
                    false, kNone}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
