// The program frame: the start-up stages in their fixed order, the time loop
// and the end of the run. Every early stop unwinds to here, where the open
// files are flushed and closed and the exit status is set.
#include <cstdio>
#include <exception>
#include <memory>
#include <new>

#include "run/stages.hpp"
#include "io/clock.hpp"
#include "io/console.hpp"
#include "io/errors.hpp"
#include "run/run.hpp"

namespace kv {

void state_allocation(Run& run) {
  run.state.allocate();
  allocate_transport_arrays(run);
  allocate_kinetics_arrays(run);
  allocate_join_arrays(run);
  allocate_pipe_solver(run);
  allocate_pipe_state(run);
}

void zero_initialise_arrays(Run& run) { run.state.set_start_values(run.state.RESTART_IN); }

void start_up(Run& run) {
  ModelState& s = run.state;
  s.START_CPU_TIME = io::clock().cpu_seconds();
  control_dimension_cards(run);
  state_allocation(run);
  read_control_file(run);
  read_bathymetry_files(run);
  read_graph_file(run);
  derive_option_flags_from_switches(run);  // fixes RESTART_IN
  if (s.RESTART_IN) read_restart_file(run);
  open_diagnostic_files(run);
  zero_initialise_arrays(run);
  derive_option_flags_and_counts(run);
  set_kinetic_flux_names(run);
  convert_rates_to_seconds(run);
  start_time_setup(run);
  late_setup(run);
  initial_state_setup(run);
  check_waterbody_joins(run);
  interpolation_multipliers(run);
  read_initial_profiles(run);
  open_time_varying_inputs(run);
  if (s.RESTART_IN)
    reposition_output_on_restart(run);
  else
    open_output_files(run);
  open_withdrawal_output_files(run);
}


int run_program() {
  // The state of a large model is big: keep it off the stack.
  auto run = std::make_unique<Run>();
  int status = 0;
  try {
    start_up(*run);
    time_loop(*run);
  } catch (const FileLayerError& e) {
    std::fflush(stdout);
    std::fprintf(stderr, "%s\n", e.what());
    status = 1;
  } catch (const ModelStop&) {
    io::console().write_line(io::ABNORMAL_TERMINATION_LINE);
    status = 1;
  } catch (const std::bad_alloc&) {
    std::fflush(stdout);
    std::fprintf(stderr, "not enough memory for the model state of these dimensions\n");
    status = 1;
  }
  try {
    run->units.close_all();
  } catch (const FileLayerError& e) {
    std::fflush(stdout);
    std::fprintf(stderr, "%s\n", e.what());
    status = 1;
  }
  std::fflush(stdout);
  return status;
}

}  // namespace kv
