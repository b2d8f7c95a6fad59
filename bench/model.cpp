// The presets of the benchmark model and its grid: segment numbering of the
// branches, bottom layers and cell widths, the initial surface and the active
// cells at the start. Lengths, widths and elevations in m.
#include "model.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kvbench {

namespace {

// The reference grid of the water-quality figures is wq-large: 300 segments
// a branch, 45 active layers at the dam, 18 constituents.
struct Preset {
  const char* name;
  int waterbodies, branches, segments, layers;
  bool water_quality, devices;
};
constexpr Preset kPresets[] = {
    {"hydro-small", 1, 2, 50, 40, false, false}, {"hydro-medium", 1, 3, 150, 60, false, false},
    {"hydro-large", 2, 3, 300, 80, false, false}, {"wq-small", 1, 2, 50, 40, true, false},
    {"wq-large", 1, 2, 300, 49, true, false},     {"devices", 1, 2, 50, 40, false, true},
};

// Layers of every segment's column below the surface layer at the head of a
// branch (the shallowest column).
int head_layers(int surface_layer, int lowest_layer) { return std::max(4, (lowest_layer - surface_layer) / 5); }

// Bottom layer at relative position x (0 at the head, 1 at the end) of a
// branch whose last segment reaches down to `end_layer`.
int bottom_at(double x, int surface_layer, int head, int end_layer) {
  const int top = surface_layer + head;
  return top + static_cast<int>(std::lround((end_layer - top) * std::pow(x, 0.6)));
}

// A valley cross-section: the top width narrowing with depth to 15 % of it
// at the bottom layer; widths in tenths of a metre, as the file holds them.
void fill_column(ModelGrid& g, int i, int bottom, double top_width) {
  for (int k = 2; k <= bottom; ++k) {
    const double depth_fraction = bottom > 2 ? static_cast<double>(k - 2) / (bottom - 2) : 0.0;
    g.cell_width(k, i) = std::round(top_width * (1.0 - 0.85 * depth_fraction) * 10.0) / 10.0;
  }
  g.bottom_layer[static_cast<std::size_t>(i)] = bottom;
}

}  // namespace

bool apply_preset(ModelParameters& p, const std::string& name) {
  for (const Preset& preset : kPresets) {
    if (name != preset.name) continue;
    p = ModelParameters();
    p.preset = name;
    p.waterbodies = preset.waterbodies;
    p.branches = preset.branches;
    p.segments = preset.segments;
    p.layers = preset.layers;
    p.water_quality = preset.water_quality;
    p.pumps = p.pipes = p.spillways = p.gates = preset.devices;
    return true;
  }
  return false;
}

std::vector<std::string> preset_names() {
  std::vector<std::string> names;
  for (const Preset& preset : kPresets) names.emplace_back(preset.name);
  return names;
}

std::string check_parameters(const ModelParameters& p) {
  if (p.waterbodies < 1 || p.waterbodies > 9) return "waterbodies must lie between 1 and 9";
  if (p.branches < 1 || p.branches > 9) return "branches must lie between 1 and 9";
  if (p.segments < 4 || p.segments > 2000) return "segments must lie between 4 and 2000";
  if (p.layers < 14 || p.layers > 200) return "layers must lie between 14 and 200";
  if (p.outlets < 1 || p.outlets > 9) return "outlets must lie between 1 and 9";
  if (!(p.segment_length >= 10.0 && p.segment_length <= 99999.0)) return "segment-length must lie between 10 and 99999";
  if (!(p.layer_height >= 0.1 && p.layer_height <= 10.0)) return "layer-height must lie between 0.1 and 10";
  if (!(p.days > 0.0 && p.start_day >= 1.0 && p.start_day + p.days <= 9000.0))
    return "start-day and days must make a run within days 1 to 9000";
  if (!(p.max_step >= 1.0 && p.max_step <= 86400.0)) return "max-step must lie between 1 and 86400 s";
  if (!(p.step_fraction > 0.0 && p.step_fraction <= 1.0)) return "step-fraction must lie in (0, 1]";
  if (!(p.residence_days > 0.0)) return "residence-days must be greater than 0";
  if (p.generic < 0 || p.suspended_solids < 0 || p.algae < 0 || p.epiphyton < 0 || p.cbod < 0 || p.generic > 9 ||
      p.suspended_solids > 9 || p.algae > 9 || p.epiphyton > 9 || p.cbod > 9)
    return "each group count must lie between 0 and 9";
  return {};
}

double ModelGrid::layer_elevation(int k, const Waterbody& w, double layer_height) const {
  return w.base_elevation + layer_height * (layers - k);
}

long long ModelGrid::active_cells_at_start() const {
  long long cells = 0;
  for (const Branch& b : branches) {
    const int kt = waterbodies[static_cast<std::size_t>(b.waterbody - 1)].surface_layer;
    // The first active segment: past every segment with too few layers.
    int first = b.upstream;
    for (int i = b.upstream; i <= b.downstream; ++i)
      if (bottom_layer[static_cast<std::size_t>(i)] - kt < kMinLayersForSegment - 1) first = i + 1;
    for (int i = first; i <= b.downstream; ++i) {
      const int kb = bottom_layer[static_cast<std::size_t>(i)];
      if (kb >= kt) cells += kb - kt + 1;
    }
  }
  return cells;
}

ModelGrid build_grid(const ModelParameters& p) {
  ModelGrid g;
  g.layers = p.layers;
  g.segments = p.waterbodies * p.branches * (p.segments + 2);
  g.bottom_layer.assign(static_cast<std::size_t>(g.segments) + 1, 0);
  g.width.assign(static_cast<std::size_t>(g.segments + 1) * (g.layers + 1), 0.0);

  const int lowest = p.layers - 1;  // the last layer above the bottom boundary layer
  const int kt = 3;                 // two layers of head room above the surface layer
  const int head = head_layers(kt, lowest);
  constexpr double pi = std::numbers::pi;

  int segment = 1;
  for (int jw = 1; jw <= p.waterbodies; ++jw) {
    Waterbody w;
    w.first_branch = static_cast<int>(g.branches.size()) + 1;
    w.last_branch = w.first_branch + p.branches - 1;
    w.first_segment = segment;
    w.base_elevation = 100.0;
    w.surface_layer = kt;
    w.surface = w.base_elevation + p.layer_height * (p.layers - kt) + 0.4 * p.layer_height;

    // The main branch: from its head at position 1/n to the dam at 1.
    Branch main;
    main.waterbody = jw;
    main.upstream = segment + 1;
    main.downstream = segment + p.segments;
    main.structures = p.outlets;
    main.orientation = 1.57;
    for (int n = 0; n < p.segments; ++n) {
      const double x = static_cast<double>(n + 1) / p.segments;
      const double top = 300.0 + 900.0 * std::sin(pi * (0.1 + 0.8 * x));
      fill_column(g, main.upstream + n, bottom_at(x, kt, head, lowest), top);
    }
    w.dam_segment = main.downstream;
    w.middle_segment = main.upstream + p.segments / 2;
    g.branches.push_back(main);
    segment = main.downstream + 2;

    // Side arms, joining the main branch at even spacing along it; each
    // reaches down to two layers above the main branch where it joins.
    for (int a = 1; a < p.branches; ++a) {
      const int at = std::clamp(p.segments * a / p.branches, 1, p.segments - 2);
      const int joined = main.upstream + at;
      Branch arm;
      arm.waterbody = jw;
      arm.upstream = segment + 1;
      arm.downstream = segment + p.segments;
      arm.down_code = joined;
      arm.orientation = a % 2 == 1 ? 0.0 : 3.14;
      const int end_layer = std::max(kt + head, g.bottom_layer[static_cast<std::size_t>(joined)] - 2);
      for (int n = 0; n < p.segments; ++n) {
        const double x = static_cast<double>(n + 1) / p.segments;
        const double top = 150.0 + 450.0 * std::sin(pi * (0.1 + 0.8 * x));
        fill_column(g, arm.upstream + n, bottom_at(x, kt, head, end_layer), top);
      }
      g.branches.push_back(arm);
      segment = arm.downstream + 2;
    }
    w.last_segment = segment - 1;
    for (int i = w.first_segment; i <= w.last_segment; ++i)
      w.deepest_layer = std::max(w.deepest_layer, g.bottom_layer[static_cast<std::size_t>(i)]);
    g.waterbodies.push_back(w);
  }

  // Mean inflows: each branch brings the water of its own volume over the
  // residence time.
  for (Branch& b : g.branches) {
    double volume = 0.0;
    for (int i = b.upstream; i <= b.downstream; ++i)
      for (int k = g.waterbodies[static_cast<std::size_t>(b.waterbody - 1)].surface_layer;
           k <= g.bottom_layer[static_cast<std::size_t>(i)]; ++k)
        volume += g.cell_width(k, i) * p.layer_height * p.segment_length;
    b.mean_inflow = std::round(volume / (p.residence_days * 86400.0) * 100.0) / 100.0;
    g.waterbodies[static_cast<std::size_t>(b.waterbody - 1)].mean_inflow += b.mean_inflow;
  }
  return g;
}

}  // namespace kvbench
