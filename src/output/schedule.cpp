/*
 * Decides when an output is to be written and moves its schedule on in the same call. A builder
 * gathers the flag, lists, next day and index of one output from the model state into a record,
 * and the test works on that record alone. The next day and the index are references, so a
 * positive answer changes the model state at once. Ask once per output and step: a second call may
 * consume another interval.
 */
#include "output/schedule.hpp"

namespace kv::output {

bool due(const Schedule& r, real jday) {
  if (!r.on) return false;
  // The shorter list sets the limit, so an entry counts only if it has both a date and an
  // interval.
  const Index entries = r.dates.extent(0) < r.intervals.extent(0) ? r.dates.extent(0) : r.intervals.extent(0);
  const Index i = r.index;
  if (i < 1 || i > entries) return false;

  const bool by_interval = jday >= r.next;
  // The bound is tested first so that the date after the last entry is not read.
  const bool by_list = i + 1 <= entries && jday >= r.dates(i + 1);
  if (!by_interval && !by_list) return false;

  // One entry is taken per call. With dates 1 and 100, intervals 5 and 10, index 1 and next day
  // 101, day 100.2 gives index 2 and next day 100 + 10 = 110.
  if (by_list) {
    r.index = static_cast<integer>(i + 1);
    r.next = r.dates(i + 1);
  }
  r.next = r.next + r.intervals(r.index);
  return true;
}

Schedule snapshot_schedule(ModelState& s, Index jw) {
  return {s.SNAPSHOT_ON(jw), s.SNAPSHOT_DATES.plane(jw), s.SNAPSHOT_FREQUENCY.plane(jw), s.SNAPSHOT_NEXT_DATE(jw),
          s.SNAPSHOT_DATE_INDEX(jw)};
}

Schedule screen_schedule(ModelState& s, Index jw) {
  return {s.SCREEN_OUTPUT_ON(jw), s.SCREEN_OUTPUT_DATES.plane(jw), s.SCREEN_OUTPUT_FREQUENCY.plane(jw),
          s.SCREEN_NEXT_DATE(jw), s.SCREEN_DATE_INDEX(jw)};
}

Schedule profile_schedule(ModelState& s, Index jw) {
  return {s.PROFILE_ON(jw), s.PROFILE_DATES.plane(jw), s.PROFILE_FREQUENCY.plane(jw), s.PROFILE_NEXT_DATE(jw),
          s.PROFILE_DATE_INDEX(jw)};
}

Schedule spreadsheet_schedule(ModelState& s, Index jw) {
  return {s.SPREADSHEET_ON(jw), s.SPREADSHEET_DATES.plane(jw), s.SPREADSHEET_FREQUENCY.plane(jw),
          s.SPREADSHEET_NEXT_DATE(jw), s.SPREADSHEET_DATE_INDEX(jw)};
}

// The lists are the PLOT items, while the flag, next day and index are the VECTOR ones.
Schedule vector_schedule(ModelState& s, Index jw) {
  return {s.VECTOR_ON(jw), s.PLOT_DATES.plane(jw), s.PLOT_FREQUENCY.plane(jw), s.VECTOR_NEXT_DATE(jw),
          s.VECTOR_DATE_INDEX(jw)};
}

Schedule contour_schedule(ModelState& s, Index jw) {
  return {s.CONTOUR_ON(jw), s.CONTOUR_DATES.plane(jw), s.CONTOUR_FREQUENCY.plane(jw), s.CONTOUR_NEXT_DATE(jw),
          s.CONTOUR_DATE_INDEX(jw)};
}

Schedule grid_schedule(ModelState& s, Index jw) {
  return {s.GRID_TEXT_ON(jw), s.GRID_TEXT_DATES.plane(jw), s.GRID_TEXT_FREQUENCY.plane(jw), s.GRID_TEXT_NEXT_DATE(jw),
          s.GRID_TEXT_DATE_INDEX(jw)};
}

Schedule time_series_schedule(ModelState& s) {
  return {s.TIME_SERIES_ON, s.TIME_SERIES_DATES, s.TIME_SERIES_FREQUENCY, s.NEXT_TIME_SERIES_DAY,
          s.TIME_SERIES_DATE_INDEX};
}

Schedule withdrawal_output_schedule(ModelState& s) {
  return {s.WITHDRAWAL_OUTPUT_ON, s.WITHDRAWAL_OUTPUT_DATES, s.WITHDRAWAL_OUTPUT_FREQUENCY,
          s.NEXT_WITHDRAWAL_OUTPUT_DAY, s.WITHDRAWAL_OUTPUT_DATE_INDEX};
}

Schedule restart_schedule(ModelState& s) {
  return {s.RESTART_ON, s.RESTART_DATES, s.RESTART_FREQUENCY, s.NEXT_RESTART_DAY, s.RESTART_DATE_INDEX};
}

}  // namespace kv::output
