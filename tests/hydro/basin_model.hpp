// Small basins for the whole-run tests of the hydrodynamics: the example
// reservoir's control and input files with a bathymetry written by the test
// and the switches of a model without boundary-flow stage or surface
// exchange.
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace kvtest {

// The example's switches for a model without boundary flows or surface
// exchange: wind, inflow, outflow and heat exchange off, no evaporation, no
// console line.
inline const std::vector<std::pair<std::string, std::string>> kStillInputs = {
    {"INPUTS     WINDC    QINC   QOUTC   HEATC\nWB1           ON      ON      ON      ON",
     "INPUTS     WINDC    QINC   QOUTC   HEATC\nWB1          OFF     OFF     OFF     OFF"},
    {"WB1           ON      ON     OFF     OFF      ON     OFF", "WB1           ON      ON     OFF     OFF     OFF     OFF"},
    {"SCR           ON       1", "SCR          OFF       1"},
};

// A bathymetry file of one waterbody: `segments` segments (the first and the
// last the boundary segments) of `length` m with the given initial surfaces,
// orientation 1.5 rad, bottom friction `friction` under the title of its
// kind, the layer heights, and the width of layer k of segment i.
struct BasinBathymetry {
  int segments = 0;
  double length = 0.0;
  std::function<double(int i)> surface;
  double friction = 0.0;
  const char* friction_title = "Bottom friction, Chezy (0: none)";
  std::vector<double> heights;
  std::function<double(int k, int i)> width;
};

inline std::string bathymetry_text(const BasinBathymetry& b) {
  std::string text = "Test basin: bathymetry of waterbody 1\n";
  auto block = [&](const std::string& title, const std::vector<double>& values, const char* format) {
    text += title + "\n(values)\n";
    for (std::size_t n = 0; n < values.size(); ++n) {
      char field[16];
      std::snprintf(field, sizeof field, format, values[n]);
      text += field;
      if (n % 10 == 9 || n + 1 == values.size()) text += "\n";
    }
  };
  const auto count = static_cast<std::size_t>(b.segments);
  std::vector<double> surfaces(count);
  for (int i = 1; i <= b.segments; ++i) surfaces[static_cast<std::size_t>(i - 1)] = b.surface(i);
  block("Segment lengths", std::vector<double>(count, b.length), "%8.4f");
  block("Initial water-surface elevations", surfaces, "%8.4f");
  block("Segment orientations", std::vector<double>(count, 1.5), "%8.2f");
  block(b.friction_title, std::vector<double>(count, b.friction), "%8.3f");
  block("Layer heights", b.heights, "%8.1f");
  for (int i = 1; i <= b.segments; ++i) {
    std::vector<double> widths(b.heights.size());
    for (std::size_t k = 1; k <= widths.size(); ++k) widths[k - 1] = b.width(static_cast<int>(k), i);
    block("Widths of segment " + std::to_string(i), widths, "%8.1f");
  }
  return text;
}

}  // namespace kvtest
