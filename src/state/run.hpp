// Everything one simulation run holds: the model state, its open files and the
// two diagnostic files. Every stage of the run works on one Run.
#pragma once

#include "io/diagnostics.hpp"
#include "io/files.hpp"
#include "state/model_state.hpp"

namespace kv {

struct Run {
  ModelState state;
  io::UnitRegistry units;
  io::Diagnostics diagnostics{units, state.WARNING_WRITTEN};

  Run() = default;
  Run(const Run&) = delete;
  Run& operator=(const Run&) = delete;
};

}  // namespace kv
