// The organic sediment compartment on prepared columns: the settling gains
// over the bed each cell covers, the pass down the slope that moves sediment
// without making or losing any, the step, the column shapes (sloped banks, a
// single layer, two layers, vertical walls), and the decay law over steps
// with the decay of the last update, clipped at 0.
#include <gtest/gtest.h>

#include <cmath>

#include "kinetics/kinetics.hpp"
#include "kinetics/kinetics_grid.hpp"

namespace {

constexpr double kUntouched = -7.0;

// The branch takes segments 1 to 5 of the grid. Algae settle into every cell
// at 1e-5 x 2 + 5e-6 x 4 = 4e-5 g/m^2/s per metre of bed; organic matter at
// 1e-5 m/s with LPOM 3 (decay 2e-6 /s) and RPOM 6 (5e-7 /s) for a sediment
// decay of 1e-6 /s, 9 g/m^3 of sediment equivalent; epiphyton mortality
// 2e-6 x 5 x 0.5 + 1e-6 x 10 x 0.2 = 7e-6 g/m^3/s; sediment slides at the
// POM velocity. The decay of each cell is 1e-6 x its sediment, as the
// process rates leave it. The step is 100 s.
std::unique_ptr<kv::Run> sediment_grid() {
  auto run = kvtest::kinetics_grid({.layers = 7, .algal_groups = 2, .epiphyton_groups = 2});
  kv::ModelState& s = run->state;
  s.BRANCH_FIRST_SEGMENT = 1;
  s.BRANCH_LAST_SEGMENT = 5;
  s.KINETIC_FLUX.fill(kUntouched);
  s.ALGAE_SETTLING_VELOCITY(1) = 1e-5;
  s.ALGAE_SETTLING_VELOCITY(2) = 5e-6;
  s.ALGAE.plane(1).fill(2.0);
  s.ALGAE.plane(2).fill(4.0);
  s.POM_SETTLING_VELOCITY(1) = 1e-5;
  s.LPOM.fill(3.0);
  s.RPOM.fill(6.0);
  s.LPOM_DECAY_RATE(1) = 2e-6;
  s.RPOM_DECAY_RATE(1) = 5e-7;
  s.SEDIMENT_DECAY_RATE(1) = 1e-6;
  s.EPIPHYTON_CELL_MORTALITY_RATE.plane(1).fill(2e-6);
  s.EPIPHYTON_CELL_MORTALITY_RATE.plane(2).fill(1e-6);
  s.EPIPHYTON_CONC.plane(1).fill(5.0);
  s.EPIPHYTON_CONC.plane(2).fill(10.0);
  s.EPIPHYTON_MORTALITY_POM_FRACTION(1) = 0.5;
  s.EPIPHYTON_MORTALITY_POM_FRACTION(2) = 0.2;
  return run;
}

void set_sediment(kv::ModelState& s, int i, std::initializer_list<double> values) {
  int k = 2;
  for (double v : values) {
    s.SEDIMENT_CONC(k, i) = v;
    s.SEDIMENT_DECAY_FLUX(k, i) = 1e-6 * v;
    ++k;
  }
}

// Segment 2 has sloped banks: layers 2-5 are 40, 32, 20 and 10 m wide (the
// surface cell 1.5 m thick, area 60 m^2; below 2 m x width) over 10, 20, 30,
// 40 g/m^3 of sediment.
TEST(SedimentKinetics, GainsPassesDownslopeAndDecays) {
  auto run = sediment_grid();
  kv::ModelState& s = run->state;
  kvtest::sloped_column(s, 2, {40.0, 32.0, 20.0, 10.0}, 60.0);
  set_sediment(s, 2, {10.0, 20.0, 30.0, 40.0});

  kv::kinetics::sediment_kinetics(*run);

  // Bed width per area: (40 - 32) / 60, (32 - 20) / 64, (20 - 10) / 40 and
  // 1 / 2 m for the bottom cell.
  const double bed[] = {8.0 / 60.0, 0.1875, 0.25, 0.5};
  const double area[] = {60.0, 64.0, 40.0, 20.0};
  // Passed down (g/m/s): 10 x 1e-5 x 32, 20 x 1e-5 x 20, 30 x 1e-5 x 10, and
  // nothing out of the bottom cell; each cell gets what the one above passes
  // over its own area: -3.2e-3 / 60, (3.2e-3 - 4e-3) / 64, (4e-3 - 3e-3) / 40,
  // 3e-3 / 20.
  const double net[] = {-3.2e-3 / 60.0, -1.25e-5, 2.5e-5, 1.5e-4};
  const double c0[] = {10.0, 20.0, 30.0, 40.0};
  double passed = 0.0;
  double bed_per_metre = 0.0;
  for (int n = 0; n < 4; ++n) {
    const int k = 2 + n;
    SCOPED_TRACE(k);
    EXPECT_NEAR(s.SEDIMENT_ALGAL_SETTLING_FLUX(k, 2), 4e-5 * bed[n], 1e-19);
    EXPECT_NEAR(s.SEDIMENT_LPOM_SETTLING_FLUX(k, 2), 9e-5 * bed[n], 1e-19);
    EXPECT_NEAR(s.LPOM_EPIPHYTON_PRODUCTION_FLUX(k, 2), 7e-6, 1e-20);
    EXPECT_NEAR(s.SEDIMENT_NET_SETTLING_FLUX(k, 2), net[n], 1e-19);
    const double gain = 7e-6 + 4e-5 * bed[n] + 9e-5 * bed[n] + net[n] - 1e-6 * c0[n];
    EXPECT_NEAR(s.SEDIMENT_CONC(k, 2), c0[n] + gain * 100.0, 1e-12);
    passed += s.SEDIMENT_NET_SETTLING_FLUX(k, 2) * area[n];
    bed_per_metre += s.SEDIMENT_ALGAL_SETTLING_FLUX(k, 2) * area[n];
  }
  // The pass makes and loses nothing; the settling algae reach the bed over
  // the whole surface width, 4e-5 x 40 per metre of segment.
  EXPECT_NEAR(passed, 0.0, 1e-18);
  EXPECT_NEAR(bed_per_metre, 4e-5 * 40.0, 1e-18);
  // Flux 70 is 0 in the other layers of the branch's segments; the other
  // fluxes there are left alone.
  for (int k : {1, 6, 7}) {
    EXPECT_EQ(s.SEDIMENT_ALGAL_SETTLING_FLUX(k, 2), 0.0) << k;
    EXPECT_EQ(s.SEDIMENT_NET_SETTLING_FLUX(k, 2), kUntouched) << k;
  }
  EXPECT_EQ(s.SEGMENT_INDEX, 6);
}

// Segment 1: two layers, the surface cell passing straight to the bottom
// cell. Segment 3: a single layer, its whole surface width as bed. Segment
// 4: vertical walls, all 20 m wide: only the bottom cell receives settling,
// and sediment only moves down. Surface cells 30 m^2, cells below 40 m^2.
TEST(SedimentKinetics, ColumnShapes) {
  auto run = sediment_grid();
  kv::ModelState& s = run->state;
  s.BOTTOM_LAYER(1) = 3;
  s.BOTTOM_LAYER(3) = 2;
  s.SEGMENT_SKIP_FLAG(3) = true;
  set_sediment(s, 1, {10.0, 20.0});
  set_sediment(s, 3, {10.0, 99.0});
  set_sediment(s, 4, {10.0, 20.0, 30.0});

  kv::kinetics::sediment_kinetics(*run);

  // Two layers: 10 x 1e-5 x 20 = 2e-3 g/m/s leaves the surface cell and
  // arrives in the bottom cell.
  EXPECT_NEAR(s.SEDIMENT_NET_SETTLING_FLUX(2, 1), -2e-3 / 30.0, 1e-19);
  EXPECT_NEAR(s.SEDIMENT_NET_SETTLING_FLUX(3, 1), 2e-3 / 40.0, 1e-19);
  EXPECT_EQ(s.SEDIMENT_ALGAL_SETTLING_FLUX(2, 1), 0.0);
  EXPECT_NEAR(s.SEDIMENT_ALGAL_SETTLING_FLUX(3, 1), 4e-5 / 2.0, 1e-19);
  // Single layer: bed 20 m over 30 m^2, no pass.
  EXPECT_NEAR(s.SEDIMENT_ALGAL_SETTLING_FLUX(2, 3), 4e-5 * 20.0 / 30.0, 1e-19);
  EXPECT_NEAR(s.SEDIMENT_LPOM_SETTLING_FLUX(2, 3), 9e-5 * 20.0 / 30.0, 1e-19);
  EXPECT_EQ(s.SEDIMENT_NET_SETTLING_FLUX(2, 3), 0.0);
  EXPECT_NEAR(s.SEDIMENT_CONC(2, 3), 10.0 + (7e-6 + 1.3e-4 * 20.0 / 30.0 - 1e-5) * 100.0, 1e-12);
  EXPECT_EQ(s.SEDIMENT_CONC(3, 3), 99.0);
  EXPECT_EQ(s.SEDIMENT_ALGAL_SETTLING_FLUX(3, 3), 0.0);
  EXPECT_EQ(s.SEDIMENT_NET_SETTLING_FLUX(3, 3), kUntouched);
  // Vertical walls: no bed above the bottom cell.
  const double net[] = {-2e-3 / 30.0, (2e-3 - 4e-3) / 40.0, 4e-3 / 40.0};
  const double gained[] = {0.0, 0.0, 4e-5 / 2.0};
  for (int n = 0; n < 3; ++n) {
    const int k = 2 + n;
    EXPECT_NEAR(s.SEDIMENT_ALGAL_SETTLING_FLUX(k, 4), gained[n], 1e-19) << k;
    EXPECT_NEAR(s.SEDIMENT_LPOM_SETTLING_FLUX(k, 4), 2.25 * gained[n], 1e-19) << k;
    EXPECT_NEAR(s.SEDIMENT_NET_SETTLING_FLUX(k, 4), net[n], 1e-19) << k;
  }
}

struct DecayCase {
  const char* name;
  int interval;  // steps between process-rate updates
  double dlt;
  double expected[7];  // C / C0 after steps 1 .. 7
  friend void PrintTo(const DecayCase& c, std::ostream* os) { *os << c.name; }
};

// Decay 1e-5 /s x the sediment multiplier 0.5, so k = 5e-6 /s. The decay of
// an update stands until the next, so within a block of m steps the
// sediment falls linearly: C(n) = C0 (1 - m k dt)^q (1 - r k dt) with
// n = q m + r, and the step never takes it below 0.
const DecayCase kDecay[] = {
    // k dt = 0.005.
    {"every_step",
     1,
     1000.0,
     {0.995, 0.995 * 0.995, std::pow(0.995, 3), std::pow(0.995, 4), std::pow(0.995, 5), std::pow(0.995, 6),
      std::pow(0.995, 7)}},
    {"every_third_step",
     3,
     1000.0,
     {0.995, 0.99, 0.985, 0.985 * 0.995, 0.985 * 0.99, 0.985 * 0.985, 0.985 * 0.985 * 0.995}},
    // k dt = 0.4: 0.6, 0.2, then the third step would take -0.2: 0, and the
    // next update finds nothing to decay.
    {"clipped_between_updates", 3, 8e4, {0.6, 0.2, 0.0, 0.0, 0.0, 0.0, 0.0}},
    // k dt = 1.5: gone in one step.
    {"clipped_at_once", 1, 3e5, {0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0}},
};

class SedimentDecay : public ::testing::TestWithParam<DecayCase> {};

// A single-layer column with no settling and no epiphyton: only the decay.
TEST_P(SedimentDecay, FollowsTheDecayOfTheLastUpdate) {
  const DecayCase& c = GetParam();
  auto run = kvtest::kinetics_grid({.layers = 5});
  kv::ModelState& s = run->state;
  kvtest::flat_limbs(s, 0.5);
  s.BRANCH_LAST_SEGMENT = 2;
  s.BOTTOM_LAYER(2) = 2;
  s.SEGMENT_SKIP_FLAG(2) = true;
  s.SEDIMENT_DECAY_RATE(1) = 1e-5;
  s.DO.fill(8.0);
  s.DLT = c.dlt;
  const double c0 = 50.0;
  s.SEDIMENT_CONC(2, 2) = c0;
  for (int n = 1; n <= 7; ++n) {
    if ((n - 1) % c.interval == 0) {
      kv::kinetics::temperature_rate_multipliers(*run);
      kv::kinetics::kinetic_rates(*run);
    }
    kv::kinetics::sediment_kinetics(*run);
    ASSERT_NEAR(s.SEDIMENT_CONC(2, 2), c0 * c.expected[n - 1], 1e-12 * c0) << "step " << n;
    ASSERT_GE(s.SEDIMENT_CONC(2, 2), 0.0) << "step " << n;
  }
}

INSTANTIATE_TEST_SUITE_P(Steps, SedimentDecay, ::testing::ValuesIn(kDecay),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
