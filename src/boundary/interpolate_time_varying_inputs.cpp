// The interpolation of the time-varying inputs: every input whose switch is on
// takes the value on the straight line through its current and next record at
// the model day. Wind shelter, precipitation and gate openings are never
// interpolated; they change only when the advance brings a record into force.
#include <cmath>

#include "run/stages.hpp"
#include "boundary/time_varying_inputs.hpp"
#include "run/run.hpp"

namespace kv {

namespace {

using boundary::TimeVaryingInputs;

// The weight of the current record at the model day. Two records with one
// date have no line between them: the later record's value holds.
real weight(real jday, real current_date, real next_date) {
  if (next_date == current_date) return 0.0;
  return (next_date - jday) / (next_date - current_date);
}

real along(real r, real current, real next) { return (1.0 - r) * next + r * current; }

// Wind direction along the shorter arc: when the two directions are more than
// half a turn apart, the next one is moved by a full turn towards the current.
real direction_along(real r, real current, real next, real pi) {
  if (std::fabs(current - next) > pi) next += next < current ? 2.0 * pi : -2.0 * pi;
  return along(r, current, next);
}

void listed_along(real r, integer count, const Array<integer, 2>& list, Index entity, Array<real, 2>& target,
                  const Array<real, 2>& current, const Array<real, 2>& next) {
  for (integer n = 1; n <= count; ++n) {
    const integer c = list(n, entity);
    target(c, entity) = along(r, current(c, entity), next(c, entity));
  }
}

void head_along(const ModelState& s, real jday, Index jb, real& elevation, real elevation_current,
                real elevation_next, real elevation_current_date, real elevation_next_date,
                Array<real, 2>& temperature, const Array<real, 2>& temperature_current,
                const Array<real, 2>& temperature_next, real temperature_current_date, real temperature_next_date,
                Array<real, 3>& concentration, const Array<real, 3>& concentration_current,
                const Array<real, 3>& concentration_next, real concentration_current_date,
                real concentration_next_date) {
  elevation = along(weight(jday, elevation_current_date, elevation_next_date), elevation_current, elevation_next);
  const real rt = weight(jday, temperature_current_date, temperature_next_date);
  for (Index k = 2; k <= s.LAYER_COUNT - 1; ++k)
    temperature(k, jb) = along(rt, temperature_current(k, jb), temperature_next(k, jb));
  if (!s.CONSTITUENTS_ON) return;
  const real rc = weight(jday, concentration_current_date, concentration_next_date);
  for (integer n = 1; n <= s.ACTIVE_CONSTITUENT_COUNT; ++n) {
    const integer c = s.ACTIVE_CONSTITUENT_LIST(n);
    for (Index k = 2; k <= s.LAYER_COUNT - 1; ++k)
      concentration(k, c, jb) = along(rc, concentration_current(k, c, jb), concentration_next(k, c, jb));
  }
}

}  // namespace

void interpolate_time_varying_inputs(Run& run) {
  ModelState& s = run.state;
  TimeVaryingInputs& in = boundary::time_varying_inputs(run);
  const real jday = s.JDAY;

  for (integer jw = 1; jw <= s.WATERBODY_COUNT; ++jw) {
    if (s.METEOROLOGY_INTERPOLATE(jw)) {
      const real r = weight(jday, in.METEOROLOGY_CURRENT_DATE(jw), in.METEOROLOGY_NEXT_DATE(jw));
      s.TDEW(jw) = along(r, in.TDEW_CURRENT(jw), in.TDEW_NEXT(jw));
      s.WIND_SPEED(jw) = along(r, in.WIND_SPEED_CURRENT(jw), in.WIND_SPEED_NEXT(jw));
      s.PHI(jw) = direction_along(r, in.PHI_CURRENT(jw), in.PHI_NEXT(jw), s.PI);
      s.TAIR(jw) = along(r, in.TAIR_CURRENT(jw), in.TAIR_NEXT(jw));
      s.CLOUD(jw) = along(r, in.CLOUD_CURRENT(jw), in.CLOUD_NEXT(jw));
      if (s.SOLAR_FROM_FILE(jw)) s.SRON(jw) = along(r, in.SRON_CURRENT(jw), in.SRON_NEXT(jw));
    }
    if (s.LIGHT_EXTINCTION_FILE_ON(jw) && s.LIGHT_EXTINCTION_INTERPOLATE(jw)) {
      const real r = weight(jday, in.LIGHT_EXTINCTION_CURRENT_DATE(jw), in.LIGHT_EXTINCTION_NEXT_DATE(jw));
      s.WATER_LIGHT_EXTINCTION(jw) = along(r, in.LIGHT_EXTINCTION_CURRENT(jw), in.LIGHT_EXTINCTION_NEXT(jw));
    }
  }

  if (s.WITHDRAWAL_COUNT >= 1) {
    const real r = weight(jday, in.WITHDRAWAL_CURRENT_DATE, in.WITHDRAWAL_NEXT_DATE);
    for (integer j = 1; j <= s.WITHDRAWAL_COUNT; ++j)
      if (s.WITHDRAWAL_INTERPOLATE(j)) s.QWD(j) = along(r, in.QWD_CURRENT(j), in.QWD_NEXT(j));
  }

  for (integer jt = 1; s.TRIBUTARIES_PRESENT && jt <= s.TRIBUTARY_COUNT; ++jt) {
    if (!s.TRIBUTARY_INTERPOLATE(jt)) continue;
    s.QTR(jt) = along(weight(jday, in.TRIBUTARY_INFLOW_CURRENT_DATE(jt), in.TRIBUTARY_INFLOW_NEXT_DATE(jt)),
                      in.QTR_CURRENT(jt), in.QTR_NEXT(jt));
    s.TTR(jt) =
        along(weight(jday, in.TRIBUTARY_TEMPERATURE_CURRENT_DATE(jt), in.TRIBUTARY_TEMPERATURE_NEXT_DATE(jt)),
              in.TTR_CURRENT(jt), in.TTR_NEXT(jt));
    if (in.TRIBUTARY_CONCENTRATION_FILE_ON(jt))
      listed_along(
          weight(jday, in.TRIBUTARY_CONCENTRATION_CURRENT_DATE(jt), in.TRIBUTARY_CONCENTRATION_NEXT_DATE(jt)),
          s.TRIBUTARY_ACTIVE_CONSTITUENT_COUNT(jt), s.TRIBUTARY_CONSTITUENT_TABLE, jt, s.CTR, in.CTR_CURRENT,
          in.CTR_NEXT);
  }

  for (integer jb = 1; jb <= s.BRANCH_COUNT; ++jb) {
    if (s.UP_FLOW(jb) && !s.UP_JOINED(jb) && s.BRANCH_INFLOW_INTERPOLATE(jb)) {
      s.BRANCH_INFLOW_VALUE_B(jb) =
          along(weight(jday, in.BRANCH_INFLOW_CURRENT_DATE(jb), in.BRANCH_INFLOW_NEXT_DATE(jb)), in.QIN_CURRENT(jb),
                in.QIN_NEXT(jb));
      s.BRANCH_INFLOW_VALUE_A(jb) = along(
          weight(jday, in.BRANCH_INFLOW_TEMPERATURE_CURRENT_DATE(jb), in.BRANCH_INFLOW_TEMPERATURE_NEXT_DATE(jb)),
          in.TIN_CURRENT(jb), in.TIN_NEXT(jb));
      if (in.BRANCH_INFLOW_CONCENTRATION_FILE_ON(jb))
        listed_along(weight(jday, in.BRANCH_INFLOW_CONCENTRATION_CURRENT_DATE(jb),
                            in.BRANCH_INFLOW_CONCENTRATION_NEXT_DATE(jb)),
                     s.BRANCH_INFLOW_ACTIVE_CONSTITUENT_COUNT(jb), s.BRANCH_INFLOW_CONSTITUENT_LIST, jb,
                     s.BRANCH_INFLOW_CONCENTRATION, in.CIN_CURRENT, in.CIN_NEXT);
    }

    if (s.DN_FLOW(jb) && s.BRANCH_STRUCTURE_COUNT(jb) >= 1) {
      const real r = weight(jday, in.STRUCTURE_OUTFLOW_CURRENT_DATE(jb), in.STRUCTURE_OUTFLOW_NEXT_DATE(jb));
      for (integer js = 1; js <= s.BRANCH_STRUCTURE_COUNT(jb); ++js)
        if (s.STRUCTURE_INTERPOLATE(js, jb))
          s.QSTR(js, jb) = along(r, in.QSTR_CURRENT(js, jb), in.QSTR_NEXT(js, jb));
    }

    if (s.DISTRIBUTED_TRIBUTARY_ON(jb) && s.DISTRIBUTED_TRIBUTARY_INTERPOLATE(jb)) {
      s.QDTR(jb) =
          along(weight(jday, in.DISTRIBUTED_TRIBUTARY_CURRENT_DATE(jb), in.DISTRIBUTED_TRIBUTARY_NEXT_DATE(jb)),
                in.QDTR_CURRENT(jb), in.QDTR_NEXT(jb));
      s.TDTR(jb) = along(weight(jday, in.DISTRIBUTED_TRIBUTARY_TEMPERATURE_CURRENT_DATE(jb),
                                in.DISTRIBUTED_TRIBUTARY_TEMPERATURE_NEXT_DATE(jb)),
                         in.TDTR_CURRENT(jb), in.TDTR_NEXT(jb));
      if (in.DISTRIBUTED_TRIBUTARY_CONCENTRATION_FILE_ON(jb))
        listed_along(weight(jday, in.DISTRIBUTED_TRIBUTARY_CONCENTRATION_CURRENT_DATE(jb),
                            in.DISTRIBUTED_TRIBUTARY_CONCENTRATION_NEXT_DATE(jb)),
                     s.DISTRIBUTED_TRIBUTARY_ACTIVE_CONSTITUENT_COUNT(jb), s.DISTRIBUTED_CONSTITUENT_LIST, jb, s.CDT,
                     in.CDT_CURRENT, in.CDT_NEXT);
    }

    if (s.UP_HEAD_EXTERNAL(jb) && s.HEAD_BOUNDARY_INTERPOLATE(jb))
      head_along(s, jday, jb, s.ELUH(jb), in.ELUH_CURRENT(jb), in.ELUH_NEXT(jb),
                 in.UPSTREAM_HEAD_ELEVATION_CURRENT_DATE(jb), in.UPSTREAM_HEAD_ELEVATION_NEXT_DATE(jb),
                 s.UPSTREAM_HEAD_TEMPERATURE, in.UPSTREAM_HEAD_TEMPERATURE_CURRENT, in.UPSTREAM_HEAD_TEMPERATURE_NEXT,
                 in.UPSTREAM_HEAD_TEMPERATURE_CURRENT_DATE(jb), in.UPSTREAM_HEAD_TEMPERATURE_NEXT_DATE(jb),
                 s.UPSTREAM_HEAD_CONCENTRATION, in.UPSTREAM_HEAD_CONCENTRATION_CURRENT,
                 in.UPSTREAM_HEAD_CONCENTRATION_NEXT, in.UPSTREAM_HEAD_CONCENTRATION_CURRENT_DATE(jb),
                 in.UPSTREAM_HEAD_CONCENTRATION_NEXT_DATE(jb));
    if (s.DN_HEAD_EXTERNAL(jb) && s.HEAD_BOUNDARY_INTERPOLATE(jb))
      head_along(s, jday, jb, s.ELDH(jb), in.ELDH_CURRENT(jb), in.ELDH_NEXT(jb),
                 in.DOWNSTREAM_HEAD_ELEVATION_CURRENT_DATE(jb), in.DOWNSTREAM_HEAD_ELEVATION_NEXT_DATE(jb),
                 s.DOWNSTREAM_HEAD_TEMPERATURE, in.DOWNSTREAM_HEAD_TEMPERATURE_CURRENT,
                 in.DOWNSTREAM_HEAD_TEMPERATURE_NEXT, in.DOWNSTREAM_HEAD_TEMPERATURE_CURRENT_DATE(jb),
                 in.DOWNSTREAM_HEAD_TEMPERATURE_NEXT_DATE(jb), s.DOWNSTREAM_HEAD_CONCENTRATION,
                 in.DOWNSTREAM_HEAD_CONCENTRATION_CURRENT, in.DOWNSTREAM_HEAD_CONCENTRATION_NEXT,
                 in.DOWNSTREAM_HEAD_CONCENTRATION_CURRENT_DATE(jb), in.DOWNSTREAM_HEAD_CONCENTRATION_NEXT_DATE(jb));
  }
}

}  // namespace kv
