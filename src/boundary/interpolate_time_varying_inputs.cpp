// The interpolation of the time-varying inputs: every input whose switch is on
// takes the value on the straight line through its current and next record at
// the model day (JDAY, Julian days), with the weight of its own file (the
// series' weight, time_varying_inputs.hpp). Wind shelter, precipitation and
// gate openings are stepped, never interpolated; they change only when the
// advance brings a record into force. Values keep the units of their files;
// the wind direction is in radians.
#include <cmath>

#include "run/stages.hpp"
#include "boundary/time_varying_inputs.hpp"
#include "run/run.hpp"
#include "state/constants.hpp"

namespace kv {

namespace {

using boundary::Series;

// Wind direction along the shorter arc: when the two directions are more than
// half a turn apart, the next one is moved by a full turn towards the current.
real direction_along(real r, real current, real next, real pi) {
  if (std::fabs(current - next) > pi) next += next < current ? 2.0 * pi : -2.0 * pi;
  return (1.0 - r) * next + r * current;
}

void meteorology_along(ModelState& s, const Series<1>& f, Index jw, real jday) {
  namespace m = boundary::meteorology_value;
  const real r = f.weight(jw, jday);
  s.TDEW(jw) = f.along(r, m::TDEW, jw);
  s.WIND_SPEED(jw) = f.along(r, m::WIND_SPEED, jw);
  s.PHI(jw) = direction_along(r, f.current(m::PHI, jw), f.next(m::PHI, jw), PI);
  s.TAIR(jw) = f.along(r, m::TAIR, jw);
  s.CLOUD(jw) = f.along(r, m::CLOUD, jw);
  if (s.SOLAR_FROM_FILE(jw)) s.SRON(jw) = f.along(r, m::SRON, jw);
}

// An inflow: flow, temperature and, where its file is on, the constituents of
// its list, each file with its own weight.
void inflow_along(const boundary::Inflow& f, Index e, real jday, real& flow, real& temperature, integer count,
                  const Array<integer, 2>& list, Array<real, 2>& concentration) {
  flow = f.flow.along(f.flow.weight(e, jday), 1, e);
  temperature = f.temperature.along(f.temperature.weight(e, jday), 1, e);
  if (!f.concentration_file_on(e)) return;
  const real r = f.concentration.weight(e, jday);
  for (integer n = 1; n <= count; ++n) {
    const integer c = list(n, e);
    concentration(c, e) = f.concentration.along(r, c, e);
  }
}

// A head boundary: elevation, layers 2 to the last but one of the
// temperature and, with constituents on, of every active constituent.
void head_along(const ModelState& s, const boundary::HeadBoundary& f, Index jb, real jday, real& elevation,
                Array<real, 2>& temperature, Array<real, 3>& concentration) {
  elevation = f.elevation.along(f.elevation.weight(jb, jday), 1, jb);
  const real rt = f.temperature.weight(jb, jday);
  for (Index k = 2; k <= s.LAYER_COUNT - 1; ++k) temperature(k, jb) = f.temperature.along(rt, k, jb);
  if (!s.CONSTITUENTS_ON) return;
  const real rc = f.concentration.weight(jb, jday);
  for (integer n = 1; n <= s.ACTIVE_CONSTITUENT_COUNT; ++n) {
    const integer c = s.ACTIVE_CONSTITUENT_LIST(n);
    for (Index k = 2; k <= s.LAYER_COUNT - 1; ++k) concentration(k, c, jb) = f.concentration.along(rc, k, c, jb);
  }
}

}  // namespace

void interpolate_time_varying_inputs(Run& run) {
  ModelState& s = run.state;
  boundary::TimeVaryingInputs& in = boundary::time_varying_inputs(run);
  const real jday = s.JDAY;

  for (integer jw = 1; jw <= s.WATERBODY_COUNT; ++jw) {
    if (s.METEOROLOGY_INTERPOLATE(jw)) meteorology_along(s, in.meteorology, jw, jday);
    if (s.LIGHT_EXTINCTION_FILE_ON(jw) && s.LIGHT_EXTINCTION_INTERPOLATE(jw))
      s.WATER_LIGHT_EXTINCTION(jw) = in.light_extinction.along(in.light_extinction.weight(jw, jday), 1, jw);
  }

  // One weight for all withdrawals, each with its own switch.
  if (s.WITHDRAWAL_COUNT >= 1) {
    const Series<1>& f = in.withdrawal_flow;
    const real r = f.weight(1, jday);
    for (integer j = 1; j <= s.WITHDRAWAL_COUNT; ++j)
      if (s.WITHDRAWAL_INTERPOLATE(j)) s.QWD(j) = f.along(r, j, 1);
  }

  for (integer jt = 1; s.TRIBUTARIES_PRESENT && jt <= s.TRIBUTARY_COUNT; ++jt)
    if (s.TRIBUTARY_INTERPOLATE(jt))
      inflow_along(in.tributary, jt, jday, s.QTR(jt), s.TTR(jt), s.TRIBUTARY_ACTIVE_CONSTITUENT_COUNT(jt),
                   s.TRIBUTARY_CONSTITUENT_TABLE, s.CTR);

  for (integer jb = 1; jb <= s.BRANCH_COUNT; ++jb) {
    if (s.UP_FLOW(jb) && !s.UP_JOINED(jb) && s.BRANCH_INFLOW_INTERPOLATE(jb))
      inflow_along(in.branch_inflow, jb, jday, s.BRANCH_INFLOW_VALUE_B(jb), s.BRANCH_INFLOW_VALUE_A(jb),
                   s.BRANCH_INFLOW_ACTIVE_CONSTITUENT_COUNT(jb), s.BRANCH_INFLOW_CONSTITUENT_LIST,
                   s.BRANCH_INFLOW_CONCENTRATION);

    // One weight for all structures of the branch, each with its own switch.
    if (s.DN_FLOW(jb) && s.BRANCH_STRUCTURE_COUNT(jb) >= 1) {
      const Series<1>& f = in.structure_outflow;
      const real r = f.weight(jb, jday);
      for (integer js = 1; js <= s.BRANCH_STRUCTURE_COUNT(jb); ++js)
        if (s.STRUCTURE_INTERPOLATE(js, jb)) s.QSTR(js, jb) = f.along(r, js, jb);
    }

    if (s.DISTRIBUTED_TRIBUTARY_ON(jb) && s.DISTRIBUTED_TRIBUTARY_INTERPOLATE(jb))
      inflow_along(in.distributed_tributary, jb, jday, s.QDTR(jb), s.TDTR(jb),
                   s.DISTRIBUTED_TRIBUTARY_ACTIVE_CONSTITUENT_COUNT(jb), s.DISTRIBUTED_CONSTITUENT_LIST, s.CDT);

    if (s.UP_HEAD_EXTERNAL(jb) && s.HEAD_BOUNDARY_INTERPOLATE(jb))
      head_along(s, in.upstream_head, jb, jday, s.ELUH(jb), s.UPSTREAM_HEAD_TEMPERATURE, s.UPSTREAM_HEAD_CONCENTRATION);
    if (s.DN_HEAD_EXTERNAL(jb) && s.HEAD_BOUNDARY_INTERPOLATE(jb))
      head_along(s, in.downstream_head, jb, jday, s.ELDH(jb), s.DOWNSTREAM_HEAD_TEMPERATURE,
                 s.DOWNSTREAM_HEAD_CONCENTRATION);
  }
}

}  // namespace kv
