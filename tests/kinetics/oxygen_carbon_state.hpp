// A prepared state for the oxygen and inorganic-carbon entries: the kinetics
// grid with two algal groups, one epiphyton group and one CBOD group, every
// active cell of the branch (segments 2 to 4, layers 2 to 4) given the same
// rates, concentrations and decay fluxes (layer 4 without oxygen present),
// lake reaeration equation 1 with a wind of 5 m/s (4.32 m/day, 5e-5 m/s at
// the new temperature of 20 deg C), a barometric factor of 0.9 and fresh
// water. Cells outside the active ones hold markers the entries must not
// change or must clear.
#pragma once

#include <memory>

#include "kinetics/kinetics_grid.hpp"

namespace kvtest {

inline constexpr double MARKER = -7.0;

inline std::unique_ptr<kv::Run> oxygen_carbon_state() {
  auto run = kinetics_grid({.layers = 6, .algal_groups = 2, .epiphyton_groups = 1, .cbod_groups = 1});
  kv::ModelState& s = run->state;
  s.KINETIC_FLUX.fill(MARKER);
  s.CONSTITUENT_SS.fill(MARKER);
  s.ALTITUDE_PRESSURE_FACTOR = 0.9;
  s.REAERATION_WATERBODY_TYPE(1) = "    LAKE";
  s.REAERATION_EQUATION(1) = 1;
  s.WIND_SPEED_10M.fill(5.0);
  s.T2.fill(20.0);
  s.TEMPERATURE.fill(10.0);
  s.O2_OM_RATIO(1) = 1.4;
  s.O2_NITRIFICATION_RATIO(1) = 4.57;
  s.OM_C_FRACTION(1) = 0.45;
  s.CO2_SEDIMENT_RELEASE(1) = 1.2;
  s.CBOD_O2_RATIO(1) = 1.2;
  s.CBOD_C_FRACTION(1) = 0.32;
  s.ALGAL_O2_GROWTH_RATIO(1) = 1.4;
  s.ALGAL_O2_RESPIRATION_RATIO(1) = 1.1;
  s.ALGAL_O2_GROWTH_RATIO(2) = 1.5;
  s.ALGAL_O2_RESPIRATION_RATIO(2) = 1.0;
  s.ALGAE_C_FRACTION(1) = 0.45;
  s.ALGAE_C_FRACTION(2) = 0.4;
  s.EPIPHYTON_O2_GROWTH_RATIO(1) = 1.4;
  s.EPIPHYTON_O2_RESPIRATION_RATIO(1) = 1.1;
  s.EPIPHYTON_C_FRACTION(1) = 0.45;
  for (int i = 2; i <= 4; ++i)
    for (int k = 2; k <= 4; ++k) {
      s.CBOD_DECAY_RATE(k, i, 1) = 1e-6;
      s.CBOD(k, i, 1) = 5.0;
      s.ALGAL_CELL_GROWTH_RATE(k, i, 1) = 2e-5;
      s.ALGAL_CELL_RESPIRATION_RATE(k, i, 1) = 1e-6;
      s.ALGAE(k, i, 1) = 3.0;
      s.ALGAL_CELL_GROWTH_RATE(k, i, 2) = 1e-5;
      s.ALGAL_CELL_RESPIRATION_RATE(k, i, 2) = 2e-6;
      s.ALGAE(k, i, 2) = 1.0;
      s.EPIPHYTON_CELL_GROWTH_RATE(k, i, 1) = 4e-6;
      s.EPIPHYTON_CELL_RESPIRATION_RATE(k, i, 1) = 1e-6;
      s.EPIPHYTON_CONC(k, i, 1) = 2.0;
      s.LPOM_DECAY_FLUX(k, i) = 1e-6;
      s.RPOM_DECAY_FLUX(k, i) = 2e-7;
      s.LDOM_DECAY_FLUX(k, i) = 3e-6;
      s.RDOM_DECAY_FLUX(k, i) = 4e-7;
      s.NH4_NITRIFICATION_FLUX(k, i) = 2e-6;
      s.SEDIMENT_DECAY_FLUX(k, i) = 5e-7;
      s.SOD_DECAY_FLUX(k, i) = 3e-6;
      s.OXYGEN_PRESENT_SWITCH(k, i) = k == 4 ? 0.0 : 1.0;
      s.DO(k, i) = 6.0;
    }
  return run;
}

}  // namespace kvtest
