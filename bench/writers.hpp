// The files of the benchmark model directory, each written through the
// record layer in the layout its reader takes.
#pragma once

#include <string>

#include "model.hpp"

namespace kvbench {

inline constexpr const char* kWindShelterFile = "wind_shelter.npt";
inline constexpr const char* kShadeFile = "shade.npt";
inline constexpr const char* kGateFile = "gate.npt";

// The flow of a dam's pump, m^3/s: a twentieth of the waterbody's mean
// inflow, which the outlets release the less.
double pump_flow(const Waterbody& w);

// The seasonal water temperature of the inflows and of the start profile's
// surface, deg C, on a day of the year.
double seasonal_water_temperature(double day);

// "kv_con.npt".
void write_control_file(const ModelParameters& p, const ModelGrid& g, const std::string& dir);
// "graph.npt": names, units and multipliers of the printed values.
void write_graph_file(const ModelParameters& p, const std::string& dir);
// The bathymetry and the initial vertical profile of every waterbody.
void write_grid_files(const ModelParameters& p, const ModelGrid& g, const std::string& dir);
// Wind shelter, shade, meteorology, branch inflows with their temperatures
// and concentrations, outlet releases and gate openings.
void write_time_varying_inputs(const ModelParameters& p, const ModelGrid& g, const std::string& dir);

}  // namespace kvbench
