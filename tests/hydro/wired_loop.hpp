// The time loop of the program with the hydrodynamic stages wired in, for
// the whole-run tests of the hydrodynamics before the frame calls them: the
// same step body in the same order (src/run/time_loop.cpp), its two
// hydrodynamic passes running the routines of src/hydro with the current
// position set as the step body will set it (waterbody, surface layer,
// branch, its first active and last segment). The frame's own
// stubs call nothing yet, until the hydrodynamics are wired into the step.
#pragma once

#include <functional>

#include "hydro/hydrodynamics.hpp"
#include "run/run.hpp"
#include "run/stages.hpp"

namespace kvtest {

template <class Stage>
void wired_for_each_branch(kv::Run& run, Stage&& stage) {
  kv::ModelState& s = run.state;
  for (kv::integer jw = 1; jw <= s.WATERBODY_COUNT; ++jw) {
    s.WATERBODY_INDEX = jw;
    s.SURFACE_LAYER = s.KT(jw);
    for (kv::integer jb = s.WB_FIRST_BRANCH(jw); jb <= s.WB_LAST_BRANCH(jw); ++jb) {
      s.BRANCH_INDEX = jb;
      s.BRANCH_FIRST_SEGMENT = s.CUS(jb);
      s.BRANCH_LAST_SEGMENT = s.BR_DOWNSTREAM_SEGMENT(jb);
      stage(run);
    }
  }
}

inline void wired_hydrodynamic_passes(kv::Run& run) {
  wired_for_each_branch(run, [](kv::Run& r) {
    kv::branch_end_columns(r);
    kv::hydro::pressure_wind_friction(r);
    kv::hydro::vertical_eddy_viscosity(r);
    kv::hydro::horizontal_momentum_explicit(r);
  });
  wired_for_each_branch(run, [](kv::Run& r) {
    kv::hydro::water_surface_solution(r);
    kv::hydro::boundary_update_after_surface(r);
    kv::hydro::velocity_update(r);
  });
}

// Runs the loop to the end day; after_step sees the state after every
// accepted step.
inline void wired_time_loop(kv::Run& run, const std::function<void(const kv::ModelState&)>& after_step = {}) {
  kv::ModelState& s = run.state;
  while (!kv::time_loop_head(run)) {
    do {
      kv::hydraulic_devices(run);
      wired_hydrodynamic_passes(run);
    } while (!kv::timestep_control(run));
    kv::surface_heat_and_ice(run);
    kv::temperature_sources_and_transport(run);
    if (s.CONSTITUENTS_ON) {
      kv::constituent_kinetics(run);
      kv::constituent_transport(run);
      if (s.DERIVED_ON) kv::derived_constituents(run);
    }
    kv::layer_and_segment_changes(run);
    kv::balance_accumulation(run);
    kv::end_of_step_update(run);
    kv::snapshot_output(run);
    kv::waterbody_outputs(run);
    kv::time_series_output(run);
    kv::withdrawal_output(run);
    kv::restart_output(run);
    if (after_step) after_step(s);
  }
  kv::run_termination(run);
}

}  // namespace kvtest
