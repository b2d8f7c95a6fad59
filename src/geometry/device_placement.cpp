#include "geometry/device_placement.hpp"

#include <string>

#include "io/record.hpp"
#include "run/run.hpp"

namespace kv {

namespace {

// One kind of device: its presence flag, placement flags, card segments and
// the branch and waterbody results.
struct DeviceKind {
  const char* name;
  bool present;
  integer count;
  const Array<logical, 1>& lateral;
  const Array<integer, 1>& up_segment;
  const Array<integer, 1>& dn_segment;
  Array<integer, 1>& up_branch;
  Array<integer, 1>& up_waterbody;
  Array<integer, 1>& dn_branch;
  Array<integer, 1>& dn_waterbody;
};

// The first branch whose segment range holds the segment; 0 when none does.
integer branch_of_segment(const ModelState& s, integer segment) {
  for (integer jb = 1; jb <= s.BRANCH_COUNT; ++jb)
    if (s.BR_UPSTREAM_SEGMENT(jb) <= segment && segment <= s.BR_DOWNSTREAM_SEGMENT(jb)) return jb;
  return 0;
}

// The first waterbody whose branch range holds the branch; 0 when none does.
integer waterbody_of_branch(const ModelState& s, integer branch) {
  for (integer jw = 1; jw <= s.WATERBODY_COUNT; ++jw)
    if (s.WB_FIRST_BRANCH(jw) <= branch && branch <= s.WB_LAST_BRANCH(jw)) return jw;
  return 0;
}

[[noreturn]] void refuse_segment(Run& run, const DeviceKind& kind, integer device, const char* end, integer segment) {
  io::write_record(run.diagnostics.error(), io::layout("(2A,I0,3A,I0,A)"),
                   {kind.name, " ", device, ": its ", end, " segment ", segment, " lies in no branch"});
  run.diagnostics.fatal_stop("device segment in no branch");
}

[[noreturn]] void refuse_branch(Run& run, const DeviceKind& kind, integer device, const char* end, integer segment,
                                integer branch) {
  io::write_record(run.diagnostics.error(), io::layout("(2A,I0,3A,I0,A,I0,A)"),
                   {kind.name, " ", device, ": the branch of its ", end, " segment ", segment, ", branch ", branch,
                    ", lies in no waterbody"});
  run.diagnostics.fatal_stop("device branch in no waterbody");
}

// Branch and waterbody of one end of a device; a segment outside every branch
// would send the later stages past the branch tables, so it stops the run.
void locate(Run& run, const DeviceKind& kind, integer device, const char* end, integer segment, integer& branch,
            integer& waterbody) {
  const ModelState& s = run.state;
  branch = branch_of_segment(s, segment);
  if (branch == 0) refuse_segment(run, kind, device, end, segment);
  waterbody = waterbody_of_branch(s, branch);
  if (waterbody == 0) refuse_branch(run, kind, device, end, segment, branch);
}

void place_kind(Run& run, DeviceKind kind) {
  if (!kind.present) return;
  ModelState& s = run.state;
  // Any device may take its water through an outflow entry: a lateral one
  // always, a "    DOWN" one whenever it does not act as an outlet structure
  // (not at the last segment of its branch, a head-boundary end, reverse flow).
  s.WITHDRAWALS_PRESENT = true;
  for (integer d = 1; d <= kind.count; ++d) {
    const integer up = kind.up_segment(d);
    const integer dn = kind.dn_segment(d);
    // A device that delivers into a segment needs the inflow entries, whatever
    // its placement, or its water would be lost.
    if (dn != 0) s.TRIBUTARIES_PRESENT = true;

    integer& up_branch = kind.up_branch(d);
    locate(run, kind, d, "upstream", up, up_branch, kind.up_waterbody(d));
    // A "    DOWN" device at the last segment of its branch may act as one more
    // outlet structure of that branch.
    if (!kind.lateral(d) && up == s.BR_DOWNSTREAM_SEGMENT(up_branch)) s.BRANCH_STRUCTURE_MAX += 1;

    if (dn != 0) locate(run, kind, d, "downstream", dn, kind.dn_branch(d), kind.dn_waterbody(d));
  }
}

}  // namespace

void place_devices(Run& run) {
  ModelState& s = run.state;
  place_kind(run, {"Spillway", s.SPILLWAYS_PRESENT, s.SPILLWAY_COUNT, s.SPILLWAY_LATERAL, s.SPILLWAY_UP_SEGMENT,
                   s.SPILLWAY_DN_SEGMENT, s.SPILLWAY_UP_BRANCH, s.SPILLWAY_UP_WATERBODY, s.SPILLWAY_DN_BRANCH,
                   s.SPILLWAY_DN_WATERBODY});
  place_kind(run, {"Pipe", s.PIPES_PRESENT, s.PIPE_COUNT, s.PIPE_LATERAL, s.PIPE_UP_SEGMENT, s.PIPE_DN_SEGMENT,
                   s.PIPE_UP_BRANCH, s.PIPE_UP_WATERBODY, s.PIPE_DN_BRANCH, s.PIPE_DN_WATERBODY});
  place_kind(run, {"Gate", s.GATES_PRESENT, s.GATE_COUNT, s.GATE_LATERAL, s.GATE_UP_SEGMENT, s.GATE_DN_SEGMENT,
                   s.GATE_UP_BRANCH, s.GATE_UP_WATERBODY, s.GATE_DN_BRANCH, s.GATE_DN_WATERBODY});
  place_kind(run, {"Pump", s.PUMPS_PRESENT, s.PUMP_COUNT, s.PUMP_LATERAL, s.PUMP_UP_SEGMENT, s.PUMP_DN_SEGMENT,
                   s.PUMP_UP_BRANCH, s.PUMP_UP_WATERBODY, s.PUMP_DN_BRANCH, s.PUMP_DN_WATERBODY});

  if (s.FIXED_INFLOW_BRANCH >= 1 && s.FIXED_INFLOW_BRANCH <= s.BRANCH_COUNT) {
    const integer jw = waterbody_of_branch(s, s.FIXED_INFLOW_BRANCH);
    if (jw != 0) s.REFERENCE_WATERBODY = jw;
  }
}

}  // namespace kv
