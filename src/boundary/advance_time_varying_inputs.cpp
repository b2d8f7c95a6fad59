// The advance of the time-varying inputs: every file moves past each record
// whose date the model day (JDAY, Julian days) has reached; the last such
// record comes into force (the rule of the series, time_varying_inputs.hpp).
// Then the off switches of the waterbodies are applied again, and the earliest
// next record date is returned (the wind-shelter and light-extinction files
// do not take part in it). Flows m^3/s, wind speed m/s, radiation W/m^2.
#include "run/stages.hpp"
#include "boundary/time_varying_inputs.hpp"
#include "run/run.hpp"

namespace kv {

namespace {

using boundary::TimeVaryingInputs;

// The off switches, after every advance: the cleared flows keep zero current
// and next values too, so the interpolation gives zero as well.
void apply_off_switches(ModelState& s, TimeVaryingInputs& in) {
  namespace m = boundary::meteorology_value;
  bool inflow_off_anywhere = false;
  for (integer jw = 1; jw <= s.WATERBODY_COUNT; ++jw) {
    for (integer jb = s.WB_FIRST_BRANCH(jw); jb <= s.WB_LAST_BRANCH(jw); ++jb) {
      if (s.INFLOW_OFF(jw)) {
        boundary::Series<1>& qin = in.branch_inflow.flow;
        boundary::Series<1>& qdtr = in.distributed_tributary.flow;
        s.QIN(jb) = qin.current(1, jb) = qin.next(1, jb) = s.BRANCH_INFLOW_VALUE_B(jb) = 0.0;
        s.QDTR(jb) = qdtr.current(1, jb) = qdtr.next(1, jb) = 0.0;
        s.PRECIPITATION_RATE(jb) = in.precipitation.flow.next(1, jb) = 0.0;
      }
      if (s.OUTFLOW_OFF(jw))
        for (integer js = 1; js <= s.BRANCH_STRUCTURE_MAX; ++js)
          s.QSTR(js, jb) = in.structure_outflow.current(js, jb) = in.structure_outflow.next(js, jb) = 0.0;
    }
    inflow_off_anywhere = inflow_off_anywhere || s.INFLOW_OFF(jw);
  }
  boundary::Series<1>& met = in.meteorology;
  for (integer jw = 1; jw <= s.WATERBODY_COUNT; ++jw) {
    if (s.WIND_OFF(jw)) s.WIND_SPEED(jw) = met.current(m::WIND_SPEED, jw) = met.next(m::WIND_SPEED, jw) = 0.0;
    if (s.SOLAR_FROM_FILE(jw) && s.SURFACE_EXCHANGE_OFF(jw))
      s.SRON(jw) = met.current(m::SRON, jw) = met.next(m::SRON, jw) = 0.0;
  }
  // An inflow switched off in any waterbody stops every inflow and outflow
  // entry of the model.
  if (inflow_off_anywhere) {
    s.QTR.fill(0.0);
    in.tributary.flow.current.fill(0.0);
    in.tributary.flow.next.fill(0.0);
    s.QWD.fill(0.0);
    in.withdrawal_flow.current.fill(0.0);
    in.withdrawal_flow.next.fill(0.0);
  }
}

}  // namespace

void advance_time_varying_inputs(Run& run, double& next_input_day) {
  ModelState& s = run.state;
  TimeVaryingInputs& in = boundary::time_varying_inputs(run);
  const real jday = s.JDAY;
  real earliest = 1.0e10;
  auto advance = [&](auto& series, Index e) { series.advance(run, in, e, jday, earliest); };
  // An inflow's flow and temperature, and its concentrations where that file is on.
  auto advance_inflow = [&](boundary::Inflow& f, Index e) {
    advance(f.flow, e);
    advance(f.temperature, e);
    if (f.concentration_file_on(e)) advance(f.concentration, e);
  };
  // A head boundary's elevation, temperature and concentration files; a
  // concentration file whose blocks hold no record is never advanced.
  auto advance_head = [&](boundary::HeadBoundary& f, Index jb) {
    advance(f.elevation, jb);
    advance(f.temperature, jb);
    advance(f.concentration, jb);
  };

  advance(in.wind_shelter, 1);
  for (integer jw = 1; jw <= s.WATERBODY_COUNT; ++jw) {
    advance(in.meteorology, jw);
    if (s.LIGHT_EXTINCTION_FILE_ON(jw)) advance(in.light_extinction, jw);
  }
  if (s.WITHDRAWAL_COUNT >= 1) advance(in.withdrawal_flow, 1);
  if (s.TRIBUTARIES_PRESENT)
    for (integer jt = 1; jt <= s.TRIBUTARY_COUNT; ++jt) advance_inflow(in.tributary, jt);

  // The files of each branch, waterbody by waterbody.
  for (integer jw = 1; jw <= s.WATERBODY_COUNT; ++jw) {
    for (integer jb = s.WB_FIRST_BRANCH(jw); jb <= s.WB_LAST_BRANCH(jw); ++jb) {
      if (s.UP_FLOW(jb) && !s.UP_JOINED(jb)) advance_inflow(in.branch_inflow, jb);
      if (s.DN_FLOW(jb) && s.BRANCH_STRUCTURE_COUNT(jb) >= 1) advance(in.structure_outflow, jb);
      if (s.DISTRIBUTED_TRIBUTARY_ON(jb)) advance_inflow(in.distributed_tributary, jb);
      if (s.PRECIPITATION_ON(jw)) advance_inflow(in.precipitation, jb);
      if (s.UP_HEAD_EXTERNAL(jb)) advance_head(in.upstream_head, jb);
      if (s.DN_HEAD_EXTERNAL(jb)) advance_head(in.downstream_head, jb);
    }
  }

  if (s.GATES_PRESENT) advance(in.gate_opening, 1);

  apply_off_switches(s, in);
  next_input_day = earliest;
}

}  // namespace kv
