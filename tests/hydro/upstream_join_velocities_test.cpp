// The velocities of the upstream boundary face of branch 2, joined end to end
// with the last segment 4 of branch 1 in another waterbody (join_grid.hpp).
// The partner's layer flows are its velocities at the face after segment 4
// times the face areas there; the expected velocities are worked out by hand
// from the walk, and in every case the boundary face carries the partner's
// whole flow.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "hydro/join_grid.hpp"

namespace {

using kvtest::JoinGrid;
using kvtest::JoinGridShape;

// The flow through the face after segment 4 from its surface layer KT down
// to layer `bottom`, and through the face before segment 7 from its KT down.
double partner_flow(const kv::ModelState& s, int bottom) {
  double q = s.HORIZONTAL_VELOCITY(s.KT(1), 4) * s.SEGMENT_WORK_G(4);
  for (int k = s.KT(1) + 1; k <= bottom; ++k) q += s.HORIZONTAL_VELOCITY(k, 4) * s.CELL_FACE_AREA(k, 4);
  return q;
}
// The boundary face's surface cell at the new level (SEGMENT_WORK_F), the
// area the velocities there carry their flow through.
double boundary_flow(const kv::ModelState& s) {
  double q = s.HORIZONTAL_VELOCITY(s.KT(2), 6) * s.SEGMENT_WORK_F(6);
  for (int k = s.KT(2) + 1; k <= s.BOTTOM_LAYER(7); ++k) q += s.HORIZONTAL_VELOCITY(k, 6) * s.CELL_FACE_AREA(k, 6);
  return q;
}

struct VelocityCase {
  const char* name;
  JoinGridShape shape;
  std::vector<double> partner;   // velocities from layer KT(1) of segment 4 down, m/s
  std::vector<double> expected;  // velocities from layer KT(2) of column 6 down, m/s
};

// Cases print by their names.
void PrintTo(const VelocityCase& c, std::ostream* os) { *os << c.name; }

class BoundaryVelocities : public ::testing::TestWithParam<VelocityCase> {};

TEST_P(BoundaryVelocities, ShareThePartnersFlowsByOverlap) {
  const VelocityCase& c = GetParam();
  JoinGrid g(c.shape);
  kv::ModelState& s = g.state();
  const int kt1 = s.KT(1);
  for (std::size_t n = 0; n < c.partner.size(); ++n)
    s.HORIZONTAL_VELOCITY(kt1 + static_cast<int>(n), 4) = c.partner[n];
  g.position(2);
  kv::hydro::upstream_join_velocities(g.run());

  EXPECT_EQ(s.JOIN_BRANCH_INDEX, 1);
  const int kt2 = s.KT(2);
  for (std::size_t n = 0; n < c.expected.size(); ++n)
    EXPECT_NEAR(s.HORIZONTAL_VELOCITY(kt2 + static_cast<int>(n), 6), c.expected[n], 1e-12) << "layer " << kt2 + n;
  EXPECT_NEAR(boundary_flow(s), partner_flow(s, s.BOTTOM_LAYER(4)), 1e-12);
}

INSTANTIATE_TEST_SUITE_P(
    Joins, BoundaryVelocities,
    ::testing::Values(
        // Waterbody 2 one layer number lower (KT 6): every layer is the
        // contained case with coinciding bottoms; faces of equal area, so the
        // velocities pass unchanged: the surface 0.3 x 12 m^2 over 12 m^2.
        VelocityCase{"coinciding_faces",
                     {.base = {100.0, 99.0}, .bottom = {9, 8}, .end_to_end = true},
                     {0.3, 0.2, 0.1},
                     {0.3, 0.2, 0.1}},
        // Partner layers of 0.5 m (KT 4; 7 m^2 surface, 5 m^2 below) against
        // 1 m (12 and 10 m^2): the surface (0.4 x 7 + 0.35 x 5) / 12; below,
        // two layers whole per layer, (0.3 + 0.25) x 5 / 10 and
        // (0.2 + 0.15) x 5 / 10, the bottom pair's second layer as a straddle
        // of fraction 1.
        VelocityCase{"half_thickness_partner_sums_pairs",
                     {.height = {0.5, 1.0}, .end_to_end = true},
                     {0.4, 0.35, 0.3, 0.25, 0.2, 0.15},
                     {4.55 / 12.0, 0.275, 0.175}},
        // The partner (bottom layer 8, 101 .. 100.5 m) ends at the bottom face
        // of layer 8 of the branch: its bottom layer straddles with fraction
        // 0 and all of its flow, 0.2 x 5, goes to layer 9: 1 / 10.
        VelocityCase{"partner_bottom_layer_wholly_below",
                     {.height = {0.5, 1.0}, .bottom = {8, 9}, .end_to_end = true},
                     {0.4, 0.35, 0.3, 0.25, 0.2},
                     {4.55 / 12.0, 0.275, 0.1}},
        // The partner's faces half a metre off (tops 102.5, 101.5, 100.5 m,
        // KT 7 with a 1.7 m surface cell of 17 m^2, bottom layer 8): the
        // surface layer of the branch (103.2 .. 102 m) takes 1.2 / 1.7 of the
        // partner's surface flow 0.3 x 17; layer 8 the rest of it, 0.5 / 1.7,
        // and half of the partner's bottom layer, 0.5 x 0.2 x 10; layer 9 the
        // other half:
        //   (1.2 / 1.7 x 5.1) / 12, (0.5 / 1.7 x 5.1 + 1) / 10, 1 / 10.
        VelocityCase{"partner_bottom_layer_straddles",
                     {.base = {99.5, 100.0}, .bottom = {8, 9}, .end_to_end = true},
                     {0.3, 0.2},
                     {1.2 / 1.7 * 5.1 / 12.0, (0.5 / 1.7 * 5.1 + 1.0) / 10.0, 0.1}},
        // The partner's bottom layer (7: 101.5 .. 101 m) lies wholly within
        // layer 8 of the branch (tops 102.75, 101.75, 100.75 m, KT 7, a 1.45 m
        // surface cell of 14.5 m^2): it gives its whole flow, never 1.5 times
        // it. Layer 7 takes the surface 0.4 x 7, layer 5 whole and half of
        // layer 6 (5 m^2 each); layer 8 the other half and layer 7 whole:
        //   (2.8 + 0.35 x 5 + 0.5 x 0.3 x 5) / 14.5, (0.5 x 0.3 x 5 + 0.25 x 5) / 10.
        VelocityCase{"partner_bottom_layer_gives_no_more_than_its_flow",
                     {.height = {0.5, 1.0}, .base = {100.0, 99.75}, .bottom = {7, 9}, .end_to_end = true},
                     {0.4, 0.35, 0.3, 0.25},
                     {5.3 / 14.5, 0.2}}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// The branch's boundary face twice as wide as the partner's: each layer's
// velocity is the partner's in the same layer times the ratio of the face
// areas, 1/2 (at the surface the boundary face's new-level area).
TEST(BoundaryVelocities, ScaleByTheRatioOfTheFaceAreas) {
  JoinGrid g({.base = {100.0, 99.0}, .bottom = {9, 8}, .end_to_end = true});
  kv::ModelState& s = g.state();
  s.HORIZONTAL_VELOCITY(7, 4) = 0.3;
  s.HORIZONTAL_VELOCITY(8, 4) = 0.2;
  s.HORIZONTAL_VELOCITY(9, 4) = -0.1;
  s.SEGMENT_WORK_F(6) = 24.0;
  for (int k = 7; k <= 8; ++k) s.CELL_FACE_AREA(k, 6) = 20.0;
  g.position(2);
  kv::hydro::upstream_join_velocities(g.run());
  EXPECT_NEAR(s.HORIZONTAL_VELOCITY(6, 6), 0.15, 1e-15);
  EXPECT_NEAR(s.HORIZONTAL_VELOCITY(7, 6), 0.1, 1e-15);
  EXPECT_NEAR(s.HORIZONTAL_VELOCITY(8, 6), -0.05, 1e-15);
}

// A partner shallower than the branch: once its bottom layer has been used
// up by a contained layer, the walk ends, whatever the work arrays hold
// beyond the faces it formed; the branch's deeper layers keep their values.
TEST(BoundaryVelocities, EndAtThePartnersBottomWithoutReadingUnformedFaces) {
  for (double poison : {1.0e9, -1.0e9}) {
    JoinGrid g({.base = {100.0, 99.0}, .bottom = {8, 8}, .end_to_end = true});
    kv::ModelState& s = g.state();
    g.family().JOIN_FACE_ELEVATION_A.fill(poison);
    g.family().JOIN_FACE_ELEVATION_B.fill(poison);
    s.HORIZONTAL_VELOCITY(7, 4) = 0.3;
    s.HORIZONTAL_VELOCITY(8, 4) = 0.2;
    s.HORIZONTAL_VELOCITY(8, 6) = 7.0;
    g.position(2);
    kv::hydro::upstream_join_velocities(g.run());
    EXPECT_NEAR(s.HORIZONTAL_VELOCITY(6, 6), 0.3, 1e-15) << poison;
    EXPECT_NEAR(s.HORIZONTAL_VELOCITY(7, 6), 0.2, 1e-15) << poison;
    EXPECT_EQ(s.HORIZONTAL_VELOCITY(8, 6), 7.0) << poison;
  }
}

}  // namespace
