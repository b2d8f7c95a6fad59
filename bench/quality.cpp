// Names and concentrations of the constituent axis, and the fixed lists of
// derived constituents and hydrodynamic fields. Concentrations in g/m^3, of
// a moderately nutrient-rich temperate reservoir.
#include "quality.hpp"

namespace kvbench {

// Builds the constituent axis afresh on each call from the group counts, and hands out two fixed
// tables by reference. The order of the entries is the order of the rows in the graph file, and
// the size of the axis is the constituent count in the summary. With one member in each of the
// four groups the axis has 14 + 4 = 18 entries. Epiphyton groups add no entry here; the summary
// counts them separately.
std::vector<Constituent> constituent_axis(const ModelParameters& p) {
  // Without water quality the groups are empty: the axis is its 14 fixed members.
  const int generic = p.water_quality ? p.generic : 0;
  // The parameters keep their group counts, 1 each by default, even when water quality is off, so
  // every count has to be masked before the loops use it.
  const int solids = p.water_quality ? p.suspended_solids : 0;
  const int cbod = p.water_quality ? p.cbod : 0;
  const int algae = p.water_quality ? p.algae : 0;
  std::vector<Constituent> axis;
  axis.push_back({"TDS", "Total dissolved solids, g/m^3", 100.0, 120.0});
  // Numbering starts at 1 within each group: a count of 2 gives TRACER1 and TRACER2, and a count
  // of 0 leaves the group out.
  for (int j = 1; j <= generic; ++j)
    axis.push_back({"TRACER" + std::to_string(j), "Tracer " + std::to_string(j) + ", g/m^3", 0.0, 1.0});
  for (int j = 1; j <= solids; ++j)
    axis.push_back({"SS" + std::to_string(j), "Suspended solids " + std::to_string(j) + ", g/m^3", 3.0, 8.0});
  axis.push_back({"PO4", "Phosphate phosphorus, g/m^3", 0.01, 0.02});
  axis.push_back({"NH4", "Ammonium nitrogen, g/m^3", 0.03, 0.05});
  axis.push_back({"NO3", "Nitrate-nitrite nitrogen, g/m^3", 0.3, 0.5});
  axis.push_back({"DSI", "Dissolved silica, g/m^3", 5.0, 6.0});
  axis.push_back({"PBSI", "Particulate biogenic silica, g/m^3", 0.2, 0.3});
  axis.push_back({"FE", "Total iron, g/m^3", 0.05, 0.1});
  axis.push_back({"LDOM", "Labile dissolved organic matter, g/m^3", 0.5, 1.0});
  axis.push_back({"RDOM", "Refractory dissolved organic matter, g/m^3", 2.0, 2.5});
  axis.push_back({"LPOM", "Labile particulate organic matter, g/m^3", 0.2, 0.5});
  // The graph file cuts names to 43 characters. With "organic" spelled out this one would have 44
  // and lose the end of its unit.
  axis.push_back({"RPOM", "Refractory particulate org. matter, g/m^3", 0.5, 1.0});
  for (int j = 1; j <= cbod; ++j)
    axis.push_back({"CBOD" + std::to_string(j), "CBOD " + std::to_string(j) + ", g/m^3", 1.0, 2.0});
  for (int j = 1; j <= algae; ++j)
    axis.push_back({"ALG" + std::to_string(j), "Algae " + std::to_string(j) + ", g/m^3", 0.2, 0.3});
  // These three follow the groups, so their positions move with the counts: DO is 16th with one
  // member in each group and 12th without water quality.
  axis.push_back({"DO", "Dissolved oxygen, g/m^3", 10.0, 10.5});
  axis.push_back({"TIC", "Total inorganic carbon, g/m^3", 15.0, 16.0});
  axis.push_back({"ALK", "Alkalinity, g/m^3", 60.0, 65.0});
  return axis;
}

const std::vector<Derived>& derived_constituents() {
  // Built on the first call and kept until the program ends, so the returned reference stays
  // valid. The last value is the multiplier written to the graph file: the phosphorus rows are in
  // mg/m^3 and carry 1000, which turns 0.02 g/m^3 into 20.
  static const std::vector<Derived> list = {
      {"DOC", "Dissolved organic carbon, g/m^3", 1.0},
      {"POC", "Particulate organic carbon, g/m^3", 1.0},
      {"TOC", "Total organic carbon, g/m^3", 1.0},
      {"DON", "Dissolved organic nitrogen, g/m^3", 1.0},
      {"PON", "Particulate organic nitrogen, g/m^3", 1.0},
      {"TON", "Total organic nitrogen, g/m^3", 1.0},
      {"TKN", "Total Kjeldahl nitrogen, g/m^3", 1.0},
      {"TN", "Total nitrogen, g/m^3", 1.0},
      {"DOP", "Dissolved organic phosphorus, mg/m^3", 1000.0},
      {"POP", "Particulate organic phosphorus, mg/m^3", 1000.0},
      {"TOP", "Total organic phosphorus, mg/m^3", 1000.0},
      {"TP", "Total phosphorus, mg/m^3", 1000.0},
      {"NPP", "Net primary production, g/m^2/day", 1.0},
      {"CHLA", "Chlorophyll a, mg/m^3", 1.0},
      {"ATOT", "Total algae, g/m^3", 1.0},
      {"DOSAT", "Dissolved oxygen saturation, %", 1.0},
      {"TSS", "Total suspended solids, g/m^3", 1.0},
      {"ISS", "Inorganic suspended solids, g/m^3", 1.0},
      {"CBOD", "Total carbonaceous oxygen demand, g/m^3", 1.0},
      {"PH", "pH, units", 1.0},
      {"CO2", "Carbon dioxide, g/m^3", 1.0},
      {"HCO3", "Bicarbonate, g/m^3", 1.0},
      {"CO3", "Carbonate, g/m^3", 1.0},
  };
  return list;
}

const std::vector<HydroField>& hydro_fields() {
  // The third value is the number format, copied as text into a nine-column field of the graph
  // file. Rows with very small values use E10.3, since 0.00001 under F10.3 would print as zero.
  static const std::vector<HydroField> list = {
      {"NLIM", "Time step limiting cells, count", "F10.0", false},
      {"U", "Horizontal velocity, m/s", "F10.3", true},
      {"W", "Vertical velocity, m/s", "E10.3", true},
      {"T", "Temperature, deg C", "F10.2", true},
      {"RHO", "Density, kg/m^3", "F10.3", true},
      {"AZ", "Vertical eddy viscosity, m^2/s", "E10.3", false},
      {"SHEAR2", "Vertical shear squared, 1/s^2", "E10.3", false},
      {"ST", "Vertical shear stress, m^2/s^2", "E10.3", false},
      {"SB", "Bottom friction term, m/s^2", "E10.3", false},
      {"ADMX", "Horizontal momentum advection, m/s^2", "E10.3", false},
      {"DM", "Horizontal momentum diffusion, m/s^2", "E10.3", false},
      {"HPG", "Horizontal pressure gradient, m/s^2", "E10.3", false},
      {"ADMZ", "Vertical momentum advection, m/s^2", "E10.3", false},
      {"HPGNEW", "New horizontal pressure gradient, m/s^2", "E10.3", false},
      {"GRAV", "Slope gravity term, m/s^2", "E10.3", false},
  };
  return list;
}

}  // namespace kvbench
