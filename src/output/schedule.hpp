// The output schedule: every output written while the run advances (the
// per-waterbody snapshot, profile, spreadsheet, vector, contour, grid and
// console outputs, and the model's time series, withdrawal outputs and restart
// files) is timed by one record of the same form and one rule.
//
// A record has an on flag, a list of dates with a list of intervals (entry j is
// the interval used from date j on), the next output day and the index of the
// list entry in force. The rule, applied once per completed step:
//   - off: never due;
//   - due when the model day has reached the next output day, or the listed
//     date after the entry in force (a date past the end of the list is never
//     reached);
//   - on reaching that listed date the index moves on by one and the next day
//     restarts from the date; in every case the next day then moves on by the
//     interval of the entry in force, counted from the old next day (not from
//     the model day), so a step longer than the interval writes at every step
//     until the next day has caught up.
#pragma once

#include "state/model_state.hpp"

namespace kv::output {

// One output's schedule record: views onto the state items that hold it.
struct Schedule {
  bool on;
  ArrayRef<real, 1> dates;
  ArrayRef<real, 1> intervals;
  real& next;
  integer& index;
};

// The due test and advance: true when the output is to be written now, in
// which case the next day and index have been moved on. Changes nothing when
// the answer is no. An index that names no entry of the lists (possible only
// from a damaged restart file) has no interval in force: never due.
bool due(const Schedule& schedule, real jday);

// The records of the ten outputs (per waterbody jw for the first seven).
Schedule snapshot_schedule(ModelState& s, Index jw);
Schedule screen_schedule(ModelState& s, Index jw);
Schedule profile_schedule(ModelState& s, Index jw);
Schedule spreadsheet_schedule(ModelState& s, Index jw);
Schedule vector_schedule(ModelState& s, Index jw);
Schedule contour_schedule(ModelState& s, Index jw);
Schedule grid_schedule(ModelState& s, Index jw);
Schedule time_series_schedule(ModelState& s);
Schedule withdrawal_output_schedule(ModelState& s);
Schedule restart_schedule(ModelState& s);

}  // namespace kv::output
