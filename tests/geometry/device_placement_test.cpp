// Placement of spillways, pipes, gates and pumps on branches and waterbodies.
#include "geometry/device_placement.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "io/errors.hpp"
#include "run/run.hpp"
#include "run/stages.hpp"
#include "support/control_fixture.hpp"
#include "support/model_dir.hpp"
#include "support/small_run.hpp"

namespace kv {
namespace {

// Drives place_devices over one small fixed grid and checks what it leaves in the model state.
// Each test builds a run with grid_run, writes devices into it with put, calls place_devices and
// reads the branch and waterbody numbers back, directly or through arrays. Beside those numbers it
// checks the structure maximum, the tributary and withdrawal flags and the reference waterbody.
// Bad placements must end in ModelStop with one record in kv.err. Cases never share a run, because
// place_devices changes the state it is given.
enum class Kind { Spillway, Pipe, Gate, Pump };

// The grid: waterbody 1 holds branches 1 (segments 2..5) and 2 (8..10),
// waterbody 2 holds branch 3 (13..15). Segments 1, 6, 7, 11, 12 and 16 are
// boundary segments, in no branch. The card's structure maximum is 2.
std::unique_ptr<Run> grid_run(int devices_per_kind) {
  auto run = kvtest::sized_run({.waterbodies = 2,
                                 .branches = 3,
                                 .segments = 16,
                                 .layers = 5,
                                 .structures = 2,
                                 .gates = devices_per_kind,
                                 .spillways = devices_per_kind,
                                 .pipes = devices_per_kind,
                                 .pumps = devices_per_kind,
                                 .date_list = 0});
  ModelState& s = run->state;
  const integer us[] = {2, 8, 13};
  const integer ds[] = {5, 10, 15};
  // The state arrays count from 1 and the local tables from 0, hence jb - 1.
  for (Index jb = 1; jb <= 3; ++jb) {
    s.BR_UPSTREAM_SEGMENT(jb) = us[jb - 1];
    s.BR_DOWNSTREAM_SEGMENT(jb) = ds[jb - 1];
  }
  // A waterbody owns an inclusive range of branch numbers, so a branch is found in it by comparing
  // with both ends.
  s.WB_FIRST_BRANCH(1) = 1;
  s.WB_LAST_BRANCH(1) = 2;
  s.WB_FIRST_BRANCH(2) = 3;
  s.WB_LAST_BRANCH(2) = 3;
  return run;
}

// The arrays of one kind of device.
struct DeviceArrays {
  // Members are references, so writes through them land in the ModelState, which must outlive this
  // object. arrays fills them by position, and six of them share one type, so a swapped pair would
  // still compile.
  bool& present;
  Array<logical, 1>& lateral;
  Array<integer, 1>& up;
  Array<integer, 1>& dn;
  Array<integer, 1>& up_branch;
  Array<integer, 1>& up_waterbody;
  Array<integer, 1>& dn_branch;
  Array<integer, 1>& dn_waterbody;
};

DeviceArrays arrays(ModelState& s, Kind k) {
  switch (k) {
    case Kind::Spillway:
      return {s.SPILLWAYS_PRESENT,    s.SPILLWAY_LATERAL,      s.SPILLWAY_UP_SEGMENT, s.SPILLWAY_DN_SEGMENT,
              s.SPILLWAY_UP_BRANCH,   s.SPILLWAY_UP_WATERBODY, s.SPILLWAY_DN_BRANCH,  s.SPILLWAY_DN_WATERBODY};
    case Kind::Pipe:
      return {s.PIPES_PRESENT,  s.PIPE_LATERAL,      s.PIPE_UP_SEGMENT, s.PIPE_DN_SEGMENT,
              s.PIPE_UP_BRANCH, s.PIPE_UP_WATERBODY, s.PIPE_DN_BRANCH,  s.PIPE_DN_WATERBODY};
    case Kind::Gate:
      return {s.GATES_PRESENT,  s.GATE_LATERAL,      s.GATE_UP_SEGMENT, s.GATE_DN_SEGMENT,
              s.GATE_UP_BRANCH, s.GATE_UP_WATERBODY, s.GATE_DN_BRANCH,  s.GATE_DN_WATERBODY};
    // Pumps leave the switch and use the return below it, which gives every path a value. A new
    // Kind needs its own case, or it would get the pump arrays.
    case Kind::Pump:
      break;
  }
  return {s.PUMPS_PRESENT,  s.PUMP_LATERAL,      s.PUMP_UP_SEGMENT, s.PUMP_DN_SEGMENT,
          s.PUMP_UP_BRANCH, s.PUMP_UP_WATERBODY, s.PUMP_DN_BRANCH,  s.PUMP_DN_WATERBODY};
}

// Device d of kind k, present, lateral or set "    DOWN".
void put(ModelState& s, Kind k, Index d, bool lateral, integer up, integer dn) {
  DeviceArrays a = arrays(s, k);
  // The flag belongs to the whole kind, not to device d, so setting it for one device switches on
  // the others of that kind too.
  a.present = true;
  a.lateral(d) = lateral;
  a.up(d) = up;
  a.dn(d) = dn;
}

TEST(DevicePlacement, EachDeviceFindsItsBranchesAndWaterbodiesAndSwitchesOnItsEntries) {
  struct Case {
    const char* what;
    Kind kind;
    bool lateral;
    integer up, dn;
    integer up_branch, up_waterbody, dn_branch, dn_waterbody;
    int raise;
    bool tributaries;
  };
  // A downstream segment of 0 means out of the model and gives branch 0, waterbody 0 and no
  // tributaries. Only a DOWN device on the last segment of its branch raises the maximum: the gate
  // at 5 ends branch 1 (2..5), so 2 becomes 3, while the lateral pump at 5 and the DOWN pipe at 8,
  // the first segment of branch 2, leave it at 2.
  const Case cases[] = {
      {"lateral spillway out of the model", Kind::Spillway, true, 3, 0, 1, 1, 0, 0, 0, false},
      {"lateral pipe into branch 2", Kind::Pipe, true, 4, 9, 1, 1, 2, 1, 0, true},
      {"lateral pump at a branch end", Kind::Pump, true, 5, 13, 1, 1, 3, 2, 0, true},
      {"DOWN gate at the end of branch 1 into branch 2", Kind::Gate, false, 5, 8, 1, 1, 2, 1, 1, true},
      {"DOWN pump inside branch 1 into waterbody 2", Kind::Pump, false, 3, 14, 1, 1, 3, 2, 0, true},
      {"DOWN spillway at the end of branch 3 out of the model", Kind::Spillway, false, 15, 0, 3, 2, 0, 0, 1, false},
      {"DOWN pipe at the start of branch 2", Kind::Pipe, false, 8, 2, 2, 1, 1, 1, 0, true},
  };
  for (const Case& c : cases) {
    auto run = grid_run(1);
    ModelState& s = run->state;
    put(s, c.kind, 1, c.lateral, c.up, c.dn);
    place_devices(*run);
    const DeviceArrays a = arrays(s, c.kind);
    EXPECT_EQ(a.up_branch(1), c.up_branch) << c.what;
    EXPECT_EQ(a.up_waterbody(1), c.up_waterbody) << c.what;
    EXPECT_EQ(a.dn_branch(1), c.dn_branch) << c.what;
    EXPECT_EQ(a.dn_waterbody(1), c.dn_waterbody) << c.what;
    EXPECT_EQ(s.BRANCH_STRUCTURE_MAX, 2 + c.raise) << c.what;
    EXPECT_EQ(s.TRIBUTARIES_PRESENT, c.tributaries) << c.what;
    // Every device can take its water through an outflow entry.
    EXPECT_TRUE(s.WITHDRAWALS_PRESENT) << c.what;
  }
}

TEST(DevicePlacement, DevicesAtBranchEndsRaiseTheStructureMaximumOnceEach) {
  auto run = grid_run(2);
  ModelState& s = run->state;
  // At the ends of two different branches: +2.
  put(s, Kind::Spillway, 1, false, 5, 8);
  put(s, Kind::Pump, 1, false, 10, 0);
  // A second device at the end of branch 1: +1 more.
  put(s, Kind::Gate, 1, false, 5, 0);
  // Not raising: "    DOWN" inside a branch, and lateral at a branch end.
  put(s, Kind::Gate, 2, false, 4, 0);
  put(s, Kind::Pipe, 1, true, 15, 0);
  put(s, Kind::Pipe, 2, true, 10, 13);
  put(s, Kind::Spillway, 2, false, 14, 0);
  put(s, Kind::Pump, 2, true, 2, 0);
  place_devices(*run);
  // The rise counts devices, not branches: segment 5 has two DOWN devices and segment 10 has one,
  // so 2 becomes 5 although only two branches are involved.
  EXPECT_EQ(s.BRANCH_STRUCTURE_MAX, 2 + 3);
  EXPECT_TRUE(s.TRIBUTARIES_PRESENT);
  EXPECT_TRUE(s.WITHDRAWALS_PRESENT);
  EXPECT_EQ(s.PUMP_UP_BRANCH(1), 2);
  // Pipe 2 discharges into segment 13, which is in branch 3 and so in waterbody 2.
  EXPECT_EQ(s.PIPE_DN_WATERBODY(2), 2);
  EXPECT_EQ(s.GATE_UP_BRANCH(2), 1);
}

TEST(DevicePlacement, AKindWithoutItsPresenceFlagIsSkipped) {
  auto run = grid_run(1);
  ModelState& s = run->state;
  put(s, Kind::Gate, 1, false, 5, 8);
  // Must follow put, which sets the flag. The gate's data stay valid and would otherwise raise the
  // maximum to 3, so the unchanged values below show that the flag alone decides.
  s.GATES_PRESENT = false;
  place_devices(*run);
  EXPECT_EQ(s.GATE_UP_BRANCH(1), 0);
  EXPECT_EQ(s.GATE_DN_BRANCH(1), 0);
  EXPECT_EQ(s.BRANCH_STRUCTURE_MAX, 2);
  EXPECT_FALSE(s.TRIBUTARIES_PRESENT);
  EXPECT_FALSE(s.WITHDRAWALS_PRESENT);
}

TEST(DevicePlacement, ReferenceWaterbodyIsTheWaterbodyOfTheFixedInflowBranch) {
  struct Case {
    integer fixed_inflow_branch;
    integer before;
    integer after;
  };
  // Branch 3 gives waterbody 2 and branch 2 gives waterbody 1. The numbers 0, 4 and -1 are outside
  // branches 1 to 3, so the earlier reference waterbody must survive.
  const Case cases[] = {{3, 0, 2}, {2, 0, 1}, {0, 1, 1}, {4, 1, 1}, {-1, 2, 2}};
  for (const Case& c : cases) {
    // With no devices at all, the reference waterbody must still be set.
    auto run = grid_run(0);
    ModelState& s = run->state;
    s.FIXED_INFLOW_BRANCH = c.fixed_inflow_branch;
    s.REFERENCE_WATERBODY = c.before;
    place_devices(*run);
    EXPECT_EQ(s.REFERENCE_WATERBODY, c.after) << c.fixed_inflow_branch;
  }
}

TEST(DevicePlacement, ADeviceSegmentInNoBranchStopsThroughTheErrorFile) {
  struct Case {
    Kind kind;
    Index device;
    integer up, dn;
    const char* record;
  };
  // The bad segments are a boundary between branches (6), the last boundary (16), one past the
  // grid (20) and a negative one (-2). Zero is an error upstream, though downstream it is allowed.
  const Case cases[] = {
      {Kind::Gate, 1, 6, 8, "Gate 1: its upstream segment 6 lies in no branch"},
      {Kind::Spillway, 2, 20, 0, "Spillway 2: its upstream segment 20 lies in no branch"},
      {Kind::Pump, 2, 3, 16, "Pump 2: its downstream segment 16 lies in no branch"},
      {Kind::Pipe, 1, 3, -2, "Pipe 1: its downstream segment -2 lies in no branch"},
      {Kind::Gate, 2, 0, 9, "Gate 2: its upstream segment 0 lies in no branch"},
  };
  for (const Case& c : cases) {
    // Made afresh for each case, so that kv.err can be compared whole with a single record.
    kvtest::ModelDir dir("devicesegment");
    kvtest::InDirectory here(dir.path());
    auto run = grid_run(2);
    ModelState& s = run->state;
    // Device 1 of the kind well placed where the case is about device 2.
    if (c.device == 2) put(s, c.kind, 1, true, 3, 0);
    put(s, c.kind, c.device, false, c.up, c.dn);
    EXPECT_THROW(place_devices(*run), ModelStop) << c.record;
    EXPECT_EQ(dir.read("kv.err"), std::string(c.record) + "\n");
    EXPECT_EQ(s.BRANCH_STRUCTURE_MAX, 2) << c.record;
  }
}

TEST(DevicePlacement, ABranchInNoWaterbodyStopsThroughTheErrorFile) {
  kvtest::ModelDir dir("devicewaterbody");
  kvtest::InDirectory here(dir.path());
  auto run = grid_run(1);
  ModelState& s = run->state;
  s.WB_LAST_BRANCH(2) = 2;  // waterbody 2 no longer holds branch 3
  s.WB_FIRST_BRANCH(2) = 2;
  // Waterbody 1 now holds branch 1 and waterbody 2 holds branch 2, leaving branch 3 in neither.
  // Its segments 13..15 are unchanged, so segment 14 still finds branch 3 and only the waterbody
  // lookup fails. The upstream segment 3 resolves fully, which makes the record name the
  // downstream side.
  s.WB_LAST_BRANCH(1) = 1;
  put(s, Kind::Pump, 1, true, 3, 14);
  EXPECT_THROW(place_devices(*run), ModelStop);
  EXPECT_EQ(dir.read("kv.err"),
            "Pump 1: the branch of its downstream segment 14, branch 3, lies in no waterbody\n");
}

}  // namespace
}  // namespace kv
