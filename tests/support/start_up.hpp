// The start-up stages of the program in their order, for a fresh run in this
// process (the tests that run the real stages and time loop without the
// program entry).
#pragma once

#include <gtest/gtest.h>

#include "io/clock.hpp"
#include "run/run.hpp"
#include "run/stages.hpp"

namespace kvtest {

inline void fresh_start_up(kv::Run& run) {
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
  kv::interpolation_multipliers(run);
  kv::read_initial_profiles(run);
  kv::open_time_varying_inputs(run);
  kv::open_output_files(run);
  kv::open_withdrawal_output_files(run);
}

}  // namespace kvtest
