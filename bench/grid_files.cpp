// The output description "graph.npt", the bathymetry file and the initial
// vertical temperature profile of every waterbody.
//
// Bathymetry: a title line, then blocks of two heading lines and ten values
// to a line: segment lengths (m), initial water surfaces (m), orientations
// (radians from north), Manning's n, layer heights (m), then the widths (m)
// of every segment by layer. Profile: a title line, then a block of two
// heading lines and the temperatures (deg C) of the surface layer down to the
// deepest bottom layer, nine to a line behind a label.
#include <cmath>
#include <string>
#include <vector>

#include "card_writer.hpp"
#include "model.hpp"
#include "quality.hpp"
#include "writers.hpp"

namespace kvbench {

namespace {

using kv::io::Value;

// A name left in its columns: the labels built from it read it from column 1.
std::string left(std::string text, std::size_t width) {
  text.resize(width, ' ');
  return text;
}

void block(CardWriter& out, const std::string& heading, const char* stem, const std::vector<Value>& values,
           const char* field) {
  out.text(heading);
  std::vector<Value> labels;
  std::vector<std::string> names;
  for (std::size_t n = 1; n <= std::min<std::size_t>(10, values.size()); ++n)
    names.push_back(stem + std::to_string(n));
  for (const std::string& name : names) labels.emplace_back(name);
  out.record("(10A8)", labels);
  out.record("(10" + std::string(field) + ")", values);
}

}  // namespace

void write_graph_file(const ModelParameters& p, const std::string& dir) {
  CardWriter out(dir + "/graph.npt");
  out.text("Benchmark model: names, units and multipliers of the printed values");
  out.text("");
  out.text("Constituent, unit                            factor  axis lo  axis hi  graph");
  for (const Constituent& c : constituent_axis(p))
    out.record("(A43,2X,3F8.1,A8)", {left(c.long_name, 43), 1.0, 0.0, 100.0, "OFF"});
  out.head("Hydrodynamic field, unit                    number format  axis lo axis hi  graph");
  for (const HydroField& f : hydro_fields())
    out.record("(A43,1X,A9,2F8.3,A8)", {left(f.long_name, 43), f.format, -1.0, 1.0, "OFF"});
  out.head("Derived constituent, unit                    factor  axis lo  axis hi  graph");
  for (const Derived& d : derived_constituents())
    out.record("(A43,2X,3F8.1,A8)", {left(d.long_name, 43), d.multiplier, 0.0, 100.0, "OFF"});
  out.close();
}

void write_grid_files(const ModelParameters& p, const ModelGrid& g, const std::string& dir) {
  for (std::size_t n = 0; n < g.waterbodies.size(); ++n) {
    const Waterbody& w = g.waterbodies[n];
    const std::string jw = std::to_string(n + 1);
    const int first = w.first_segment;
    const int last = w.last_segment;
    const auto per_segment = [&](auto value) {
      std::vector<Value> v;
      for (int i = first; i <= last; ++i) v.emplace_back(value(i));
      return v;
    };
    // The branch a segment belongs to, boundary segments included.
    const auto branch_of = [&](int i) -> const Branch& {
      for (int jb = w.first_branch; jb < w.last_branch; ++jb)
        if (i <= g.branches[static_cast<std::size_t>(jb - 1)].downstream + 1)
          return g.branches[static_cast<std::size_t>(jb - 1)];
      return g.branches[static_cast<std::size_t>(w.last_branch - 1)];
    };

    CardWriter bth(dir + "/bathymetry_" + jw + ".npt");
    bth.text("Benchmark model: bathymetry of waterbody " + jw + ", segments " + std::to_string(first) + "-" +
             std::to_string(last) + ", layers 1-" + std::to_string(g.layers));
    block(bth, "Segment lengths, m", "SEG", per_segment([&](int) { return p.segment_length; }), "F8.1");
    block(bth, "Initial water-surface elevations, m", "SEG", per_segment([&](int) { return w.surface; }), "F8.3");
    block(bth, "Segment orientations, radians from north", "SEG",
          per_segment([&](int i) { return branch_of(i).orientation; }), "F8.2");
    block(bth, "Bottom friction, Manning's n", "SEG", per_segment([](int) { return 0.03; }), "F8.3");
    std::vector<Value> heights(static_cast<std::size_t>(g.layers), Value(p.layer_height));
    block(bth, "Layer heights, m", "K", heights, "F8.2");
    for (int i = first; i <= last; ++i) {
      std::vector<Value> widths;
      for (int k = 1; k <= g.layers; ++k) widths.emplace_back(g.cell_width(k, i));
      block(bth, "Widths of segment " + std::to_string(i) + ", m", "K", widths, "F8.1");
    }
    bth.close();

    // Start of the run: the surface at the seasonal water temperature,
    // cooling with depth towards 6 deg C (or warming in winter).
    const double surface_temperature = seasonal_water_temperature(p.start_day);
    const double deep = std::min(surface_temperature, 6.0);
    CardWriter vpr(dir + "/profile_" + jw + ".npt");
    vpr.text("Benchmark model: initial vertical temperature profile of waterbody " + jw + ", layers " +
             std::to_string(w.surface_layer) + " to " + std::to_string(w.deepest_layer));
    vpr.head("TEMP    deg C from the surface layer down");
    std::vector<Value> temperatures;
    for (int k = w.surface_layer; k <= w.deepest_layer; ++k) {
      const double depth = (k - w.surface_layer) * p.layer_height;
      temperatures.emplace_back(std::round((deep + (surface_temperature - deep) * std::exp(-depth / 10.0)) * 100.0) /
                                100.0);
    }
    vpr.list("TEMP", "F8.2", temperatures);
    vpr.close();
  }
}

}  // namespace kvbench
