// The new velocities on the prepared branch (last segment 5, its downstream
// face that of segment 5, KT = 2, bottom layer 5, the surface face 30 m^2 and
// the faces below 20 m^2): the downstream flow-boundary face, internal
// barriers, the implicit vertical viscosity, and the explicit friction.
#include <gtest/gtest.h>

#include <cmath>

#include "hydro/prepared_branch.hpp"

namespace {

using kvtest::BranchShape;
using kvtest::PreparedBranch;

// The face after the last segment of a downstream flow end takes each
// layer's outlet flow over its flow area, from the surface layer (over the
// surface face area, never CELL_FACE_AREA) to the last segment's bottom
// layer: signs and values as they come, 0 where no outlet draws, nothing
// below the bottom layer.
TEST(DownstreamFlowBoundary, OutletFlowsOverTheFaceAreas) {
  PreparedBranch b;
  kv::ModelState& s = b.state();
  for (int k = 1; k <= 6; ++k) s.HORIZONTAL_VELOCITY(k, 5) = 9.0;
  s.CELL_FACE_AREA(2, 5) = 999.0;
  s.QOUT_LAYER(2, 1) = 3.0;
  s.QOUT_LAYER(3, 1) = -1.0;
  s.QOUT_LAYER(6, 1) = 7.0;
  b.position();
  kv::hydro::downstream_flow_boundary_velocities(b.run());
  EXPECT_DOUBLE_EQ(s.HORIZONTAL_VELOCITY(2, 5), 3.0 / 30.0);
  EXPECT_DOUBLE_EQ(s.HORIZONTAL_VELOCITY(3, 5), -1.0 / 20.0);
  EXPECT_DOUBLE_EQ(s.HORIZONTAL_VELOCITY(4, 5), 0.0);
  EXPECT_DOUBLE_EQ(s.HORIZONTAL_VELOCITY(5, 5), 0.0);
  EXPECT_DOUBLE_EQ(s.HORIZONTAL_VELOCITY(6, 5), 9.0);
  EXPECT_DOUBLE_EQ(s.HORIZONTAL_VELOCITY(1, 5), 9.0);
}

// A head downstream end, or a last segment without a layer from the surface
// down, leaves the face as it is.
TEST(DownstreamFlowBoundary, NothingAtAHeadEndOrWithoutWetLayers) {
  for (const bool head : {true, false}) {
    BranchShape shape;
    shape.dn_head = head;
    PreparedBranch b(shape);
    kv::ModelState& s = b.state();
    if (!head) s.BOTTOM_LAYER(5) = 1;
    for (int k = 1; k <= 6; ++k) s.HORIZONTAL_VELOCITY(k, 5) = 9.0;
    s.QOUT_LAYER(2, 1) = 3.0;
    b.position();
    kv::hydro::downstream_flow_boundary_velocities(b.run());
    for (int k = 1; k <= 6; ++k) EXPECT_DOUBLE_EQ(s.HORIZONTAL_VELOCITY(k, 5), 9.0) << head << " " << k;
  }
}

// A sheared current in a basin without friction or wind.
void sheared_current(kv::ModelState& s) {
  for (int i = 1; i <= 5; ++i)
    for (int k = 2; k <= 5; ++k) s.HORIZONTAL_VELOCITY(k, i) = 0.02 * (6 - k) * (i == 1 || i == 5 ? 0.0 : 1.0);
  s.VERTICAL_VISCOSITY.fill(1e-2);
}

// A cell closed by an internal barrier has no velocity after the momentum
// and the correction; the face's flow passes through its other cells.
TEST(VelocityUpdate, BarrierCellStaysClosed) {
  PreparedBranch b;
  kv::ModelState& s = b.state();
  sheared_current(s);
  s.INTERNAL_BARRIER_CELL(3, 3) = true;
  b.both_passes();
  EXPECT_EQ(s.HORIZONTAL_VELOCITY(3, 3), 0.0);
  double flow = 0.0;
  for (int k = 2; k <= 5; ++k)
    flow += s.HORIZONTAL_VELOCITY(k, 3) * (k == 2 ? s.SEGMENT_WORK_F(3) : s.CELL_FACE_AREA(k, 3));
  EXPECT_NEAR(flow, s.Q(3), 1e-15);
  EXPECT_NE(s.Q(3), 0.0);
}

// The implicit vertical viscosity only moves momentum between the layers of
// a face: from the same state, each face's flow before the correction is the
// one the explicit viscosity gives, while the shear is smaller.
TEST(VelocityUpdate, ImplicitViscosityKeepsTheFaceFlow) {
  PreparedBranch explicit_branch;
  PreparedBranch implicit_branch;
  sheared_current(explicit_branch.state());
  sheared_current(implicit_branch.state());
  implicit_branch.state().VISCOSITY_IMPLICIT(1) = true;
  explicit_branch.both_passes();
  implicit_branch.both_passes();
  const kv::ModelState& e = explicit_branch.state();
  const kv::ModelState& m = implicit_branch.state();
  for (int i = 2; i <= 4; ++i) {
    EXPECT_NEAR(m.FACE_FLOW_UNCORRECTED(i), e.FACE_FLOW_UNCORRECTED(i), 1e-14) << i;
    EXPECT_LT(std::fabs(m.HORIZONTAL_VELOCITY(2, i) - m.HORIZONTAL_VELOCITY(5, i)), 0.06) << i;
  }
}

// Friction by Manning's n = 0.03 on a current of 0.2 m/s: f = g n^2 / R^(1/3)
// times the wetted perimeter times U |U|. On face 3 of the 20 m wide channel:
// the surface cell (1.5 m thick, face area 30 m^2) has the perimeter of its
// two sides, 3 m, and R = 30 / 3 = 10 m (exponent 0.33333333); a cell between
// has 2 m of sides and R = 20 / 2 (exponent 0.3333333); the bottom cell its
// sides and bed, 22 m, and R = 20 / 22. In a single-layer column (segment 4
// holding water in layer 2 only) the surface cell has sides and bed,
// 2 x 1.5 + 20 = 23 m. Chezy with a coefficient of 0: no friction anywhere.
TEST(ExplicitMomentum, BedAndWallFriction) {
  const double g = 9.81;
  const double n2 = 0.03 * 0.03;
  const double uu = 0.2 * 0.2;
  for (const bool single : {false, true}) {
    SCOPED_TRACE(single ? "single-layer column" : "deep column");
    BranchShape shape;
    if (single) shape.widths = [](int k, int i) { return i == 4 && k > 2 ? 0.0 : 20.0; };
    PreparedBranch b(shape);
    kv::ModelState& s = b.state();
    const int i = single ? 4 : 3;
    ASSERT_EQ(s.SEGMENT_SKIP_FLAG(i), single);
    s.MANNING_FRICTION(1) = true;
    s.BOTTOM_FRICTION.fill(0.03);
    s.VERTICAL_VISCOSITY.fill(0.0);
    for (int k = 2; k <= 5; ++k) s.HORIZONTAL_VELOCITY(k, i) = 0.2;
    b.first_pass();
    if (single) {
      EXPECT_NEAR(s.BOTTOM_FRICTION_TERM(2, i), g * n2 / std::pow(10.0, 0.33333333) * 23.0 * uu, 1e-15);
      continue;
    }
    EXPECT_NEAR(s.BOTTOM_FRICTION_TERM(2, i), g * n2 / std::pow(10.0, 0.33333333) * 3.0 * uu, 1e-15);
    EXPECT_NEAR(s.BOTTOM_FRICTION_TERM(3, i), g * n2 / std::pow(10.0, 0.3333333) * 2.0 * uu, 1e-15);
    EXPECT_NEAR(s.BOTTOM_FRICTION_TERM(5, i), g * n2 / std::pow(20.0 / 22.0, 0.3333333) * 22.0 * uu, 1e-15);

    s.MANNING_FRICTION(1) = false;
    s.BOTTOM_FRICTION.fill(0.0);
    b.first_pass();
    for (int k = 1; k <= 6; ++k) EXPECT_EQ(s.BOTTOM_FRICTION_TERM(k, i), 0.0) << k;
  }
}

}  // namespace
