// A bare model state of given dimensions, sized by its own allocation only
// (no routine-family set-up), for the tests of the state's array shapes.
#pragma once

#include <memory>

#include "state/model_state.hpp"
#include "support/small_run.hpp"

namespace kvtest {

// Sets every dimension count, derives the constituent axis and sizes the arrays.
inline std::unique_ptr<kv::ModelState> sized_state(const Dimensions& d) {
  auto s = std::make_unique<kv::ModelState>();
  s->WATERBODY_COUNT = d.waterbodies;
  s->BRANCH_COUNT = d.branches;
  s->SEGMENT_COUNT = d.segments;
  s->LAYER_COUNT = d.layers;
  s->TRIBUTARY_COUNT = d.tributaries;
  s->BRANCH_STRUCTURE_MAX = d.structures;
  s->INTERNAL_BARRIER_COUNT = d.barriers;
  s->WITHDRAWAL_COUNT = d.withdrawals;
  s->GATE_COUNT = d.gates;
  s->SPILLWAY_COUNT = d.spillways;
  s->PIPE_COUNT = d.pipes;
  s->PUMP_COUNT = d.pumps;
  s->GENERIC_CONSTITUENT_COUNT = d.generic;
  s->SUSPENDED_SOLIDS_GROUP_COUNT = d.suspended_solids;
  s->ALGAL_GROUP_COUNT = d.algal_groups;
  s->EPIPHYTON_GROUP_COUNT = d.epiphyton_groups;
  s->CBOD_GROUP_COUNT = d.cbod_groups;
  s->DATE_LIST_EXTENT = d.date_list;
  s->derive_constituent_axis();
  s->allocate();
  return s;
}

}  // namespace kvtest
