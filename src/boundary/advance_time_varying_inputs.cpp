// The advance of the time-varying inputs: every file moves past each record
// whose date the model day has reached; the last such record comes into force.
// Then the off switches of the waterbodies are applied again, and the earliest
// next record date is returned (the wind-shelter and light-extinction files
// do not take part in it).
#include <algorithm>

#include "run/stages.hpp"
#include "boundary/time_varying_inputs.hpp"
#include "run/run.hpp"

namespace kv {

namespace {

using boundary::TimeVaryingInputs;

// A head-boundary concentration block brings every active constituent into
// force, layers 2 to the last but one ("AGE" takes the zero it was given).
void copy_head_concentrations(const ModelState& s, Array<real, 3>& target, Array<real, 3>& current,
                              const Array<real, 3>& next, Index jb) {
  for (integer n = 1; n <= s.ACTIVE_CONSTITUENT_COUNT; ++n) {
    const integer c = s.ACTIVE_CONSTITUENT_LIST(n);
    for (Index k = 2; k <= s.LAYER_COUNT - 1; ++k) target(k, c, jb) = current(k, c, jb) = next(k, c, jb);
  }
}

void copy_head_temperatures(const ModelState& s, Array<real, 2>& target, Array<real, 2>& current,
                            const Array<real, 2>& next, Index jb) {
  for (Index k = 2; k <= s.LAYER_COUNT - 1; ++k) target(k, jb) = current(k, jb) = next(k, jb);
}

// The listed constituents of an inflow's concentration record.
void copy_listed(integer count, const Array<integer, 2>& list, Index entity, Array<real, 2>& target,
                 Array<real, 2>* current, const Array<real, 2>& next) {
  for (integer n = 1; n <= count; ++n) {
    const integer c = list(n, entity);
    target(c, entity) = next(c, entity);
    if (current != nullptr) (*current)(c, entity) = next(c, entity);
  }
}

// The off switches, after every advance: the cleared flows keep zero current
// and next values too, so the interpolation gives zero as well.
void apply_off_switches(ModelState& s, TimeVaryingInputs& in) {
  bool inflow_off_anywhere = false;
  for (integer jw = 1; jw <= s.WATERBODY_COUNT; ++jw) {
    for (integer jb = s.WB_FIRST_BRANCH(jw); jb <= s.WB_LAST_BRANCH(jw); ++jb) {
      if (s.INFLOW_OFF(jw)) {
        s.QIN(jb) = in.QIN_CURRENT(jb) = in.QIN_NEXT(jb) = s.BRANCH_INFLOW_VALUE_B(jb) = 0.0;
        s.QDTR(jb) = in.QDTR_CURRENT(jb) = in.QDTR_NEXT(jb) = 0.0;
        s.PRECIPITATION_RATE(jb) = in.PRECIPITATION_RATE_NEXT(jb) = 0.0;
      }
      if (s.OUTFLOW_OFF(jw))
        for (integer js = 1; js <= s.BRANCH_STRUCTURE_MAX; ++js)
          s.QSTR(js, jb) = in.QSTR_CURRENT(js, jb) = in.QSTR_NEXT(js, jb) = 0.0;
    }
    inflow_off_anywhere = inflow_off_anywhere || s.INFLOW_OFF(jw);
  }
  for (integer jw = 1; jw <= s.WATERBODY_COUNT; ++jw) {
    if (s.WIND_OFF(jw)) s.WIND_SPEED(jw) = in.WIND_SPEED_CURRENT(jw) = in.WIND_SPEED_NEXT(jw) = 0.0;
    if (s.SOLAR_FROM_FILE(jw) && s.SURFACE_EXCHANGE_OFF(jw))
      s.SRON(jw) = in.SRON_CURRENT(jw) = in.SRON_NEXT(jw) = 0.0;
  }
  // An inflow switched off in any waterbody stops every inflow and outflow
  // entry of the model.
  if (inflow_off_anywhere) {
    s.QTR.fill(0.0);
    in.QTR_CURRENT.fill(0.0);
    in.QTR_NEXT.fill(0.0);
    s.QWD.fill(0.0);
    in.QWD_CURRENT.fill(0.0);
    in.QWD_NEXT.fill(0.0);
  }
}

}  // namespace

void advance_time_varying_inputs(Run& run, double& next_input_day) {
  ModelState& s = run.state;
  TimeVaryingInputs& in = boundary::time_varying_inputs(run);
  const real jday = s.JDAY;
  real earliest = 1.0e10;
  auto take_part = [&earliest](real next_date) { earliest = std::min(earliest, next_date); };

  // Wind shelter (its dates do not limit the step).
  while (jday >= in.WIND_SHELTER_NEXT_DATE) {
    for (integer i = 1; i <= s.SEGMENT_COUNT; ++i) s.WIND_SHELTER(i) = in.WIND_SHELTER_NEXT(i);
    in.WIND_SHELTER_NEXT_DATE = boundary::read_value_record(run, in, in.WIND_SHELTER_FILE_UNIT, *in.continued,
                                                            s.SEGMENT_COUNT, in.WIND_SHELTER_NEXT);
  }

  // Meteorology, then light extinction (whose dates do not limit the step).
  for (integer jw = 1; jw <= s.WATERBODY_COUNT; ++jw) {
    while (jday >= in.METEOROLOGY_NEXT_DATE(jw)) {
      s.TAIR(jw) = in.TAIR_CURRENT(jw) = in.TAIR_NEXT(jw);
      s.TDEW(jw) = in.TDEW_CURRENT(jw) = in.TDEW_NEXT(jw);
      s.WIND_SPEED(jw) = in.WIND_SPEED_CURRENT(jw) = in.WIND_SPEED_NEXT(jw);
      s.PHI(jw) = in.PHI_CURRENT(jw) = in.PHI_NEXT(jw);
      s.CLOUD(jw) = in.CLOUD_CURRENT(jw) = in.CLOUD_NEXT(jw);
      if (s.SOLAR_FROM_FILE(jw)) s.SRON(jw) = in.SRON_CURRENT(jw) = in.SRON_NEXT(jw);
      in.METEOROLOGY_CURRENT_DATE(jw) = in.METEOROLOGY_NEXT_DATE(jw);
      in.METEOROLOGY_NEXT_DATE(jw) = boundary::read_meteorology_record(run, in, jw);
    }
    take_part(in.METEOROLOGY_NEXT_DATE(jw));

    if (s.LIGHT_EXTINCTION_FILE_ON(jw)) {
      while (jday >= in.LIGHT_EXTINCTION_NEXT_DATE(jw)) {
        s.WATER_LIGHT_EXTINCTION(jw) = in.LIGHT_EXTINCTION_CURRENT(jw) = in.LIGHT_EXTINCTION_NEXT(jw);
        in.LIGHT_EXTINCTION_CURRENT_DATE(jw) = in.LIGHT_EXTINCTION_NEXT_DATE(jw);
        in.LIGHT_EXTINCTION_NEXT_DATE(jw) = boundary::read_single_value_record(
            run, in, in.LIGHT_EXTINCTION_FILE_UNIT(jw), in.LIGHT_EXTINCTION_NEXT(jw));
      }
    }
  }

  // Lateral withdrawals (the device entries behind them are not touched).
  if (s.WITHDRAWAL_COUNT >= 1) {
    while (jday >= in.WITHDRAWAL_NEXT_DATE) {
      for (integer j = 1; j <= s.WITHDRAWAL_COUNT; ++j) s.QWD(j) = in.QWD_CURRENT(j) = in.QWD_NEXT(j);
      in.WITHDRAWAL_CURRENT_DATE = in.WITHDRAWAL_NEXT_DATE;
      in.WITHDRAWAL_NEXT_DATE = boundary::read_value_record(run, in, in.WITHDRAWAL_FLOW_FILE_UNIT, *in.continued,
                                                            s.WITHDRAWAL_COUNT, in.QWD_NEXT);
    }
    take_part(in.WITHDRAWAL_NEXT_DATE);
  }

  // Tributaries.
  if (s.TRIBUTARIES_PRESENT) {
    for (integer jt = 1; jt <= s.TRIBUTARY_COUNT; ++jt) {
      while (jday >= in.TRIBUTARY_INFLOW_NEXT_DATE(jt)) {
        s.QTR(jt) = in.QTR_CURRENT(jt) = in.QTR_NEXT(jt);
        in.TRIBUTARY_INFLOW_CURRENT_DATE(jt) = in.TRIBUTARY_INFLOW_NEXT_DATE(jt);
        in.TRIBUTARY_INFLOW_NEXT_DATE(jt) =
            boundary::read_single_value_record(run, in, in.TRIBUTARY_INFLOW_FILE_UNIT(jt), in.QTR_NEXT(jt));
      }
      take_part(in.TRIBUTARY_INFLOW_NEXT_DATE(jt));
      while (jday >= in.TRIBUTARY_TEMPERATURE_NEXT_DATE(jt)) {
        s.TTR(jt) = in.TTR_CURRENT(jt) = in.TTR_NEXT(jt);
        in.TRIBUTARY_TEMPERATURE_CURRENT_DATE(jt) = in.TRIBUTARY_TEMPERATURE_NEXT_DATE(jt);
        in.TRIBUTARY_TEMPERATURE_NEXT_DATE(jt) =
            boundary::read_single_value_record(run, in, in.TRIBUTARY_TEMPERATURE_FILE_UNIT(jt), in.TTR_NEXT(jt));
      }
      take_part(in.TRIBUTARY_TEMPERATURE_NEXT_DATE(jt));
      if (in.TRIBUTARY_CONCENTRATION_FILE_ON(jt)) {
        const integer count = s.TRIBUTARY_ACTIVE_CONSTITUENT_COUNT(jt);
        while (jday >= in.TRIBUTARY_CONCENTRATION_NEXT_DATE(jt)) {
          copy_listed(count, s.TRIBUTARY_CONSTITUENT_TABLE, jt, s.CTR, &in.CTR_CURRENT, in.CTR_NEXT);
          in.TRIBUTARY_CONCENTRATION_CURRENT_DATE(jt) = in.TRIBUTARY_CONCENTRATION_NEXT_DATE(jt);
          in.TRIBUTARY_CONCENTRATION_NEXT_DATE(jt) =
              boundary::read_concentration_record(run, in, in.TRIBUTARY_CONCENTRATION_FILE_UNIT(jt), count,
                                                  s.TRIBUTARY_CONSTITUENT_TABLE, jt, in.CTR_NEXT);
        }
        take_part(in.TRIBUTARY_CONCENTRATION_NEXT_DATE(jt));
      }
    }
  }

  // The files of each branch, waterbody by waterbody.
  for (integer jw = 1; jw <= s.WATERBODY_COUNT; ++jw) {
    for (integer jb = s.WB_FIRST_BRANCH(jw); jb <= s.WB_LAST_BRANCH(jw); ++jb) {
      // Branch inflow, as its files give it.
      if (s.UP_FLOW(jb) && !s.UP_JOINED(jb)) {
        while (jday >= in.BRANCH_INFLOW_NEXT_DATE(jb)) {
          s.BRANCH_INFLOW_VALUE_B(jb) = in.QIN_CURRENT(jb) = in.QIN_NEXT(jb);
          in.BRANCH_INFLOW_CURRENT_DATE(jb) = in.BRANCH_INFLOW_NEXT_DATE(jb);
          in.BRANCH_INFLOW_NEXT_DATE(jb) =
              boundary::read_single_value_record(run, in, in.BRANCH_INFLOW_FILE_UNIT(jb), in.QIN_NEXT(jb));
        }
        take_part(in.BRANCH_INFLOW_NEXT_DATE(jb));
        while (jday >= in.BRANCH_INFLOW_TEMPERATURE_NEXT_DATE(jb)) {
          s.BRANCH_INFLOW_VALUE_A(jb) = in.TIN_CURRENT(jb) = in.TIN_NEXT(jb);
          in.BRANCH_INFLOW_TEMPERATURE_CURRENT_DATE(jb) = in.BRANCH_INFLOW_TEMPERATURE_NEXT_DATE(jb);
          in.BRANCH_INFLOW_TEMPERATURE_NEXT_DATE(jb) =
              boundary::read_single_value_record(run, in, in.BRANCH_INFLOW_TEMPERATURE_FILE_UNIT(jb), in.TIN_NEXT(jb));
        }
        take_part(in.BRANCH_INFLOW_TEMPERATURE_NEXT_DATE(jb));
        if (in.BRANCH_INFLOW_CONCENTRATION_FILE_ON(jb)) {
          const integer count = s.BRANCH_INFLOW_ACTIVE_CONSTITUENT_COUNT(jb);
          while (jday >= in.BRANCH_INFLOW_CONCENTRATION_NEXT_DATE(jb)) {
            copy_listed(count, s.BRANCH_INFLOW_CONSTITUENT_LIST, jb, s.BRANCH_INFLOW_CONCENTRATION, &in.CIN_CURRENT,
                        in.CIN_NEXT);
            in.BRANCH_INFLOW_CONCENTRATION_CURRENT_DATE(jb) = in.BRANCH_INFLOW_CONCENTRATION_NEXT_DATE(jb);
            in.BRANCH_INFLOW_CONCENTRATION_NEXT_DATE(jb) =
                boundary::read_concentration_record(run, in, in.BRANCH_INFLOW_CONCENTRATION_FILE_UNIT(jb), count,
                                                    s.BRANCH_INFLOW_CONSTITUENT_LIST, jb, in.CIN_NEXT);
          }
          take_part(in.BRANCH_INFLOW_CONCENTRATION_NEXT_DATE(jb));
        }
      }

      // Outlet-structure outflows.
      if (s.DN_FLOW(jb) && s.BRANCH_STRUCTURE_COUNT(jb) >= 1) {
        const integer count = s.BRANCH_STRUCTURE_COUNT(jb);
        while (jday >= in.STRUCTURE_OUTFLOW_NEXT_DATE(jb)) {
          for (integer js = 1; js <= count; ++js) s.QSTR(js, jb) = in.QSTR_CURRENT(js, jb) = in.QSTR_NEXT(js, jb);
          in.STRUCTURE_OUTFLOW_CURRENT_DATE(jb) = in.STRUCTURE_OUTFLOW_NEXT_DATE(jb);
          in.STRUCTURE_OUTFLOW_NEXT_DATE(jb) = boundary::read_value_record(
              run, in, in.STRUCTURE_OUTFLOW_FILE_UNIT(jb), *in.continued, count, in.QSTR_NEXT.plane(jb));
        }
        take_part(in.STRUCTURE_OUTFLOW_NEXT_DATE(jb));
      }

      // Distributed tributary.
      if (s.DISTRIBUTED_TRIBUTARY_ON(jb)) {
        while (jday >= in.DISTRIBUTED_TRIBUTARY_NEXT_DATE(jb)) {
          s.QDTR(jb) = in.QDTR_CURRENT(jb) = in.QDTR_NEXT(jb);
          in.DISTRIBUTED_TRIBUTARY_CURRENT_DATE(jb) = in.DISTRIBUTED_TRIBUTARY_NEXT_DATE(jb);
          in.DISTRIBUTED_TRIBUTARY_NEXT_DATE(jb) =
              boundary::read_single_value_record(run, in, in.DISTRIBUTED_TRIBUTARY_FILE_UNIT(jb), in.QDTR_NEXT(jb));
        }
        take_part(in.DISTRIBUTED_TRIBUTARY_NEXT_DATE(jb));
        while (jday >= in.DISTRIBUTED_TRIBUTARY_TEMPERATURE_NEXT_DATE(jb)) {
          s.TDTR(jb) = in.TDTR_CURRENT(jb) = in.TDTR_NEXT(jb);
          in.DISTRIBUTED_TRIBUTARY_TEMPERATURE_CURRENT_DATE(jb) = in.DISTRIBUTED_TRIBUTARY_TEMPERATURE_NEXT_DATE(jb);
          in.DISTRIBUTED_TRIBUTARY_TEMPERATURE_NEXT_DATE(jb) = boundary::read_single_value_record(
              run, in, in.DISTRIBUTED_TRIBUTARY_TEMPERATURE_FILE_UNIT(jb), in.TDTR_NEXT(jb));
        }
        take_part(in.DISTRIBUTED_TRIBUTARY_TEMPERATURE_NEXT_DATE(jb));
        if (in.DISTRIBUTED_TRIBUTARY_CONCENTRATION_FILE_ON(jb)) {
          const integer count = s.DISTRIBUTED_TRIBUTARY_ACTIVE_CONSTITUENT_COUNT(jb);
          while (jday >= in.DISTRIBUTED_TRIBUTARY_CONCENTRATION_NEXT_DATE(jb)) {
            copy_listed(count, s.DISTRIBUTED_CONSTITUENT_LIST, jb, s.CDT, &in.CDT_CURRENT, in.CDT_NEXT);
            in.DISTRIBUTED_TRIBUTARY_CONCENTRATION_CURRENT_DATE(jb) =
                in.DISTRIBUTED_TRIBUTARY_CONCENTRATION_NEXT_DATE(jb);
            in.DISTRIBUTED_TRIBUTARY_CONCENTRATION_NEXT_DATE(jb) =
                boundary::read_concentration_record(run, in, in.DISTRIBUTED_TRIBUTARY_CONCENTRATION_FILE_UNIT(jb),
                                                    count, s.DISTRIBUTED_CONSTITUENT_LIST, jb, in.CDT_NEXT);
          }
          take_part(in.DISTRIBUTED_TRIBUTARY_CONCENTRATION_NEXT_DATE(jb));
        }
      }

      // Precipitation (stepped: no current values).
      if (s.PRECIPITATION_ON(jw)) {
        while (jday >= in.PRECIPITATION_NEXT_DATE(jb)) {
          s.PRECIPITATION_RATE(jb) = in.PRECIPITATION_RATE_NEXT(jb);
          in.PRECIPITATION_CURRENT_DATE(jb) = in.PRECIPITATION_NEXT_DATE(jb);
          in.PRECIPITATION_NEXT_DATE(jb) = boundary::read_single_value_record(run, in, in.PRECIPITATION_FILE_UNIT(jb),
                                                                              in.PRECIPITATION_RATE_NEXT(jb));
        }
        take_part(in.PRECIPITATION_NEXT_DATE(jb));
        while (jday >= in.PRECIPITATION_TEMPERATURE_NEXT_DATE(jb)) {
          s.PRECIPITATION_TEMPERATURE(jb) = in.PRECIPITATION_TEMPERATURE_NEXT(jb);
          in.PRECIPITATION_TEMPERATURE_CURRENT_DATE(jb) = in.PRECIPITATION_TEMPERATURE_NEXT_DATE(jb);
          in.PRECIPITATION_TEMPERATURE_NEXT_DATE(jb) = boundary::read_single_value_record(
              run, in, in.PRECIPITATION_TEMPERATURE_FILE_UNIT(jb), in.PRECIPITATION_TEMPERATURE_NEXT(jb));
        }
        take_part(in.PRECIPITATION_TEMPERATURE_NEXT_DATE(jb));
        if (in.PRECIPITATION_CONCENTRATION_FILE_ON(jb)) {
          const integer count = s.PRECIPITATION_ACTIVE_CONSTITUENT_COUNT(jb);
          while (jday >= in.PRECIPITATION_CONCENTRATION_NEXT_DATE(jb)) {
            copy_listed(count, s.PRECIPITATION_CONSTITUENT_LIST, jb, s.PRECIPITATION_CONCENTRATION, nullptr,
                        in.PRECIPITATION_CONCENTRATION_NEXT);
            in.PRECIPITATION_CONCENTRATION_CURRENT_DATE(jb) = in.PRECIPITATION_CONCENTRATION_NEXT_DATE(jb);
            in.PRECIPITATION_CONCENTRATION_NEXT_DATE(jb) = boundary::read_concentration_record(
                run, in, in.PRECIPITATION_CONCENTRATION_FILE_UNIT(jb), count, s.PRECIPITATION_CONSTITUENT_LIST, jb,
                in.PRECIPITATION_CONCENTRATION_NEXT);
          }
          take_part(in.PRECIPITATION_CONCENTRATION_NEXT_DATE(jb));
        }
      }

      // Head boundaries. A concentration file whose blocks hold no record is
      // never advanced and does not limit the step.
      const bool head_blocks = s.CONSTITUENTS_ON && !in.head_record_constituents.empty();
      if (s.UP_HEAD_EXTERNAL(jb)) {
        const integer segment = s.BR_UPSTREAM_SEGMENT(jb);
        while (jday >= in.UPSTREAM_HEAD_ELEVATION_NEXT_DATE(jb)) {
          s.ELUH(jb) = in.ELUH_CURRENT(jb) = in.ELUH_NEXT(jb);
          in.UPSTREAM_HEAD_ELEVATION_CURRENT_DATE(jb) = in.UPSTREAM_HEAD_ELEVATION_NEXT_DATE(jb);
          in.UPSTREAM_HEAD_ELEVATION_NEXT_DATE(jb) = boundary::read_single_value_record(
              run, in, in.UPSTREAM_HEAD_ELEVATION_FILE_UNIT(jb), in.ELUH_NEXT(jb));
        }
        take_part(in.UPSTREAM_HEAD_ELEVATION_NEXT_DATE(jb));
        while (jday >= in.UPSTREAM_HEAD_TEMPERATURE_NEXT_DATE(jb)) {
          copy_head_temperatures(s, s.UPSTREAM_HEAD_TEMPERATURE, in.UPSTREAM_HEAD_TEMPERATURE_CURRENT,
                                 in.UPSTREAM_HEAD_TEMPERATURE_NEXT, jb);
          in.UPSTREAM_HEAD_TEMPERATURE_CURRENT_DATE(jb) = in.UPSTREAM_HEAD_TEMPERATURE_NEXT_DATE(jb);
          in.UPSTREAM_HEAD_TEMPERATURE_NEXT_DATE(jb) = boundary::read_head_temperature_record(
              run, in, in.UPSTREAM_HEAD_TEMPERATURE_FILE_UNIT(jb), boundary::head_bottom_layer(run, segment, jb, true),
              in.UPSTREAM_HEAD_TEMPERATURE_NEXT, jb);
        }
        take_part(in.UPSTREAM_HEAD_TEMPERATURE_NEXT_DATE(jb));
        if (head_blocks) {
          while (jday >= in.UPSTREAM_HEAD_CONCENTRATION_NEXT_DATE(jb)) {
            copy_head_concentrations(s, s.UPSTREAM_HEAD_CONCENTRATION, in.UPSTREAM_HEAD_CONCENTRATION_CURRENT,
                                     in.UPSTREAM_HEAD_CONCENTRATION_NEXT, jb);
            in.UPSTREAM_HEAD_CONCENTRATION_CURRENT_DATE(jb) = in.UPSTREAM_HEAD_CONCENTRATION_NEXT_DATE(jb);
            in.UPSTREAM_HEAD_CONCENTRATION_NEXT_DATE(jb) = boundary::read_head_concentration_block(
                run, in, in.UPSTREAM_HEAD_CONCENTRATION_FILE_UNIT(jb),
                boundary::head_bottom_layer(run, segment, jb, true), in.UPSTREAM_HEAD_CONCENTRATION_NEXT, jb);
          }
          take_part(in.UPSTREAM_HEAD_CONCENTRATION_NEXT_DATE(jb));
        }
      }
      if (s.DN_HEAD_EXTERNAL(jb)) {
        const integer segment = s.BR_DOWNSTREAM_SEGMENT(jb);
        while (jday >= in.DOWNSTREAM_HEAD_ELEVATION_NEXT_DATE(jb)) {
          s.ELDH(jb) = in.ELDH_CURRENT(jb) = in.ELDH_NEXT(jb);
          in.DOWNSTREAM_HEAD_ELEVATION_CURRENT_DATE(jb) = in.DOWNSTREAM_HEAD_ELEVATION_NEXT_DATE(jb);
          in.DOWNSTREAM_HEAD_ELEVATION_NEXT_DATE(jb) = boundary::read_single_value_record(
              run, in, in.DOWNSTREAM_HEAD_ELEVATION_FILE_UNIT(jb), in.ELDH_NEXT(jb));
        }
        take_part(in.DOWNSTREAM_HEAD_ELEVATION_NEXT_DATE(jb));
        while (jday >= in.DOWNSTREAM_HEAD_TEMPERATURE_NEXT_DATE(jb)) {
          copy_head_temperatures(s, s.DOWNSTREAM_HEAD_TEMPERATURE, in.DOWNSTREAM_HEAD_TEMPERATURE_CURRENT,
                                 in.DOWNSTREAM_HEAD_TEMPERATURE_NEXT, jb);
          in.DOWNSTREAM_HEAD_TEMPERATURE_CURRENT_DATE(jb) = in.DOWNSTREAM_HEAD_TEMPERATURE_NEXT_DATE(jb);
          in.DOWNSTREAM_HEAD_TEMPERATURE_NEXT_DATE(jb) = boundary::read_head_temperature_record(
              run, in, in.DOWNSTREAM_HEAD_TEMPERATURE_FILE_UNIT(jb),
              boundary::head_bottom_layer(run, segment, jb, false), in.DOWNSTREAM_HEAD_TEMPERATURE_NEXT, jb);
        }
        take_part(in.DOWNSTREAM_HEAD_TEMPERATURE_NEXT_DATE(jb));
        if (head_blocks) {
          while (jday >= in.DOWNSTREAM_HEAD_CONCENTRATION_NEXT_DATE(jb)) {
            copy_head_concentrations(s, s.DOWNSTREAM_HEAD_CONCENTRATION, in.DOWNSTREAM_HEAD_CONCENTRATION_CURRENT,
                                     in.DOWNSTREAM_HEAD_CONCENTRATION_NEXT, jb);
            in.DOWNSTREAM_HEAD_CONCENTRATION_CURRENT_DATE(jb) = in.DOWNSTREAM_HEAD_CONCENTRATION_NEXT_DATE(jb);
            in.DOWNSTREAM_HEAD_CONCENTRATION_NEXT_DATE(jb) = boundary::read_head_concentration_block(
                run, in, in.DOWNSTREAM_HEAD_CONCENTRATION_FILE_UNIT(jb),
                boundary::head_bottom_layer(run, segment, jb, false), in.DOWNSTREAM_HEAD_CONCENTRATION_NEXT, jb);
          }
          take_part(in.DOWNSTREAM_HEAD_CONCENTRATION_NEXT_DATE(jb));
        }
      }
    }
  }

  // Gate openings (stepped).
  if (s.GATES_PRESENT) {
    while (jday >= in.GATE_OPENING_NEXT_DATE) {
      boundary::apply_gate_record(s, in);
      in.GATE_OPENING_NEXT_DATE = boundary::read_value_record(run, in, in.GATE_OPENING_FILE_UNIT, *in.long_line,
                                                              s.GATE_COUNT, in.GATE_OPENING_NEXT);
    }
    take_part(in.GATE_OPENING_NEXT_DATE);
  }

  apply_off_switches(s, in);
  next_input_day = earliest;
}

}  // namespace kv
