// Helpers of the geometry tests: the fixture files kept beside them, and the
// head of a file's text.
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace kvtest {

// The text of a fixture file under tests/geometry/fixtures ("profiles/x.npt").
inline std::string geometry_fixture(const std::string& name) {
  const auto dir = std::filesystem::path(KV_FIXTURES_DIR).parent_path().parent_path() / "geometry" / "fixtures";
  std::ifstream f(dir / name, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

// The first n lines of a text, each ending in one newline.
inline std::string first_lines(const std::string& text, int n) {
  std::istringstream in(text);
  std::string out;
  std::string line;
  for (int i = 0; i < n && std::getline(in, line); ++i) out += line + "\n";
  return out;
}

}  // namespace kvtest
