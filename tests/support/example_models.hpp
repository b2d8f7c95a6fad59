// The example models of the repository run by the tests: their control file
// edited in place, the start-up of the program run in the test's own
// process and the real time loop stepped there, so that a test can look at
// the state after every step.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "io/console.hpp"
#include "run/run.hpp"
#include "run/stages.hpp"
#include "support/model_dir.hpp"

namespace kvtest {

using Edits = std::vector<std::pair<std::string, std::string>>;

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

// The program's time loop to the end day, step by step: after_step sees the
// state after every accepted step (its end-of-step update done); then the
// normal end of the run.
inline void run_to_the_end(kv::Run& run, const std::function<void(const kv::ModelState&)>& after_step = {}) {
  while (kv::time_step(run))
    if (after_step) after_step(run.state);
  kv::run_termination(run);
}

// The still-water copy of the example reservoir (control-file edits): wind,
// branch inflow, outlet flow and surface heat exchange switched off, no
// evaporation (precipitation is off in the example), no console line.
inline const Edits& still_reservoir_edits() {
  static const Edits edits = {
      {"INPUTS     WINDC    QINC   QOUTC   HEATC\nWB1           ON      ON      ON      ON",
       "INPUTS     WINDC    QINC   QOUTC   HEATC\nWB1          OFF     OFF     OFF     OFF"},
      {"WB1           ON      ON     OFF     OFF      ON     OFF", "WB1           ON      ON     OFF     OFF     OFF     OFF"},
      {"SCR           ON       1", "SCR          OFF       1"},
  };
  return edits;
}

}  // namespace kvtest
