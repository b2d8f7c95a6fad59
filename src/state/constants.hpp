// Fixed values of the model: physical constants, the calendar, and the fixed
// positions on the hydrodynamic-field and derived-constituent axes. They are
// the same in every run and are never read from input.
#pragma once

#include "state/types.hpp"

namespace kv {

// Pi as the model computes with it (11 decimals, not the full double).
inline constexpr real PI = 3.14159265359;
// Acceleration due to gravity, m/s^2.
inline constexpr real GRAVITY = 9.81;
// Density times specific heat of water, J/(m^3 deg C).
inline constexpr real RHO_CP = 4.186e6;
// Seconds in a day, s/day.
inline constexpr real SECONDS_PER_DAY = 86400.0;
// Added to a denominator that may be 0, so that the quotient stays finite.
inline constexpr real DIVISION_GUARD = 1.0e-20;

// Constituent 1 of the constituent axis: dissolved solids.
inline constexpr integer DISSOLVED_SOLIDS_INDEX = 1;
// Hydrodynamic output field 1: the count of steps each cell limited.
inline constexpr integer LIMITING_CELL_COUNT_FIELD = 1;
// Derived constituent 16: dissolved oxygen in per cent of saturation.
inline constexpr integer DO_PERCENT_SATURATION_DERIVED_INDEX = 16;
// Derived constituent 20: pH.
inline constexpr integer PH_DERIVED_INDEX = 20;

// The vertical eddy-viscosity formulations a waterbody chooses by its option
// text, as VERTICAL_VISCOSITY_OPTION holds them: the Nikuradse mixing length
// ("    NICK"), the parabolic profile ("   PARAB"), the wall-unit formula
// ("     RNG"), the mixing length with wind and inflow shear ("     KVN"),
// and any other text: as KVN with the largest layer height as mixing length.
enum class VerticalViscosity : integer { Default = 0, Nikuradse = 1, Parabolic = 2, Rng = 3, Kvn = 4 };

}  // namespace kv
