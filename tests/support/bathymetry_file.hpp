// The bathymetry file of a test model, block by block: segment lengths,
// initial water-surface elevations, orientations and bottom friction of every
// segment, the layer heights, and the widths of every segment by layer. Read
// from and written in the file's own layout: a title line, then for each
// block two heading lines and its values ten to a line in 8-column fields.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace kvtest {

struct Bathymetry {
  std::vector<double> lengths;       // m, per segment
  std::vector<double> surfaces;      // initial water-surface elevation, m
  std::vector<double> orientations;  // rad
  std::vector<double> friction;      // Manning's n or Chezy coefficient
  std::vector<double> heights;       // layer heights, m
  std::vector<std::vector<double>> widths;  // widths[i - 1][k - 1], m
};

// The blocks of a file of `segments` segments and `layers` layers.
inline Bathymetry read_bathymetry(const std::string& text, int segments, int layers) {
  std::istringstream in(text);
  std::string line;
  std::getline(in, line);
  auto block = [&](int n) {
    std::getline(in, line);
    std::getline(in, line);
    std::vector<double> values;
    while (static_cast<int>(values.size()) < n && std::getline(in, line)) {
      for (std::size_t at = 0; at < line.size() && static_cast<int>(values.size()) < n; at += 8)
        values.push_back(std::strtod(line.substr(at, 8).c_str(), nullptr));
    }
    EXPECT_EQ(static_cast<int>(values.size()), n);
    return values;
  };
  Bathymetry b;
  b.lengths = block(segments);
  b.surfaces = block(segments);
  b.orientations = block(segments);
  b.friction = block(segments);
  b.heights = block(layers);
  for (int i = 0; i < segments; ++i) b.widths.push_back(block(layers));
  return b;
}

inline std::string bathymetry_text(const std::string& title, const Bathymetry& b) {
  std::string text = title + "\n";
  auto block = [&](const std::string& name, const std::vector<double>& values) {
    text += name + "\n(values)\n";
    for (std::size_t n = 0; n < values.size(); ++n) {
      char field[32];
      std::snprintf(field, sizeof field, "%8.4f", values[n]);
      EXPECT_EQ(std::string(field).size(), 8u) << name << ": " << values[n];
      text += field;
      if (n % 10 == 9 || n + 1 == values.size()) text += "\n";
    }
  };
  block("Segment lengths, m", b.lengths);
  block("Initial water-surface elevations, m", b.surfaces);
  block("Segment orientations, rad", b.orientations);
  block("Bottom friction", b.friction);
  block("Layer heights, m", b.heights);
  for (std::size_t i = 0; i < b.widths.size(); ++i) block("Widths of segment " + std::to_string(i + 1) + ", m", b.widths[i]);
  return text;
}

}  // namespace kvtest
