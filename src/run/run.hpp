// Everything one simulation run holds: the model state, its open files and the
// two diagnostic files. Every stage of the run works on one Run.
#pragma once

#include "io/diagnostics.hpp"
#include "io/files.hpp"
#include "state/model_state.hpp"

#include <memory>

namespace kv {

// The private work data of a routine family (the time-varying inputs, the
// transport, the kinetics, the joins, the hydrodynamics, the pipes), held with
// the run that owns it and created by the family's own set-up call.
struct FamilyData {
  virtual ~FamilyData() = default;
};

struct Run {
  ModelState state;
  io::UnitRegistry units;
  io::Diagnostics diagnostics{units, state.WARNING_WRITTEN};
  std::unique_ptr<FamilyData> time_varying_inputs;
  std::unique_ptr<FamilyData> pipes;
  std::unique_ptr<FamilyData> kinetics;
  std::unique_ptr<FamilyData> transport;
  // The stage the frame is running, named when an unexpected failure ends the run.
  const char* stage = "start-up";
  std::unique_ptr<FamilyData> joins;
  std::unique_ptr<FamilyData> hydrodynamics;
  // The light's attenuation over each cell, kept for the stages that form
  // the same one (the penetrating radiation, the algae's light).
  std::unique_ptr<FamilyData> light_attenuations;
  // A continued run: the restart file's values held from its reading until
  // the end of the start-up restores them.
  std::unique_ptr<FamilyData> restart_values;

  Run() = default;
  Run(const Run&) = delete;
  Run& operator=(const Run&) = delete;
};

}  // namespace kv

// Runs a stage of the frame with its name recorded in the run; gives the
// stage's result.
#define KV_STAGE(STAGE, RUN) ((RUN).stage = #STAGE, ::kv::STAGE(RUN))
