// The example models of the repository run by the tests: their control file
// edited in place, and the start-up of the program run in the test's own
// process, so that a test can run the real time loop and look at the state.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "io/console.hpp"
#include "run/run.hpp"
#include "run/stages.hpp"
#include "support/model_dir.hpp"

namespace kvtest {

// Takes the console's lines while it lives.
class QuietConsole final : public kv::io::LineOutput {
 public:
  QuietConsole() { kv::io::set_console(this); }
  ~QuietConsole() override { kv::io::set_console(nullptr); }
  QuietConsole(const QuietConsole&) = delete;
  QuietConsole& operator=(const QuietConsole&) = delete;
  void write_line(std::string_view line) override { lines.emplace_back(line); }
  std::vector<std::string> lines;
};

// The program's own start-up, for a fresh run.
inline void start_up(kv::Run& run) {
  kv::start_up(run);
  ASSERT_FALSE(run.state.RESTART_IN);
}

}  // namespace kvtest
