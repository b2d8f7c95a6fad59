// Continuity of every column of a prepared branch after one step of both
// hydrodynamic passes, for each kind of branch end, with the vertical
// viscosity explicit and implicit: the change of a segment's volume over the
// step equals the step times the flow in through its upstream face, less the
// flow out through its downstream face, plus its lateral sources, to
// round-off (with flow ends at both ends the last column takes the round-off
// of the whole surface solution); the surface cell closes with the vertical velocity at its bottom;
// each face carries its flow Q; a flow end carries the inflow or the outlet
// flows it is given.
//
// The branch moves in every way a step can: velocities of all signs, shear,
// stratification, wind at an angle, Manning friction, horizontal viscosity,
// lateral sources and sinks, an inflow and outlet flows at flow ends and head
// elevations off the surface at head ends, widths varying by layer and
// segment, and a surface cell reaching into the layer above KT.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>

#include "hydro/prepared_branch.hpp"
#include "state/constants.hpp"

namespace {

using kvtest::BranchShape;
using kvtest::PreparedBranch;

struct Ends {
  const char* name;
  bool up_head;
  bool dn_head;
  bool implicit;
  friend void PrintTo(const Ends& e, std::ostream* os) { *os << e.name; }
};

class ColumnContinuity : public ::testing::TestWithParam<Ends> {};

// Segments 2..6 of 800 m, seven layers of 1 m over 100 m (KT = 3, bottom
// layer 6); the surface at 104.5 m lies 0.5 m up in layer 2.
BranchShape moving_branch(const Ends& e) {
  BranchShape shape;
  shape.segments = 5;
  shape.layers = 7;
  shape.length = 800.0;
  shape.surface = 104.5;
  shape.widths = [](int k, int i) { return 30.0 + 4.0 * i - 3.0 * k; };
  shape.up_head = e.up_head;
  shape.dn_head = e.dn_head;
  return shape;
}

void set_motion(kv::ModelState& s, const Ends& e) {
  const int kt = s.KT(1);
  s.VISCOSITY_IMPLICIT(1) = e.implicit;
  s.MANNING_FRICTION(1) = true;
  s.BOTTOM_FRICTION.fill(0.03);
  s.HORIZONTAL_VISCOSITY(1) = 1.0;
  s.VERTICAL_VISCOSITY_OPTION(1) = static_cast<kv::integer>(kv::VerticalViscosity::Nikuradse);
  s.WIND_SPEED(1) = 6.0;
  s.PHI(1) = 0.4;
  for (int i = 1; i <= s.SEGMENT_COUNT; ++i) {
    for (int k = kt; k <= s.BOTTOM_LAYER(i); ++k) {
      s.HORIZONTAL_VELOCITY(k, i) = 0.05 * std::sin(1.3 * i + 0.7 * k);
      s.VERTICAL_VELOCITY(k, i) = 1e-5 * std::cos(0.9 * i - 0.4 * k);
      s.DENSITY(k, i) = 999.0 + 0.2 * k + 0.01 * i;
      s.VERTICAL_VISCOSITY(k, i) = 1e-4 * (1.0 + 0.3 * k);
    }
    s.VERTICAL_VELOCITY(s.BOTTOM_LAYER(i), i) = 0.0;
  }
  // Lateral sources and sinks, m^3/s.
  s.CELL_SOURCE_FLOW(kt, 3) = 0.8;
  s.CELL_SOURCE_FLOW(kt + 2, 4) = -0.5;
  s.CELL_SOURCE_FLOW(kt + 1, 6) = 0.3;
  if (!e.up_head) s.QIN(1) = 4.0;
  if (!e.dn_head) {
    s.QOUT_LAYER(kt, 1) = 1.5;
    s.QOUT_LAYER(kt + 1, 1) = 2.5;
  }
  s.ELUH(1) = 104.53;
  s.ELDH(1) = 104.47;
}

TEST_P(ColumnContinuity, EveryColumnClosesToRoundOff) {
  const Ends& e = GetParam();
  PreparedBranch b(moving_branch(e));
  kv::ModelState& s = b.state();
  const int kt = b.kt();
  ASSERT_EQ(kt, 3);
  ASSERT_EQ(s.SEGMENT_SURFACE_LAYER(3), 2);
  set_motion(s, e);
  b.both_passes();

  const double dlt = s.DLT;
  auto area = [&](int k, int i) { return k == kt ? s.SEGMENT_WORK_F(i) : s.CELL_FACE_AREA(k, i); };
  auto face_flow = [&](int i, int bottom) {
    double q = 0.0;
    for (int k = kt; k <= bottom; ++k) q += s.HORIZONTAL_VELOCITY(k, i) * area(k, i);
    return q;
  };
  const int cus = b.cus();
  const int ds = b.ds();
  for (int i = cus; i <= ds; ++i) {
    SCOPED_TRACE("segment " + std::to_string(i));
    const int kb = s.BOTTOM_LAYER(i);
    const double in = face_flow(i - 1, kb);
    const double out = face_flow(i, kb);
    double sources = 0.0;
    for (int k = kt; k <= kb; ++k) sources += s.CELL_SOURCE_FLOW(k, i);
    const double change = (s.SEGMENT_WORK_D(i) - s.SURFACE_CELL_WORK_B(i)) * s.SEGMENT_LENGTH(i);
    // Round-off of the flows, and of the surface-cell area, which the
    // surface solution forms from elevations of about 104 m: a few units of
    // the last place of an elevation times the surface area of the column.
    const double scale = dlt * (std::fabs(in) + std::fabs(out) + std::fabs(sources));
    const double elevations = s.LAYER_ELEVATION(kt, i) * s.WIDTH(s.SEGMENT_SURFACE_LAYER(i), i) * s.SEGMENT_LENGTH(i);
    const double tolerance = 1e-13 * scale + 4e-15 * elevations;
    EXPECT_NEAR(change, dlt * (in - out + sources), tolerance);
    EXPECT_NEAR(s.Q(i), out, 1e-13 * (std::fabs(in) + std::fabs(out)));

    // The surface cell, with the vertical velocity at its bottom (positive
    // down, out of it).
    const double surface_in = s.HORIZONTAL_VELOCITY(kt, i - 1) * area(kt, i - 1) -
                              s.HORIZONTAL_VELOCITY(kt, i) * area(kt, i) + s.CELL_SOURCE_FLOW(kt, i) -
                              s.VERTICAL_VELOCITY(kt, i) * s.CELL_BOTTOM_WIDTH(kt, i) * s.SEGMENT_LENGTH(i);
    EXPECT_NEAR(change, dlt * surface_in, tolerance);
  }
  // The volume change of the branch is the sum of its columns'.
  double total = 0.0;
  for (int i = cus; i <= ds; ++i) total += (s.SEGMENT_WORK_D(i) - s.SURFACE_CELL_WORK_B(i)) * s.SEGMENT_LENGTH(i);
  EXPECT_NEAR(s.BRANCH_SURFACE_VOLUME_CHANGE(1), total, 1e-12 * std::fabs(total));

  // Flow ends carry what they are given: the inflow upstream, the outlet
  // flows downstream.
  if (!e.up_head) {
    EXPECT_NEAR(face_flow(cus - 1, s.BOTTOM_LAYER(cus)), 4.0, 1e-13);
  }
  if (!e.dn_head) {
    EXPECT_NEAR(face_flow(ds, s.BOTTOM_LAYER(ds)), 4.0, 1e-13);
    EXPECT_NEAR(s.Q(ds), 4.0, 1e-13);
  }
  // A head end's layer flows are its face's.
  if (e.up_head) {
    for (int k = kt; k <= s.BOTTOM_LAYER(cus - 1); ++k)
      EXPECT_DOUBLE_EQ(s.UPSTREAM_LAYER_FLOW(k, 1), s.HORIZONTAL_VELOCITY(k, cus - 1) * area(k, cus - 1)) << k;
  }
  if (e.dn_head) {
    for (int k = kt; k <= s.BOTTOM_LAYER(ds + 1); ++k)
      EXPECT_DOUBLE_EQ(s.DOWNSTREAM_LAYER_FLOW(k, 1), s.HORIZONTAL_VELOCITY(k, ds) * area(k, ds)) << k;
  }
}

INSTANTIATE_TEST_SUITE_P(
    BranchEnds, ColumnContinuity,
    ::testing::Values(Ends{"flow_ends", false, false, false}, Ends{"flow_ends_implicit", false, false, true},
                      Ends{"head_upstream", true, false, false}, Ends{"head_downstream", false, true, true},
                      Ends{"heads_both", true, true, false}, Ends{"heads_both_implicit", true, true, true}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
