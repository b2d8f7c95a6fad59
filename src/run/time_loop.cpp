// The time loop: one pass per model time step, in the fixed order of the step
// body. A step rejected by the time-step control runs the body again from the
// re-entry point with the shortened step; the head is not run again.
#include <initializer_list>

#include "run/stages.hpp"
#include "run/run.hpp"

namespace kv {

namespace {

// Runs the stages in order for every branch of every waterbody, setting the
// current position before each stage: a stage may move it (a join service
// sets its own branch), and the next stage of the same branch still finds its
// waterbody, branch, first and last segment and surface layer.
void for_each_branch(Run& run, std::initializer_list<void (*)(Run&)> stages) {
  ModelState& s = run.state;
  for (integer jw = 1; jw <= s.WATERBODY_COUNT; ++jw) {
    for (integer jb = s.WB_FIRST_BRANCH(jw); jb <= s.WB_LAST_BRANCH(jw); ++jb) {
      for (void (*stage)(Run&) : stages) {
        s.set_branch_position(jw, jb);
        stage(run);
      }
    }
  }
}

}  // namespace

void hydrodynamic_passes(Run& run) {
  for_each_branch(run, {branch_end_columns, pressure_wind_friction, vertical_eddy_viscosity, horizontal_momentum_explicit});
  for_each_branch(run, {water_surface_solution, boundary_update_after_surface, velocity_update});
}

bool time_step(Run& run) {
  ModelState& s = run.state;
  if (time_loop_head(run)) return false;

  // Step re-entry: a rejected step comes back here.
  do {
    hydraulic_devices(run);
    hydrodynamic_passes(run);
  } while (!timestep_control(run));

  surface_heat_and_ice(run);
  temperature_sources_and_transport(run);
  if (s.CONSTITUENTS_ON) {
    constituent_kinetics(run);
    constituent_transport(run);
    if (s.DERIVED_ON) derived_constituents(run);
  }
  layer_addition(run);
  segment_addition(run);
  layer_subtraction(run);
  segment_subtraction(run);
  balance_accumulation(run);
  end_of_step_update(run);

  snapshot_output(run);
  waterbody_outputs(run);
  time_series_output(run);
  withdrawal_output(run);
  restart_output(run);
  return true;
}

void time_loop(Run& run) {
  while (time_step(run)) {
  }
  run_termination(run);
}

}  // namespace kv
