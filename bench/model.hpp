// The benchmark model: the parameters it is generated from (with the named
// presets) and the grid derived from them, shared by the writers of the
// control file and of the input files.
//
// Every waterbody is a reservoir of its own: a main branch from an inflow at
// its head to a dam with its outlet structures, and side arms, each fed at its
// head, that join the main branch at internal heads. Branches are level (the
// layer faces are horizontal); the bed deepens from each head towards the dam
// and the cross-sections narrow with depth. Lengths, widths and elevations in
// m, flows in m^3/s, days are Julian days of the model calendar.
#pragma once

#include <string>
#include <vector>

namespace kvbench {

struct ModelParameters {
  std::string preset = "hydro-small";
  int waterbodies = 1;
  int branches = 2;        // per waterbody: the main branch and its side arms
  int segments = 50;       // per branch, boundary segments not counted
  int layers = 40;         // LAYER_COUNT: the boundary layers at top and bottom included
  double segment_length = 1000.0;
  double layer_height = 1.0;
  double start_day = 1.0;
  double days = 365.0;
  int year = 2021;
  double max_step = 1300.0;   // s; not a divisor of the hour, so that no step is cut to a sliver
  double step_fraction = 0.9;
  double residence_days = 200.0;  // volume over the mean inflow
  int outlets = 2;                // outlet structures at each dam
  bool pumps = false;
  bool pipes = false;
  bool spillways = false;
  bool gates = false;
  bool water_quality = false;
  int generic = 1;
  int suspended_solids = 1;
  int algae = 1;
  int epiphyton = 1;
  int cbod = 1;
};

// Sets the values of a named preset; false for an unknown name.
bool apply_preset(ModelParameters& p, const std::string& name);
// The names of the presets, for the usage text.
std::vector<std::string> preset_names();
// Empty when the parameters make a model, else the reason.
std::string check_parameters(const ModelParameters& p);

struct Branch {
  int waterbody = 0;
  int upstream = 0;     // first segment (BR_UPSTREAM_SEGMENT)
  int downstream = 0;   // last segment (BR_DOWNSTREAM_SEGMENT)
  int down_code = 0;    // 0: the dam (flow boundary with outlets); > 0: the main-branch segment it joins
  int structures = 0;   // outlet structures at its downstream end
  double orientation = 0.0;  // radians from north
  double mean_inflow = 0.0;  // m^3/s at its head
};

struct Waterbody {
  int first_branch = 0;
  int last_branch = 0;
  int first_segment = 0;  // boundary segments included
  int last_segment = 0;
  int dam_segment = 0;    // last segment of the main branch
  int middle_segment = 0; // a segment halfway along the main branch
  double base_elevation = 0.0;  // bottom face of the deepest layer
  double surface = 0.0;         // initial water surface
  int surface_layer = 0;        // KT at the start
  int deepest_layer = 0;        // deepest bottom layer of its segments
  double mean_inflow = 0.0;     // sum over its branches
};

struct ModelGrid {
  int segments = 0;  // SEGMENT_COUNT
  int layers = 0;    // LAYER_COUNT
  std::vector<Waterbody> waterbodies;  // from index 0: waterbody 1
  std::vector<Branch> branches;        // from index 0: branch 1
  std::vector<int> bottom_layer;       // by segment 1..segments (0 for boundary segments)
  std::vector<double> width;           // (layer, segment), layer fastest, both from 1

  double layer_elevation(int k, const Waterbody& w, double layer_height) const;
  double& cell_width(int k, int i) { return width[static_cast<std::size_t>(i) * (layers + 1) + k]; }
  double cell_width(int k, int i) const { return width[static_cast<std::size_t>(i) * (layers + 1) + k]; }

  // Active cells at the start, from the bathymetry and the initial water
  // surface as the grid set-up counts them: every segment from the branch's
  // first active one to its last, from the surface layer to its bottom layer.
  long long active_cells_at_start() const;
};

ModelGrid build_grid(const ModelParameters& p);

// Fewest layers a segment needs below the surface to be active
// (MIN_LAYERS_FOR_SEGMENT of every branch).
inline constexpr int kMinLayersForSegment = 2;

}  // namespace kvbench
