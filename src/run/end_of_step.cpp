// The end of an accepted step: the water, energy and mass balances, then the
// update that makes the new time level the old one, refreshes the step-start
// copies a rejected step restores, turns the fluxes through internal heads
// into step volumes, advances the model time and chooses the next step. In
// the time loop the constituent masses are summed in the update's pass over
// the concentrations (MASS_SUMS_AT_END_OF_STEP), which streams the
// constituent planes once in place of twice, the columns a few segments ahead
// asked into the cache.
#include <algorithm>
#include <cmath>

#include "run/balances.hpp"
#include "run/calendar_date.hpp"
#include "run/stages.hpp"
#include "io/record.hpp"
#include "run/run.hpp"
#include "state/constants.hpp"

namespace kv {

namespace {

// The next step grows by at most this factor over the last uncut step.
constexpr real kStepGrowthFactor = 1.1;
// The winter period ends below this whole day and begins above the next.
constexpr integer kWinterEndsBeforeDay = 40;
constexpr integer kWinterBeginsAfterDay = 300;

// The connection segment of every branch whose downstream end is an internal
// head follows the first active segment of the branch that holds the head.
void connection_segments(ModelState& s) {
  for (integer jb = 1; jb <= s.BRANCH_COUNT; ++jb) {
    const integer head = s.DN_HEAD_SEGMENT(jb);
    if (head <= 0) continue;
    for (integer jj = 1; jj <= s.BRANCH_COUNT; ++jj) {
      if (s.BR_UPSTREAM_SEGMENT(jj) <= head && head <= s.BR_DOWNSTREAM_SEGMENT(jj)) {
        s.JOIN_BRANCH_INDEX = jj;
        if (s.CUS(jj) > head) s.DN_CONNECTION_SEGMENT(jb) = s.CUS(jj);
        break;
      }
    }
  }
}

// The end of step streams five constituent planes at once, column after
// column; the columns this many segments ahead are asked into the cache while
// a column is worked on, those to be written for writing.
constexpr integer kColumnsAhead = 8;

// The new level becomes the old one along the branch and its boundary
// segments; the fluxes through internal heads become the step's volumes.
void branch_update(ModelState& s, integer jw, integer jb) {
  const integer kt = s.KT(jw);
  const integer i1 = s.CUS(jb);
  const integer i2 = s.BR_DOWNSTREAM_SEGMENT(jb);
  const real cos_angle = s.BRANCH_COS_ANGLE(jb);
  const real dlt = s.DLT;

  for (integer i = i1 - 1; i <= i2 + 1; ++i) {
    s.ELWS(i) = s.LAYER_ELEVATION(kt, i) - s.Z(i) * cos_angle;
    s.SEGMENT_WORK_B(i) = (s.SURFACE_CELL_WORK_A(i) + s.LAYER_HEIGHT(kt + 1, jw)) / 2.0;
    s.SURFACE_FACE_THICKNESS(i) = i <= i2 ? (s.SURFACE_LAYER_THICKNESS(i) + s.SURFACE_LAYER_THICKNESS(i + 1)) / 2.0
                                          : s.SURFACE_LAYER_THICKNESS(i);
  }

  if (s.UP_HEAD_INTERNAL(jb)) {
    for (integer k = kt; k <= s.BOTTOM_LAYER(i1 - 1); ++k) {
      s.UPSTREAM_LAYER_VOLUME(k, jb) = s.UPSTREAM_LAYER_FLOW(k, jb) * dlt;
      s.UPSTREAM_LAYER_HEAT_VOLUME(k, jb) = s.UPSTREAM_LAYER_HEAT_FLUX(k, jb) * dlt;
    }
  }
  if (s.DN_HEAD_INTERNAL(jb)) {
    for (integer k = kt; k <= s.BOTTOM_LAYER(i2 + 1); ++k) {
      s.DOWNSTREAM_LAYER_VOLUME(k, jb) = s.DOWNSTREAM_LAYER_FLOW(k, jb) * dlt;
      s.DOWNSTREAM_LAYER_HEAT_VOLUME(k, jb) = s.DOWNSTREAM_LAYER_HEAT_FLUX(k, jb) * dlt;
    }
  }

  // The kinetics read the concentrations cut at 0; transport carries on with
  // the uncut ones. The branch's masses, when the end of step sums them, are
  // summed from each column just before it is updated.
  const bool masses = s.MASS_SUMS_AT_END_OF_STEP && s.MASS_BALANCE_ON(jw);
  for (integer n = 1; n <= s.ACTIVE_CONSTITUENT_COUNT; ++n) {
    const integer c = s.ACTIVE_CONSTITUENT_LIST(n);
    balance::MassSums sums(s, c, jb);
    for (integer i = i1 - 1; i <= i2 + 1; ++i) {
      const integer cells = s.BOTTOM_LAYER(i) - kt + 1;
      if (cells <= 0) continue;
      if (const integer j = i + kColumnsAhead; j <= i2 + 1) {
        const integer ahead = s.BOTTOM_LAYER(j) - kt + 1;
        prefetch_values(&s.CONSTITUENT_CONC_NEW(kt, j, c), ahead);
        if (masses) prefetch_values(&s.CONSTITUENT_SS(kt, j, c), ahead);
        prefetch_values(&s.CONSTITUENT_BOUNDARY_SOURCE_SINK(kt, j, c), ahead);
        prefetch_values<true>(&s.CONSTITUENT_CONC_UNCLIPPED(kt, j, c), ahead);
        prefetch_values<true>(&s.CONSTITUENT_CONC(kt, j, c), ahead);
      }
      if (masses && i >= i1 && i <= i2) sums.add_column(s, i, kt, s.BOTTOM_LAYER(i));
      // The column from its surface cell down.
      const real* next = &s.CONSTITUENT_CONC_NEW(kt, i, c);
      real* unclipped = &s.CONSTITUENT_CONC_UNCLIPPED(kt, i, c);
      real* conc = &s.CONSTITUENT_CONC(kt, i, c);
      real* boundary = &s.CONSTITUENT_BOUNDARY_SOURCE_SINK(kt, i, c);
      for (integer k = 0; k < cells; ++k) {
        unclipped[k] = next[k];
        conc[k] = std::max(0.0, next[k]);
        boundary[k] = 0.0;
      }
    }
    if (masses) sums.store(s);
  }

  if (s.UP_HEAD_INTERNAL(jb)) {
    for (integer n = 1; n <= s.ACTIVE_CONSTITUENT_COUNT; ++n) {
      const integer c = s.ACTIVE_CONSTITUENT_LIST(n);
      for (integer k = kt; k <= s.BOTTOM_LAYER(i1 - 1); ++k)
        s.UPSTREAM_LAYER_CONSTITUENT_VOLUME(k, c, jb) = s.UPSTREAM_LAYER_CONSTITUENT_FLUX(k, c, jb) * dlt;
    }
  }
  if (s.DN_HEAD_INTERNAL(jb)) {
    for (integer n = 1; n <= s.ACTIVE_CONSTITUENT_COUNT; ++n) {
      const integer c = s.ACTIVE_CONSTITUENT_LIST(n);
      for (integer k = kt; k <= s.BOTTOM_LAYER(i2 + 1); ++k)
        s.DOWNSTREAM_LAYER_CONSTITUENT_VOLUME(k, c, jb) = s.DOWNSTREAM_LAYER_CONSTITUENT_FLUX(k, c, jb) * dlt;
    }
  }
}

}  // namespace

void balance_accumulation(Run& run) {
  connection_segments(run.state);
  balance::close_step(run);
}

void end_of_step_update(Run& run) {
  ModelState& s = run.state;

  s.CELL_SOURCE_FLOW.fill(0.0);
  s.TEMPERATURE_SOURCE_SINK.fill(0.0);

  // The step-start copies of the next step, and the old level of the cells.
  copy_whole(s.Z, s.SEGMENT_RESTART_REAL_C);
  copy_whole(s.HORIZONTAL_VELOCITY, s.RESTART_CELL_FIELD_1);
  copy_whole(s.VERTICAL_VELOCITY, s.RESTART_CELL_FIELD_2);
  copy_whole(s.T2, s.TEMPERATURE);
  copy_whole(s.VERTICAL_VISCOSITY, s.RESTART_CELL_FIELD_3);
  copy_whole(s.SEGMENT_SURFACE_LAYER, s.SEGMENT_RESTART_INT_A);
  copy_whole(s.SEGMENT_WORK_C, s.SEGMENT_RESTART_REAL_B);
  copy_whole(s.SURFACE_LAYER_THICKNESS, s.SURFACE_CELL_WORK_A);
  copy_whole(s.SEGMENT_WORK_D, s.SURFACE_CELL_WORK_B);
  copy_whole(s.SEGMENT_WORK_F, s.SEGMENT_WORK_G);

  bool any_branch = false;
  for (integer jw = 1; jw <= s.WATERBODY_COUNT; ++jw) {
    const integer kt = s.KT(jw);
    for (integer jb = s.WB_FIRST_BRANCH(jw); jb <= s.WB_LAST_BRANCH(jw); ++jb) {
      branch_update(s, jw, jb);
      any_branch = true;
    }
    const integer first = s.WB_FIRST_BRANCH(jw);
    const integer d = s.BR_DOWNSTREAM_SEGMENT(first);
    s.ELKT(jw) = s.LAYER_ELEVATION(kt, d) - s.Z(d) * s.BRANCH_COS_ANGLE(first);
  }
  // The step-start copies of the surface-cell distance and the surface face
  // thickness, whole arrays; taken once after the last branch, which gives
  // the same copies as taking them after every branch.
  if (any_branch) {
    copy_whole(s.SEGMENT_WORK_B, s.SEGMENT_RESTART_REAL_A);
    copy_whole(s.SURFACE_FACE_THICKNESS, s.SEGMENT_WORK_E);
  }

  // The clock.
  s.NIT += 1;
  s.MODEL_TIME_SECONDS += s.DLT;
  for (integer jw = 1; jw <= s.WATERBODY_COUNT; ++jw) s.WATERBODY_SAVED_VALUE(jw) += s.DLT;
  s.JDAY = s.MODEL_TIME_SECONDS / SECONDS_PER_DAY;
  s.ELTMJD = s.JDAY - s.START_TIME_DAYS;
  s.END_OF_RUN = s.JDAY >= s.END_TIME_DAYS;

  // The next step: the stable limit scaled by this step's fraction, at least
  // the minimum, then at most 10 percent above the last uncut step.
  real next = std::max(s.DLT_MIN_ALLOWED, s.DLT_LIMIT * s.STEP_DLT_FRACTION);
  next = std::min(next, kStepGrowthFactor * s.DLT_UNCUT);
  s.DLTAV = (s.MODEL_TIME_SECONDS - s.START_TIME_DAYS * SECONDS_PER_DAY) / s.NIT;
  if (next < s.MINDLT) {
    s.MINDLT = s.DLT_UNCUT;
    s.JDMIN = s.JDAY;
  }
  // At most one entry of the time-step lists per step; an entry beyond the
  // lists' extent is a date never reached.
  if (s.DLT_DATE_INDEX + 1 <= s.TIMESTEP_LIST_DATES.extent(0) &&
      s.JDAY >= s.TIMESTEP_LIST_DATES(s.DLT_DATE_INDEX + 1))
    s.DLT_DATE_INDEX += 1;
  const real maximum = s.TIMESTEP_LIST_MAXIMA(s.DLT_DATE_INDEX);
  s.DLT = std::min(next, maximum);
  s.DLT_LIMIT = maximum / s.TIMESTEP_LIST_FRACTIONS(s.DLT_DATE_INDEX);

  // The calendar.
  if (static_cast<integer>(s.JDAY) == s.NEXT_WHOLE_DAY) {
    s.DAY_NUMBER += 1;
    s.NEXT_WHOLE_DAY += 1;
  }
  if (s.DAY_NUMBER < kWinterEndsBeforeDay)
    s.WINTER_PERIOD = false;
  else if (s.DAY_NUMBER > kWinterBeginsAfterDay)
    s.WINTER_PERIOD = true;
  // The date text of the velocity-vector file names the day of JDAY: it is
  // taken once the calendar is up to date.
  calendar_date(s);
  io::write_text(TextRef(s.GDAY_TEXT), io::layout("(I3)"), {s.GDAY});

  s.MASS_SUMS_AT_END_OF_STEP = false;

  if (s.CONSTITUENTS_ON)
    s.KINETICS_UPDATE = s.CONSTITUENT_UPDATE_INTERVAL >= 1 && s.NIT % s.CONSTITUENT_UPDATE_INTERVAL == 0;
}

}  // namespace kv
