// The example models of the repository run by the tests: their control file
// edited in place, and the start-up of the program run in the test's own
// process, so that a test can run the real time loop and look at the state.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "io/clock.hpp"
#include "io/console.hpp"
#include "run/run.hpp"
#include "run/stages.hpp"
#include "support/model_dir.hpp"

namespace kvtest {

// Replaces a text of the example's control file that occurs exactly once.
inline void edit_control_file(const ModelDir& dir, const std::vector<std::pair<std::string, std::string>>& edits) {
  std::string text = dir.read("kv_con.npt");
  for (const auto& [from, to] : edits) {
    const std::size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    ASSERT_EQ(text.find(from, at + 1), std::string::npos) << from;
    text.replace(at, from.size(), to);
  }
  dir.write("kv_con.npt", text);
}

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

// The start-up stages of the program, in its order, for a fresh run.
inline void start_up(kv::Run& run) {
  run.state.START_CPU_TIME = kv::io::clock().cpu_seconds();
  kv::control_dimension_cards(run);
  kv::state_allocation(run);
  kv::read_control_file(run);
  kv::read_bathymetry_files(run);
  kv::read_graph_file(run);
  kv::derive_option_flags_from_switches(run);
  ASSERT_FALSE(run.state.RESTART_IN);
  kv::open_diagnostic_files(run);
  kv::zero_initialise_arrays(run);
  kv::derive_option_flags_and_counts(run);
  kv::set_kinetic_flux_names(run);
  kv::convert_rates_to_seconds(run);
  kv::start_time_setup(run);
  kv::late_setup(run);
  kv::initial_state_setup(run);
  kv::check_waterbody_joins(run);
  kv::interpolation_multipliers(run);
  kv::read_initial_profiles(run);
  kv::open_time_varying_inputs(run);
  kv::open_output_files(run);
  kv::open_withdrawal_output_files(run);
}

}  // namespace kvtest
