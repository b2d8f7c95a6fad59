// The initial geometry and state: elevations, surface and bottom layers, first
// active segments, boundary widths, cells, faces, volumes and depths, checked
// against values worked out by hand from small grids set in the state.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <initializer_list>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "geometry/initial_geometry.hpp"
#include "run/stages.hpp"
#include "io/errors.hpp"
#include "run/run.hpp"
#include "support/control_fixture.hpp"
#include "support/model_dir.hpp"
#include "support/small_run.hpp"

namespace kv {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A sized state after the zero start values of a fresh run (no date lists).
std::unique_ptr<Run> zeroed_run(kvtest::Dimensions d) {
  d.date_list = 0;
  auto run = kvtest::sized_run(d);
  zero_initialise_arrays(*run);
  return run;
}

// A level branch with flow boundaries at both ends, unless changed after.
void level_branch(ModelState& s, Index jb, integer us, integer ds, integer min_layers) {
  s.BR_UPSTREAM_SEGMENT(jb) = us;
  s.BR_DOWNSTREAM_SEGMENT(jb) = ds;
  s.BRANCH_SLOPE(jb) = 0.0;
  s.BRANCH_SIN_ANGLE(jb) = 0.0;
  s.BRANCH_COS_ANGLE(jb) = 1.0;
  s.MIN_LAYERS_FOR_SEGMENT(jb) = min_layers;
}

void waterbody(ModelState& s, Index jw, integer first, integer last, real base, std::initializer_list<real> heights,
               bool level = true) {
  s.WB_FIRST_BRANCH(jw) = first;
  s.WB_LAST_BRANCH(jw) = last;
  s.WATERBODY_BASE_ELEVATION(jw) = base;
  s.LEVEL_WATERBODY(jw) = level;
  Index k = 1;
  for (real h : heights) s.LAYER_HEIGHT(k++, jw) = h;
}

void set_column(Array<real, 2>& a, Index i, std::initializer_list<real> values) {
  Index k = 1;
  for (real v : values) a(k++, i) = v;
}

void expect_column(const Array<real, 2>& a, Index i, const std::vector<real>& expected, const std::string& what,
                   double tolerance = 0.0) {
  for (std::size_t k = 0; k < expected.size(); ++k) {
    const Index layer = static_cast<Index>(k) + 1;
    if (tolerance == 0.0) {
      EXPECT_DOUBLE_EQ(a(layer, i), expected[k]) << what << "(" << layer << ", " << i << ")";
    } else {
      EXPECT_NEAR(a(layer, i), expected[k], tolerance) << what << "(" << layer << ", " << i << ")";
    }
  }
}

template <class T>
void expect_segments(const Array<T, 1>& a, const std::vector<T>& expected, const std::string& what) {
  for (std::size_t n = 0; n < expected.size(); ++n)
    EXPECT_EQ(a(static_cast<Index>(n) + 1), expected[n]) << what << "(" << n + 1 << ")";
}

// ---- the level basin ---------------------------------------------------------
//
// One waterbody, one branch: segments 2..5 between the boundary segments 1 and
// 6; five layers of heights 1, 2, 2, 1, 4 m above a base of 100 m, so every
// column has its layer tops at 106, 105, 103, 101 and 100 m. The surface is at
// 104.5 m everywhere: within layer 2, 1.5 m above the top of layer 3. The
// upstream end is a flow boundary, the downstream end an external head.
std::unique_ptr<Run> level_basin() {
  auto run = zeroed_run({.segments = 6, .layers = 5, .tributaries = 1, .withdrawals = 1});
  ModelState& s = run->state;
  waterbody(s, 1, 1, 1, 100.0, {1.0, 2.0, 2.0, 1.0, 4.0});
  s.WATERBODY_GEOMETRY_INDEX(1) = 7;  // no branch: a level waterbody does not use it
  level_branch(s, 1, 2, 5, 1);
  s.DN_HEAD_SEGMENT(1) = -1;
  s.DN_HEAD(1) = true;
  s.DN_HEAD_EXTERNAL(1) = true;

  const real lengths[] = {999.0, 100.0, 200.0, 200.0, 100.0, 999.0};
  for (Index i = 1; i <= 6; ++i) {
    s.SEGMENT_LENGTH(i) = lengths[i - 1];
    s.ELWS(i) = 104.5;
  }
  set_column(s.WIDTH, 1, {0, 10, 8, 0, 0});
  set_column(s.WIDTH, 2, {0, 10, 8, 6, 0});
  set_column(s.WIDTH, 3, {0, 20, 0, 0, 0});   // one layer deep: too shallow to be active
  set_column(s.WIDTH, 4, {0, 20, 16, 12, 0});
  set_column(s.WIDTH, 5, {0, 10, 8, 0, 6});   // the run of widths ends at layer 3
  set_column(s.WIDTH, 6, {0, 12, 10, 8, 0});

  s.FIXED_INFLOW_BRANCH = 1;
  s.FIXED_INFLOW_BOTTOM_LAYER = 5;
  s.TRIBUTARIES_PRESENT = true;
  s.TRIBUTARY_SEGMENT(1) = 4;
  s.WITHDRAWALS_PRESENT = true;
  s.IWD(1) = 5;
  s.SNAPSHOT_SEGMENT_COUNT(1) = 2;
  s.SNAPSHOT_SEGMENTS(1, 1) = 3;
  s.SNAPSHOT_SEGMENTS(2, 1) = 4;
  return run;
}

TEST(InitialGeometry, LevelBasinElevationsSurfaceAndBottomLayers) {
  auto run = level_basin();
  ModelState& s = run->state;
  initial_state_setup(*run);

  for (Index i = 1; i <= 6; ++i) expect_column(s.LAYER_ELEVATION, i, {106, 105, 103, 101, 100}, "LAYER_ELEVATION");
  // Over layers 1..4 only: the 4 m of the bottom boundary layer do not count.
  EXPECT_DOUBLE_EQ(s.LAYER_HEIGHT_MIN, 1.0);
  EXPECT_DOUBLE_EQ(s.LAYER_HEIGHT_MAX, 2.0);
  EXPECT_DOUBLE_EQ(s.LAYER_HEIGHT_MAX_SQUARED, 4.0);

  // The surface lies 1.5 m above the top of layer 3, in layer 2.
  EXPECT_EQ(s.KT(1), 3);
  EXPECT_EQ(s.SURFACE_LAYER, 3);
  for (Index i = 1; i <= 6; ++i) {
    EXPECT_DOUBLE_EQ(s.Z(i), -1.5) << i;
    EXPECT_EQ(s.SEGMENT_SURFACE_LAYER(i), 2) << i;
    EXPECT_DOUBLE_EQ(s.SURFACE_LAYER_THICKNESS(i), 3.5) << i;
  }
  EXPECT_DOUBLE_EQ(s.WB_LOWEST_SURFACE(1), -1.5);
  EXPECT_EQ(s.WB_LOWEST_SURFACE_SEGMENT(1), 1);  // all equal: the first segment met keeps it
  EXPECT_DOUBLE_EQ(s.ELKT(1), 104.5);

  // Bottom layers from the runs of positive widths; the boundary segments
  // take their neighbours'. The scanned boundary column 6 (4) still counts
  // for the waterbody's deepest bottom layer.
  expect_segments<integer>(s.BOTTOM_LAYER, {4, 4, 2, 4, 3, 3}, "BOTTOM_LAYER");
  expect_segments<integer>(s.SEGMENT_AUX_INTEGER, {4, 4, 2, 4, 3, 3}, "SEGMENT_AUX_INTEGER");
  EXPECT_EQ(s.WB_MAX_BOTTOM_LAYER(1), 4);
  EXPECT_EQ(s.FIXED_INFLOW_BOTTOM_LAYER, 4);

  // Segment 3 (one layer below KT missing) is the last too shallow: CUS = 4.
  EXPECT_EQ(s.CUS(1), 4);
  expect_segments<logical>(s.SEGMENT_SKIP_FLAG, {false, false, false, false, true, false}, "SEGMENT_SKIP_FLAG");
  expect_segments<integer>(s.FACE_BOTTOM_LAYER, {4, 2, 2, 3, 3, 3}, "FACE_BOTTOM_LAYER");
  EXPECT_EQ(s.INFLOW_ENTRY_BRANCH(1), 1);
  EXPECT_EQ(s.WITHDRAWAL_ENTRY_BRANCH(1), 1);
  EXPECT_EQ(s.ACTIVE_CELL_COUNT, 3);  // segment 4: layers 3..4, segment 5: layer 3
  EXPECT_EQ(s.MAX_ACTIVE_CELLS, 3);
  EXPECT_EQ(s.MIN_ACTIVE_CELLS, 3);
  EXPECT_EQ(s.SNAPSHOT_MAX_BOTTOM_LAYER(1), 4);

  // The current position is left at the last waterbody, branch and segment.
  EXPECT_EQ(s.WATERBODY_INDEX, 1);
  EXPECT_EQ(s.BRANCH_INDEX, 1);
  EXPECT_EQ(s.BRANCH_FIRST_SEGMENT, 2);
  EXPECT_EQ(s.BRANCH_LAST_SEGMENT, 5);
  EXPECT_EQ(s.SEGMENT_INDEX, 5);
}

TEST(InitialGeometry, LevelBasinLengthsWidthsAreasAndVolumes) {
  auto run = level_basin();
  ModelState& s = run->state;
  initial_state_setup(*run);

  expect_segments<real>(s.SEGMENT_LENGTH, {100, 100, 200, 200, 100, 100}, "SEGMENT_LENGTH");
  expect_segments<real>(s.SEGMENT_LENGTH_DERIVED_A, {100, 150, 200, 150, 100, 100}, "SEGMENT_LENGTH_DERIVED_A");
  EXPECT_DOUBLE_EQ(s.SEGMENT_LENGTH_MIN, 100.0);
  EXPECT_DOUBLE_EQ(s.SEGMENT_LENGTH_MAX, 200.0);

  // Layer 1 = layer 2; below the bottom the bottom cell's width (level
  // branch); the boundary columns copy their neighbours in layers 1..4.
  expect_column(s.WIDTH, 1, {10, 10, 8, 6, 0}, "WIDTH");
  expect_column(s.WIDTH, 2, {10, 10, 8, 6, 6}, "WIDTH");
  expect_column(s.WIDTH, 3, {20, 20, 20, 20, 20}, "WIDTH");
  expect_column(s.WIDTH, 4, {20, 20, 16, 12, 12}, "WIDTH");
  expect_column(s.WIDTH, 5, {10, 10, 8, 8, 8}, "WIDTH");
  expect_column(s.WIDTH, 6, {10, 10, 8, 8, 10}, "WIDTH");

  expect_column(s.CELL_AREA, 2, {10, 20, 16, 6, 6}, "CELL_AREA");
  expect_column(s.CELL_AREA, 3, {20, 40, 40, 20, 20}, "CELL_AREA");
  expect_column(s.CELL_AREA, 4, {20, 40, 32, 12, 12}, "CELL_AREA");
  expect_column(s.CELL_AREA, 6, {10, 20, 16, 8, 8}, "CELL_AREA");
  expect_column(s.CELL_BOTTOM_WIDTH, 1, {10, 9, 7, 3}, "CELL_BOTTOM_WIDTH");
  expect_column(s.CELL_BOTTOM_WIDTH, 4, {20, 18, 14, 12}, "CELL_BOTTOM_WIDTH");
  expect_column(s.CELL_BOTTOM_WIDTH, 6, {10, 9, 8, 9}, "CELL_BOTTOM_WIDTH");

  // Surface cell: 3.5 m thick, 1.5 m of layer 2's width over all of layer 3.
  const real area[] = {31, 31, 70, 62, 31, 31};
  for (Index i = 1; i <= 6; ++i) {
    EXPECT_DOUBLE_EQ(s.SURFACE_CELL_WORK_A(i), 3.5) << i;
    EXPECT_DOUBLE_EQ(s.SEGMENT_WORK_B(i), 2.25) << i;
    EXPECT_DOUBLE_EQ(s.SURFACE_CELL_WORK_B(i), area[i - 1]) << i;
    EXPECT_DOUBLE_EQ(s.SEGMENT_WORK_D(i), area[i - 1]) << i;
    EXPECT_DOUBLE_EQ(s.SEGMENT_WORK_C(i), area[i - 1] / 3.5) << i;
    EXPECT_DOUBLE_EQ(s.SURFACE_FACE_THICKNESS(i), 3.5) << i;
  }
  const real face_area[] = {31, 50.5, 66, 46.5, 31, 31};
  for (Index i = 1; i <= 6; ++i) {
    EXPECT_DOUBLE_EQ(s.SEGMENT_WORK_G(i), face_area[i - 1]) << i;
    EXPECT_DOUBLE_EQ(s.SEGMENT_WORK_F(i), face_area[i - 1]) << i;
  }
  expect_column(s.CELL_FACE_WIDTH, 2, {15, 15, 14, 13, 13}, "CELL_FACE_WIDTH");
  expect_column(s.CELL_FACE_WIDTH, 5, {10, 10, 8, 8, 9}, "CELL_FACE_WIDTH");
  expect_column(s.CELL_FACE_WIDTH, 6, {10, 10, 8, 8}, "CELL_FACE_WIDTH");
  expect_column(s.CELL_FACE_AREA, 3, {20, 40, 36, 16, 16}, "CELL_FACE_AREA");
  expect_column(s.CELL_FACE_AREA, 6, {10, 20, 16, 8}, "CELL_FACE_AREA");
  expect_column(s.LAYER_CENTRE_SPACING, 1, {1.5, 2, 1.5, 2.5}, "LAYER_CENTRE_SPACING");

  // Volumes and depths from segment 2 on: the upstream end is no head.
  const real volume[] = {0, 3100, 14000, 12400, 3100, 0};
  for (Index i = 1; i <= 6; ++i) EXPECT_DOUBLE_EQ(s.SEGMENT_WORK_H(i), volume[i - 1]) << i;
  expect_column(s.CELL_VOLUME, 1, {0, 0, 0, 0}, "CELL_VOLUME");
  expect_column(s.CELL_VOLUME, 3, {4000, 8000, 8000, 4000}, "CELL_VOLUME");
  expect_column(s.CELL_VOLUME, 4, {4000, 8000, 6400, 2400}, "CELL_VOLUME");
  for (Index i = 2; i <= 5; ++i) {
    expect_column(s.LAYER_BOTTOM_DEPTH, i, {0, 0, 3.5, 4.5, 8.5}, "LAYER_BOTTOM_DEPTH");
    expect_column(s.LAYER_MID_DEPTH, i, {0, 0, 1.75, 4.0, 6.5}, "LAYER_MID_DEPTH");
  }
  EXPECT_DOUBLE_EQ(s.LAYER_BOTTOM_DEPTH(3, 1), 0.0);

  EXPECT_DOUBLE_EQ(s.DISTANCE_FROM_UPSTREAM_END(2, 1), 100.0);
  EXPECT_DOUBLE_EQ(s.DISTANCE_FROM_UPSTREAM_END(5, 1), 600.0);
  EXPECT_DOUBLE_EQ(s.DISTANCE_TO_DOWNSTREAM_END(5, 1), 100.0);
  EXPECT_DOUBLE_EQ(s.DISTANCE_TO_DOWNSTREAM_END(3, 1), 500.0);
  EXPECT_DOUBLE_EQ(s.DISTANCE_TO_DOWNSTREAM_END(2, 1), 600.0);
  EXPECT_DOUBLE_EQ(s.DISTANCE_FROM_UPSTREAM_END(1, 1), 0.0);

  const real pressure[] = {0, 0.5 / 150000.0, 0.5 / 200000.0, 0.5 / 150000.0, 0.5 / 100000.0, 0};
  for (Index i = 1; i <= 6; ++i) EXPECT_DOUBLE_EQ(s.PRESSURE_GRADIENT_FACTOR(i), pressure[i - 1]) << i;
}

// An external head upstream: the boundary segment before CUS (here segment 3,
// a segment of the branch itself) takes CUS's bottom layer, and the volumes,
// depths and pressure factor start at the upstream boundary segment.
TEST(InitialGeometry, UpstreamHeadBoundaryColumnsAndVolumes) {
  auto run = level_basin();
  ModelState& s = run->state;
  s.UP_HEAD_SEGMENT(1) = -1;
  s.UP_HEAD(1) = true;
  s.UP_HEAD_EXTERNAL(1) = true;
  initial_state_setup(*run);

  EXPECT_EQ(s.CUS(1), 4);
  expect_segments<integer>(s.BOTTOM_LAYER, {4, 4, 4, 4, 3, 3}, "BOTTOM_LAYER");
  expect_segments<integer>(s.SEGMENT_AUX_INTEGER, {4, 4, 2, 4, 3, 3}, "SEGMENT_AUX_INTEGER");
  EXPECT_FALSE(s.SEGMENT_SKIP_FLAG(3));
  expect_segments<integer>(s.FACE_BOTTOM_LAYER, {4, 4, 4, 3, 3, 3}, "FACE_BOTTOM_LAYER");
  // Below its own bottom (layer 2) segment 3 takes the widths of CUS = 4
  // (16, 12 and the filler 12), as a boundary segment takes those of the
  // segment it bounds: a head column as wide as the column it feeds.
  expect_column(s.WIDTH, 3, {20, 20, 16, 12, 12}, "WIDTH");
  // 1.5 m of surface above the top of layer 3 at 20 m, plus layer 3's 2 m at 16 m.
  EXPECT_DOUBLE_EQ(s.SURFACE_CELL_WORK_B(3), 30.0 + 32.0);
  // The face between the head column and CUS: both cells 16 m x 2 m and 12 m x 1 m.
  EXPECT_DOUBLE_EQ(s.CELL_FACE_AREA(3, 3), 32.0);
  EXPECT_DOUBLE_EQ(s.CELL_FACE_AREA(4, 3), 12.0);
  // Segment 3 is 200 m long.
  EXPECT_DOUBLE_EQ(s.SEGMENT_WORK_H(3), 62.0 * 200.0);

  EXPECT_DOUBLE_EQ(s.SEGMENT_WORK_H(1), 3100.0);
  expect_column(s.CELL_VOLUME, 1, {1000, 2000, 1600, 600}, "CELL_VOLUME");
  expect_column(s.LAYER_BOTTOM_DEPTH, 1, {0, 0, 3.5, 4.5, 8.5}, "LAYER_BOTTOM_DEPTH");
  EXPECT_DOUBLE_EQ(s.PRESSURE_GRADIENT_FACTOR(1), 0.5 / 100000.0);
}

// ---- the initial surface -------------------------------------------------------
//
// One level branch, segments 2..3 between boundary segments 1 and 4, layer
// tops at 106, 105, 103, 101 and 100 m (heights 1, 2, 2, 1, 4), every column
// 10 m wide in layers 2..4 (bottom layer 4).
std::unique_ptr<Run> surface_column() {
  auto run = zeroed_run({.segments = 4, .layers = 5});
  ModelState& s = run->state;
  waterbody(s, 1, 1, 1, 100.0, {1.0, 2.0, 2.0, 1.0, 4.0});
  level_branch(s, 1, 2, 3, 1);
  for (Index i = 1; i <= 4; ++i) {
    s.SEGMENT_LENGTH(i) = 50.0;
    set_column(s.WIDTH, i, {0, 10, 10, 10, 0});
  }
  return run;
}

TEST(InitialGeometry, InitialSurfaceLayerDepthAndThickness) {
  struct Case {
    const char* name;
    std::vector<real> elws;  // segments 1..4
    bool profile_file;
    integer kt;
    std::vector<real> z;
    std::vector<integer> kti;
    real lowest;
    integer lowest_segment;
    real area_2;  // surface-cell area of segment 2
  };
  const Case cases[] = {
      {"surface exactly on the top of layer 3", {103, 103, 103, 103}, false, 3, {0, 0, 0, 0}, {2, 2, 2, 2}, 0.0, 1,
       20.0},
      // 1.75 m above the top of layer 3 is more than 0.8 of layer 2's 2 m.
      {"surface high in layer KT - 1 starts one layer higher",
       {104.75, 104.75, 104.75, 104.75},
       false,
       2,
       {0.25, 0.25, 0.25, 0.25},
       {2, 2, 2, 2},
       -1.75,
       1,
       17.5},
      {"no layer added with a vertical profile file",
       {104.75, 104.75, 104.75, 104.75},
       true,
       3,
       {-1.75, -1.75, -1.75, -1.75},
       {2, 2, 2, 2},
       -1.75,
       1,
       37.5},
      // Layer 1 is a boundary layer: a surface high in it leaves KT at 2 and
      // Z where it is (adding layer 2's height would put the surface 2 m too
      // low).
      {"surface high in layer 1 keeps surface layer 2",
       {105.875, 105.875, 105.875, 105.875},
       false,
       2,
       {-0.875, -0.875, -0.875, -0.875},
       {2, 2, 2, 2},
       -0.875,
       1,
       28.75},
      // Segment 2's surface lies above the top of layer 2; with KT = 3 its Z
      // is measured from the top of layer 3 like every other segment's.
      {"surface above layer 2 measured from the top of KT",
       {104.5, 105.5, 104.5, 104.25},
       false,
       3,
       {-1.5, -2.5, -1.5, -1.25},
       {2, 2, 2, 2},
       -0.5,
       2,
       45.0},
      {"deeper surfaces set KT, shallower ones are measured down to it",
       {102.5, 104.5, 102.5, 102.5},
       false,
       4,
       {-1.5, -3.5, -1.5, -1.5},
       {3, 2, 3, 3},
       -1.5,
       1,
       45.0},
      {"surface at the top of the lowest layer that can hold it",
       {101, 101, 101, 101},
       false,
       4,
       {0, 0, 0, 0},
       {3, 3, 3, 3},
       0.0,
       1,
       10.0},
  };
  for (const Case& c : cases) {
    auto run = surface_column();
    ModelState& s = run->state;
    for (Index i = 1; i <= 4; ++i) s.ELWS(i) = c.elws[static_cast<std::size_t>(i - 1)];
    s.VERTICAL_PROFILE_FILE_USED(1) = c.profile_file;
    initial_state_setup(*run);

    EXPECT_EQ(s.KT(1), c.kt) << c.name;
    const real h_kt = s.LAYER_HEIGHT(c.kt, 1);
    for (Index i = 1; i <= 4; ++i) {
      const std::size_t n = static_cast<std::size_t>(i - 1);
      EXPECT_DOUBLE_EQ(s.Z(i), c.z[n]) << c.name << " segment " << i;
      EXPECT_DOUBLE_EQ(s.SURFACE_LAYER_THICKNESS(i), h_kt - c.z[n]) << c.name << " segment " << i;
      EXPECT_EQ(s.SEGMENT_SURFACE_LAYER(i), c.kti[n]) << c.name << " segment " << i;
    }
    EXPECT_DOUBLE_EQ(s.WB_LOWEST_SURFACE(1), c.lowest) << c.name;
    EXPECT_EQ(s.WB_LOWEST_SURFACE_SEGMENT(1), c.lowest_segment) << c.name;
    // The surface elevation at the last segment comes back as it was given.
    EXPECT_DOUBLE_EQ(s.ELKT(1), c.elws[2]) << c.name;
    EXPECT_DOUBLE_EQ(s.SURFACE_CELL_WORK_B(2), c.area_2) << c.name;
  }
}

// A continued run keeps the restored surface position and rebuilds the rest
// of the grid around it from the bathymetry.
TEST(InitialGeometry, ContinuedRunKeepsTheRestoredSurface) {
  auto run = surface_column();
  ModelState& s = run->state;
  s.RESTART_IN = true;
  s.KT(1) = 3;
  const real z[] = {-0.5, -0.25, -0.5, -0.5};
  for (Index i = 1; i <= 4; ++i) {
    s.Z(i) = z[i - 1];
    s.SEGMENT_SURFACE_LAYER(i) = 2;
    s.SURFACE_LAYER_THICKNESS(i) = 99.0;
    s.ELWS(i) = 0.0;        // below the grid: not searched on a continued run
    s.BOTTOM_LAYER(i) = 3;  // rebuilt from the widths
  }
  // A fresh run would add a layer for this lowest surface.
  s.WB_LOWEST_SURFACE(1) = -1.75;
  s.WB_LOWEST_SURFACE_SEGMENT(1) = 3;
  s.CUS(1) = 9;
  initial_state_setup(*run);

  EXPECT_EQ(s.KT(1), 3);
  for (Index i = 1; i <= 4; ++i) {
    EXPECT_DOUBLE_EQ(s.Z(i), z[i - 1]) << i;
    EXPECT_EQ(s.SEGMENT_SURFACE_LAYER(i), 2) << i;
    EXPECT_DOUBLE_EQ(s.SURFACE_LAYER_THICKNESS(i), 2.0 - z[i - 1]) << i;
    EXPECT_EQ(s.BOTTOM_LAYER(i), 4) << i;
  }
  EXPECT_DOUBLE_EQ(s.WB_LOWEST_SURFACE(1), -1.75);
  EXPECT_EQ(s.WB_LOWEST_SURFACE_SEGMENT(1), 3);
  EXPECT_EQ(s.CUS(1), 2);
  EXPECT_DOUBLE_EQ(s.ELKT(1), 103.5);
  // Surface cell of segment 2: 0.25 m of layer 2 over all of layer 3.
  EXPECT_DOUBLE_EQ(s.SURFACE_CELL_WORK_B(2), 22.5);
  EXPECT_EQ(s.MAX_ACTIVE_CELLS, 4);
}

// ---- the bounded searches and the other stops ------------------------------

TEST(InitialGeometry, BadColumnsAndSurfacesStopThroughTheErrorFile) {
  struct Case {
    const char* name;
    std::function<void(ModelState&)> change;
    const char* record;
  };
  const Case cases[] = {
      {"a segment of the branch without water in layer 2",
       [](ModelState& s) { s.WIDTH(2, 3) = 0.0; },
       "Segment 3 of branch 1 holds no water: its width in layer 2 is 0.000, so it has no bottom layer"},
      {"a negative width in layer 2", [](ModelState& s) { s.WIDTH(2, 2) = -1.0; },
       "Segment 2 of branch 1 holds no water: its width in layer 2 is -1.000, so it has no bottom layer"},
      // The search ends at layer 4 above the bottom boundary layer 5: water
      // given in layer 5 below it would be cut off unseen.
      {"widths that run on into the bottom boundary layer", [](ModelState& s) { s.WIDTH(5, 3) = 7.5; },
       "Segment 3 of branch 1 has the width 7.500 in layer 5, the bottom boundary layer of the grid, below positive "
       "widths in every layer from 2 on: the bottom layer of a segment is at most layer 4, so the last layer must "
       "have the width 0 where the layer above it holds water"},
      {"the same in a boundary segment", [](ModelState& s) { s.WIDTH(5, 4) = 0.5; },
       "Segment 4 of branch 1 has the width 0.500 in layer 5, the bottom boundary layer of the grid, below positive "
       "widths in every layer from 2 on: the bottom layer of a segment is at most layer 4, so the last layer must "
       "have the width 0 where the layer above it holds water"},
      {"a surface in the last layer above the bottom boundary layer",
       [](ModelState& s) {
         for (Index i = 1; i <= 4; ++i) s.ELWS(i) = 103.0;
         s.ELWS(2) = 100.5;
       },
       "The initial water surface 100.500 of segment 2 (branch 1) lies outside the grid, which can hold a surface "
       "from 101.000 (the top of layer 4) up to 106.000 (the top of layer 1)"},
      {"a surface above the top of the grid",
       [](ModelState& s) {
         for (Index i = 1; i <= 4; ++i) s.ELWS(i) = 103.0;
         s.ELWS(4) = 106.5;
       },
       "The initial water surface 106.500 of segment 4 (branch 1) lies outside the grid, which can hold a surface "
       "from 101.000 (the top of layer 4) up to 106.000 (the top of layer 1)"},
      {"a surface that is not a number",
       [](ModelState& s) {
         for (Index i = 1; i <= 4; ++i) s.ELWS(i) = 103.0;
         s.ELWS(1) = kNaN;
       },
       "The initial water surface NaN of segment 1 (branch 1) lies outside the grid, which can hold a surface "
       "from 101.000 (the top of layer 4) up to 106.000 (the top of layer 1)"},
      {"a surface layer restored outside the grid",
       [](ModelState& s) {
         s.RESTART_IN = true;
         s.KT(1) = 5;
       },
       "Waterbody 1: the surface layer 5 restored from the restart file is not one of the layers 2 to 4 that can "
       "hold the water surface"},
      {"a segment surface layer restored outside the grid",
       [](ModelState& s) {
         s.RESTART_IN = true;
         s.KT(1) = 3;
         for (Index i = 1; i <= 4; ++i) s.SEGMENT_SURFACE_LAYER(i) = 2;
         s.SEGMENT_SURFACE_LAYER(3) = 0;
       },
       "Segment 3 of branch 1: the layer of its water surface, 0, restored from the restart file is not a layer of "
       "the grid from 1 to 4"},
  };
  for (const Case& c : cases) {
    kvtest::ModelDir dir("initialgeometry");
    kvtest::InDirectory here(dir.path());
    auto run = surface_column();
    ModelState& s = run->state;
    for (Index i = 1; i <= 4; ++i) s.ELWS(i) = 103.0;
    c.change(s);
    EXPECT_THROW(initial_state_setup(*run), ModelStop) << c.name;
    EXPECT_EQ(dir.read("kv.err"), std::string(c.record) + "\n") << c.name;
  }
}

TEST(InitialGeometry, TooFewLayersStop) {
  kvtest::ModelDir dir("initialgeometrylayers");
  kvtest::InDirectory here(dir.path());
  auto run = zeroed_run({.segments = 4, .layers = 2});
  waterbody(run->state, 1, 1, 1, 100.0, {1.0, 1.0});
  level_branch(run->state, 1, 2, 3, 1);
  EXPECT_THROW(initial_state_setup(*run), ModelStop);
  EXPECT_EQ(dir.read("kv.err"),
            "The grid has 2 layers, but at least 3 are needed: a boundary layer on top, a layer that holds water and "
            "a boundary layer at the bottom\n");
}

// The scan of the widths ends at the first width that is not positive: a
// width in the bottom boundary layer below it is not water of the column (and
// is no refusal), and a boundary segment needs no water of its own.
TEST(InitialGeometry, BottomLayerScanEndsAtTheFirstDryLayer) {
  auto run = surface_column();
  ModelState& s = run->state;
  for (Index i = 1; i <= 4; ++i) s.ELWS(i) = 103.0;
  set_column(s.WIDTH, 2, {0, 10, 10, 0, 10});  // dry in layer 4, a stray width in layer 5
  set_column(s.WIDTH, 1, {0, 0, 10, 10, 0});   // boundary column dry in layer 2
  initial_state_setup(*run);
  EXPECT_EQ(s.BOTTOM_LAYER(2), 3);
  EXPECT_EQ(s.BOTTOM_LAYER(1), 3);
  EXPECT_EQ(s.WB_MAX_BOTTOM_LAYER(1), 4);
  // Below its bottom layer the column takes its layer-3 width as filler.
  expect_column(s.WIDTH, 2, {10, 10, 10, 10, 10}, "WIDTH");
  // The boundary column takes the first segment's widths in layers 1..4;
  // below its bottom layer (3) it has its own filler, its layer-3 width.
  expect_column(s.WIDTH, 1, {10, 10, 10, 10, 10}, "WIDTH");
}

// ---- a sloping branch through the whole stage --------------------------------

TEST(InitialGeometry, SlopingBranchGeometry) {
  auto run = zeroed_run({.segments = 4, .layers = 4});
  ModelState& s = run->state;
  waterbody(s, 1, 1, 1, 100.0, {1.0, 2.0, 2.0, 1.0}, false);
  s.WATERBODY_GEOMETRY_INDEX(1) = 1;
  level_branch(s, 1, 2, 3, 1);
  s.BRANCH_SLOPE(1) = 0.75;
  s.BRANCH_SIN_ANGLE(1) = 0.6;
  s.BRANCH_COS_ANGLE(1) = 0.8;
  const real elws[] = {108.4, 108.4, 102.4, 102.4};
  for (Index i = 1; i <= 4; ++i) {
    s.SEGMENT_LENGTH(i) = 10.0;
    s.ELWS(i) = elws[i - 1];
    set_column(s.WIDTH, i, {0, 10, 10, 0});
  }
  initial_state_setup(*run);

  // Segment 3 sits on the base, segment 2 a segment-centre distance times the
  // sine higher; the layer tops climb by the heights times the cosine.
  const double tol = 1e-9;
  expect_column(s.LAYER_ELEVATION, 3, {104.0, 103.2, 101.6, 100.0}, "LAYER_ELEVATION", tol);
  expect_column(s.LAYER_ELEVATION, 4, {104.0, 103.2, 101.6, 100.0}, "LAYER_ELEVATION", tol);
  expect_column(s.LAYER_ELEVATION, 2, {110.0, 109.2, 107.6, 106.0}, "LAYER_ELEVATION", tol);
  expect_column(s.LAYER_ELEVATION, 1, {110.0, 109.2, 107.6, 106.0}, "LAYER_ELEVATION", tol);
  EXPECT_EQ(s.BRANCH_INT_WORK_A(1), 1);

  // 0.8 m above the top of layer 3 along the vertical is 1 m along the layers.
  EXPECT_EQ(s.KT(1), 3);
  for (Index i = 1; i <= 4; ++i) {
    EXPECT_NEAR(s.Z(i), -1.0, tol) << i;
    EXPECT_NEAR(s.SURFACE_LAYER_THICKNESS(i), 3.0, tol) << i;
    EXPECT_EQ(s.BOTTOM_LAYER(i), 3) << i;
    // A sloping branch's cells below the bottom are 0.01 m wide.
    expect_column(s.WIDTH, i, {10, 10, 10, 0.01}, "WIDTH");
    EXPECT_DOUBLE_EQ(s.CELL_BOTTOM_WIDTH(3, i), 5.005) << i;
    EXPECT_NEAR(s.SURFACE_CELL_WORK_B(i), 30.0, tol) << i;
  }
  EXPECT_NEAR(s.ELKT(1), 102.4, tol);
  EXPECT_NEAR(s.LAYER_BOTTOM_DEPTH(4, 2), 4.0, tol);
}

// ---- connections between branches --------------------------------------------

// One level waterbody of two branches: branch 1 (segments 2..5), whose first
// two segments are too shallow to be active, and branch 2 (segments 8..9),
// whose downstream end takes its head at segment 3 of branch 1. Layer tops at
// 104, 103, 102, 101, 100 m; surface 102.5 m, so KT = 3.
std::unique_ptr<Run> junction_in_one_waterbody() {
  auto run = zeroed_run({.branches = 2, .segments = 10, .layers = 5});
  ModelState& s = run->state;
  waterbody(s, 1, 1, 2, 100.0, {1, 1, 1, 1, 1});
  level_branch(s, 1, 2, 5, 2);
  level_branch(s, 2, 8, 9, 1);
  s.DN_HEAD_SEGMENT(2) = 3;
  s.DN_HEAD(2) = true;
  s.DN_HEAD_INTERNAL(2) = true;
  s.DN_CONNECTION_SEGMENT(2) = 3;
  for (Index i = 1; i <= 10; ++i) {
    s.SEGMENT_LENGTH(i) = 10.0;
    s.ELWS(i) = 102.5;
  }
  for (Index i : {1, 4, 5, 6}) set_column(s.WIDTH, i, {0, 9, 8, 7, 0});
  set_column(s.WIDTH, 2, {0, 5, 0, 0, 0});
  set_column(s.WIDTH, 3, {0, 5, 4, 0, 0});
  for (Index i = 7; i <= 10; ++i) set_column(s.WIDTH, i, {0, 6, 5, 4, 0});
  return run;
}

TEST(InitialGeometry, InternalHeadInTheSameWaterbody) {
  auto run = junction_in_one_waterbody();
  ModelState& s = run->state;
  initial_state_setup(*run);

  EXPECT_EQ(s.KT(1), 3);
  EXPECT_EQ(s.CUS(1), 4);
  EXPECT_EQ(s.CUS(2), 8);
  EXPECT_EQ(s.DN_END_INDEX(2), 1);
  // The smaller of the two bottom layers, 3 (segment 3) and 4 (segment 9).
  EXPECT_EQ(s.BOTTOM_LAYER(10), 3);
  EXPECT_EQ(s.FACE_BOTTOM_LAYER(9), 3);
  EXPECT_EQ(s.FACE_BOTTOM_LAYER(10), 3);
  // Layers 1..4 copy segment 3's widths; layer 5 is the column's own filler.
  expect_column(s.WIDTH, 10, {5, 5, 4, 4, 5}, "WIDTH");
  // Segment 3 is not active, so the downstream connection moves to CUS = 4.
  EXPECT_EQ(s.DN_CONNECTION_SEGMENT(2), 4);
  EXPECT_EQ(s.MAX_ACTIVE_CELLS, 8);
  EXPECT_TRUE(s.SEGMENT_SKIP_FLAG(3));
}

TEST(InitialGeometry, EndCodeInNoBranchStops) {
  kvtest::ModelDir dir("initialgeometryend");
  kvtest::InDirectory here(dir.path());
  auto run = junction_in_one_waterbody();
  run->state.DN_HEAD_SEGMENT(2) = 6;  // the boundary segment after branch 1
  EXPECT_THROW(initial_state_setup(*run), ModelStop);
  EXPECT_EQ(dir.read("kv.err"), "Branch 2: its downstream end code 6 names no segment of any branch\n");
}

// Two level waterbodies: branch 1 (waterbody 1, segments 2..4, layers 1 m,
// tops 104.5 .. 100.5 m) takes its upstream head at segment 8 of branch 2
// (waterbody 2, segments 7..9, layers 2 m), whose downstream end takes its head
// at segment 3 of branch 1. The boundary segments take widths weighted by the
// overlap of the layers at the shared face.
TEST(InitialGeometry, InternalHeadsAcrossWaterbodies) {
  struct Case {
    const char* name;
    real base_2, elws_2;
    std::vector<real> upstream_widths, downstream_widths;
    integer upstream_bottom;
  };
  const Case cases[] = {
      // Waterbody 2's layer tops 107, 105, 103, 101, 99 m.
      {"overlapping layers", 99.0, 104.0, {30, 25, 20, 15, 6}, {8, 8, 6, 1, 10}, 4},
      // Waterbody 2 (tops 128 .. 120 m) lies wholly above waterbody 1: layer
      // 1 keeps its own width and each layer below copies the one above it.
      // The boundary segment's bottom layer is 3 here, so its own filler in
      // layer 5 is its layer-3 width, 8.
      {"other waterbody wholly above", 120.0, 125.0, {10, 10, 10, 10, 8}, {8, 8, 8, 8, 10}, 3},
  };
  for (const Case& c : cases) {
    auto run = zeroed_run({.waterbodies = 2, .branches = 2, .segments = 10, .layers = 5});
    ModelState& s = run->state;
    waterbody(s, 1, 1, 1, 100.5, {1, 1, 1, 1, 1});
    waterbody(s, 2, 2, 2, c.base_2, {2, 2, 2, 2, 2});
    level_branch(s, 1, 2, 4, 1);
    level_branch(s, 2, 7, 9, 1);
    s.UP_HEAD_SEGMENT(1) = 8;
    s.UP_HEAD(1) = true;
    s.UP_HEAD_INTERNAL(1) = true;
    s.DN_HEAD_SEGMENT(2) = 3;
    s.DN_HEAD(2) = true;
    s.DN_HEAD_INTERNAL(2) = true;
    for (Index i = 1; i <= 10; ++i) {
      s.SEGMENT_LENGTH(i) = 10.0;
      s.ELWS(i) = i <= 5 ? 103.0 : c.elws_2;
    }
    for (Index i : {1, 2, 5}) set_column(s.WIDTH, i, {0, 10, 8, 6, 0});
    for (Index i : {3, 4}) set_column(s.WIDTH, i, {0, 8, 6, 4, 0});
    for (Index i = 6; i <= 10; ++i) set_column(s.WIDTH, i, {0, 30, 20, 10, 0});
    initial_state_setup(*run);

    EXPECT_EQ(s.KT(1), 3) << c.name;
    EXPECT_EQ(s.KT(2), 3) << c.name;
    EXPECT_EQ(s.UP_END_INDEX(1), 2) << c.name;
    EXPECT_EQ(s.DN_END_INDEX(2), 1) << c.name;
    EXPECT_EQ(s.BOTTOM_LAYER(1), c.upstream_bottom) << c.name;
    EXPECT_EQ(s.FACE_BOTTOM_LAYER(1), c.upstream_bottom) << c.name;
    EXPECT_EQ(s.BOTTOM_LAYER(10), 4) << c.name;
    expect_column(s.WIDTH, 1, c.upstream_widths, std::string(c.name) + " WIDTH");
    expect_column(s.WIDTH, 10, c.downstream_widths, std::string(c.name) + " WIDTH");
    // The other boundary segments copy their neighbours.
    expect_column(s.WIDTH, 5, {8, 8, 6, 4, 6}, std::string(c.name) + " WIDTH");
    expect_column(s.WIDTH, 6, {30, 30, 20, 10, 10}, std::string(c.name) + " WIDTH");
  }
}

// A sloped branch (waterbody 1: 1 m layers, sine 0.6, cosine 0.8, 10 m
// segments) whose upstream end takes its head at segment 8 of a level
// waterbody of 2 m layers. At the shared face, the upstream face of segment 2,
// the layer tops stand half the bed drop (3 m) above the segment centre:
// centre tops 116, 115.2, 114.4, 113.6, 112.8, 112 m, face tops 119 .. 115 m;
// the head segment's tops are 124, 122, 120, 118, 116, 114 m, its bottom
// layer 5 (116 .. 114 m).
// - Bottom layer of the boundary segment 1: the top of segment 2's bottom
//   layer 4 at the face, 116.6 m, lies above the top of the head's bottom
//   layer, 116 m, so the boundary takes layer 4 (at the centre, 113.6 m, it
//   would have searched and taken layer 3, whose face reaches only 116.6 m).
// - Width of layer 4 of segment 1: its face span 116.6 .. 115.8 m overlaps
//   head layer 4 (20 m wide) by 0.6 m and layer 5 (30 m) by 0.2 m: 18 m. The
//   head's grid bottom, 114 m, lies below that face top (at the centre it
//   lies above the top 113.6 m and the width would be copied from layer 3).
TEST(InitialGeometry, SlopedJoinAcrossWaterbodiesComparesAtTheFace) {
  auto run = zeroed_run({.waterbodies = 2, .branches = 2, .segments = 10, .layers = 6});
  ModelState& s = run->state;
  waterbody(s, 1, 1, 1, 100.0, {1, 1, 1, 1, 1, 1}, false);
  waterbody(s, 2, 2, 2, 114.0, {2, 2, 2, 2, 2, 2});
  s.WATERBODY_GEOMETRY_INDEX(1) = 1;
  level_branch(s, 1, 2, 4, 1);
  s.BRANCH_SLOPE(1) = 0.75;
  s.BRANCH_SIN_ANGLE(1) = 0.6;
  s.BRANCH_COS_ANGLE(1) = 0.8;
  level_branch(s, 2, 7, 9, 1);
  s.UP_HEAD_SEGMENT(1) = 8;
  s.UP_HEAD(1) = true;
  s.UP_HEAD_INTERNAL(1) = true;
  // Surfaces 0.75 m along the layers above the top of layer 3 in waterbody 1,
  // 1 m above the top of layer 4 in waterbody 2.
  const real elws[] = {121.0, 115.0, 109.0, 103.0, 103.0};
  for (Index i = 1; i <= 10; ++i) {
    s.SEGMENT_LENGTH(i) = 10.0;
    s.ELWS(i) = i <= 5 ? elws[i - 1] : 119.0;
    if (i <= 5) {
      set_column(s.WIDTH, i, {0, 10, 10, 10, 0, 0});
    } else {
      set_column(s.WIDTH, i, {0, 20, 20, 20, 30, 0});
    }
  }
  initial_state_setup(*run);

  EXPECT_NEAR(s.LAYER_ELEVATION(4, 2), 113.6, 1e-9);
  EXPECT_EQ(s.KT(1), 3);
  EXPECT_EQ(s.KT(2), 4);
  EXPECT_EQ(s.BOTTOM_LAYER(8), 5);
  EXPECT_EQ(s.BOTTOM_LAYER(1), 4);
  EXPECT_EQ(s.FACE_BOTTOM_LAYER(1), 4);
  EXPECT_NEAR(s.WIDTH(4, 1), 18.0, 1e-9);
  // Layer 3 (face 117.4 .. 116.6 m) lies within head layer 4.
  EXPECT_DOUBLE_EQ(s.WIDTH(3, 1), 20.0);
}

// ---- bottom layers at internal-head branch ends -----------------------------
//
// Waterbody 1 holds branches 1 (segments 2..4) and 2 (7..9), waterbody 2
// branch 3 (12..14); ten layers. Every bottom layer is 6 and every boundary
// segment's 7 unless a case says otherwise; layer tops are 100 - K m, in
// waterbody 2 shifted by the case's amount.
TEST(InternalHeadBottomLayers, Cases) {
  struct Case {
    const char* name;
    std::function<void(ModelState&)> setup;
    std::vector<std::pair<Index, integer>> expected;  // segment, bottom layer
  };
  auto downstream_to = [](ModelState& s, integer segment, integer branch) {
    s.DN_HEAD_INTERNAL(1) = true;
    s.DN_HEAD_SEGMENT(1) = segment;
    s.DN_END_INDEX(1) = branch;
  };
  auto upstream_to = [](ModelState& s, integer segment, integer branch) {
    s.UP_HEAD_INTERNAL(1) = true;
    s.UP_HEAD_SEGMENT(1) = segment;
    s.UP_END_INDEX(1) = branch;
  };
  auto shift_waterbody_2 = [](ModelState& s, real by) {
    for (Index i = 11; i <= 15; ++i)
      for (Index k = 1; k <= 10; ++k) s.LAYER_ELEVATION(k, i) += by;
  };
  const Case cases[] = {
      {"neither end an internal head", [](ModelState&) {}, {{1, 7}, {5, 7}}},
      {"same waterbody, connected segment shallower",
       [&](ModelState& s) {
         downstream_to(s, 8, 2);
         s.BOTTOM_LAYER(8) = 5;
         s.BOTTOM_LAYER(4) = 8;
       },
       {{5, 5}, {1, 7}}},
      {"same waterbody, connected segment deeper",
       [&](ModelState& s) {
         downstream_to(s, 8, 2);
         s.BOTTOM_LAYER(8) = 8;
         s.BOTTOM_LAYER(4) = 5;
       },
       {{5, 5}}},
      {"same waterbody, equal bottom layers", [&](ModelState& s) { downstream_to(s, 8, 2); }, {{5, 6}}},
      {"same waterbody, only layer numbers count",
       [&](ModelState& s) {
         downstream_to(s, 8, 2);
         s.BOTTOM_LAYER(8) = 5;
         s.BOTTOM_LAYER(4) = 8;
         for (Index k = 1; k <= 10; ++k) s.LAYER_ELEVATION(k, 8) = kNaN;
       },
       {{5, 5}}},
      {"other waterbody, equal elevations: no search",
       [&](ModelState& s) {
         downstream_to(s, 13, 3);
         s.BOTTOM_LAYER(13) = 5;
         s.BOTTOM_LAYER(4) = 8;
         shift_waterbody_2(s, -3.0);  // top of layer 5 at 92 m, as layer 8's here
       },
       {{5, 8}}},
      {"other waterbody lower: first layer from the surface at or below its bottom top",
       [&](ModelState& s) {
         downstream_to(s, 13, 3);
         s.BOTTOM_LAYER(13) = 5;  // top at 95 m
         s.BOTTOM_LAYER(4) = 8;   // top at 92 m
         s.KT(1) = 3;
       },
       {{5, 5}}},
      {"other waterbody: the surface layer already low enough",
       [&](ModelState& s) {
         downstream_to(s, 13, 3);
         s.BOTTOM_LAYER(13) = 5;
         s.BOTTOM_LAYER(4) = 8;
         s.KT(1) = 3;
         shift_waterbody_2(s, 10.0);  // top of layer 5 at 105 m
       },
       {{5, 3}}},
      {"other waterbody: end segment's bottom above the surface layer",
       [&](ModelState& s) {
         downstream_to(s, 13, 3);
         s.BOTTOM_LAYER(13) = 5;
         s.BOTTOM_LAYER(4) = 2;
         s.KT(1) = 3;
         shift_waterbody_2(s, 10.0);
       },
       {{5, 7}}},
      {"upstream end with CUS past the first segment",
       [&](ModelState& s) {
         upstream_to(s, 8, 2);
         s.CUS(1) = 3;
         s.BOTTOM_LAYER(8) = 5;
       },
       {{2, 5}, {1, 7}}},
      {"both ends with CUS one past the last segment",
       [&](ModelState& s) {
         upstream_to(s, 8, 2);
         s.BOTTOM_LAYER(8) = 3;
         s.DN_HEAD_INTERNAL(1) = true;
         s.DN_HEAD_SEGMENT(1) = 9;
         s.DN_END_INDEX(1) = 2;
         s.BOTTOM_LAYER(9) = 5;
         s.CUS(1) = 5;
       },
       {{4, 3}, {5, 3}}},
      {"other waterbody's bottom elevation not a number",
       [&](ModelState& s) {
         downstream_to(s, 13, 3);
         s.LAYER_ELEVATION(6, 13) = kNaN;
       },
       {{5, 7}}},
      {"end segment's bottom elevation not a number",
       [&](ModelState& s) {
         downstream_to(s, 13, 3);
         s.BOTTOM_LAYER(13) = 5;  // top at 95 m
         s.BOTTOM_LAYER(4) = 8;
         s.LAYER_ELEVATION(8, 4) = kNaN;
       },
       {{5, 5}}},
      {"other waterbody, thicker end layers: never a layer wholly below the connected bottom",
       [&](ModelState& s) {
         downstream_to(s, 13, 3);
         s.BOTTOM_LAYER(13) = 5;  // 95 .. 94 m
         // Segment 4's layers 3 m thick: tops 100, 97, 94, 91, ...
         for (Index k = 1; k <= 10; ++k) s.LAYER_ELEVATION(k, 4) = 103.0 - 3.0 * static_cast<real>(k);
         // Layer 3 is the first top at or below 95 m, but it lies wholly
         // below 94 m: layer 2 (97 .. 94 m) is the deepest that reaches.
       },
       {{5, 2}}},
      {"other waterbody, sloped: both tops taken at the shared face",
       [&](ModelState& s) {
         downstream_to(s, 13, 3);
         s.BOTTOM_LAYER(13) = 5;
         s.BOTTOM_LAYER(4) = 8;
         // Half drops of 1 m: segment 4's downstream face 1 m below its
         // centre, segment 13's upstream face 1 m above: the connected bottom
         // layer's top at 96 m, its bottom at 95 m; the first of segment 4's
         // tops (99 - K m at the face) at or below 96 m is layer 3's.
         s.BRANCH_SIN_ANGLE(1) = 0.1;
         s.BRANCH_SIN_ANGLE(3) = 0.1;
         s.SEGMENT_LENGTH(4) = 20.0;
         s.SEGMENT_LENGTH(13) = 20.0;
       },
       {{5, 3}}},
      {"upstream end in another waterbody",
       [&](ModelState& s) {
         upstream_to(s, 13, 3);
         s.BOTTOM_LAYER(13) = 5;
         s.BOTTOM_LAYER(2) = 8;
       },
       {{1, 5}, {5, 7}}},
  };
  for (const Case& c : cases) {
    auto run = zeroed_run({.waterbodies = 2, .branches = 3, .segments = 15, .layers = 10});
    ModelState& s = run->state;
    s.WB_FIRST_BRANCH(1) = 1;
    s.WB_LAST_BRANCH(1) = 2;
    s.WB_FIRST_BRANCH(2) = 3;
    s.WB_LAST_BRANCH(2) = 3;
    const integer us[] = {2, 7, 12};
    const integer ds[] = {4, 9, 14};
    for (Index jb = 1; jb <= 3; ++jb) {
      s.BR_UPSTREAM_SEGMENT(jb) = us[jb - 1];
      s.BR_DOWNSTREAM_SEGMENT(jb) = ds[jb - 1];
      s.CUS(jb) = us[jb - 1];
    }
    for (Index i = 1; i <= 15; ++i) {
      s.BOTTOM_LAYER(i) = 6;
      for (Index k = 1; k <= 10; ++k) s.LAYER_ELEVATION(k, i) = 100.0 - static_cast<real>(k);
    }
    for (Index i : {1, 5, 6, 10, 11, 15}) s.BOTTOM_LAYER(i) = 7;
    s.KT(1) = 2;
    s.KT(2) = 2;
    c.setup(s);
    internal_head_bottom_layers(s, 1, 1);
    for (const auto& [segment, layer] : c.expected) EXPECT_EQ(s.BOTTOM_LAYER(segment), layer) << c.name;
  }
}

}  // namespace
}  // namespace kv
