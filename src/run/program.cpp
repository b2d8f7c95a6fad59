// The program frame: the start-up stages in their fixed order, the time loop
// and the end of the run. Every early stop unwinds to here, where the open
// files are flushed and closed and the exit status is set: a file-layer
// failure leaves its message on standard error, a fatal model condition its
// record in "kv.err", and any other exception, being a fault of the program,
// becomes a fatal stop with an "internal error" record naming the stage.
#include <cstdio>
#include <exception>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>

#include "run/stages.hpp"
#include "io/clock.hpp"
#include "io/console.hpp"
#include "io/errors.hpp"
#include "io/record.hpp"
#include "run/run.hpp"

namespace kv {

void state_and_family_allocation(Run& run) {
  run.state.allocate();
  allocate_transport_arrays(run);
  allocate_join_arrays(run);
  allocate_hydrodynamic_arrays(run);
  allocate_light_attenuations(run);
  allocate_pipe_solver(run);
  allocate_pipe_state(run);
}

void state_allocation(Run& run) {
  state_and_family_allocation(run);
  allocate_kinetics_arrays(run);
}

void zero_initialise_arrays(Run& run) { run.state.set_start_values(run.state.RESTART_IN); }

void start_up(Run& run) {
  ModelState& s = run.state;
  s.START_CPU_TIME = io::clock().cpu_seconds();
  KV_STAGE(control_dimension_cards, run);
  KV_STAGE(state_and_family_allocation, run);
  KV_STAGE(read_control_file, run);
  KV_STAGE(read_bathymetry_files, run);
  KV_STAGE(read_graph_file, run);
  KV_STAGE(derive_option_flags_from_switches, run);  // fixes RESTART_IN
  KV_STAGE(allocate_switched_kinetics_arrays, run);
  if (s.RESTART_IN) KV_STAGE(read_restart_file, run);
  KV_STAGE(open_diagnostic_files, run);
  KV_STAGE(zero_initialise_arrays, run);
  KV_STAGE(derive_option_flags_and_counts, run);
  KV_STAGE(set_kinetic_flux_names, run);
  KV_STAGE(convert_rates_to_seconds, run);
  KV_STAGE(start_time_setup, run);
  KV_STAGE(late_setup, run);
  KV_STAGE(initial_state_setup, run);
  KV_STAGE(interpolation_multipliers, run);
  KV_STAGE(read_initial_profiles, run);
  KV_STAGE(open_time_varying_inputs, run);
  if (s.RESTART_IN) {
    KV_STAGE(restore_restart_state, run);
    KV_STAGE(reposition_output_on_restart, run);
  } else {
    KV_STAGE(open_output_files, run);
  }
  KV_STAGE(open_withdrawal_output_files, run);
}

namespace {

void whole_run(Run& run) {
  start_up(run);
  time_loop(run);
}

void to_standard_error(const char* message) {
  std::fflush(stdout);
  std::fprintf(stderr, "%s\n", message);
}

// A failure that no stage is meant to throw: a fault of the program, recorded
// in "kv.err" as a fatal stop with what was thrown and the stage it came from.
void internal_error(Run& run, const char* what) {
  try {
    io::write_record(run.diagnostics.error(), io::layout("(A)"),
                     {std::string("internal error: ") + what + " (in the stage " + run.stage + ")"});
  } catch (const FileLayerError& e) {
    to_standard_error(e.what());
  }
  io::console().write_line(io::ABNORMAL_TERMINATION_LINE);
}

}  // namespace

int run_frame(Run& run, void (*body)(Run&)) {
  int status = 0;
  try {
    body(run);
  } catch (const FileLayerError& e) {
    to_standard_error(e.what());
    status = 1;
  } catch (const ModelStop&) {
    io::console().write_line(io::ABNORMAL_TERMINATION_LINE);
    status = 1;
  } catch (const std::bad_alloc&) {
    to_standard_error("not enough memory for the model state of these dimensions");
    status = 1;
  } catch (const std::exception& e) {
    internal_error(run, e.what());
    status = 1;
  } catch (...) {
    internal_error(run, "an exception of no standard type");
    status = 1;
  }
  // Every file still open is flushed and closed, so that the results written
  // up to a stop are kept.
  try {
    run.units.close_all();
  } catch (const FileLayerError& e) {
    to_standard_error(e.what());
    status = 1;
  }
  std::fflush(stdout);
  return status;
}

int run_program() {
  // The state of a large model is big: keep it off the stack.
  auto run = std::make_unique<Run>();
  return run_frame(*run, whole_run);
}

}  // namespace kv
