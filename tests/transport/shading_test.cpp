// The shade of a segment, case by case: the sun below the horizon, behind the
// topography, along the stream, over vegetation on the bank facing it, in and
// out of the leaf season; and the values the shading carries from one call to
// the next. The sun's position is set by hand: at the equator with the sun
// over it (declination 0) the sun rises due east and sets due west, so at
// hour angle -pi/4 it stands 45 deg high in the east (azimuth pi/2) and at
// +pi/4 45 deg high in the west (azimuth 3 pi/2).
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "state/constants.hpp"
#include "transport/heat_grid.hpp"
#include "transport/surface_heat.hpp"

namespace {

constexpr double kHalfPi = 1.5707963267948966;
constexpr double kRadian = 0.0174532925239284;  // per degree of altitude, as the shading takes it

// Segment 3 of the heat grid (surface 20 m wide at 100 m) under the morning
// sun; in the leaf season (day 150 of 100 < day <= 200); the stream runs
// south (orientation pi). Left-bank trees 110 m high 10 m from the centre
// line, density 0.5 in leaf and 0.1 out of it; right-bank trees the same
// height and distance, density 0.8 in leaf and 0.2 out of it.
std::unique_ptr<kv::Run> morning() {
  auto run = kvtest::heat_grid();
  kv::ModelState& s = run->state;
  s.SEGMENT_INDEX = 3;
  s.WATERBODY_LATITUDE(1) = 0.0;
  s.SUN_DECLINATION(1) = 0.0;
  s.HOUR_ANGLE(1) = -kHalfPi / 2.0;
  s.SUN_ALTITUDE(1) = 45.0;
  s.SEGMENT_ORIENTATION(3) = kv::PI;
  s.DAY_NUMBER = 150;
  s.VEGETATION_DAY_A(3) = 100.0;
  s.VEGETATION_DAY_B(3) = 200.0;
  s.VEGETATION_PARAMETER_1(3) = 110.0;
  s.VEGETATION_PARAMETER_2(3) = 110.0;
  s.VEGETATION_PARAMETER_3(3) = 10.0;
  s.VEGETATION_PARAMETER_4(3) = 10.0;
  s.VEGETATION_PARAMETER_5(3) = 0.5;
  s.VEGETATION_PARAMETER_6(3) = 0.1;
  s.VEGETATION_PARAMETER_7(3) = 0.8;
  s.VEGETATION_PARAMETER_8(3) = 0.2;
  return run;
}

struct ShadeCase {
  const char* what;
  void (*setup)(kv::ModelState&);
  double shade;
};

// The stream runs south and the sun is in the east: the right bank faces it
// (0 < azimuth <= orientation). The trees stand 10 m over the water at the
// water's edge and the sun at 45 deg, across the stream: a shadow of
// 10 / tan 45 = 10 m over the 20 m surface, so the shaded fraction is half
// the canopy density.
const ShadeCase kCases[] = {
    {"sun below the horizon", [](kv::ModelState& s) { s.SUN_ALTITUDE(1) = -0.5; }, 0.0},
    {"sun behind the topography",
     [](kv::ModelState& s) {
       s.HORIZON_ANGLES(3, 5) = 50.0 * kRadian;  // sectors from 80 and 100 deg
       s.HORIZON_ANGLES(3, 6) = 50.0 * kRadian;
     },
     0.1},
    // The sun's azimuth (90 deg) lies halfway between the sectors from 80 and
    // 100 deg: the horizon there is the mean of theirs.
    {"horizon halfway between sectors above the sun",
     [](kv::ModelState& s) {
       s.HORIZON_ANGLES(3, 5) = 0.6;
       s.HORIZON_ANGLES(3, 6) = 1.0;  // 0.8 rad over the sun's 0.785
       s.VEGETATION_PARAMETER_2(3) = 90.0;
     },
     0.1},
    {"horizon halfway between sectors below the sun",
     [](kv::ModelState& s) {
       s.HORIZON_ANGLES(3, 5) = 0.5;
       s.HORIZON_ANGLES(3, 6) = 1.0;  // 0.75 rad under the sun's 0.785
       s.VEGETATION_PARAMETER_2(3) = 90.0;
     },
     1.0},
    {"sun along the stream", [](kv::ModelState& s) { s.SEGMENT_ORIENTATION(3) = kHalfPi; }, 1.0},
    {"sun against the stream", [](kv::ModelState& s) { s.SEGMENT_ORIENTATION(3) = kHalfPi + kv::PI; }, 1.0},
    {"vegetation on the sun's side in leaf", [](kv::ModelState&) {}, 1.0 - 0.8 / 2.0},
    {"vegetation on the sun's side out of leaf", [](kv::ModelState& s) { s.DAY_NUMBER = 250; }, 1.0 - 0.2 / 2.0},
    {"first day of the leaf season lies outside it", [](kv::ModelState& s) { s.DAY_NUMBER = 100; }, 0.9},
    {"last day of the leaf season lies inside it", [](kv::ModelState& s) { s.DAY_NUMBER = 200; }, 0.6},
    {"vegetation on the other bank only", [](kv::ModelState& s) { s.VEGETATION_PARAMETER_2(3) = 90.0; }, 1.0},
    // Afternoon: the sun in the west, which the left bank of a south-running
    // stream faces (orientation < azimuth <= orientation + pi).
    {"afternoon sun over the left bank",
     [](kv::ModelState& s) {
       s.HOUR_ANGLE(1) = kHalfPi / 2.0;
       s.VEGETATION_PARAMETER_2(3) = 90.0;
     },
     1.0 - 0.5 / 2.0},
    {"tree tops below the water surface", [](kv::ModelState& s) { s.VEGETATION_PARAMETER_2(3) = 99.0; }, 1.0},
    // 50 m trees cast a 50 m shadow: all 20 m of the surface, density 1.
    {"dense shadow wider than the surface",
     [](kv::ModelState& s) {
       s.VEGETATION_PARAMETER_2(3) = 150.0;
       s.VEGETATION_PARAMETER_7(3) = 1.0;
     },
     0.0},
    {"no canopy", [](kv::ModelState& s) { s.VEGETATION_PARAMETER_7(3) = 0.0; }, 1.0},
    // Trees 30 m from the centre line stand 20 m from the water, beyond the 10 m shadow.
    {"shadow ends before the water", [](kv::ModelState& s) { s.VEGETATION_PARAMETER_4(3) = 30.0; }, 1.0},
    // Stream at 120 deg: the sun 30 deg off it, so the shadow reaches
    // sin 30 x 10 = 5 m across; trees 12 m out stand 2 m from the water, which
    // leaves 3 m of the 20 m shaded at density 0.8.
    {"oblique sun, trees back from the water",
     [](kv::ModelState& s) {
       s.SEGMENT_ORIENTATION(3) = kHalfPi + kv::PI / 6.0;
       s.VEGETATION_PARAMETER_4(3) = 12.0;
     },
     1.0 - 3.0 * 0.8 / 20.0},
    // A water surface 0.5 m below the top of the surface layer raises the trees by as much.
    {"surface below the layer top",
     [](kv::ModelState& s) {
       s.Z(3) = 0.5;
       s.VEGETATION_PARAMETER_2(3) = 109.5;  // 10 m over the water
     },
     0.6},
};

TEST(Shading, CasesOfSunTopographyAndVegetation) {
  for (const ShadeCase& c : kCases) {
    SCOPED_TRACE(c.what);
    auto run = morning();
    kv::ModelState& s = run->state;
    c.setup(s);
    kv::shading(s);
    EXPECT_NEAR(s.SHADE(3), c.shade, 1e-9);
  }
}

TEST(Shading, AnOrientationOfZeroKeepsTheBankOfTheSegmentBefore) {
  auto run = morning();
  kv::ModelState& s = run->state;
  kv::shading(s);  // segment 3: the right bank, as in the cases above
  EXPECT_EQ(s.SHADE_BANK_SIDE, "R");
  EXPECT_NEAR(s.HORIZON_SECTOR_ANGLES(10), kv::PI, 1e-12);  // the sector from 180 deg
  // Segment 4 with orientation 0 and trees on its left bank only: the right
  // bank is kept, whose tree tops lie below the water.
  s.SEGMENT_INDEX = 4;
  s.SEGMENT_ORIENTATION(4) = 0.0;
  s.VEGETATION_PARAMETER_1(4) = 150.0;
  s.VEGETATION_PARAMETER_5(4) = 1.0;
  s.VEGETATION_PARAMETER_6(4) = 1.0;
  s.VEGETATION_PARAMETER_2(4) = 50.0;
  kv::shading(s);
  EXPECT_EQ(s.SHADE_BANK_SIDE, "R");
  EXPECT_EQ(s.SHADE(4), 1.0);
}

TEST(Shading, ASunDueNorthKeepsTheHorizonOfTheCallBefore) {
  // At the equator a sun 1.3 rad high with declination 0.4 rad gives an
  // azimuth cosine over 1, held at 1: azimuth exactly 0 in the morning, which
  // no sector interval holds; in the afternoon 2 pi, in the last interval.
  auto run = morning();
  kv::ModelState& s = run->state;
  s.SUN_DECLINATION(1) = 0.4;
  s.SUN_ALTITUDE(1) = 1.3 / kRadian;
  s.HOUR_ANGLE(1) = -0.1;
  s.SEGMENT_ORIENTATION(3) = 1.0;
  s.VEGETATION_PARAMETER_1(3) = 90.0;
  s.VEGETATION_PARAMETER_2(3) = 90.0;
  s.SHADE_HORIZON_ANGLE = 1.5;  // left by an earlier call, above the sun
  kv::shading(s);
  EXPECT_EQ(s.SHADE_HORIZON_ANGLE, 1.5);
  EXPECT_NEAR(s.SHADE(3), 0.1, 1e-12);

  // Afternoon: interpolated from the sector from 340 deg (0 rad) to that
  // from 0 deg (1.4 rad) at 360 deg, which gives sector 1's 1.4.
  s.HOUR_ANGLE(1) = 0.1;
  s.HORIZON_ANGLES(3, 1) = 1.4;
  kv::shading(s);
  EXPECT_NEAR(s.SHADE_HORIZON_ANGLE, 1.4, 1e-9);
  EXPECT_NEAR(s.SHADE(3), 0.1, 1e-12);
  s.HORIZON_ANGLES(3, 1) = 1.2;
  kv::shading(s);
  EXPECT_EQ(s.SHADE(3), 1.0);
}

TEST(Shading, WithShortWaveReadFromFileItFindsTheSunItselfAndLeavesTheRadiation) {
  auto run = morning();
  kv::ModelState& s = run->state;
  s.SOLAR_FROM_FILE(1) = true;
  s.WATERBODY_LATITUDE(1) = 45.0;
  s.WATERBODY_LONGITUDE(1) = -120.0;
  s.SRON(1) = 321.0;
  kv::shading(s);
  EXPECT_EQ(s.SRON(1), 321.0);

  auto computed = morning();
  kv::ModelState& c = computed->state;
  c.WATERBODY_LATITUDE(1) = 45.0;
  c.WATERBODY_LONGITUDE(1) = -120.0;
  kv::compute_solar_radiation(c, c.JDAY);
  EXPECT_EQ(s.SUN_ALTITUDE(1), c.SUN_ALTITUDE(1));
  EXPECT_EQ(s.HOUR_ANGLE(1), c.HOUR_ANGLE(1));
  EXPECT_EQ(s.SUN_DECLINATION(1), c.SUN_DECLINATION(1));
  EXPECT_EQ(s.EQUATION_OF_TIME, c.EQUATION_OF_TIME);
}

}  // namespace
