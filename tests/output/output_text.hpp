// Text helpers of the output tests: the hand-set title lines, padding, and
// reading an output file back as lines.
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/model_dir.hpp"

namespace kvtest {

inline std::string padded(std::string text, std::size_t width) {
  text.resize(width, ' ');
  return text;
}

// Title line k of the hand-set models, 72 characters.
inline std::string title_line(int k) { return padded("Title line " + std::to_string(k), 72); }

// The eleven title lines, each ended by a newline.
inline std::string titles() {
  std::string t;
  for (int k = 1; k <= 11; ++k) t += title_line(k) + "\n";
  return t;
}

inline std::string read_file(const std::filesystem::path& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

inline std::string joined(const std::vector<std::string>& lines) {
  std::string t;
  for (const std::string& l : lines) t += l + "\n";
  return t;
}

}  // namespace kvtest
