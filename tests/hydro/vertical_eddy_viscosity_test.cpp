// The vertical eddy viscosity of the prepared branch's face 3 (between
// segments 3 and 4), at its surface interface, by formulation and by
// stratification, and the passes over the diffusivity. Worked by hand:
// - the columns: KT = 2, bottom layer 5, layers of 1 m, surface 1.5 m above
//   the top of layer 3 (Z = -0.5): depth D = (1 + 0.5) + (104 - 101) = 4.5 m;
// - the surface interface lies D - 1.5 = 3 m above the bed, so
//   q = 1 - 3 / 4.5 = 1/3 and the Nikuradse mixing length is
//   L = 4.5 (0.14 - 0.08 q^2 - 0.06 q^4) = 0.58666..., L^2 = 0.344177...;
// - U = 0.1 m/s in layer 2 and 0 below, the centres 1.25 m apart: the shear
//   squared is (0.1 / 1.25)^2 = 0.0064 1/s^2;
// - the previous step's viscosity 1e-3 m^2/s at the surface interface;
// - uniform density: Richardson number 0, and with AZMAX = 1 no damping.
#include <gtest/gtest.h>

#include <cmath>

#include "hydro/prepared_branch.hpp"
#include "state/constants.hpp"

namespace {

using kv::VerticalViscosity;
using kvtest::BranchShape;
using kvtest::PreparedBranch;

constexpr int kFace = 3;

// The prepared branch with the shear and previous viscosity above on faces
// 2..4 (the faces CUS..DS-1).
void shear_profile(kv::ModelState& s, VerticalViscosity option) {
  s.VERTICAL_VISCOSITY_OPTION(1) = static_cast<kv::integer>(option);
  for (int i = 2; i <= 4; ++i) {
    s.HORIZONTAL_VELOCITY(2, i) = 0.1;
    s.VERTICAL_VISCOSITY(2, i) = 1e-3;
  }
}

TEST(EddyViscosity, UnreducedViscosityByFormulation) {
  struct Case {
    const char* name;
    VerticalViscosity option;
    double slope;
    double wind_across;  // stress across the segment, with a wave decay of 0.5 at the interface
    double expected;
  };
  const Case cases[] = {
      // L^2 sqrt(0.0064) = 0.344177... x 0.08.
      {"Nikuradse", VerticalViscosity::Nikuradse, 0.0, 0.0, 0.027534222222222234},
      // Level bed: U* is the mean over layers 2..5 of sqrt(sqrt(shear^2) x
      // viscosity / density) at their top interfaces; only layer 3's is not 0:
      // sqrt(0.08 x 1e-3 / 1000) / 4 = 7.0710678e-5 m/s; then
      // 0.41 U* z (1 - z / D) = 0.41 x 7.07e-5 x 3 x 1/3.
      {"parabolic, level bed", VerticalViscosity::Parabolic, 0.0, 0.0, 2.899137802864845e-05},
      // Sloping bed: U* = sqrt(D g S) = sqrt(4.5 x 9.81 x 1e-4) = 0.0664417.
      {"parabolic, sloping bed", VerticalViscosity::Parabolic, 1e-4, 0.0, 0.027241098546130625},
      // At 10 deg C nu = exp((495.691 + 10) / -37.3877) = 1.33631e-6 m^2/s,
      // z+ = 3 x 7.0710678e-5 / nu = 158.745, and
      // nu (1 + 0.08477 z+^3 (1/3)^3 - 100)^(1/3).
      {"wall units (RNG)", VerticalViscosity::Rng, 0.0, 0.0, 3.0980382565823094e-05},
      // 0.4 L^2 sqrt(0.0064) + 1.4e-6.
      {"KVN without wind", VerticalViscosity::Kvn, 0.0, 0.0, 0.011015088888888894},
      // Wave shear 1e-4 x 0.5 / 1e-3 = 0.05: 0.4 L^2 sqrt(0.05^2 + 0.0064) + 1.4e-6.
      {"KVN with wind", VerticalViscosity::Kvn, 0.0, 1e-4, 0.01298926664651491},
      // The largest layer height (1 m) as mixing length: 0.4 x 1 x 0.08 + 1.4e-6.
      {"default", VerticalViscosity::Default, 0.0, 0.0, 0.0320014},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PreparedBranch b;
    kv::ModelState& s = b.state();
    shear_profile(s, c.option);
    s.BRANCH_SLOPE(1) = c.slope;
    s.WIND_STRESS_ACROSS(kFace) = c.wind_across;
    s.WAVE_DECAY_FACTOR(2, kFace) = 0.5;
    kv::vertical_eddy_viscosity(b.run());
    EXPECT_NEAR(s.VERTICAL_SHEAR_SQUARED(2, kFace), 0.0064, 1e-17);
    EXPECT_NEAR(s.VERTICAL_VISCOSITY(2, kFace), c.expected, 1e-15 * (1.0 + c.expected * 1e3));
  }
}

// The damping exp(-1.5 R), R the Richardson number limited to 10 and held at
// least (2/3) ln(AZ0 / AZMAX), on the Nikuradse value AZ0 = 0.0275342.
TEST(EddyViscosity, DampingByStratificationAndTheUpperLimit) {
  struct Case {
    const char* name;
    VerticalViscosity option;
    double top_density;    // layer 2
    double lower_density;  // layers 3 and below
    bool shear;
    double azmax;
    double expected;
  };
  const Case cases[] = {
      // Ri = 9.81 x (2 / (2 x 1.25)) / (1000 x 0.0064) = 1.22625, F = exp(-1.839375):
      // (AZ0 - 1.4e-6) F + 1.4e-6.
      {"stable", VerticalViscosity::Nikuradse, 1000.0, 1001.0, true, 1.0, 0.004376825745486361},
      // No shear: Ri = 9.81 x 0.8 / 1e-20 is far above 10, F = exp(-15);
      // KVN keeps AZ0 = 0.4 L^2 x 0.05 + 1.4e-6 = 0.0068849556 from the wind:
      // 1.4e-6 + 3.06e-7 x (AZ0 - 1.4e-6).
      {"strongly stable, no shear", VerticalViscosity::Kvn, 1000.0, 1001.0, false, 1.0, 1.4021056956177476e-06},
      // AZ0 above AZMAX = 1e-3 with Ri = 0: F = AZMAX / AZ0, about AZMAX.
      {"above AZMAX", VerticalViscosity::Nikuradse, 1000.0, 1000.0, true, 1e-3, 0.0010013491541838847},
      // Ri = -1.22625 wins over (2/3) ln(0.0275) = -2.395: F = exp(1.839375) = 6.29 > 1.
      {"unstable", VerticalViscosity::Nikuradse, 1001.0, 1000.0, true, 1.0, 0.17325455149102845},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PreparedBranch b;
    kv::ModelState& s = b.state();
    shear_profile(s, c.option);
    if (!c.shear)
      for (int i = 2; i <= 4; ++i) s.HORIZONTAL_VELOCITY(2, i) = 0.0;
    s.WIND_STRESS_ACROSS(kFace) = 1e-4;
    s.WAVE_DECAY_FACTOR(2, kFace) = 0.5;
    s.VERTICAL_VISCOSITY_COEFFICIENT(1) = c.azmax;
    for (int i = 1; i <= 6; ++i) {
      s.DENSITY(2, i) = c.top_density;
      for (int k = 3; k <= 6; ++k) s.DENSITY(k, i) = c.lower_density;
    }
    kv::vertical_eddy_viscosity(b.run());
    EXPECT_NEAR(s.VERTICAL_VISCOSITY(2, kFace), c.expected, 1e-15 * (1.0 + c.expected * 1e3));
    if (c.top_density > c.lower_density) {
      // The unstable interface mixes at 1000 m^2/s; the capped copy, taken
      // before, at most 1e-4.
      EXPECT_DOUBLE_EQ(s.TRANSPORT_VERTICAL_DIFFUSIVITY(2, kFace), 1000.0);
      EXPECT_DOUBLE_EQ(s.TRANSPORT_VERTICAL_DIFFUSIVITY_CAPPED(2, kFace), 1e-4);
    } else {
      EXPECT_LT(s.TRANSPORT_VERTICAL_DIFFUSIVITY(2, kFace), 1000.0);
    }
  }
}

// An internal barrier closes its cell's face: viscosity exactly 0, below the
// floor.
TEST(EddyViscosity, InternalBarrierCellHasNoViscosity) {
  PreparedBranch b;
  kv::ModelState& s = b.state();
  shear_profile(s, VerticalViscosity::Nikuradse);
  s.INTERNAL_BARRIER_CELL(3, kFace) = true;
  kv::vertical_eddy_viscosity(b.run());
  EXPECT_EQ(s.VERTICAL_VISCOSITY(3, kFace), 0.0);
  EXPECT_DOUBLE_EQ(s.VERTICAL_VISCOSITY(3, kFace - 1), 1.4e-6);
}

// Segment 4 holds water in layers 2 and 3 only: face 3's bottom is layer 3,
// the layer below the surface, while segment 3 reaches layer 5. The face has
// no lower interface, and the interface below its bottom layer gets the floor.
TEST(EddyViscosity, ShallowFaceOverDeeperSegmentGetsTheFloor) {
  BranchShape shape;
  shape.widths = [](int k, int i) { return i == 4 && k > 3 ? 0.0 : 20.0; };
  PreparedBranch b(shape);
  kv::ModelState& s = b.state();
  ASSERT_EQ(s.FACE_BOTTOM_LAYER(kFace), 3);
  ASSERT_EQ(s.BOTTOM_LAYER(kFace), 5);
  shear_profile(s, VerticalViscosity::Nikuradse);
  s.VERTICAL_VISCOSITY(3, kFace) = 0.5;
  kv::vertical_eddy_viscosity(b.run());
  EXPECT_EQ(s.VERTICAL_VISCOSITY(3, kFace), 1.4e-6);
}

// A single-layer column keeps last step's shear and viscosity at its face.
TEST(EddyViscosity, SkippedColumnKeepsItsValues) {
  PreparedBranch b;
  kv::ModelState& s = b.state();
  shear_profile(s, VerticalViscosity::Nikuradse);
  s.SEGMENT_SKIP_FLAG(kFace) = true;
  s.VERTICAL_VISCOSITY(2, kFace) = 0.123;
  s.VERTICAL_SHEAR_SQUARED(2, kFace) = 0.456;
  kv::vertical_eddy_viscosity(b.run());
  EXPECT_EQ(s.VERTICAL_VISCOSITY(2, kFace), 0.123);
  EXPECT_EQ(s.VERTICAL_SHEAR_SQUARED(2, kFace), 0.456);
  EXPECT_NEAR(s.VERTICAL_VISCOSITY(2, kFace - 1), 0.027534222222222234, 1e-15);
}

}  // namespace
