// The last start-up step before the initial state: the outlet-structure arrays
// sized with the structure maximum that includes the devices, the card lists
// moved into them, the constituent lists of the simulated, inflow-file and
// output constituents, and the run stamp of title line 11.
#include <string>
#include <string_view>

#include "run/stages.hpp"
#include "io/clock.hpp"
#include "io/record.hpp"
#include "run/run.hpp"

namespace kv {

namespace {

// Sized with BRANCH_STRUCTURE_MAX as the device placement left it: every
// branch has room for its card structures and for the devices that may become
// structures of the branch in a step.
void size_structure_arrays(ModelState& s) {
  const integer n = s.BRANCH_STRUCTURE_MAX;
  const integer nb = s.BRANCH_COUNT;
  s.STRUCTURE_ELEVATION.resize(n, nb);
  s.STRUCTURE_WIDTH.resize(n, nb);
  s.QSTR.resize(n, nb);
  s.STRUCTURE_TOP_LIMIT_LAYER.resize(n, nb);
  s.STRUCTURE_BOTTOM_LIMIT_LAYER.resize(n, nb);
  s.STRUCTURE_SINK_TYPE.resize(n, nb);
  s.STRUCTURE_POINT_SINK.resize(n, nb);
  s.STRUCTURE_LAYER_WEIGHT.resize(s.LAYER_COUNT);
}

// The structure count of a branch is read from the control file; the card
// lists hold no more structures per branch than the dimension card allowed.
void check_structure_counts(Run& run) {
  const ModelState& s = run.state;
  const Index card_max = s.BRANCH_STRUCTURE_VALUE_A.extent(0);
  for (Index jb = 1; jb <= s.BRANCH_COUNT; ++jb) {
    const integer count = s.BRANCH_STRUCTURE_COUNT(jb);
    if (count >= 0 && count <= card_max) continue;
    io::write_record(run.diagnostics.error(), io::layout("(A,I0,A,I0,A,I0,A)"),
                     {"Branch ", jb, ": ", count, " outlet structures, outside 0 to ", card_max,
                      " (the most structures on one branch of the dimension card)"});
    run.diagnostics.fatal_stop("outlet-structure count out of range");
  }
}

// The card values of each branch's structures move into the structure arrays;
// the slots above a branch's card count are left for the devices.
void move_card_structures(ModelState& s) {
  for (Index jb = 1; jb <= s.BRANCH_COUNT; ++jb) {
    for (Index js = 1; js <= s.BRANCH_STRUCTURE_COUNT(jb); ++js) {
      s.STRUCTURE_ELEVATION(js, jb) = s.BRANCH_STRUCTURE_VALUE_A(js, jb);
      s.STRUCTURE_TOP_LIMIT_LAYER(js, jb) = s.BRANCH_STRUCTURE_INDEX_A(js, jb);
      s.STRUCTURE_BOTTOM_LIMIT_LAYER(js, jb) = s.BRANCH_STRUCTURE_INDEX_B(js, jb);
      s.STRUCTURE_WIDTH(js, jb) = s.BRANCH_STRUCTURE_VALUE_B(js, jb);
      s.STRUCTURE_SINK_TYPE(js, jb) = s.BRANCH_STRUCTURE_SWITCH_A(js, jb);
    }
  }
  for (Index jb = 1; jb <= s.BRANCH_COUNT; ++jb)
    for (Index js = 1; js <= s.BRANCH_STRUCTURE_MAX; ++js)
      s.STRUCTURE_POINT_SINK(js, jb) = s.STRUCTURE_SINK_TYPE(js, jb) == "   POINT";

  // The card lists are not needed any more; the interpolation list stays
  // behind STRUCTURE_INTERPOLATE.
  s.BRANCH_STRUCTURE_VALUE_A.resize(0, 0);
  s.BRANCH_STRUCTURE_INDEX_B.resize(0, 0);
  s.BRANCH_STRUCTURE_INDEX_A.resize(0, 0);
  s.BRANCH_STRUCTURE_VALUE_B.resize(0, 0);
  s.BRANCH_STRUCTURE_SWITCH_A.resize(0, 0);
}

// Appends c to column `column` of a per-branch (or per-tributary, per-
// waterbody) list whose count is `count`.
void append(Array<integer, 2>& list, integer& count, Index column, integer c) {
  count += 1;
  list(count, column) = c;
}

// The constituents simulated, those given in each inflow family's files of
// each branch and each tributary, and the derived constituents and kinetic
// fluxes written per waterbody, all ascending. Each branch keeps its own list
// for each inflow family, so a branch whose files give other constituents than
// another branch's reads its values as its own constituents.
void build_constituent_lists(ModelState& s) {
  s.ACTIVE_CONSTITUENT_COUNT = 0;
  s.BRANCH_INFLOW_ACTIVE_CONSTITUENT_COUNT.fill(0);
  s.DISTRIBUTED_TRIBUTARY_ACTIVE_CONSTITUENT_COUNT.fill(0);
  s.PRECIPITATION_ACTIVE_CONSTITUENT_COUNT.fill(0);
  s.TRIBUTARY_ACTIVE_CONSTITUENT_COUNT.fill(0);
  s.WATERBODY_ACTIVE_OUTPUT_COUNT.fill(0);
  s.KINETIC_FLUX_OUTPUT_COUNT.fill(0);

  constexpr std::string_view on = "      ON";
  for (integer c = 1; c <= s.CONSTITUENT_COUNT; ++c) {
    if (s.CONSTITUENT_SWITCH(c) == on) {
      s.ACTIVE_CONSTITUENT_COUNT += 1;
      s.ACTIVE_CONSTITUENT_LIST(s.ACTIVE_CONSTITUENT_COUNT) = c;
    }
    for (Index jb = 1; jb <= s.BRANCH_COUNT; ++jb) {
      if (s.CONSTITUENT_BRANCH_SWITCH_A(c, jb) == on)
        append(s.BRANCH_INFLOW_CONSTITUENT_LIST, s.BRANCH_INFLOW_ACTIVE_CONSTITUENT_COUNT(jb), jb, c);
      if (s.CONSTITUENT_BRANCH_SWITCH_B(c, jb) == on)
        append(s.DISTRIBUTED_CONSTITUENT_LIST, s.DISTRIBUTED_TRIBUTARY_ACTIVE_CONSTITUENT_COUNT(jb), jb, c);
      if (s.CONSTITUENT_BRANCH_SWITCH_C(c, jb) == on)
        append(s.PRECIPITATION_CONSTITUENT_LIST, s.PRECIPITATION_ACTIVE_CONSTITUENT_COUNT(jb), jb, c);
    }
    for (Index t = 1; t <= s.TRIBUTARY_COUNT; ++t)
      if (s.CONSTITUENT_TRIBUTARY_SWITCH(c, t) == on)
        append(s.TRIBUTARY_CONSTITUENT_TABLE, s.TRIBUTARY_ACTIVE_CONSTITUENT_COUNT(t), t, c);
  }
  for (Index w = 1; w <= s.WATERBODY_COUNT; ++w) {
    for (integer d = 1; d <= s.DERIVED_CONSTITUENT_COUNT; ++d)
      if (s.DERIVED_WATERBODY_SWITCH(d, w) == on)
        append(s.DERIVED_OUTPUT_LIST, s.WATERBODY_ACTIVE_OUTPUT_COUNT(w), w, d);
    for (integer f = 1; f <= s.KINETIC_FLUX_COUNT; ++f)
      if (s.KINETIC_FLUX_WATERBODY_SWITCH(f, w) == on)
        append(s.KINETIC_FLUX_OUTPUT_LIST, s.KINETIC_FLUX_OUTPUT_COUNT(w), w, f);
  }
}

// Title line 11 from the wall clock: "Model run at hh:mm:ss on mm/dd/yy", or
// "Model restarted at ..." on a continued run, blank-padded to 72.
void stamp_run(ModelState& s) {
  const io::WallTime now = io::clock().now();
  const std::string date = io::date_text(now);  // ccyymmdd
  const std::string time = io::time_text(now);  // hhmmss.sss
  s.RUN_DATE_VALUES(1) = date;
  s.RUN_DATE_VALUES(2) = time;

  const std::string_view d = s.RUN_DATE_VALUES(1).view();
  const std::string_view t = s.RUN_DATE_VALUES(2).view();
  const io::Layout& stamp = io::layout("(A,A2,\":\",A2,\":\",A2,\" on \",A2,\"/\",A2,\"/\",A2)");
  io::write_text(s.TITLE(11), stamp,
             {s.RESTART_IN ? "Model restarted at " : "Model run at ", t.substr(0, 2), t.substr(2, 2), t.substr(4, 2),
              d.substr(4, 2), d.substr(6, 2), d.substr(2, 2)});
}

}  // namespace

void late_setup(Run& run) {
  ModelState& s = run.state;
  check_structure_counts(run);
  size_structure_arrays(s);
  s.QSTR.fill(0.0);
  move_card_structures(s);

  if (s.CONSTITUENTS_ON) build_constituent_lists(s);

  s.DEGREE_C_TEXT = std::string_view("\xF8" "C", 2);
  s.ESCAPE_CHAR = std::string_view("\x1B", 1);
  stamp_run(s);
}

}  // namespace kv
