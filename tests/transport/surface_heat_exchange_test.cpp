// The sun, the short-wave radiation, the term-by-term surface fluxes and the
// equilibrium temperature, against what holds whatever the series used: the
// declination at the solstices and the equinox, the noon altitude of the sun,
// darkness below the horizon, the cloud factor, standard tables of vapour
// pressure and black-body radiation, and equilibrium temperatures worked out
// by hand pass by pass.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "transport/heat_grid.hpp"
#include "transport/surface_heat.hpp"

namespace {

constexpr double kDegrees = 180.0 / 3.14159265358979323846;

// The waterbody of a heat grid at a latitude and longitude, cloud cover c.
std::unique_ptr<kv::Run> waterbody_at(double latitude, double longitude, double cloud = 0.0) {
  auto run = kvtest::heat_grid();
  kv::ModelState& s = run->state;
  s.WATERBODY_LATITUDE(1) = latitude;
  s.WATERBODY_LONGITUDE(1) = longitude;
  s.CLOUD(1) = cloud;
  return run;
}

TEST(SolarRadiation, DeclinationAtTheSolsticesAndTheEquinox) {
  auto run = waterbody_at(45.0, -120.0);
  kv::ModelState& s = run->state;
  struct Case {
    double day, declination, tolerance;
  };
  // The tilt of the earth's axis is 23.44 deg: the sun stands that far north
  // of the equator at the June solstice (day 172), as far south at the
  // December solstice (day 355) and over it at the March equinox (day 80).
  for (const Case c :
       {Case{172.0, 23.44, 0.1}, Case{172.75, 23.44, 0.1}, Case{355.3, -23.44, 0.1}, Case{80.5, 0.0, 0.5}}) {
    SCOPED_TRACE(c.day);
    kv::compute_solar_radiation(s, c.day);
    EXPECT_NEAR(s.SUN_DECLINATION(1) * kDegrees, c.declination, c.tolerance);
  }
}

// The highest altitude of the sun in a day and the radiation over the day,
// scanned at one-minute steps.
struct DayScan {
  double highest_altitude = -90.0;
  double declination = 0.0;  // deg
  int dark_minutes = 0, dark_minutes_with_radiation = 0;
  int light_minutes = 0, light_minutes_without_radiation = 0;
};

DayScan scan_day(double latitude, double longitude, double day) {
  auto run = waterbody_at(latitude, longitude, 4.0);
  kv::ModelState& s = run->state;
  DayScan scan;
  for (int minute = 0; minute < 1440; ++minute) {
    const double t = day + minute / 1440.0;
    kv::compute_solar_radiation(s, t);
    scan.highest_altitude = std::max(scan.highest_altitude, s.SUN_ALTITUDE(1));
    scan.declination = s.SUN_DECLINATION(1) * kDegrees;
    if (s.SUN_ALTITUDE(1) <= 0.0) {
      ++scan.dark_minutes;
      scan.dark_minutes_with_radiation += s.SRON(1) != 0.0;
    } else {
      ++scan.light_minutes;
      scan.light_minutes_without_radiation += !(s.SRON(1) > 0.0);
    }
  }
  return scan;
}

struct Place {
  double latitude, longitude, day;
};
constexpr Place kPlaces[] = {{45.5, -122.75, 172.0}, {45.5, -122.75, 355.0}, {-33.9, 151.2, 80.0}, {0.0, 7.5, 172.0},
                             {69.6, 18.9, 172.0},    {69.6, 18.9, 355.0},    {23.0, -60.0, 200.0}};

TEST(SolarRadiation, HighestAltitudeOfTheDayIsNinetyLessTheLatitudeFromTheDeclination) {
  // At solar noon the sun stands 90 - |latitude - declination| above the
  // horizon (below it in the polar night).
  for (const Place p : kPlaces) {
    SCOPED_TRACE(testing::Message() << p.latitude << " deg, day " << p.day);
    const DayScan scan = scan_day(p.latitude, p.longitude, p.day);
    EXPECT_NEAR(scan.highest_altitude, 90.0 - std::fabs(p.latitude - scan.declination), 0.1);
  }
}

TEST(SolarRadiation, NoneWhileTheSunIsNotAboveTheHorizonSomeWhileItIs) {
  for (const Place p : kPlaces) {
    SCOPED_TRACE(testing::Message() << p.latitude << " deg, day " << p.day);
    const DayScan scan = scan_day(p.latitude, p.longitude, p.day);
    EXPECT_EQ(scan.dark_minutes_with_radiation, 0);
    EXPECT_EQ(scan.light_minutes_without_radiation, 0);
    EXPECT_EQ(scan.dark_minutes + scan.light_minutes, 1440);
  }
  // Midsummer beyond the arctic circle has no night, midwinter no day.
  EXPECT_EQ(scan_day(69.6, 18.9, 172.0).dark_minutes, 0);
  EXPECT_EQ(scan_day(69.6, 18.9, 355.0).light_minutes, 0);
}

TEST(SolarRadiation, CloudCoverReducesTheClearSkyValueByTheCloudFactor) {
  auto clear = waterbody_at(45.5, -122.75, 0.0);
  kv::compute_solar_radiation(clear->state, 172.8);
  const double clear_sky = clear->state.SRON(1);
  ASSERT_GT(clear_sky, 0.0);
  for (const double c : {2.0, 5.0, 10.0}) {
    auto cloudy = waterbody_at(45.5, -122.75, c);
    kv::compute_solar_radiation(cloudy->state, 172.8);
    EXPECT_NEAR(cloudy->state.SRON(1) / clear_sky, (24.0 - 0.156 * c * c) / 24.0, 1e-12) << c;
  }
  // Overcast (10): (24 - 15.6) / 24 = 0.35 of the clear sky.
}

TEST(SolarRadiation, HourAngleAtNoonOfTheTimeZoneMeridian) {
  // Longitude on its meridian: no offset, so the hour angle at day fraction
  // 0.5 is that of 12 h plus the equation of time.
  auto run = waterbody_at(40.0, -75.0);
  kv::ModelState& s = run->state;
  kv::compute_solar_radiation(s, 100.5);
  EXPECT_NEAR(s.HOUR_ANGLE(1), 0.261799 * (12.0 + s.EQUATION_OF_TIME) - 3.141588, 1e-12);
  // The equation of time stays within the quarter hour it reaches over a year.
  EXPECT_LT(std::fabs(s.EQUATION_OF_TIME), 0.3);
}

TEST(SurfaceHeatTerms, BackRadiationOfA20DegreeSurface) {
  auto run = kvtest::heat_grid();
  kv::ModelState& s = run->state;
  s.SEGMENT_INDEX = 3;
  kv::surface_heat_terms(s, 20.0);
  // 0.97 x 5.67e-8 = 5.51e-8 W/m^2/K^4 times 293.15^4 = 7.3852e9 K^4.
  EXPECT_NEAR(s.BACK_RADIATION(3), 406.9, 0.05);
}

TEST(SurfaceHeatTerms, EvaporationAndConductionWorkedOutByHand) {
  auto run = kvtest::heat_grid();
  kv::ModelState& s = run->state;
  s.SEGMENT_INDEX = 3;
  s.TDEW(1) = 10.0;
  s.TAIR(1) = 15.0;
  s.WIND_SPEED(1) = 3.0;  // measured at 2 m
  const double ts = 20.0;
  // Vapour pressures: 17.534166 mmHg at 20 deg C, 9.208346 at 10 deg C.
  // Wind function a W^2 + c = 0.46 x 9 + 9.2 = 13.34 W/m^2/mmHg.
  kv::surface_heat_terms(s, ts);
  EXPECT_NEAR(s.EVAPORATION_HEAT(3), (17.534166 - 9.208346) * 13.34, 1e-4);  // 111.0664
  EXPECT_NEAR(s.CONDUCTION_HEAT(3), 5.0 * 13.34 * 0.47, 1e-9);               // 31.349
  EXPECT_EQ(ts, 20.0);

  // Built-in wind function in calm air: free convection only, 3.59 dTv^(1/3)
  // with the virtual-temperature difference 293 / (1 - 0.000497368 x 17.534166)
  // - 288 / (1 - 0.000497368 x 9.208346) = 6.252624 deg C: 6.613358.
  s.WIND_FUNCTION_SWITCH(1) = true;
  s.WIND_SPEED(1) = 0.0;
  kv::surface_heat_terms(s, ts);
  EXPECT_NEAR(s.EVAPORATION_HEAT(3), (17.534166 - 9.208346) * 6.613358, 1e-4);
  EXPECT_NEAR(s.CONDUCTION_HEAT(3), 5.0 * 6.613358 * 0.47, 1e-5);
  // Evaporation over conduction is the Bowen ratio's inverse whatever the wind function.
  EXPECT_NEAR(s.CONDUCTION_HEAT(3) / s.EVAPORATION_HEAT(3), 0.47 * 5.0 / (17.534166 - 9.208346), 1e-6);
}

// An equilibrium-temperature case: dew point 10 deg C (50 F), air 20 deg C
// (68 F), 3 m/s at 2 m (6.71142 mph), 200 W/m^2 unshaded (1521.592
// BTU/ft^2/day), wind function 9.2 + 0.46 W^b: net radiation RN = 1521.592 +
// 3.1872e-8 x 527.67^4 - 1801 = 2191.5134.
std::unique_ptr<kv::Run> equilibrium_case(double exponent) {
  auto run = kvtest::heat_grid();
  kv::ModelState& s = run->state;
  s.SEGMENT_INDEX = 3;
  s.TDEW(1) = 10.0;
  s.TAIR(1) = 20.0;
  s.WIND_SPEED(1) = 3.0;
  s.SRON(1) = 200.0;
  s.EVAPORATION_WIND_COEFF_B(1) = exponent;
  return run;
}

TEST(EquilibriumTemperature, WorkedOutByHandForWindExponentsOneAndTwo) {
  struct Case {
    double exponent, et, cshe;
  };
  const Case cases[] = {
      // b = 2, unit factor 1.520411: FW = 69.99532 + 1.520411 x 0.46 x 6.71142^2
      // = 101.495924. From ET = 50 F the estimates are 74.5636, 69.8987,
      // 70.7526, 70.5947, 70.6238; the last two agree within 0.05, so ET stays
      // at 70.594655 F = 21.441475 deg C, with CSHE = 91.230153
      // BTU/ft^2/day/F = 21.584142 W/m^2/deg C = 5.156269e-6 m/s.
      {2.0, 21.441474825, 5.156268993e-6},
      // b = 1, unit factor 3.401062: FW = 80.493172; estimates 77.8646, 72.1439,
      // 73.2753, 73.0488, 73.0940: ET = 73.048817 F = 22.804898 deg C, CSHE =
      // 77.215627 = 18.268445 W/m^2/deg C = 4.364177e-6 m/s.
      {1.0, 22.804898406, 4.364177075e-6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.exponent);
    auto run = equilibrium_case(c.exponent);
    kv::ModelState& s = run->state;
    kv::equilibrium_temperature(s);
    EXPECT_NEAR(s.ET(3), c.et, 1e-8);
    EXPECT_NEAR(s.CSHE(3), c.cshe, 1e-14);
    // Air warmer than the dew point in sunshine: the surface settles above both.
    EXPECT_GT(s.ET(3), s.TAIR(1));
  }
}

TEST(EquilibriumTemperature, AnotherExponentKeepsTheUnitFactorItLastHad) {
  auto run = equilibrium_case(1.0);
  kv::ModelState& s = run->state;
  kv::equilibrium_temperature(s);
  EXPECT_EQ(s.WIND_FUNCTION_UNIT_FACTOR, 3.401062);
  // b = 1.5 with the factor of b = 1: FW = 69.99532 + 3.401062 x 0.46 x
  // 6.71142^1.5 = 97.194804; estimates 75.1481, 70.2997, 71.2005, 71.0313,
  // 71.0631: ET = 71.031343 F = 21.684079 deg C, CSHE = 88.372038 = 4.994730e-6 m/s.
  s.EVAPORATION_WIND_COEFF_B(1) = 1.5;
  kv::equilibrium_temperature(s);
  EXPECT_EQ(s.WIND_FUNCTION_UNIT_FACTOR, 3.401062);
  EXPECT_NEAR(s.ET(3), 21.684079342, 1e-8);
  EXPECT_NEAR(s.CSHE(3), 4.994730148e-6, 1e-14);

  // With no exponent 1 or 2 before it the factor is still 0: the wind
  // function is the constant 9.2 W/m^2/mmHg alone.
  auto fresh = equilibrium_case(1.5);
  kv::equilibrium_temperature(fresh->state);
  EXPECT_EQ(fresh->state.WIND_FUNCTION_UNIT_FACTOR, 0.0);
  auto calm = equilibrium_case(2.0);
  calm->state.WIND_SPEED(1) = 0.0;  // FW = c alone by another road
  kv::equilibrium_temperature(calm->state);
  EXPECT_EQ(fresh->state.ET(3), calm->state.ET(3));
  EXPECT_EQ(fresh->state.CSHE(3), calm->state.CSHE(3));
}

TEST(EquilibriumTemperature, FullShadeTakesNoShortWaveRadiation) {
  auto dark = equilibrium_case(2.0);
  dark->state.SRON(1) = 0.0;
  kv::equilibrium_temperature(dark->state);
  auto shaded = equilibrium_case(2.0);
  shaded->state.SRON(1) = 900.0;
  shaded->state.SHADE(3) = 0.0;
  kv::equilibrium_temperature(shaded->state);
  EXPECT_EQ(shaded->state.ET(3), dark->state.ET(3));
  EXPECT_EQ(shaded->state.CSHE(3), dark->state.CSHE(3));
  // Without sunshine the surface loses long-wave heat and settles below the air.
  EXPECT_LT(dark->state.ET(3), dark->state.TAIR(1));
}

}  // namespace
