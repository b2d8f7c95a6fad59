// The time loop: one pass per model time step, in the fixed order of the step
// body. A step rejected by the time-step control runs the body again from the
// re-entry point with the shortened step; the head is not run again.
#include "run/stages.hpp"
#include "run/run.hpp"

namespace kv {

namespace {

// Calls stage(run) for every branch of every waterbody with the current
// position set.
template <class Stage>
void for_each_branch(Run& run, Stage&& stage) {
  ModelState& s = run.state;
  for (integer jw = 1; jw <= s.WATERBODY_COUNT; ++jw) {
    s.WATERBODY_INDEX = jw;
    for (integer jb = s.WB_FIRST_BRANCH(jw); jb <= s.WB_LAST_BRANCH(jw); ++jb) {
      s.BRANCH_INDEX = jb;
      stage(run);
    }
  }
}

void hydrodynamic_passes(Run& run) {
  for_each_branch(run, [](Run& r) {
    branch_end_columns(r);
    pressure_wind_friction(r);
    vertical_eddy_viscosity(r);
    horizontal_momentum_explicit(r);
  });
  for_each_branch(run, [](Run& r) {
    water_surface_solution(r);
    boundary_update_after_surface(r);
    velocity_update(r);
  });
}

}  // namespace

void time_loop(Run& run) {
  ModelState& s = run.state;
  while (!time_loop_head(run)) {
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
    layer_and_segment_changes(run);
    balance_accumulation(run);
    end_of_step_update(run);

    snapshot_output(run);
    waterbody_outputs(run);
    time_series_output(run);
    withdrawal_output(run);
    restart_output(run);
  }
  run_termination(run);
}

}  // namespace kv
