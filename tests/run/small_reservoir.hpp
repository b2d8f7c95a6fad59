// The small reservoir of the tests that run the program on whole models
// (tests/run/fixtures/small_reservoir): one waterbody of one level branch,
// segments 2-5 of 500 m between boundary segments 1 and 6, eight layers of
// 2 m over a grid bottom at 100 m, 40-90 m wide at the surface and 7-11 m
// deep, the surface at 113 m. Day 100 to 102 of 2021 in steps of at most an
// hour (at least 10 s): an inflow at the head with its temperature, one outlet
// at the dam, meteorology, shade and wind shelter, the initial temperature from
// a vertical profile; snapshot, profile, time-series and screen outputs on.
#pragma once

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "support/model_dir.hpp"

namespace kvtest {

inline std::filesystem::path small_reservoir_dir() {
  return std::filesystem::path(KV_FIXTURES_DIR) / ".." / ".." / "run" / "fixtures" / "small_reservoir";
}

// Every file of the model by name.
inline std::map<std::string, std::string> small_reservoir_files() {
  std::map<std::string, std::string> files;
  for (const auto& e : std::filesystem::directory_iterator(small_reservoir_dir())) {
    std::ifstream f(e.path(), std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    files[e.path().filename().string()] = ss.str();
  }
  EXPECT_TRUE(files.count("kv_con.npt")) << small_reservoir_dir();
  return files;
}

inline void write_files(const ModelDir& dir, const std::map<std::string, std::string>& files) {
  for (const auto& [name, text] : files) dir.write(name, text);
}

}  // namespace kvtest
