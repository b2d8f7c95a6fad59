// The ice cover on the prepared heat grid: the simple method's thickness
// against its step recursion and against the continuous growth law it
// discretises, its limit under term-by-term heat exchange (CSHE = 0); the
// detailed method's new ice, surface melt, bottom growth and melt from below
// worked out by hand; the thin-ice and winter rules; and the energy booked.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "properties/light_attenuation.hpp"
#include "state/constants.hpp"
#include "transport/heat_grid.hpp"
#include "transport/surface_heat.hpp"

namespace {

// Thickness of ice formed by one J/m^2, m.
constexpr double kIcePerJoule = 3.273403726963929e-9;

// The heat grid with ice computed by the given method: albedo 0.25, 60 % of
// the unreflected sunlight absorbed at the ice surface, extinction 0.07 /m in
// the ice, 10 W/m^2/deg C between ice and water; surface water at 0 deg C.
std::unique_ptr<kv::Run> icy_grid(bool detailed) {
  auto run = kvtest::heat_grid();
  kv::ModelState& s = run->state;
  s.ICE_ON(1) = true;
  s.ICE_METHOD_DETAIL(1) = detailed;
  s.ICE_ALBEDO(1) = 0.25;
  s.ICE_SURFACE_ABSORBED_FRACTION(1) = 0.6;
  s.ICE_LIGHT_EXTINCTION(1) = 0.07;
  s.ICE_WATER_HEAT_EXCHANGE(1) = 10.0;
  s.ICE_MINIMUM_THICKNESS(1) = 0.05;
  s.ICE_FORMATION_TEMPERATURE(1) = 3.0;
  for (int i = 1; i <= 5; ++i) s.TEMPERATURE(2, i) = 0.0;
  return run;
}

TEST(SimpleIce, ThicknessFollowsItsStepRecursionAndTheContinuousGrowthLaw) {
  // Water at 0 deg C under constant freezing meteorology (air and dew point
  // at -15 deg C, 3 m/s, no sun), so a constant equilibrium temperature
  // ET < 0 and coefficient CSHE: the ice grows as
  // dh/dt = 3.2734e-9 (-ET) / (a + h / 2.12) with the surface resistance
  // a = 5.65e-8 / (0.2367 CSHE), so that a h + h^2 / (2 x 2.12) =
  // 3.2734e-9 (-ET) t. The step recursion is its explicit Euler form: first
  // order in the step.
  double error_at[2] = {0.0, 0.0};
  const double steps[] = {3600.0, 1800.0};
  for (int n = 0; n < 2; ++n) {
    auto run = icy_grid(false);
    kv::ModelState& s = run->state;
    s.DLT = steps[n];
    s.TAIR(1) = -15.0;
    s.TDEW(1) = -15.0;
    s.WIND_SPEED(1) = 3.0;
    s.SOLAR_FROM_FILE(1) = true;
    kv::surface_heat_of_branch(s, kv::light_attenuations(*run));  // the open water's ET and CSHE
    const double et = s.ET(3), cshe = s.CSHE(3);
    ASSERT_LT(et, 0.0);
    double h = 0.0;
    const int count = static_cast<int>(30.0 * 86400.0 / s.DLT);
    for (int step = 0; step < count; ++step) {
      kv::ice_cover_of_branch(s);
      h = std::max(0.0, h + (-et / (5.65e-8 / (cshe * 0.2367) + h * 0.4716981132075471) - 0.0) * s.DLT * kIcePerJoule);
      for (int i = 2; i <= 4; ++i) {
        ASSERT_EQ(s.ICETH(i), h) << "step " << step << ", segment " << i;
        ASSERT_EQ(s.ET(i), et);
        ASSERT_EQ(s.CSHE(i), cshe);
      }
      kv::surface_heat_of_branch(s, kv::light_attenuations(*run));  // the next step: only the bed for covered segments
    }
    EXPECT_TRUE(s.ICE_COVERED(3));
    EXPECT_EQ(s.SEGMENT_WORK_O(3), 0.0);
    const double a = 5.65e-8 / (0.2367 * cshe);
    const double target = kIcePerJoule * (-et) * count * s.DLT;
    error_at[n] = (a * h + h * h / (2.0 * 2.12) - target) / target;
  }
  EXPECT_LT(std::fabs(error_at[0]), 3e-3);           // to a few tenths of a per cent after 30 days
  EXPECT_NEAR(error_at[0] / error_at[1], 2.0, 0.1);  // halving the step halves the error
}

TEST(SimpleIce, CoveredSegmentFollowsTheMeteorologyOfTheStep) {
  // Ice formed under -10 deg C keeps that ET only until the weather turns:
  // the hand-worked warm case (dew point 10, air 20 deg C, 3 m/s, 200 W/m^2)
  // gives ET = 21.441474825 deg C and CSHE = 5.156268993e-6 m/s, which melt
  // the 0.3 m of ice from above within the hour.
  auto run = icy_grid(false);
  kv::ModelState& s = run->state;
  s.DLT = 3600.0;
  s.TDEW(1) = 10.0;
  s.TAIR(1) = 20.0;
  s.WIND_SPEED(1) = 3.0;
  s.SRON(1) = 200.0;
  s.ICETH(3) = 0.3;
  s.ICE_COVERED(3) = true;
  s.ET(3) = -10.0;
  s.CSHE(3) = 5.0e-6;
  kv::ice_cover_of_branch(s);
  EXPECT_NEAR(s.ET(3), 21.441474825, 1e-8);
  const double melted =
      -21.441474825 / (5.65e-8 / (5.156268993e-6 * 0.2367) + 0.3 * 0.4716981132075471) * 3600.0 * kIcePerJoule;
  EXPECT_NEAR(s.ICETH(3), 0.3 + melted, 1e-12);  // 1.3 mm less
  EXPECT_LT(s.ICETH(3), 0.3);
}

TEST(SimpleIce, UnderTermByTermExchangeTheSurfaceTermVanishes) {
  // CSHE = 0: the surface resistance 5.65e-8 / 0 is infinite, so -ET over it
  // is 0 whatever ET, and only the water's heat acts on the ice.
  const double dlt = 3600.0;
  for (const double et : {0.0, -8.0, 3.0}) {
    SCOPED_TRACE(et);
    EXPECT_EQ(kv::simple_ice_thickness(0.2, et, 0.0, 0.0, dlt), 0.2);
    EXPECT_EQ(kv::simple_ice_thickness(0.2, et, 0.0, 0.5, dlt), 0.2 + (-0.5) * dlt * kIcePerJoule);
    EXPECT_EQ(kv::simple_ice_thickness(0.0, et, 0.0, -1.0, dlt), 1.0 * dlt * kIcePerJoule);
  }
  // 20 deg C water melts 20 x 3600 x 3.2734e-9 = 0.24 mm in the hour: 0.1 mm of ice goes, never below 0.
  EXPECT_EQ(kv::simple_ice_thickness(0.0001, -8.0, 0.0, 20.0, dlt), 0.0);

  // The same through the segment of a term-by-term waterbody (ET and CSHE are
  // never computed there): the cover stays finite and the water under it
  // gives its heat, -T x 20 m x 100 m x 2.392e-7 deg C m^3/s.
  auto run = icy_grid(false);
  kv::ModelState& s = run->state;
  s.TERM_BY_TERM_HEAT(1) = true;
  for (int i = 2; i <= 4; ++i) {
    s.ICETH(i) = 0.2;
    s.TEMPERATURE(2, i) = 0.5;
  }
  s.ICETH(4) = 0.0002;
  s.TEMPERATURE(2, 4) = 100.0;  // melts 1.2 mm: segment 4's ice goes in one step
  s.DLT = dlt;
  kv::ice_cover_of_branch(s);
  EXPECT_EQ(s.ICETH(3), 0.2 - 0.5 * dlt * kIcePerJoule);
  EXPECT_TRUE(s.ICE_COVERED(3));
  EXPECT_NEAR(s.TEMPERATURE_SOURCE_SINK(2, 3), -0.5 * 2000.0 * 2.392e-7, 1e-18);
  EXPECT_EQ(s.ICETH(4), 0.0);
  EXPECT_FALSE(s.ICE_COVERED(4));
  EXPECT_EQ(s.SEGMENT_WORK_O(4), 1.0);
  EXPECT_EQ(s.TEMPERATURE_SOURCE_SINK(2, 4), 0.0);  // open water gives nothing to ice
  kvtest::expect_booked(s);
}

TEST(DetailedIce, NewIceOnSupercooledWaterCountsFromFiveMillimetres) {
  // A 1 m surface cell of 1000 kg/m^3 at T < 0 freezes
  // -T x 1000 x 1 x 4186 x 3.2734e-9 = -0.0137025 T metres of ice: 0.00411 m
  // at -0.3 deg C (too thin: nothing happens), 0.00685 m at -0.5 deg C.
  auto run = icy_grid(true);
  kv::ModelState& s = run->state;
  s.TEMPERATURE(2, 2) = -0.3;
  s.TEMPERATURE(2, 3) = -0.5;
  kv::ice_cover_of_branch(s);
  EXPECT_EQ(s.ICETH(2), 0.0);
  EXPECT_FALSE(s.ICE_COVERED(2));
  EXPECT_EQ(s.TEMPERATURE_SOURCE_SINK(2, 2), 0.0);
  EXPECT_NEAR(s.ICETH(3), 0.5 * 1.3702468001071006e-2, 1e-15);
  EXPECT_TRUE(s.ICE_COVERED(3));
  EXPECT_EQ(s.SEGMENT_WORK_O(3), 0.0);
  // The heat that froze it brings the 2000 m^3 cell back to 0 deg C within
  // the step: 0.5 x 2000 deg C m^3, over 60 s.
  EXPECT_NEAR(s.TEMPERATURE_SOURCE_SINK(2, 3) * s.DLT, 0.5 * 2000.0, 1e-10);
  kvtest::expect_booked(s);
}

// An ice-covered segment 3 with the surface in balance at the start: air and
// dew point at t (no evaporation, no conduction at the air temperature),
// calm, long wave lw, sunlight sron.
kv::ModelState& covered(std::unique_ptr<kv::Run>& run, double thickness, double t, double lw, double sron) {
  run = icy_grid(true);
  kv::ModelState& s = run->state;
  s.SEGMENT_INDEX = 3;
  s.ICETH(3) = thickness;
  s.ICE_COVERED(3) = true;
  s.TAIR(1) = t;
  s.TDEW(1) = t;
  s.LONG_WAVE_RADIATION(1) = lw;
  s.SRON(1) = sron;
  return s;
}

TEST(DetailedIce, AnIceSurfaceAboveZeroMeltsOneBelowZeroGrowsTheIce) {
  std::unique_ptr<kv::Run> run;
  {
    // Air at 5 deg C over 0.1 m of ice, long wave 300 W/m^2: the net surface
    // flux is 300 - 5.51e-8 x 278.15^4 = -29.813065 W/m^2 and the residual
    // -29.813065 - 2.12 x 5 / 0.1 = -135.813065: one relaxation step to
    // Ti = 5 - 0.002 x 135.813065 = 4.728374 deg C, and the iteration stops.
    // The surface melts 4.728374 x 0.1 x 958594 x 3.2734e-9 = 0.0014837 m.
    kv::ModelState& s = covered(run, 0.1, 5.0, 300.0, 0.0);
    kv::detailed_ice_of_segment(s);
    EXPECT_NEAR(s.SURFACE_HEAT_TERM_B(3), -29.813065342572, 1e-9);
    EXPECT_NEAR(s.ICETH(3), 0.1 - 0.0014836999685878, 1e-15);
    EXPECT_TRUE(s.ICE_COVERED(3));
    EXPECT_EQ(s.TEMPERATURE_SOURCE_SINK(2, 3), 0.0);  // water at 0 deg C, no sunlight
    EXPECT_EQ(s.ICE_HEAT_TERM_A, 0.0);
    EXPECT_EQ(s.ICE_HEAT_TERM_B, 0.0);
  }
  {
    // Air at -10 deg C over 0.2 m of ice, no long wave: net -5.51e-8 x
    // 263.15^4 = -264.219640 W/m^2, residual -264.219640 + 106 = -158.219640:
    // Ti = -10.316439 deg C. Conduction through the ice freezes
    // 2.12 x 10.316439 / 0.2 x 3600 x 3.2734e-9 = 0.0012887 m in an hour.
    kv::ModelState& s = covered(run, 0.2, -10.0, 0.0, 0.0);
    s.DLT = 3600.0;
    kv::detailed_ice_of_segment(s);
    EXPECT_NEAR(s.SURFACE_HEAT_TERM_B(3), -264.219639858187, 1e-9);
    EXPECT_NEAR(s.ICETH(3), 0.2 + 0.00128865826924034, 1e-15);
  }
}

TEST(DetailedIce, SunlitIceAbsorbsAtItsSurfaceAndPassesTheRestIntoTheWater) {
  // The warm case with 200 W/m^2 of sunlight: of the 75 % not reflected
  // (divided by 0.94) 60 % is absorbed at the surface, 95.744681 W/m^2 (a
  // flux like the others: not divided by RHO_CP). Net 65.931616, residual
  // 65.931616 - 106 = -40.068384: Ti = 4.919863 deg C, melting
  // 4.919863 x 0.1 x 958594 x 3.2734e-9 = 0.0015438 m.
  std::unique_ptr<kv::Run> run;
  kv::ModelState& s = covered(run, 0.1, 5.0, 300.0, 200.0);
  kv::detailed_ice_of_segment(s);
  EXPECT_NEAR(s.SURFACE_HEAT_TERM_B(3), 65.931615508492, 1e-9);
  EXPECT_NEAR(s.ICETH(3), 0.1 - 0.0015437867484818, 1e-15);
  // The other 40 % passes the ice, decaying as exp(-0.07 x 0.1), into the
  // water: 0.4 x 0.75 x 200 / (RHO_CP x 0.94) x 0.99302 x 20 m x 100 m.
  EXPECT_NEAR(s.TEMPERATURE_SOURCE_SINK(2, 3),
              0.4 * 0.75 * 200.0 / (kv::RHO_CP * 0.94) * std::exp(-0.07 * 0.1) * 2000.0, 1e-16);
  kvtest::expect_booked(s);
}

TEST(DetailedIce, WaterAboveZeroMeltsTheIceFromBelow) {
  // The cold case over water at 2 deg C: 10 W/m^2/deg C x 2 deg C melts
  // 3600 x 20 x 3.2734e-9 = 0.00023569 m in the hour besides the growth of
  // 0.0012887 m, and the water gives -2 x 10 x 2000 m^2 x 2.392e-7 deg C m^3/s.
  std::unique_ptr<kv::Run> run;
  kv::ModelState& s = covered(run, 0.2, -10.0, 0.0, 0.0);
  s.DLT = 3600.0;
  s.TEMPERATURE(2, 3) = 2.0;
  kv::detailed_ice_of_segment(s);
  EXPECT_NEAR(s.ICETH(3), 0.2 + 0.00128865826924034 - 3600.0 * 10.0 * 2.0 * kIcePerJoule, 1e-15);
  EXPECT_NEAR(s.TEMPERATURE_SOURCE_SINK(2, 3), -2.0 * 10.0 * 2000.0 * 2.392e-7, 1e-16);
  kvtest::expect_booked(s);
}

TEST(DetailedIce, IceThinnerThanFiveMillimetresMeltsAway) {
  // 5.1 mm of ice over water at 2 deg C for an hour: the surface and the
  // water take more than 0.1 mm, and what is left is too thin to stay.
  std::unique_ptr<kv::Run> run;
  kv::ModelState& s = covered(run, 0.0051, 5.0, 300.0, 0.0);
  s.DLT = 3600.0;
  s.TEMPERATURE(2, 3) = 2.0;
  kv::detailed_ice_of_segment(s);
  EXPECT_EQ(s.ICETH(3), 0.0);
  EXPECT_FALSE(s.ICE_COVERED(3));
  EXPECT_EQ(s.SEGMENT_WORK_O(3), 1.0);
}

TEST(DetailedIce, InTheWinterPeriodIceStaysOnlyOverAFreezingColumnOrAnIcedBranch) {
  struct Case {
    const char* what;
    bool winter;
    double column;  // temperature of the layers below the surface, deg C
    double others;  // ice on segments 2 and 4, m
    bool kept;
  };
  // Freezing: every cell at or below 3 deg C; iced: every segment's ice at
  // least 0.05 m. The surface cells are at 0 deg C.
  const Case cases[] = {
      {"outside the winter period", false, 10.0, 0.0, true},
      {"winter, column warm, branch not iced", true, 10.0, 0.0, false},
      {"winter, column at the formation temperature", true, 3.0, 0.0, true},
      {"winter, branch iced", true, 10.0, 0.05, true},
      {"winter, branch iced but for a thin segment", true, 10.0, 0.049, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::unique_ptr<kv::Run> run;
    kv::ModelState& s = covered(run, 0.2, -10.0, 0.0, 0.0);
    s.WINTER_PERIOD = c.winter;
    for (int k = 3; k <= 5; ++k) s.TEMPERATURE(k, 3) = c.column;
    s.ICETH(2) = c.others;
    s.ICETH(4) = c.others;
    s.ICE_COVERED(2) = s.ICE_COVERED(4) = c.others > 0.0;
    kv::ice_freezing_flags(s);
    EXPECT_EQ(s.SEGMENT_FLAG_TIME_LOOP_HEAD(3), c.column <= 3.0);
    EXPECT_EQ(s.BRANCH_FLAG_TIME_LOOP_HEAD(1), c.others >= 0.05);
    s.SEGMENT_INDEX = 3;
    kv::detailed_ice_of_segment(s);
    EXPECT_EQ(s.ICE_COVERED(3), c.kept);
    EXPECT_EQ(s.ICETH(3) > 0.0, c.kept);
  }
}

TEST(IceCover, OnlyWhereTheWaterbodyComputesIceWithItsSurfaceExchangeOn) {
  struct Case {
    bool ice_on, exchange_off;
  };
  for (const Case c : {Case{false, false}, Case{true, true}}) {
    auto run = icy_grid(true);
    kv::ModelState& s = run->state;
    s.TEMPERATURE(2, 3) = -0.5;  // would freeze 6.9 mm
    s.ICE_ON(1) = c.ice_on;
    s.SURFACE_EXCHANGE_OFF(1) = c.exchange_off;
    kv::ice_cover_of_branch(s);
    EXPECT_EQ(s.ICETH(3), 0.0);
    EXPECT_EQ(kvtest::total_source(s), 0.0);
    EXPECT_EQ(s.HEAT_ICE(1), 0.0);
  }
}

}  // namespace
