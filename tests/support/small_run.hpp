// A run of given dimensions, sized as start-up sizes it, for tests that set
// the rest of the state by hand.
#pragma once

#include <memory>

#include "run/run.hpp"
#include "run/stages.hpp"

namespace kvtest {

// The four dimension cards; every count not set is 0, the date lists 1 long.
struct Dimensions {
  int waterbodies = 1;
  int branches = 1;
  int segments = 5;
  int layers = 4;
  int tributaries = 0;
  int structures = 0;  // most outlet structures on one branch
  int barriers = 0;
  int withdrawals = 0;
  int gates = 0;
  int spillways = 0;
  int pipes = 0;
  int pumps = 0;
  int generic = 0;
  int suspended_solids = 0;
  int algal_groups = 0;
  int epiphyton_groups = 0;
  int cbod_groups = 0;
  int date_list = 1;
};

// Sets the dimensions, derives the constituent axis and sizes the state
// (with the set-up calls of the routine families), as start-up stages 2 and 3 do.
inline std::unique_ptr<kv::Run> sized_run(const Dimensions& d) {
  auto run = std::make_unique<kv::Run>();
  kv::ModelState& s = run->state;
  s.WATERBODY_COUNT = d.waterbodies;
  s.BRANCH_COUNT = d.branches;
  s.SEGMENT_COUNT = d.segments;
  s.LAYER_COUNT = d.layers;
  s.TRIBUTARY_COUNT = d.tributaries;
  s.BRANCH_STRUCTURE_MAX = d.structures;
  s.INTERNAL_BARRIER_COUNT = d.barriers;
  s.WITHDRAWAL_COUNT = d.withdrawals;
  s.GATE_COUNT = d.gates;
  s.SPILLWAY_COUNT = d.spillways;
  s.PIPE_COUNT = d.pipes;
  s.PUMP_COUNT = d.pumps;
  s.GENERIC_CONSTITUENT_COUNT = d.generic;
  s.SUSPENDED_SOLIDS_GROUP_COUNT = d.suspended_solids;
  s.ALGAL_GROUP_COUNT = d.algal_groups;
  s.EPIPHYTON_GROUP_COUNT = d.epiphyton_groups;
  s.CBOD_GROUP_COUNT = d.cbod_groups;
  s.DATE_LIST_EXTENT = d.date_list;
  s.derive_constituent_axis();
  kv::state_allocation(*run);
  return run;
}

}  // namespace kvtest
