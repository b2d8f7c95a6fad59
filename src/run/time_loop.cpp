// The time loop: one pass per model time step, in the fixed order of the step
// body. A step rejected by the time-step control runs the body again from the
// re-entry point with the shortened step; the head is not run again. Every
// stage runs with its name recorded in the run, so that an unexpected failure
// names the stage it came from.
#include <initializer_list>

#include "run/run.hpp"
#include "run/stages.hpp"

namespace kv {

namespace {

struct NamedStage {
  const char* name;
  void (*body)(Run&);
};
#define KV_NAMED(STAGE) NamedStage{#STAGE, ::kv::STAGE}

// Runs the stages in order for every branch of every waterbody, setting the
// current position before each stage: a stage may move it (a join service
// sets its own branch), and the next stage of the same branch still finds its
// waterbody, branch, first and last segment and surface layer.
void for_each_branch(Run& run, std::initializer_list<NamedStage> stages) {
  ModelState& s = run.state;
  for (integer jw = 1; jw <= s.WATERBODY_COUNT; ++jw) {
    for (integer jb = s.WB_FIRST_BRANCH(jw); jb <= s.WB_LAST_BRANCH(jw); ++jb) {
      for (const NamedStage& stage : stages) {
        s.set_branch_position(jw, jb);
        run.stage = stage.name;
        stage.body(run);
      }
    }
  }
}

}  // namespace

void hydrodynamic_passes(Run& run) {
  for_each_branch(run, {KV_NAMED(branch_end_columns), KV_NAMED(pressure_wind_friction),
                        KV_NAMED(vertical_eddy_viscosity), KV_NAMED(horizontal_momentum_explicit)});
  for_each_branch(run, {KV_NAMED(water_surface_solution), KV_NAMED(boundary_update_after_surface),
                        KV_NAMED(velocity_update)});
}

bool time_step(Run& run) {
  ModelState& s = run.state;
  if (KV_STAGE(time_loop_head, run)) return false;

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
  KV_STAGE(layer_and_segment_changes, run);
  // The end of step sums the constituent masses as it updates the cells.
  s.MASS_SUMS_AT_END_OF_STEP = true;
  KV_STAGE(balance_accumulation, run);
  KV_STAGE(end_of_step_update, run);

  KV_STAGE(snapshot_output, run);
  KV_STAGE(waterbody_outputs, run);
  KV_STAGE(time_series_output, run);
  KV_STAGE(withdrawal_output, run);
  KV_STAGE(restart_output, run);
  return true;
}

void time_loop(Run& run) {
  while (time_step(run)) {
  }
  KV_STAGE(run_termination, run);
}

}  // namespace kv
