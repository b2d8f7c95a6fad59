// Branch orientation, the model clock and the start of every output schedule.
// A continued run has its clock, step counters and schedules from the restart
// file; it gets only the list tails and the values that follow from the clock.
#include <cmath>

#include "geometry/device_placement.hpp"
#include "run/stages.hpp"
#include "io/record.hpp"
#include "run/run.hpp"
#include "state/constants.hpp"

namespace kv {

namespace {

// A listed date before the start day is moved up to it; the comparison is
// strict, so a date that is not a number stays.
void raise_to_start(real& date, real start) {
  if (date < start) date = start;
}

// Entries after the count, up to the list's extent, get the day after the end
// (a count below 0 counts as 0).
void fill_tail(const ArrayRef<real, 1>& list, integer count, real after_end) {
  const Index from = count > 0 ? count + 1 : 1;
  for (Index j = from; j <= list.extent(0); ++j) list(j) = after_end;
}

// The time-step list entry in force indexes the lists: it must be one of
// their entries (a continued run has it from the restart file).
void check_entry_in_force(Run& run, integer entry) {
  const ModelState& s = run.state;
  if (entry >= 1 && entry <= s.DATE_LIST_EXTENT) return;
  io::write_record(run.diagnostics.error(), io::layout("(A,I0,A,I0)"),
                   {"The time-step list entry in force, ", entry, ", is not one of the list entries 1 to ",
                    s.DATE_LIST_EXTENT});
  run.diagnostics.fatal_stop("time-step list entry outside the lists");
}

// The whole day number of the start day, and the day after it, must be
// integers the clock holds.
void check_start_day(Run& run) {
  const ModelState& s = run.state;
  if (s.START_TIME_DAYS > -2147483649.0 && s.START_TIME_DAYS < 2147483647.0) return;
  io::write_record(run.diagnostics.error(), io::layout("(A,F0.3,A)"),
                   {"The start day ", s.START_TIME_DAYS, " of the time-control card is no day the model clock holds"});
  run.diagnostics.fatal_stop("start day outside the model clock");
}

// The seven per-waterbody outputs of a fresh run: every listed date before
// the start day is moved up to it (all entries, also those beyond the date
// count), and each output takes its next day from its list at its date index.
void start_waterbody_schedules(ModelState& s) {
  const real start = s.START_TIME_DAYS;
  for (Index jw = 1; jw <= s.WATERBODY_COUNT; ++jw) {
    for (Index j = 1; j <= s.DATE_LIST_EXTENT; ++j) {
      raise_to_start(s.SNAPSHOT_DATES(j, jw), start);
      raise_to_start(s.PROFILE_DATES(j, jw), start);
      raise_to_start(s.SPREADSHEET_DATES(j, jw), start);
      raise_to_start(s.CONTOUR_DATES(j, jw), start);
      raise_to_start(s.PLOT_DATES(j, jw), start);
      raise_to_start(s.SCREEN_OUTPUT_DATES(j, jw), start);
      raise_to_start(s.GRID_TEXT_DATES(j, jw), start);
    }
    s.SNAPSHOT_NEXT_DATE(jw) = s.SNAPSHOT_DATES(s.SNAPSHOT_DATE_INDEX(jw), jw);
    s.PROFILE_NEXT_DATE(jw) = s.PROFILE_DATES(s.PROFILE_DATE_INDEX(jw), jw);
    s.SPREADSHEET_NEXT_DATE(jw) = s.SPREADSHEET_DATES(s.SPREADSHEET_DATE_INDEX(jw), jw);
    s.CONTOUR_NEXT_DATE(jw) = s.CONTOUR_DATES(s.CONTOUR_DATE_INDEX(jw), jw);
    s.VECTOR_NEXT_DATE(jw) = s.PLOT_DATES(s.VECTOR_DATE_INDEX(jw), jw);
    s.SCREEN_NEXT_DATE(jw) = s.SCREEN_OUTPUT_DATES(s.SCREEN_DATE_INDEX(jw), jw);
    s.GRID_TEXT_NEXT_DATE(jw) = s.GRID_TEXT_DATES(s.GRID_TEXT_DATE_INDEX(jw), jw);
  }
}

// The clock, the first step, the date indices and the schedules of a fresh run.
void start_fresh_clock(Run& run) {
  ModelState& s = run.state;
  check_start_day(run);

  s.JDAY = s.START_TIME_DAYS;
  s.DAY_NUMBER = static_cast<integer>(s.START_TIME_DAYS);  // truncated toward zero
  s.MODEL_TIME_SECONDS = s.START_TIME_DAYS * SECONDS_PER_DAY;
  // The accumulation time of the kinetic-flux output: the grid output divides
  // the fluxes summed since the start by it, so it counts from 0 at the start
  // (the start day in seconds would make the first rates far too small).
  for (Index jw = 1; jw <= s.WATERBODY_COUNT; ++jw) s.WATERBODY_SAVED_VALUE(jw) = 0.0;

  s.DLT = s.TIMESTEP_LIST_MAXIMA(1);
  s.DLT_UNCUT = s.DLT;
  s.MINDLT = s.DLT;
  s.NIT = 0;
  s.NV = 0;

  s.DLT_DATE_INDEX = 1;
  s.RESTART_DATE_INDEX = 1;
  s.TIME_SERIES_DATE_INDEX = 1;
  s.WITHDRAWAL_OUTPUT_DATE_INDEX = 1;
  for (Index jw = 1; jw <= s.WATERBODY_COUNT; ++jw) {
    s.SNAPSHOT_DATE_INDEX(jw) = 1;
    s.VECTOR_DATE_INDEX(jw) = 1;
    s.PROFILE_DATE_INDEX(jw) = 1;
    s.SPREADSHEET_DATE_INDEX(jw) = 1;
    s.CONTOUR_DATE_INDEX(jw) = 1;
    s.SCREEN_DATE_INDEX(jw) = 1;
    s.GRID_TEXT_DATE_INDEX(jw) = 1;
  }

  start_waterbody_schedules(s);

  // The whole-model schedules; the withdrawal-output dates keep the values
  // of the control file.
  for (Index j = 1; j <= s.DATE_LIST_EXTENT; ++j) {
    raise_to_start(s.TIME_SERIES_DATES(j), s.START_TIME_DAYS);
    raise_to_start(s.RESTART_DATES(j), s.START_TIME_DAYS);
  }
  s.NEXT_TIME_SERIES_DAY = s.TIME_SERIES_DATES(1);
  s.NEXT_WITHDRAWAL_OUTPUT_DAY = s.WITHDRAWAL_OUTPUT_DATES(1);
  s.NEXT_RESTART_DAY = s.RESTART_DATES(1);
}

// Every date-list entry after its count gets the day after the end of the
// run, so that no list runs out during it.
void fill_list_tails(ModelState& s) {
  const real after_end = s.END_TIME_DAYS + 1.0;
  fill_tail(s.TIME_SERIES_DATES, s.TIME_SERIES_DATE_COUNT, after_end);
  fill_tail(s.WITHDRAWAL_OUTPUT_DATES, s.WITHDRAWAL_OUTPUT_DATE_COUNT, after_end);
  fill_tail(s.RESTART_DATES, s.RESTART_DATE_COUNT, after_end);
  fill_tail(s.TIMESTEP_LIST_DATES, s.DLT_DATE_COUNT, after_end);
  for (Index jw = 1; jw <= s.WATERBODY_COUNT; ++jw) {
    fill_tail(s.SNAPSHOT_DATES.plane(jw), s.SNAPSHOT_DATE_COUNT(jw), after_end);
    fill_tail(s.PROFILE_DATES.plane(jw), s.PROFILE_DATE_COUNT(jw), after_end);
    fill_tail(s.SPREADSHEET_DATES.plane(jw), s.SPREADSHEET_DATE_COUNT(jw), after_end);
    fill_tail(s.PLOT_DATES.plane(jw), s.VECTOR_DATE_COUNT(jw), after_end);
    fill_tail(s.CONTOUR_DATES.plane(jw), s.CONTOUR_DATE_COUNT(jw), after_end);
    fill_tail(s.SCREEN_OUTPUT_DATES.plane(jw), s.SCREEN_DATE_COUNT(jw), after_end);
    fill_tail(s.GRID_TEXT_DATES.plane(jw), s.GRID_TEXT_DATE_COUNT(jw), after_end);
  }
}

}  // namespace

void start_time_setup(Run& run) {
  ModelState& s = run.state;

  // Bed angle of every branch from its slope.
  for (Index jb = 1; jb <= s.BRANCH_COUNT; ++jb) {
    s.BRANCH_ANGLE(jb) = std::atan(s.BRANCH_SLOPE(jb));
    s.BRANCH_SIN_ANGLE(jb) = std::sin(s.BRANCH_ANGLE(jb));
    s.BRANCH_COS_ANGLE(jb) = std::cos(s.BRANCH_ANGLE(jb));
  }

  // A fresh run starts at entry 1.
  check_entry_in_force(run, s.RESTART_IN ? s.DLT_DATE_INDEX : 1);
  if (!s.RESTART_IN) start_fresh_clock(run);

  fill_list_tails(s);

  // Values that follow from the clock: the first loop head reads the input
  // records; the whole day advances next at the day after; the step limit of
  // the entry in force.
  s.NEXT_INPUT_DAY = s.JDAY;
  s.NEXT_WHOLE_DAY = s.DAY_NUMBER + 1;
  s.DLT_LIMIT = s.TIMESTEP_LIST_MAXIMA(s.DLT_DATE_INDEX) / s.TIMESTEP_LIST_FRACTIONS(s.DLT_DATE_INDEX);

  // Last, on every start: the hydraulic devices placed on their branches.
  place_devices(run);
}

}  // namespace kv
