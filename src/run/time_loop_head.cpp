// The head of the time loop, run once per accepted step: it ends the loop at
// the end of the run, brings the time-varying inputs up to the model day, and
// cuts the step so that it ends at most one second past the next input date.
// A step repeated by the time-step control re-enters after the head.
#include <algorithm>
#include <string>

#include "run/stages.hpp"
#include "io/record.hpp"
#include "run/run.hpp"
#include "state/constants.hpp"

namespace kv {

namespace {
// A step the next input date cuts ends this far past that date, s.
constexpr real kInputDateOvershoot = 1.0;
}  // namespace

bool time_loop_head(Run& run) {
  ModelState& s = run.state;
  if (s.END_OF_RUN) return true;

  if (s.JDAY >= s.NEXT_INPUT_DAY) advance_time_varying_inputs(run, s.NEXT_INPUT_DAY);
  interpolate_time_varying_inputs(run);

  s.SECONDS_TO_NEXT_INPUT = (s.NEXT_INPUT_DAY - s.JDAY) * SECONDS_PER_DAY;
  const real limit = s.SECONDS_TO_NEXT_INPUT + kInputDateOvershoot;
  s.DLT = std::min(s.DLT, limit);
  s.DLT_AT_STEP_START = s.DLT;
  // A step the head had to cut (or that meets the limit exactly) leaves the
  // last uncut step as it was.
  if (s.DLT != limit) s.DLT_UNCUT = s.DLT;

  // The time-step list entry in force governs the whole step, repetitions
  // included.
  const integer entry = s.DLT_DATE_INDEX;
  if (entry < 1 || entry > s.TIMESTEP_LIST_MAXIMA.extent(0) || entry > s.TIMESTEP_LIST_FRACTIONS.extent(0)) {
    io::write_record(run.diagnostics.error(), io::layout("(A)"),
                     {"Time loop: the time-step list entry " + std::to_string(entry) +
                      " in force lies outside the lists of " + std::to_string(s.TIMESTEP_LIST_MAXIMA.extent(0)) +
                      " entries"});
    run.diagnostics.fatal_stop("time-step list entry out of range");
  }
  s.STEP_DLT_MAXIMUM = s.TIMESTEP_LIST_MAXIMA(entry);
  s.STEP_DLT_FRACTION = s.TIMESTEP_LIST_FRACTIONS(entry);
  return false;
}

}  // namespace kv
