// Total inorganic carbon: the source and sink of each active cell worked out
// by hand, the carbon dioxide exchange of the surface cell with the transfer
// velocity the oxygen entry left or, when none has been computed, its own,
// and a segment under ice.
#include <gtest/gtest.h>

#include "kinetics/kinetics.hpp"
#include "kinetics/oxygen_carbon_state.hpp"

namespace {

using kvtest::MARKER;

// Each active cell (values of oxygen_carbon_state):
//   SOD release    1.2 x 3e-6 where oxygen is present = 3.6e-6 (0 in layer 4)
//   decay          (1e-6 + 2e-7 + 3e-6 + 4e-7 + 5e-7) x 0.45 = 2.295e-6
//   67 algae       (1e-6 - 2e-5) x 0.45 x 3 + (2e-6 - 1e-5) x 0.4 x 1 = -2.885e-5
//   68 epiphyton   (1e-6 - 4e-6) x 0.45 x 2 = -2.7e-6
//   CBOD decay     1e-6 x 5 x 0.32 = 1.6e-6
// TIC_SS = 3.6e-6 + 2.295e-6 - 2.885e-5 - 2.7e-6 + 1.6e-6 = -2.4055e-5
// (-2.7655e-5 in layer 4). At the surface, with the old-level temperature
// 10 deg C: C_CO2 = 0.286 exp(-0.314) x 0.9 = 0.1880356 g/m^3; against CO2
// 0.1, (0.1880356 - 0.1) x K x 0.923 x 20 / 30: 2.1668495e-6 with the
// oxygen entry's K = 4e-5 m/s, 2.7085619e-6 with K = 5e-5 computed here.
TEST(InorganicCarbonKinetics, SumsOfTheSourcesAndCarbonDioxideExchange) {
  auto run = kvtest::oxygen_carbon_state();
  kv::ModelState& s = run->state;
  kv::kinetics::KineticsFamily& f = kv::kinetics::family(*run);
  f.TIC_CBOD_DECAY_SOURCE.fill(MARKER);
  s.CO2.fill(0.1);
  s.REAERATION_RATE(2) = 4e-5;  // left by the oxygen entry
  s.REAERATION_RATE(3) = 0.0;   // none yet
  s.ICE_COVERED(4) = true;
  s.REAERATION_RATE(4) = 0.0;

  kv::kinetics::inorganic_carbon_kinetics(*run);

  const double tol = 1e-15;
  for (int i = 2; i <= 4; ++i) {
    for (int k = 2; k <= 4; ++k) {
      EXPECT_NEAR(s.TIC_ALGAL_UPTAKE_FLUX(k, i), -2.885e-5, tol);
      EXPECT_NEAR(s.TIC_EPIPHYTON_UPTAKE_FLUX(k, i), -2.7e-6, tol);
      EXPECT_NEAR(f.TIC_CBOD_DECAY_SOURCE(k, i), 1.6e-6, tol);
    }
    EXPECT_NEAR(s.TIC_SS(3, i), -2.4055e-5, tol);
    EXPECT_NEAR(s.TIC_SS(4, i), -2.7655e-5, tol);
    for (int k : {1, 5, 6}) {
      EXPECT_EQ(s.TIC_ALGAL_UPTAKE_FLUX(k, i), 0.0);
      EXPECT_EQ(s.TIC_EPIPHYTON_UPTAKE_FLUX(k, i), 0.0);
      EXPECT_EQ(f.TIC_CBOD_DECAY_SOURCE(k, i), 0.0);
      EXPECT_EQ(s.TIC_SS(k, i), MARKER);
    }
  }
  EXPECT_NEAR(s.TIC_SS(2, 2), -2.4055e-5 + 2.1668495e-6, 1e-13);
  EXPECT_EQ(s.REAERATION_RATE(2), 4e-5);
  EXPECT_NEAR(s.TIC_SS(2, 3), -2.4055e-5 + 2.7085619e-6, 1e-13);
  EXPECT_NEAR(s.REAERATION_RATE(3), 5e-5, 1e-18);
  // Under ice: no exchange and no velocity computed.
  EXPECT_NEAR(s.TIC_SS(2, 4), -2.4055e-5, tol);
  EXPECT_EQ(s.REAERATION_RATE(4), 0.0);
  // No flux records the exchange; nothing outside the branch changes.
  EXPECT_EQ(s.DO_REAERATION_FLUX(2, 3), MARKER);
  EXPECT_EQ(s.TIC_SS(2, 5), MARKER);
  EXPECT_EQ(s.TIC_ALGAL_UPTAKE_FLUX(2, 5), MARKER);
  EXPECT_EQ(f.TIC_CBOD_DECAY_SOURCE(2, 5), MARKER);
  EXPECT_EQ(s.SEGMENT_INDEX, 5);
}

// Without the oxygen entry the velocity is computed on the first call that
// finds it 0 and kept afterwards, also when the temperature has changed.
TEST(InorganicCarbonKinetics, OwnVelocityOnceWithoutOxygen) {
  auto run = kvtest::oxygen_carbon_state();
  kv::ModelState& s = run->state;
  kv::kinetics::inorganic_carbon_kinetics(*run);
  EXPECT_NEAR(s.REAERATION_RATE(3), 5e-5, 1e-18);
  s.T2.fill(25.0);
  kv::kinetics::inorganic_carbon_kinetics(*run);
  EXPECT_NEAR(s.REAERATION_RATE(3), 5e-5, 1e-18);
}

}  // namespace
