// The heat sources of the surface heat step on the prepared heat grid: the
// radiation of a waterbody, the surface exchange of open water by either
// method, Beer's law for the short-wave radiation below the surface, the bed
// exchange, and the energy they book, which always equals what they add to
// the cells.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "properties/light_attenuation.hpp"
#include "state/constants.hpp"
#include "transport/heat_grid.hpp"
#include "transport/surface_heat.hpp"

namespace {

// The heat grid with the hand-worked equilibrium case of the exchange tests
// (dew point 10, air 20 deg C, 3 m/s, b = 2); no bed exchange.
std::unique_ptr<kv::Run> sunny_grid(double sron) {
  auto run = kvtest::heat_grid();
  kv::ModelState& s = run->state;
  s.TDEW(1) = 10.0;
  s.TAIR(1) = 20.0;
  s.WIND_SPEED(1) = 3.0;
  s.SOLAR_FROM_FILE(1) = true;
  s.SRON(1) = sron;
  return run;
}

// The surface exchange of segment i under the equilibrium method (water at
// 10 deg C, 20 m x 100 m of surface), and what the short-wave radiation below
// the surface left in its column: the column's sources less that exchange.
double exchange(const kv::ModelState& s, int i) { return (s.ET(i) - 10.0) * s.CSHE(i) * 2000.0; }
double left_in_column(const kv::ModelState& s, int i) {
  double column = 0.0;
  for (int k = 2; k <= 6; ++k) column += s.TEMPERATURE_SOURCE_SINK(k, i);
  return column - exchange(s, i);
}

TEST(SurfaceRadiation, SunAndLongWaveOfAWaterbody) {
  auto run = kvtest::heat_grid();
  kv::ModelState& s = run->state;
  s.WATERBODY_LATITUDE(1) = 45.0;
  s.WATERBODY_LONGITUDE(1) = -120.0;  // on its meridian: day 172.5 is noon
  s.TAIR(1) = 20.0;
  s.CLOUD(1) = 5.0;
  s.LONG_WAVE_RADIATION(1) = -1.0;

  // Equilibrium method: the sun only; the long wave keeps its last value.
  kv::surface_radiation_of_waterbody(s);
  EXPECT_GT(s.SRON(1), 500.0);
  EXPECT_EQ(s.LONG_WAVE_RADIATION(1), -1.0);

  // Term by term: 5.1507e-13 x 293.15^6 x (1 + 0.0017 x 25) = 340.786 W/m^2
  // (Swinbank's clear sky, 0.937e-5 T^2 sigma T^4, times the cloud factor).
  s.TERM_BY_TERM_HEAT(1) = true;
  kv::surface_radiation_of_waterbody(s);
  EXPECT_NEAR(s.LONG_WAVE_RADIATION(1), 340.786, 5e-4);

  // Short-wave radiation read from the file stays as read.
  s.SOLAR_FROM_FILE(1) = true;
  s.SRON(1) = 123.0;
  s.SUN_ALTITUDE(1) = -7.0;
  kv::surface_radiation_of_waterbody(s);
  EXPECT_EQ(s.SRON(1), 123.0);
  EXPECT_EQ(s.SUN_ALTITUDE(1), -7.0);

  // Surface exchange off: nothing is computed.
  s.SURFACE_EXCHANGE_OFF(1) = true;
  s.SOLAR_FROM_FILE(1) = false;
  s.TAIR(1) = -5.0;
  kv::surface_radiation_of_waterbody(s);
  EXPECT_EQ(s.SRON(1), 123.0);
  EXPECT_NEAR(s.LONG_WAVE_RADIATION(1), 340.786, 5e-4);
}

TEST(SurfaceHeat, EquilibriumExchangeOfOpenWater) {
  // All sunlight absorbed at the surface, so the surface cells take the
  // exchange alone: CSHE (ET - T) x 20 m x 100 m, with ET = 21.441474825 deg C
  // and CSHE = 5.156268993e-6 m/s worked out in the exchange tests.
  auto run = sunny_grid(200.0);
  kv::ModelState& s = run->state;
  s.SURFACE_ABSORBED_SOLAR_FRACTION(1) = 1.0;
  kv::surface_heat_of_branch(s, kv::light_attenuations(*run));
  for (int i = 2; i <= 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(s.ET(i), 21.441474825, 1e-8);
    EXPECT_NEAR(s.TEMPERATURE_SOURCE_SINK(2, i), 5.156268993e-6 * (21.441474825 - 10.0) * 2000.0, 1e-11);
    for (int k = 3; k <= 6; ++k) EXPECT_EQ(s.TEMPERATURE_SOURCE_SINK(k, i), 0.0);
  }
  EXPECT_EQ(s.TEMPERATURE_SOURCE_SINK(2, 1), 0.0);  // boundary segments are not touched
  EXPECT_EQ(s.TEMPERATURE_SOURCE_SINK(2, 5), 0.0);
  EXPECT_EQ(s.SEGMENT_INDEX, 4);
  EXPECT_GT(s.HEAT_SURFACE_EXCHANGE(1), 0.0);
  kvtest::expect_booked(s);
}

TEST(SurfaceHeat, TermByTermExchangeOfOpenWater) {
  // Surface, air and dew point all at 10 deg C: no evaporation and no
  // conduction. Net flux: short wave 100 x shade 0.5 = 50, long wave 300, back
  // radiation 5.51e-8 x 283.15^4 = 354.17497: -4.17497 W/m^2, over RHO_CP
  // times 20 m x 100 m = -0.0019947288 deg C m^3/s.
  auto run = sunny_grid(100.0);
  kv::ModelState& s = run->state;
  s.TERM_BY_TERM_HEAT(1) = true;
  s.TAIR(1) = 10.0;
  s.TDEW(1) = 10.0;
  s.LONG_WAVE_RADIATION(1) = 300.0;
  s.SURFACE_ABSORBED_SOLAR_FRACTION(1) = 1.0;
  for (int i = 2; i <= 4; ++i) s.SHADE(i) = 0.5;
  kv::surface_heat_of_branch(s, kv::light_attenuations(*run));
  for (int i = 2; i <= 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(s.EVAPORATION_HEAT(i), 0.0);
    EXPECT_EQ(s.CONDUCTION_HEAT(i), 0.0);
    EXPECT_EQ(s.SURFACE_HEAT_TERM_A(i), 50.0);
    EXPECT_NEAR(s.SURFACE_HEAT_TERM_B(i), 50.0 + 300.0 - 354.1749675, 1e-6);
    EXPECT_NEAR(s.TEMPERATURE_SOURCE_SINK(2, i), -0.0019947288, 1e-10);
  }
  kvtest::expect_booked(s);
}

TEST(SurfaceHeat, ShortWaveBelowTheSurfaceFollowsBeersLaw) {
  // A rectangular column (20 m wide down to layer 5), extinction 0.5 /m, 40 %
  // absorbed at the surface, none returned by the bed: the flux at depth z is
  // 0.6 I0 exp(-0.5 z), so layer k (from depth k - 2 to k - 1 m) gains
  // 0.6 I0 (exp(-0.5 (k - 2)) - exp(-0.5 (k - 1))) x area / RHO_CP, and what
  // reaches the bed at 4 m is lost.
  auto run = sunny_grid(400.0);
  kv::ModelState& s = run->state;
  s.WATER_LIGHT_EXTINCTION(1) = 0.5;
  s.SURFACE_ABSORBED_SOLAR_FRACTION(1) = 0.4;
  for (int i = 1; i <= 5; ++i)
    for (int k = 3; k <= 5; ++k) s.WIDTH(k, i) = 20.0;
  kv::surface_heat_of_branch(s, kv::light_attenuations(*run));
  const double i0 = 0.6 * 400.0 / kv::RHO_CP * 2000.0;  // below the surface, deg C m^3/s
  for (int i = 2; i <= 4; ++i) {
    SCOPED_TRACE(i);
    for (int k = 3; k <= 5; ++k)
      EXPECT_NEAR(s.TEMPERATURE_SOURCE_SINK(k, i), i0 * (std::exp(-0.5 * (k - 2)) - std::exp(-0.5 * (k - 1))), 1e-15);
    // The surface cell keeps what it absorbs in its own metre besides the exchange.
    EXPECT_NEAR(s.TEMPERATURE_SOURCE_SINK(2, i) - exchange(s, i), -i0 * std::exp(-0.5), 1e-15);
    EXPECT_NEAR(left_in_column(s, i), -i0 * std::exp(-0.5 * 4.0), 1e-15);  // lost into the bed
  }
  kvtest::expect_booked(s);
}

TEST(SurfaceHeat, ShortWaveReturnedByTheBedStaysInTheColumn) {
  // The narrowing column: each layer meets the bed over the width it loses.
  // With all the bed's share returned nothing of the sunlight leaves the
  // column; with none returned the column keeps what the water absorbs, the
  // part of the beam over the narrower layer below passing on.
  for (const double returned : {1.0, 0.0}) {
    SCOPED_TRACE(returned);
    auto run = sunny_grid(400.0);
    kv::ModelState& s = run->state;
    s.WATER_LIGHT_EXTINCTION(1) = 0.5;
    s.SURFACE_ABSORBED_SOLAR_FRACTION(1) = 0.4;
    s.SEDIMENT_SOLAR_HEAT_FRACTION(1) = returned;
    kv::surface_heat_of_branch(s, kv::light_attenuations(*run));
    const double g = 0.6 * 400.0 / kv::RHO_CP * 2000.0 * std::exp(-0.5);  // leaves the surface cell
    // Water absorption: of g, 16/20 enters layer 3; 10/16 of what passes it
    // enters layer 4, 4/10 of what passes that enters layer 5.
    const double t = std::exp(-0.5);
    const double e3 = g * 16.0 / 20.0, e4 = e3 * t * 10.0 / 16.0, e5 = e4 * t * 4.0 / 10.0;
    const double absorbed = (e3 + e4 + e5) * (1.0 - t);
    for (int i = 2; i <= 4; ++i) EXPECT_NEAR(left_in_column(s, i), returned == 1.0 ? 0.0 : absorbed - g, 1e-15);
    kvtest::expect_booked(s);
  }
}

TEST(SurfaceHeat, BedExchangeOverTheBedEachCellTouches) {
  // Ice on every segment: no surface exchange and no sunlight, only the bed.
  // Coefficient 7 W/m^2/deg C, bed at 4 deg C, water at 10 deg C: each cell
  // gains 7 / RHO_CP x (4 - 10) x (the width it loses to the layer below) x
  // 100 m, the bottom layer over its whole width; the column over its whole
  // surface width, 20 m. A one-layer column takes it all in its surface cell.
  auto run = sunny_grid(400.0);
  kv::ModelState& s = run->state;
  s.BOTTOM_HEAT_EXCHANGE_COEFFICIENT(1) = 7.0;
  s.SEDIMENT_TEMPERATURE(1) = 4.0;
  for (int i = 2; i <= 4; ++i) s.ICE_COVERED(i) = true;
  s.BOTTOM_LAYER(4) = 2;
  s.SEGMENT_SKIP_FLAG(4) = true;
  kv::surface_heat_of_branch(s, kv::light_attenuations(*run));
  const double per_metre = 7.0 / kv::RHO_CP * (4.0 - 10.0) * 100.0;
  const double lost_width[] = {20.0 - 16.0, 16.0 - 10.0, 10.0 - 4.0, 4.0};
  for (int i = 2; i <= 3; ++i)
    for (int k = 2; k <= 5; ++k) EXPECT_NEAR(s.TEMPERATURE_SOURCE_SINK(k, i), per_metre * lost_width[k - 2], 1e-16);
  EXPECT_NEAR(s.TEMPERATURE_SOURCE_SINK(2, 4), per_metre * 20.0, 1e-16);
  for (int k = 3; k <= 6; ++k) EXPECT_EQ(s.TEMPERATURE_SOURCE_SINK(k, 4), 0.0);
  EXPECT_EQ(s.HEAT_SURFACE_EXCHANGE(1), 0.0);
  EXPECT_NEAR(s.HEAT_SURFACE_TERM_B(1), 3.0 * per_metre * 20.0 * s.DLT, 1e-12);
  kvtest::expect_booked(s);
}

TEST(SurfaceHeat, DynamicShadeIsComputedAndNothingHappensWithTheExchangeOff) {
  auto run = sunny_grid(400.0);
  kv::ModelState& s = run->state;
  s.DYNAMIC_SHADE(3) = true;
  s.SHADE(3) = -1.0;  // as read: computed from the first step on
  s.SOLAR_FROM_FILE(1) = false;
  s.SUN_ALTITUDE(1) = -3.0;  // night, as the waterbody's radiation found it
  s.BOTTOM_HEAT_EXCHANGE_COEFFICIENT(1) = 7.0;

  s.SURFACE_EXCHANGE_OFF(1) = true;
  kv::surface_heat_of_branch(s, kv::light_attenuations(*run));
  EXPECT_EQ(s.SHADE(3), -1.0);
  EXPECT_EQ(kvtest::total_source(s), 0.0);
  EXPECT_EQ(s.HEAT_SURFACE_EXCHANGE(1), 0.0);
  EXPECT_EQ(s.HEAT_SURFACE_TERM_B(1), 0.0);

  s.SURFACE_EXCHANGE_OFF(1) = false;
  kv::surface_heat_of_branch(s, kv::light_attenuations(*run));
  EXPECT_EQ(s.SHADE(3), 0.0);
  EXPECT_EQ(s.SHADE(2), 1.0);
  kvtest::expect_booked(s);
}

}  // namespace
