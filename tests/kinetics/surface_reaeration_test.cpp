// The surface transfer velocity of a segment: every equation of the three
// families at one point worked out by hand, the automatic river choice, the
// floor of 0.6 m/day (a small value, no formula, a type text of no family),
// the temperature correction and the dry face without reaeration.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "kinetics/kinetics.hpp"
#include "kinetics/kinetics_grid.hpp"

namespace {

struct ReaerationCase {
  const char* name;
  const char* type;
  int equation;
  double area;  // flow area of the downstream face, m^2 (face width 20 m)
  double q;     // flow through the face, m^3/s
  double wind;  // m/s, 10 m above the surface
  double want;  // transfer velocity at 20 deg C, m/day
  friend void PrintTo(const ReaerationCase& c, std::ostream* os) { *os << c.name; }
};

// The face of 60 m^2 and 20 m width with 30 m^3/s: H = 60 / 20 x 3.2808 =
// 9.8424 ft, U = 30 / 60 x 3.2808 = 1.6404 ft/s; Hm = 3.0 m, Um = 0.5 m/s;
// slope S = 0.0005, surface width Bt = 20 m. River values are K2 x Hm.
const ReaerationCase kCases[] = {
    // 12.96 x 1.6404^0.5 / 9.8424^1.5 = 12.96 x 1.280781 / 30.87817 = 0.5375618 /day.
    {"river1_oconnor_dobbins", "   RIVER", 1, 60.0, 30.0, 0.0, 1.6126853},
    // 11.57 x 1.6404^0.969 / 9.8424^1.673 = 11.57 x 1.615423 / 45.86253 = 0.4075320.
    {"river2_churchill", "   RIVER", 2, 60.0, 30.0, 0.0, 1.2225959},
    // 30 x 35.5 >= 10, so c = 0.88: 0.88 x 1.6404 x 0.0005 x 5280 = 3.810977.
    {"river3_tsivoglou_wallace", "   RIVER", 3, 60.0, 30.0, 0.0, 11.4329318},
    // 21.64 x 1.6404^0.67 / 9.8424^1.85 = 21.64 x 1.393209 / 68.74433 = 0.4385678.
    {"river4_owens_gibbs", "   RIVER", 4, 60.0, 30.0, 0.0, 1.3157033},
    // 24.88 x (1 + (0.176 x 1.6404 / 9.8424^0.5)^0.5) x (32.2 x 9.8424 x 0.0005)^0.25
    // = 24.88 x (1 + 0.3033584^0.5) x 0.6309308 = 20.45954.
    {"river5", "   RIVER", 5, 60.0, 30.0, 0.0, 61.3786303},
    // 7.6 x 1.6404 / 9.8424^1.33 = 12.46704 / 20.93266 = 0.5955785.
    {"river6_langbein_durum", "   RIVER", 6, 60.0, 30.0, 0.0, 1.7867355},
    // Qa >= 0.556: 596 x (0.5 x 0.0005)^0.528 x 30^-0.136 = 596 x 0.01253465 x 0.6296678 = 4.704030.
    {"river7_melching_flores_pool", "   RIVER", 7, 60.0, 30.0, 0.0, 14.1120904},
    // Qa < 0.556 (0.3 m^3/s, so Um = 0.3 / 60 = 0.005 m/s): 517 x (0.005 x 0.0005)^0.524
    // x 0.3^-0.242 = 517 x 0.001160174 x 1.338248 = 0.8026898 /day.
    {"river7_low_flow", "   RIVER", 7, 60.0, 0.3, 0.0, 2.4080695},
    // Qa >= 0.556: 142 x (2.5e-4)^0.333 x 3^-0.66 x 20^-0.243 = 142 x 0.06317046 x 0.4842838 x 0.4828917 = 2.097742.
    {"river8_melching_flores_channel", "   RIVER", 8, 60.0, 30.0, 0.0, 6.2932257},
    // Qa < 0.556: 88 x (0.005 x 0.0005)^0.313 x 3^-0.353, times 3.
    {"river8_low_flow", "   RIVER", 8, 60.0, 0.3, 0.0, 3.1603512},
    // A 20, B 0.5, C -1, D 0.25: 20 x 0.5^0.5 x 3^-1 x 0.0005^0.25 = 20 x 0.7071068 / 3 x 0.1495349 = 0.7049142.
    {"river9_user", "   RIVER", 9, 60.0, 30.0, 0.0, 2.1147425},
    // (4.99 + 44.91 x 0.3033584^0.25) x 0.6309308 = (4.99 + 24.73816) x 0.6309308 = 18.75475.
    {"river10", "   RIVER", 10, 60.0, 30.0, 0.0, 56.2642365},
    // Equation 0: H > 2 ft and U <= 1.8 ft/s: O'Connor-Dobbins.
    {"river0_deep_slow", "   RIVER", 0, 60.0, 30.0, 0.0, 1.6126853},
    // H = 10 / 20 x 3.2808 = 1.6404 ft <= 2: Owens-Gibbs, U = 2 / 10 x 3.2808 = 0.65616:
    // 21.64 x 0.65616^0.67 / 1.6404^1.85 = 21.64 x 0.7540437 / 2.498372 = 6.531256 /day x Hm 0.5 = 3.2656282.
    {"river0_shallow", "   RIVER", 0, 10.0, 2.0, 0.0, 3.2656282},
    // U = 54 / 60 x 3.2808 = 2.95272 ft/s > 1.8 and H = 9.8424 > 23.375 - 11.875 U: Churchill,
    // 11.57 x 2.95272^0.969 / 9.8424^1.673 = 0.7203122 /day x 3.
    {"river0_deep_fast", "   RIVER", 0, 60.0, 54.0, 0.0, 2.1609365},
    // Lake, W = 6 m/s.
    {"lake1", "    LAKE", 1, 60.0, 30.0, 6.0, 5.184},                    // 0.864 x 6
    {"lake2", "    LAKE", 2, 60.0, 30.0, 6.0, 2.052},                    // 0.057 x 36
    {"lake2_light_wind", "    LAKE", 2, 60.0, 30.0, 3.4, 0.68},          // 0.2 x 3.4
    {"lake3_banks_herrera", "    LAKE", 3, 60.0, 30.0, 6.0, 1.2204285},  // 1.783227 - 1.902 + 1.3392
    {"lake4_wanninkhof", "    LAKE", 4, 60.0, 30.0, 6.0, 1.8622799},     // 0.0986 x 6^1.64 = 0.0986 x 18.88722
    // 0.000176256 / (0.0002 - 0.00006 x 6^0.5) = 0.000176256 / 5.303061e-5.
    {"lake5", "    LAKE", 5, 60.0, 30.0, 6.0, 3.3236650},
    // W capped at 11: 0.000176256 / (0.0002 - 0.00006 x 3.316625) = 0.000176256 / 1.002513e-6.
    {"lake5_capped", "    LAKE", 5, 60.0, 30.0, 20.0, 175.8142529},
    {"lake6", "    LAKE", 6, 60.0, 30.0, 6.0, 2.3},                       // 0.5 + 0.05 x 36
    {"lake7", "    LAKE", 7, 60.0, 30.0, 6.0, 0.9972},                    // 0.0277 x 36
    {"lake7_light_wind", "    LAKE", 7, 60.0, 30.0, 4.0, 0.724},          // 0.362 x 2
    {"lake8", "    LAKE", 8, 60.0, 30.0, 6.0, 5.248},                     // 0.64 + 0.128 x 36
    {"lake9", "    LAKE", 9, 60.0, 30.0, 6.0, 0.8095425},                 // 0.0269 x 6^1.9 = 0.0269 x 30.09452
    {"lake9_light_wind", "    LAKE", 9, 60.0, 30.0, 4.0, 0.6},           // 0.156 x 4^0.63 = 0.3736: floor
    {"lake10", "    LAKE", 10, 60.0, 30.0, 6.0, 0.9936},                  // 0.0276 x 36
    {"lake11", "    LAKE", 11, 60.0, 30.0, 6.0, 1.5552},                  // 0.0432 x 36
    {"lake12", "    LAKE", 12, 60.0, 30.0, 6.0, 1.914},                   // 0.319 x 6
    {"lake13", "    LAKE", 13, 60.0, 30.0, 6.0, 5.58},                    // 0.155 x 36
    {"lake13_calm", "    LAKE", 13, 60.0, 30.0, 1.6, 0.6},               // 0.398: floor
    {"lake14_user", "    LAKE", 14, 60.0, 30.0, 6.0, 9.5},                // A 0.5, B 0.25, C 2: 0.5 + 0.25 x 36
    // Estuary 0 is the river's choice: O'Connor-Dobbins here.
    {"estuary0", " ESTUARY", 0, 60.0, 30.0, 6.0, 1.6126853},
    // 3.93 x (0.5 / 3)^0.5 + the Banks-Herrera term at 6 m/s: 1.6044158 + 1.2204285.
    {"estuary1", " ESTUARY", 1, 60.0, 30.0, 6.0, 2.8248443},
    // The floor.
    {"lake1_floor", "    LAKE", 1, 60.0, 30.0, 0.5, 0.6},            // 0.432
    {"river7_no_flow_floor", "   RIVER", 7, 60.0, 0.0, 0.0, 0.6},   // K2 = 0
    {"river_no_formula", "   RIVER", 11, 60.0, 30.0, 6.0, 0.6},
    {"lake_no_formula", "    LAKE", 0, 60.0, 30.0, 6.0, 0.6},
    {"estuary_no_formula", " ESTUARY", 2, 60.0, 30.0, 6.0, 0.6},
    {"type_left_justified", "RIVER   ", 1, 60.0, 30.0, 6.0, 0.6},
};

// Segment 3 of branch 1 with the face of the case: 24 m^2 in the surface
// layer and 20 and 16 m^2 in layers 3 and 4 (the face's bottom layer) make
// 60 m^2; scaled for another area.
void set_face(kv::ModelState& s, double area, double q) {
  const double scale = area / 60.0;
  s.SEGMENT_WORK_F(3) = 24.0 * scale;
  s.CELL_FACE_AREA(3, 3) = 20.0 * scale;
  s.CELL_FACE_AREA(4, 3) = 16.0 * scale;
  s.CELL_FACE_AREA(5, 3) = 1000.0;  // below the face: never read
  s.FACE_BOTTOM_LAYER(3) = 4;
  s.CELL_FACE_WIDTH(2, 3) = 20.0;
  s.Q(3) = q;
  s.BRANCH_SLOPE(1) = 0.0005;
  s.SEGMENT_INDEX = 3;
}

class Reaeration : public ::testing::TestWithParam<ReaerationCase> {};

TEST_P(Reaeration, TransferVelocityOfEachEquation) {
  const ReaerationCase& c = GetParam();
  auto run = kvtest::kinetics_grid({.layers = 6});
  kv::ModelState& s = run->state;
  set_face(s, c.area, c.q);
  s.REAERATION_WATERBODY_TYPE(1) = c.type;
  s.REAERATION_EQUATION(1) = c.equation;
  if (std::string(c.type) == "   RIVER") {
    s.REAERATION_COEFF_A(1) = 20.0;
    s.REAERATION_COEFF_B(1) = 0.5;
    s.REAERATION_COEFF_C(1) = -1.0;
    s.REAERATION_COEFF_D(1) = 0.25;
  } else {
    s.REAERATION_COEFF_A(1) = 0.5;
    s.REAERATION_COEFF_B(1) = 0.25;
    s.REAERATION_COEFF_C(1) = 2.0;
  }
  s.WIND_SPEED_10M(3) = c.wind;
  s.WIND_SPEED_10M(2) = 100.0;  // another segment's wind: never read
  s.T2.fill(20.0);

  kv::kinetics::reaeration_coefficient(*run);

  EXPECT_NEAR(s.REAERATION_RATE(3) * 86400.0, c.want, 2e-7 * c.want);
  EXPECT_EQ(s.REAERATION_RATE(2), 0.0);
  EXPECT_EQ(s.REAERATION_RATE(4), 0.0);
}

INSTANTIATE_TEST_SUITE_P(Equations, Reaeration, ::testing::ValuesIn(kCases),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// The velocity at 20 deg C corrected by 1.024^(T2 - 20) of the surface cell,
// per second: lake equation 1 at 5 m/s is 4.32 m/day = 5e-5 m/s at 20 deg C,
// 5e-5 x 1.024^5 = 5.6294995e-5 at 25 deg C and 5e-5 x 1.024^-10 at 10.
TEST(Reaeration, TemperatureCorrectionOfTheSurfaceCell) {
  auto run = kvtest::kinetics_grid({.layers = 6});
  kv::ModelState& s = run->state;
  set_face(s, 60.0, 30.0);
  s.REAERATION_WATERBODY_TYPE(1) = "    LAKE";
  s.REAERATION_EQUATION(1) = 1;
  s.WIND_SPEED_10M(3) = 5.0;
  s.T2.fill(0.0);
  for (const double t : {20.0, 25.0, 10.0}) {
    s.T2(2, 3) = t;
    kv::kinetics::reaeration_coefficient(*run);
    const double want = t == 20.0 ? 5e-5 : t == 25.0 ? 5.6294995e-5 : 5e-5 / 1.2676506;
    EXPECT_NEAR(s.REAERATION_RATE(3), want, 1e-7 * want) << t;
  }
}

// A river or estuary face without flow area or width has no depth: the
// segment gets no reaeration (0, not the floor); a lake does not look at it.
TEST(Reaeration, DryFaceGetsNone) {
  struct Dry {
    const char* type;
    double area, width;
    double want;  // m/day
  };
  for (const Dry& d : {Dry{"   RIVER", 0.0, 20.0, 0.0}, Dry{"   RIVER", 60.0, 0.0, 0.0},
                       Dry{" ESTUARY", 0.0, 0.0, 0.0}, Dry{"    LAKE", 0.0, 0.0, 5.184}}) {
    auto run = kvtest::kinetics_grid({.layers = 6});
    kv::ModelState& s = run->state;
    set_face(s, d.area, 0.0);
    s.CELL_FACE_WIDTH(2, 3) = d.width;
    s.REAERATION_WATERBODY_TYPE(1) = d.type;
    s.REAERATION_EQUATION(1) = 1;
    s.WIND_SPEED_10M(3) = 6.0;
    s.T2.fill(20.0);
    s.REAERATION_RATE(3) = 1.0;
    kv::kinetics::reaeration_coefficient(*run);
    EXPECT_NEAR(s.REAERATION_RATE(3) * 86400.0, d.want, 1e-9) << d.type << " " << d.area << " " << d.width;
    EXPECT_FALSE(std::isnan(s.REAERATION_RATE(3)));
  }
}

// The face is summed from the surface layer's own area down to the face's
// bottom layer: a face whose bottom layer is the surface layer has only the
// surface area. 30 m^2 over 20 m: H = 4.9212 ft, U = 30 / 30 x 3.2808 =
// 3.2808 ft/s; O'Connor-Dobbins 12.96 x 3.2808^0.5 / 4.9212^1.5 = 2.150247
// /day, x Hm 1.5 = 3.2253706 m/day.
TEST(Reaeration, FaceOfTheSurfaceLayerAlone) {
  auto run = kvtest::kinetics_grid({.layers = 6});
  kv::ModelState& s = run->state;
  set_face(s, 60.0, 30.0);
  s.SEGMENT_WORK_F(3) = 30.0;
  s.FACE_BOTTOM_LAYER(3) = 2;
  s.REAERATION_WATERBODY_TYPE(1) = "   RIVER";
  s.REAERATION_EQUATION(1) = 1;
  s.T2.fill(20.0);
  kv::kinetics::reaeration_coefficient(*run);
  EXPECT_NEAR(s.REAERATION_RATE(3) * 86400.0, 3.2253706, 1e-6);
}

}  // namespace
