// Start-up of the time-varying inputs: the buffers are created, every input
// file is opened in a fixed order on consecutive units, the shade table is
// read, and the first two records of every time series are read: the first
// comes into force, the second is kept as the next record.
#include <algorithm>
#include <string>

#include "run/stages.hpp"
#include "boundary/time_varying_inputs.hpp"
#include "run/run.hpp"

namespace kv {

namespace {

using boundary::TimeVaryingInputs;

// A long-line record holds at most this many values after its date.
constexpr integer LONG_LINE_VALUES = 999;

std::string branch_text(integer jb) { return "branch " + std::to_string(jb); }

// The constituents of an inflow's concentration file: its count and the
// first `count` entries of its list column, all on the constituent axis.
void check_constituent_list(Run& run, integer count, const Array<integer, 2>& list, Index entity,
                            const std::string& file) {
  const ModelState& s = run.state;
  const integer limit = std::min(s.CONSTITUENT_COUNT, LONG_LINE_VALUES);
  if (count < 0 || count > limit || count > list.extent(0))
    boundary::reject_input_setup(run, "Time-varying inputs: the " + file + " lists " + std::to_string(count) +
                                          " constituents; at most " + std::to_string(limit) + " can be read");
  for (integer k = 1; k <= count; ++k) {
    const integer c = list(k, entity);
    if (c < 1 || c > s.CONSTITUENT_COUNT)
      boundary::reject_input_setup(run, "Time-varying inputs: value " + std::to_string(k) + " of the " + file +
                                            " is for constituent " + std::to_string(c) +
                                            ", outside constituents 1 to " + std::to_string(s.CONSTITUENT_COUNT));
  }
}

// Every count, list entry and index that places a value read from an input
// file in an array, checked before any file is opened.
void check_setup(Run& run, const TimeVaryingInputs& in) {
  const ModelState& s = run.state;
  for (integer jw = 1; jw <= s.WATERBODY_COUNT; ++jw) {
    const integer first = s.WB_FIRST_BRANCH(jw);
    const integer last = s.WB_LAST_BRANCH(jw);
    if (first <= last && (first < 1 || last > s.BRANCH_COUNT))
      boundary::reject_input_setup(run, "Time-varying inputs: waterbody " + std::to_string(jw) + " has branches " +
                                            std::to_string(first) + " to " + std::to_string(last) +
                                            ", outside branches 1 to " + std::to_string(s.BRANCH_COUNT));
    for (integer jb = first; jb <= last; ++jb) {
      if (s.UP_FLOW(jb) && !s.UP_JOINED(jb) && in.BRANCH_INFLOW_CONCENTRATION_FILE_ON(jb))
        check_constituent_list(run, s.BRANCH_INFLOW_ACTIVE_CONSTITUENT_COUNT(jb), s.BRANCH_INFLOW_CONSTITUENT_LIST,
                               jb, "branch inflow concentration file of " + branch_text(jb));
      if (s.DN_FLOW(jb) && s.BRANCH_STRUCTURE_COUNT(jb) > s.BRANCH_STRUCTURE_MAX)
        boundary::reject_input_setup(run, "Time-varying inputs: " + branch_text(jb) + " has " +
                                              std::to_string(s.BRANCH_STRUCTURE_COUNT(jb)) +
                                              " outlet structures, more than the " +
                                              std::to_string(s.BRANCH_STRUCTURE_MAX) + " of the model");
      if (s.PRECIPITATION_ON(jw) && in.PRECIPITATION_CONCENTRATION_FILE_ON(jb))
        check_constituent_list(run, s.PRECIPITATION_ACTIVE_CONSTITUENT_COUNT(jb), s.PRECIPITATION_CONSTITUENT_LIST,
                               jb, "precipitation concentration file of " + branch_text(jb));
      if (s.DISTRIBUTED_TRIBUTARY_ON(jb) && in.DISTRIBUTED_TRIBUTARY_CONCENTRATION_FILE_ON(jb))
        check_constituent_list(run, s.DISTRIBUTED_TRIBUTARY_ACTIVE_CONSTITUENT_COUNT(jb),
                               s.DISTRIBUTED_CONSTITUENT_LIST, jb,
                               "distributed-tributary concentration file of " + branch_text(jb));
      if (s.UP_HEAD_EXTERNAL(jb)) boundary::head_bottom_layer(run, s.BR_UPSTREAM_SEGMENT(jb), jb, true);
      if (s.DN_HEAD_EXTERNAL(jb)) boundary::head_bottom_layer(run, s.BR_DOWNSTREAM_SEGMENT(jb), jb, false);
    }
  }
  if (s.TRIBUTARIES_PRESENT)
    for (integer jt = 1; jt <= s.TRIBUTARY_COUNT; ++jt)
      if (in.TRIBUTARY_CONCENTRATION_FILE_ON(jt))
        check_constituent_list(run, s.TRIBUTARY_ACTIVE_CONSTITUENT_COUNT(jt), s.TRIBUTARY_CONSTITUENT_TABLE, jt,
                               "concentration file of tributary " + std::to_string(jt));
  if (s.CONSTITUENTS_ON) {
    if (s.ACTIVE_CONSTITUENT_COUNT < 0 || s.ACTIVE_CONSTITUENT_COUNT > s.CONSTITUENT_COUNT)
      boundary::reject_input_setup(run, "Time-varying inputs: " + std::to_string(s.ACTIVE_CONSTITUENT_COUNT) +
                                            " active constituents, outside 0 to " +
                                            std::to_string(s.CONSTITUENT_COUNT));
    for (integer k = 1; k <= s.ACTIVE_CONSTITUENT_COUNT; ++k) {
      const integer c = s.ACTIVE_CONSTITUENT_LIST(k);
      if (c < 1 || c > s.CONSTITUENT_COUNT)
        boundary::reject_input_setup(run, "Time-varying inputs: active constituent " + std::to_string(k) + " is " +
                                              std::to_string(c) + ", outside constituents 1 to " +
                                              std::to_string(s.CONSTITUENT_COUNT));
    }
  }
  if (s.GATES_PRESENT && s.GATE_COUNT > LONG_LINE_VALUES)
    boundary::reject_input_setup(run, "Time-varying inputs: a gate-opening record holds at most " +
                                          std::to_string(LONG_LINE_VALUES) + " gates, the model has " +
                                          std::to_string(s.GATE_COUNT));
}

}  // namespace

void open_time_varying_inputs(Run& run) {
  ModelState& s = run.state;
  TimeVaryingInputs& in = boundary::create_time_varying_inputs(run);
  const Index nct = s.CONSTITUENT_COUNT;
  const Index nkmx = s.LAYER_COUNT;
  const Index nst = s.BRANCH_STRUCTURE_MAX;

  // The concentration files present.
  for (integer jt = 1; jt <= s.TRIBUTARY_COUNT; ++jt)
    in.TRIBUTARY_CONCENTRATION_FILE_ON(jt) = s.CONSTITUENTS_ON && s.TRIBUTARY_ACTIVE_CONSTITUENT_COUNT(jt) > 0;
  for (integer jb = 1; jb <= s.BRANCH_COUNT; ++jb) {
    in.BRANCH_INFLOW_CONCENTRATION_FILE_ON(jb) =
        s.CONSTITUENTS_ON && s.BRANCH_INFLOW_ACTIVE_CONSTITUENT_COUNT(jb) > 0;
    in.DISTRIBUTED_TRIBUTARY_CONCENTRATION_FILE_ON(jb) =
        s.CONSTITUENTS_ON && s.DISTRIBUTED_TRIBUTARY_ACTIVE_CONSTITUENT_COUNT(jb) > 0;
    in.PRECIPITATION_CONCENTRATION_FILE_ON(jb) =
        s.CONSTITUENTS_ON && s.PRECIPITATION_ACTIVE_CONSTITUENT_COUNT(jb) > 0;
  }
  check_setup(run, in);
  if (s.CONSTITUENTS_ON)
    for (integer k = 1; k <= s.ACTIVE_CONSTITUENT_COUNT; ++k) {
      const integer c = s.ACTIVE_CONSTITUENT_LIST(k);
      if (!boundary::is_age(s.CONSTITUENT_NAME(c))) in.head_record_constituents.push_back(c);
    }

  // Each file takes the next unit when it is opened; its three header lines
  // are skipped at once.
  integer next_unit = s.NEXT_FILE_UNIT;
  auto open = [&](const text72& name) {
    const integer unit = next_unit++;
    io::skip_lines(run.units.open_input(unit, name.trimmed()), 3);
    return unit;
  };

  // Wind shelter: record 1 in force, record 2 kept.
  in.WIND_SHELTER_FILE_UNIT = open(s.WIND_SHELTER_FILE_NAME);
  in.WIND_SHELTER_NEXT_DATE = boundary::read_value_record(run, in, in.WIND_SHELTER_FILE_UNIT, *in.continued,
                                                          s.SEGMENT_COUNT, in.WIND_SHELTER_NEXT);
  for (integer i = 1; i <= s.SEGMENT_COUNT; ++i) s.WIND_SHELTER(i) = in.WIND_SHELTER_NEXT(i);
  in.WIND_SHELTER_NEXT_DATE = boundary::read_value_record(run, in, in.WIND_SHELTER_FILE_UNIT, *in.continued,
                                                          s.SEGMENT_COUNT, in.WIND_SHELTER_NEXT);

  // Shade table: one line per segment, read once.
  {
    const integer unit = open(s.SHADE_FILE_NAME);
    for (integer i = 1; i <= s.SEGMENT_COUNT; ++i) {
      const auto v = boundary::read_values(run, in, unit, *in.shade_line, 29);
      s.SHADE_STATIC(i) = v[0];
      s.VEGETATION_PARAMETER_1(i) = v[1];
      s.VEGETATION_PARAMETER_2(i) = v[2];
      s.VEGETATION_PARAMETER_3(i) = v[3];
      s.VEGETATION_PARAMETER_4(i) = v[4];
      s.VEGETATION_PARAMETER_5(i) = v[5];
      s.VEGETATION_PARAMETER_6(i) = v[6];
      s.VEGETATION_PARAMETER_7(i) = v[7];
      s.VEGETATION_PARAMETER_8(i) = v[8];
      for (integer sector = 1; sector <= 18; ++sector)
        s.HORIZON_ANGLES(i, sector) = v[static_cast<std::size_t>(8 + sector)];
      s.VEGETATION_DAY_A(i) = v[27];
      s.VEGETATION_DAY_B(i) = v[28];
    }
    for (integer i = 1; i <= s.SEGMENT_COUNT; ++i) s.SHADE(i) = s.SHADE_STATIC(i);
  }

  // Meteorology and light extinction, waterbody by waterbody.
  for (integer jw = 1; jw <= s.WATERBODY_COUNT; ++jw) {
    in.METEOROLOGY_FILE_UNIT(jw) = open(s.METEOROLOGY_FILE_NAME(jw));
    in.METEOROLOGY_CURRENT_DATE(jw) = boundary::read_meteorology_record(run, in, jw);
    s.TAIR(jw) = in.TAIR_CURRENT(jw) = in.TAIR_NEXT(jw);
    s.TDEW(jw) = in.TDEW_CURRENT(jw) = in.TDEW_NEXT(jw);
    s.WIND_SPEED(jw) = in.WIND_SPEED_CURRENT(jw) = in.WIND_SPEED_NEXT(jw);
    s.PHI(jw) = in.PHI_CURRENT(jw) = in.PHI_NEXT(jw);
    s.CLOUD(jw) = in.CLOUD_CURRENT(jw) = in.CLOUD_NEXT(jw);
    if (s.SOLAR_FROM_FILE(jw)) s.SRON(jw) = in.SRON_CURRENT(jw) = in.SRON_NEXT(jw);
    in.METEOROLOGY_NEXT_DATE(jw) = boundary::read_meteorology_record(run, in, jw);

    if (s.LIGHT_EXTINCTION_FILE_ON(jw)) {
      const integer unit = open(s.LIGHT_EXTINCTION_FILE_NAME(jw));
      in.LIGHT_EXTINCTION_FILE_UNIT(jw) = unit;
      in.LIGHT_EXTINCTION_CURRENT_DATE(jw) =
          boundary::read_single_value_record(run, in, unit, in.LIGHT_EXTINCTION_NEXT(jw));
      s.WATER_LIGHT_EXTINCTION(jw) = in.LIGHT_EXTINCTION_CURRENT(jw) = in.LIGHT_EXTINCTION_NEXT(jw);
      in.LIGHT_EXTINCTION_NEXT_DATE(jw) =
          boundary::read_single_value_record(run, in, unit, in.LIGHT_EXTINCTION_NEXT(jw));
    }
  }

  // Lateral withdrawals.
  if (s.WITHDRAWAL_COUNT >= 1) {
    const integer unit = open(s.WITHDRAWAL_FLOW_FILE_NAME);
    in.WITHDRAWAL_FLOW_FILE_UNIT = unit;
    in.WITHDRAWAL_CURRENT_DATE =
        boundary::read_value_record(run, in, unit, *in.continued, s.WITHDRAWAL_COUNT, in.QWD_NEXT);
    for (integer j = 1; j <= s.WITHDRAWAL_COUNT; ++j) s.QWD(j) = in.QWD_CURRENT(j) = in.QWD_NEXT(j);
    in.WITHDRAWAL_NEXT_DATE =
        boundary::read_value_record(run, in, unit, *in.continued, s.WITHDRAWAL_COUNT, in.QWD_NEXT);
  }

  // Tributaries: the first records of all, then the copies, then the second
  // records of all.
  if (s.TRIBUTARIES_PRESENT) {
    auto read_tributary = [&](integer jt, real& flow_date, real& temperature_date, real& concentration_date) {
      flow_date = boundary::read_single_value_record(run, in, in.TRIBUTARY_INFLOW_FILE_UNIT(jt), in.QTR_NEXT(jt));
      temperature_date =
          boundary::read_single_value_record(run, in, in.TRIBUTARY_TEMPERATURE_FILE_UNIT(jt), in.TTR_NEXT(jt));
      if (in.TRIBUTARY_CONCENTRATION_FILE_ON(jt))
        concentration_date = boundary::read_concentration_record(
            run, in, in.TRIBUTARY_CONCENTRATION_FILE_UNIT(jt), s.TRIBUTARY_ACTIVE_CONSTITUENT_COUNT(jt),
            s.TRIBUTARY_CONSTITUENT_TABLE, jt, in.CTR_NEXT);
    };
    for (integer jt = 1; jt <= s.TRIBUTARY_COUNT; ++jt) {
      in.TRIBUTARY_INFLOW_FILE_UNIT(jt) = open(s.TRIBUTARY_FLOW_FILE_NAME(jt));
      in.TRIBUTARY_TEMPERATURE_FILE_UNIT(jt) = open(s.TRIBUTARY_TEMPERATURE_FILE_NAME(jt));
      if (in.TRIBUTARY_CONCENTRATION_FILE_ON(jt))
        in.TRIBUTARY_CONCENTRATION_FILE_UNIT(jt) = open(s.TRIBUTARY_CONCENTRATION_FILE_NAME(jt));
      read_tributary(jt, in.TRIBUTARY_INFLOW_CURRENT_DATE(jt), in.TRIBUTARY_TEMPERATURE_CURRENT_DATE(jt),
                     in.TRIBUTARY_CONCENTRATION_CURRENT_DATE(jt));
    }
    for (integer jt = 1; jt <= s.TRIBUTARY_COUNT; ++jt) {
      s.QTR(jt) = in.QTR_CURRENT(jt) = in.QTR_NEXT(jt);
      s.TTR(jt) = in.TTR_CURRENT(jt) = in.TTR_NEXT(jt);
      for (Index c = 1; c <= nct; ++c) s.CTR(c, jt) = in.CTR_CURRENT(c, jt) = in.CTR_NEXT(c, jt);
    }
    for (integer jt = 1; jt <= s.TRIBUTARY_COUNT; ++jt)
      read_tributary(jt, in.TRIBUTARY_INFLOW_NEXT_DATE(jt), in.TRIBUTARY_TEMPERATURE_NEXT_DATE(jt),
                     in.TRIBUTARY_CONCENTRATION_NEXT_DATE(jt));
  }

  // The files of each branch, waterbody by waterbody; the first records of
  // an entity's files, then its copies, then its second records.
  for (integer jw = 1; jw <= s.WATERBODY_COUNT; ++jw) {
    for (integer jb = s.WB_FIRST_BRANCH(jw); jb <= s.WB_LAST_BRANCH(jw); ++jb) {
      // Branch inflow. A branch fed at its upstream end by another branch
      // opens no files and starts with a zero inflow.
      if (s.UP_FLOW(jb)) {
        const bool files = !s.UP_JOINED(jb);
        const bool concentrations = files && in.BRANCH_INFLOW_CONCENTRATION_FILE_ON(jb);
        auto read_inflow = [&](real& flow_date, real& temperature_date, real& concentration_date) {
          flow_date = boundary::read_single_value_record(run, in, in.BRANCH_INFLOW_FILE_UNIT(jb), in.QIN_NEXT(jb));
          temperature_date =
              boundary::read_single_value_record(run, in, in.BRANCH_INFLOW_TEMPERATURE_FILE_UNIT(jb), in.TIN_NEXT(jb));
          if (concentrations)
            concentration_date = boundary::read_concentration_record(
                run, in, in.BRANCH_INFLOW_CONCENTRATION_FILE_UNIT(jb), s.BRANCH_INFLOW_ACTIVE_CONSTITUENT_COUNT(jb),
                s.BRANCH_INFLOW_CONSTITUENT_LIST, jb, in.CIN_NEXT);
        };
        if (files) {
          in.BRANCH_INFLOW_FILE_UNIT(jb) = open(s.BRANCH_INFLOW_FILE_NAME(jb));
          in.BRANCH_INFLOW_TEMPERATURE_FILE_UNIT(jb) = open(s.BRANCH_INFLOW_TEMPERATURE_FILE_NAME(jb));
          if (concentrations)
            in.BRANCH_INFLOW_CONCENTRATION_FILE_UNIT(jb) = open(s.BRANCH_INFLOW_CONCENTRATION_FILE_NAME(jb));
          read_inflow(in.BRANCH_INFLOW_CURRENT_DATE(jb), in.BRANCH_INFLOW_TEMPERATURE_CURRENT_DATE(jb),
                      in.BRANCH_INFLOW_CONCENTRATION_CURRENT_DATE(jb));
        }
        s.QIN(jb) = s.BRANCH_INFLOW_VALUE_B(jb) = in.QIN_CURRENT(jb) = in.QIN_NEXT(jb);
        s.TIN(jb) = s.BRANCH_INFLOW_VALUE_A(jb) = in.TIN_CURRENT(jb) = in.TIN_NEXT(jb);
        for (Index c = 1; c <= nct; ++c)
          s.CIN(c, jb) = s.BRANCH_INFLOW_CONCENTRATION(c, jb) = in.CIN_CURRENT(c, jb) = in.CIN_NEXT(c, jb);
        if (files)
          read_inflow(in.BRANCH_INFLOW_NEXT_DATE(jb), in.BRANCH_INFLOW_TEMPERATURE_NEXT_DATE(jb),
                      in.BRANCH_INFLOW_CONCENTRATION_NEXT_DATE(jb));
      }

      // Outlet-structure outflows; the copies take every structure slot.
      if (s.DN_FLOW(jb) && s.BRANCH_STRUCTURE_COUNT(jb) >= 1) {
        const integer unit = open(s.STRUCTURE_OUTFLOW_FILE_NAME(jb));
        in.STRUCTURE_OUTFLOW_FILE_UNIT(jb) = unit;
        const integer count = s.BRANCH_STRUCTURE_COUNT(jb);
        in.STRUCTURE_OUTFLOW_CURRENT_DATE(jb) =
            boundary::read_value_record(run, in, unit, *in.continued, count, in.QSTR_NEXT.plane(jb));
        for (Index js = 1; js <= nst; ++js) s.QSTR(js, jb) = in.QSTR_CURRENT(js, jb) = in.QSTR_NEXT(js, jb);
        in.STRUCTURE_OUTFLOW_NEXT_DATE(jb) =
            boundary::read_value_record(run, in, unit, *in.continued, count, in.QSTR_NEXT.plane(jb));
      }

      // Precipitation (no current values: stepped at the record dates).
      if (s.PRECIPITATION_ON(jw)) {
        const bool concentrations = in.PRECIPITATION_CONCENTRATION_FILE_ON(jb);
        auto read_precipitation = [&](real& flow_date, real& temperature_date, real& concentration_date) {
          flow_date = boundary::read_single_value_record(run, in, in.PRECIPITATION_FILE_UNIT(jb),
                                                         in.PRECIPITATION_RATE_NEXT(jb));
          temperature_date = boundary::read_single_value_record(run, in, in.PRECIPITATION_TEMPERATURE_FILE_UNIT(jb),
                                                                in.PRECIPITATION_TEMPERATURE_NEXT(jb));
          if (concentrations)
            concentration_date = boundary::read_concentration_record(
                run, in, in.PRECIPITATION_CONCENTRATION_FILE_UNIT(jb), s.PRECIPITATION_ACTIVE_CONSTITUENT_COUNT(jb),
                s.PRECIPITATION_CONSTITUENT_LIST, jb, in.PRECIPITATION_CONCENTRATION_NEXT);
        };
        in.PRECIPITATION_FILE_UNIT(jb) = open(s.PRECIPITATION_FILE_NAME(jb));
        in.PRECIPITATION_TEMPERATURE_FILE_UNIT(jb) = open(s.PRECIPITATION_TEMPERATURE_FILE_NAME(jb));
        if (concentrations)
          in.PRECIPITATION_CONCENTRATION_FILE_UNIT(jb) = open(s.PRECIPITATION_CONCENTRATION_FILE_NAME(jb));
        read_precipitation(in.PRECIPITATION_CURRENT_DATE(jb), in.PRECIPITATION_TEMPERATURE_CURRENT_DATE(jb),
                           in.PRECIPITATION_CONCENTRATION_CURRENT_DATE(jb));
        s.PRECIPITATION_RATE(jb) = in.PRECIPITATION_RATE_NEXT(jb);
        s.PRECIPITATION_TEMPERATURE(jb) = in.PRECIPITATION_TEMPERATURE_NEXT(jb);
        for (Index c = 1; c <= nct; ++c)
          s.PRECIPITATION_CONCENTRATION(c, jb) = in.PRECIPITATION_CONCENTRATION_NEXT(c, jb);
        read_precipitation(in.PRECIPITATION_NEXT_DATE(jb), in.PRECIPITATION_TEMPERATURE_NEXT_DATE(jb),
                           in.PRECIPITATION_CONCENTRATION_NEXT_DATE(jb));
      }

      // Distributed tributary.
      if (s.DISTRIBUTED_TRIBUTARY_ON(jb)) {
        const bool concentrations = in.DISTRIBUTED_TRIBUTARY_CONCENTRATION_FILE_ON(jb);
        auto read_distributed = [&](real& flow_date, real& temperature_date, real& concentration_date) {
          flow_date =
              boundary::read_single_value_record(run, in, in.DISTRIBUTED_TRIBUTARY_FILE_UNIT(jb), in.QDTR_NEXT(jb));
          temperature_date = boundary::read_single_value_record(
              run, in, in.DISTRIBUTED_TRIBUTARY_TEMPERATURE_FILE_UNIT(jb), in.TDTR_NEXT(jb));
          if (concentrations)
            concentration_date = boundary::read_concentration_record(
                run, in, in.DISTRIBUTED_TRIBUTARY_CONCENTRATION_FILE_UNIT(jb),
                s.DISTRIBUTED_TRIBUTARY_ACTIVE_CONSTITUENT_COUNT(jb), s.DISTRIBUTED_CONSTITUENT_LIST, jb, in.CDT_NEXT);
        };
        in.DISTRIBUTED_TRIBUTARY_FILE_UNIT(jb) = open(s.DISTRIBUTED_TRIBUTARY_FILE_NAME(jb));
        in.DISTRIBUTED_TRIBUTARY_TEMPERATURE_FILE_UNIT(jb) = open(s.DISTRIBUTED_TRIBUTARY_TEMPERATURE_FILE_NAME(jb));
        if (concentrations)
          in.DISTRIBUTED_TRIBUTARY_CONCENTRATION_FILE_UNIT(jb) =
              open(s.DISTRIBUTED_TRIBUTARY_CONCENTRATION_FILE_NAME(jb));
        read_distributed(in.DISTRIBUTED_TRIBUTARY_CURRENT_DATE(jb),
                         in.DISTRIBUTED_TRIBUTARY_TEMPERATURE_CURRENT_DATE(jb),
                         in.DISTRIBUTED_TRIBUTARY_CONCENTRATION_CURRENT_DATE(jb));
        s.QDTR(jb) = in.QDTR_CURRENT(jb) = in.QDTR_NEXT(jb);
        s.TDTR(jb) = in.TDTR_CURRENT(jb) = in.TDTR_NEXT(jb);
        for (Index c = 1; c <= nct; ++c) s.CDT(c, jb) = in.CDT_CURRENT(c, jb) = in.CDT_NEXT(c, jb);
        read_distributed(in.DISTRIBUTED_TRIBUTARY_NEXT_DATE(jb), in.DISTRIBUTED_TRIBUTARY_TEMPERATURE_NEXT_DATE(jb),
                         in.DISTRIBUTED_TRIBUTARY_CONCENTRATION_NEXT_DATE(jb));
      }

      // Head boundaries. With constituents on, the concentration file is
      // opened in any case; it is read only when its blocks hold records.
      const bool head_concentrations = s.CONSTITUENTS_ON;
      const bool head_blocks = head_concentrations && !in.head_record_constituents.empty();
      if (s.UP_HEAD_EXTERNAL(jb)) {
        const integer kb = boundary::head_bottom_layer(run, s.BR_UPSTREAM_SEGMENT(jb), jb, true);
        auto read_head = [&](real& elevation_date, real& temperature_date, real& concentration_date) {
          elevation_date =
              boundary::read_single_value_record(run, in, in.UPSTREAM_HEAD_ELEVATION_FILE_UNIT(jb), in.ELUH_NEXT(jb));
          temperature_date = boundary::read_head_temperature_record(
              run, in, in.UPSTREAM_HEAD_TEMPERATURE_FILE_UNIT(jb), kb, in.UPSTREAM_HEAD_TEMPERATURE_NEXT, jb);
          if (head_blocks)
            concentration_date = boundary::read_head_concentration_block(
                run, in, in.UPSTREAM_HEAD_CONCENTRATION_FILE_UNIT(jb), kb, in.UPSTREAM_HEAD_CONCENTRATION_NEXT, jb);
        };
        in.UPSTREAM_HEAD_ELEVATION_FILE_UNIT(jb) = open(s.UPSTREAM_HEAD_ELEVATION_FILE_NAME(jb));
        in.UPSTREAM_HEAD_TEMPERATURE_FILE_UNIT(jb) = open(s.UPSTREAM_HEAD_TEMPERATURE_FILE_NAME(jb));
        if (head_concentrations)
          in.UPSTREAM_HEAD_CONCENTRATION_FILE_UNIT(jb) = open(s.UPSTREAM_HEAD_CONCENTRATION_FILE_NAME(jb));
        read_head(in.UPSTREAM_HEAD_ELEVATION_CURRENT_DATE(jb), in.UPSTREAM_HEAD_TEMPERATURE_CURRENT_DATE(jb),
                  in.UPSTREAM_HEAD_CONCENTRATION_CURRENT_DATE(jb));
        s.ELUH(jb) = in.ELUH_CURRENT(jb) = in.ELUH_NEXT(jb);
        for (Index k = 1; k <= nkmx; ++k)
          s.UPSTREAM_HEAD_TEMPERATURE(k, jb) = in.UPSTREAM_HEAD_TEMPERATURE_CURRENT(k, jb) =
              in.UPSTREAM_HEAD_TEMPERATURE_NEXT(k, jb);
        for (Index c = 1; c <= nct; ++c)
          for (Index k = 1; k <= nkmx; ++k)
            s.UPSTREAM_HEAD_CONCENTRATION(k, c, jb) = in.UPSTREAM_HEAD_CONCENTRATION_CURRENT(k, c, jb) =
                in.UPSTREAM_HEAD_CONCENTRATION_NEXT(k, c, jb);
        read_head(in.UPSTREAM_HEAD_ELEVATION_NEXT_DATE(jb), in.UPSTREAM_HEAD_TEMPERATURE_NEXT_DATE(jb),
                  in.UPSTREAM_HEAD_CONCENTRATION_NEXT_DATE(jb));
      }
      if (s.DN_HEAD_EXTERNAL(jb)) {
        const integer kb = boundary::head_bottom_layer(run, s.BR_DOWNSTREAM_SEGMENT(jb), jb, false);
        auto read_head = [&](real& elevation_date, real& temperature_date, real& concentration_date) {
          elevation_date = boundary::read_single_value_record(run, in, in.DOWNSTREAM_HEAD_ELEVATION_FILE_UNIT(jb),
                                                              in.ELDH_NEXT(jb));
          temperature_date = boundary::read_head_temperature_record(
              run, in, in.DOWNSTREAM_HEAD_TEMPERATURE_FILE_UNIT(jb), kb, in.DOWNSTREAM_HEAD_TEMPERATURE_NEXT, jb);
          if (head_blocks)
            concentration_date =
                boundary::read_head_concentration_block(run, in, in.DOWNSTREAM_HEAD_CONCENTRATION_FILE_UNIT(jb), kb,
                                                        in.DOWNSTREAM_HEAD_CONCENTRATION_NEXT, jb);
        };
        in.DOWNSTREAM_HEAD_ELEVATION_FILE_UNIT(jb) = open(s.DOWNSTREAM_HEAD_ELEVATION_FILE_NAME(jb));
        in.DOWNSTREAM_HEAD_TEMPERATURE_FILE_UNIT(jb) = open(s.DOWNSTREAM_HEAD_TEMPERATURE_FILE_NAME(jb));
        if (head_concentrations)
          in.DOWNSTREAM_HEAD_CONCENTRATION_FILE_UNIT(jb) = open(s.DOWNSTREAM_HEAD_CONCENTRATION_FILE_NAME(jb));
        read_head(in.DOWNSTREAM_HEAD_ELEVATION_CURRENT_DATE(jb), in.DOWNSTREAM_HEAD_TEMPERATURE_CURRENT_DATE(jb),
                  in.DOWNSTREAM_HEAD_CONCENTRATION_CURRENT_DATE(jb));
        s.ELDH(jb) = in.ELDH_CURRENT(jb) = in.ELDH_NEXT(jb);
        for (Index k = 1; k <= nkmx; ++k)
          s.DOWNSTREAM_HEAD_TEMPERATURE(k, jb) = in.DOWNSTREAM_HEAD_TEMPERATURE_CURRENT(k, jb) =
              in.DOWNSTREAM_HEAD_TEMPERATURE_NEXT(k, jb);
        for (Index c = 1; c <= nct; ++c)
          for (Index k = 1; k <= nkmx; ++k)
            s.DOWNSTREAM_HEAD_CONCENTRATION(k, c, jb) = in.DOWNSTREAM_HEAD_CONCENTRATION_CURRENT(k, c, jb) =
                in.DOWNSTREAM_HEAD_CONCENTRATION_NEXT(k, c, jb);
        read_head(in.DOWNSTREAM_HEAD_ELEVATION_NEXT_DATE(jb), in.DOWNSTREAM_HEAD_TEMPERATURE_NEXT_DATE(jb),
                  in.DOWNSTREAM_HEAD_CONCENTRATION_NEXT_DATE(jb));
      }
    }
  }

  // Gate openings: record 1 in force by the gate rule, record 2 kept.
  if (s.GATES_PRESENT) {
    const integer unit = open(s.GATE_OPENING_FILE_NAME);
    in.GATE_OPENING_FILE_UNIT = unit;
    in.GATE_OPENING_NEXT_DATE =
        boundary::read_value_record(run, in, unit, *in.long_line, s.GATE_COUNT, in.GATE_OPENING_NEXT);
    boundary::apply_gate_record(s, in);
    in.GATE_OPENING_NEXT_DATE =
        boundary::read_value_record(run, in, unit, *in.long_line, s.GATE_COUNT, in.GATE_OPENING_NEXT);
  }

  // Segments whose shade the shading routine computes.
  for (integer i = 1; i <= s.SEGMENT_COUNT; ++i) s.DYNAMIC_SHADE(i) = s.SHADE_STATIC(i) < 0.0;
}

}  // namespace kv
