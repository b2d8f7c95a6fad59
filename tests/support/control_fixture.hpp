// Control files of the tests, assembled from the card groups of a fixture
// model (tests/input/fixtures/<model>/cards_<n>_*.txt, in file order).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace kvtest {

// One card-group piece of a fixture model, as it stands in its file.
inline std::string fixture_piece(const std::string& model, const std::string& file) {
  std::ifstream f(std::filesystem::path(KV_FIXTURES_DIR) / model / file, std::ios::binary);
  EXPECT_TRUE(f.good()) << model << "/" << file;
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

inline std::string control_fixture(const std::string& model) {
  const auto dir = std::filesystem::path(KV_FIXTURES_DIR) / model;
  std::vector<std::filesystem::path> parts;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    const std::string name = e.path().filename().string();
    if (name.rfind("cards_", 0) == 0) parts.push_back(e.path());
  }
  std::sort(parts.begin(), parts.end());
  std::string text;
  for (const auto& p : parts) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    text += ss.str();
  }
  return text;
}

// Runs the rest of a scope in another working directory (the program opens
// its files relative to it); each test runs in its own process.
class InDirectory {
 public:
  explicit InDirectory(const std::filesystem::path& dir) : old_(std::filesystem::current_path()) {
    std::filesystem::current_path(dir);
  }
  ~InDirectory() { std::filesystem::current_path(old_); }
  InDirectory(const InDirectory&) = delete;
  InDirectory& operator=(const InDirectory&) = delete;

 private:
  std::filesystem::path old_;
};

}  // namespace kvtest
