// The constituent axis of the benchmark model in its fixed order, with the
// names the control file and "graph.npt" give each constituent and the
// concentrations of the initial state and of the inflows (g/m^3); the
// derived constituents' short and printed names.
#pragma once

#include <string>
#include <vector>

#include "model.hpp"

namespace kvbench {

struct Constituent {
  std::string name;       // 8-character name of the control file
  std::string long_name;  // "name, unit" of graph.npt
  double initial = 0.0;   // g/m^3 in every cell at the start
  double inflow = 0.0;    // g/m^3 of every branch inflow (a seasonal swing is added to some)
};

// Dissolved solids; the generic constituents; the suspended-solids groups;
// PO4 .. RPOM; the CBOD groups; the algal groups; DO, TIC, alkalinity. The
// groups are empty in a model without water quality.
std::vector<Constituent> constituent_axis(const ModelParameters& p);

struct Derived {
  const char* name;       // short name of the derived switch card
  const char* long_name;  // printed name, unit
  double multiplier;      // output multiplier of graph.npt
};
// The 23 derived constituents in their fixed order.
const std::vector<Derived>& derived_constituents();

// The 15 hydrodynamic output fields: name, unit, number format, printed in
// the snapshot or not.
struct HydroField {
  const char* label;      // label of the snapshot switch card
  const char* long_name;
  const char* format;
  bool printed;
};
const std::vector<HydroField>& hydro_fields();

// Kinetic fluxes: a fixed count.
inline constexpr int kKineticFluxCount = 73;

}  // namespace kvbench
