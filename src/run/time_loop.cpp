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
    KV_STAGE(branch_end_columns, r);
    KV_STAGE(pressure_wind_friction, r);
    KV_STAGE(vertical_eddy_viscosity, r);
    KV_STAGE(horizontal_momentum_explicit, r);
  });
  for_each_branch(run, [](Run& r) {
    KV_STAGE(water_surface_solution, r);
    KV_STAGE(boundary_update_after_surface, r);
    KV_STAGE(velocity_update, r);
  });
}

}  // namespace

void time_loop(Run& run) {
  ModelState& s = run.state;
  while (!KV_STAGE(time_loop_head, run)) {
    // Step re-entry: a rejected step comes back here.
    do {
      KV_STAGE(hydraulic_devices, run);
      hydrodynamic_passes(run);
    } while (!KV_STAGE(timestep_control, run));

    KV_STAGE(surface_heat_and_ice, run);
    KV_STAGE(temperature_sources_and_transport, run);
    if (s.CONSTITUENTS_ON) {
      KV_STAGE(constituent_kinetics, run);
      KV_STAGE(constituent_transport, run);
      if (s.DERIVED_ON) KV_STAGE(derived_constituents, run);
    }
    KV_STAGE(layer_addition, run);
    KV_STAGE(segment_addition, run);
    KV_STAGE(layer_subtraction, run);
    KV_STAGE(segment_subtraction, run);
    KV_STAGE(balance_accumulation, run);
    KV_STAGE(end_of_step_update, run);

    KV_STAGE(snapshot_output, run);
    KV_STAGE(waterbody_outputs, run);
    KV_STAGE(time_series_output, run);
    KV_STAGE(withdrawal_output, run);
    KV_STAGE(restart_output, run);
  }
  KV_STAGE(run_termination, run);
}

}  // namespace kv
