// Start-up of the time-varying inputs: the buffers are created, every input
// file is opened in a fixed order on consecutive units (its three header
// lines skipped), the shade table is read, and the first two records of every
// time series are read: the first comes into force, the second is kept as the
// next record. Where an entity has several files, the first records of all of
// them are read before the copies, the second records after. The values keep
// the units of their files (time_varying_inputs.cpp); the shade table gives a
// shade factor, vegetation elevations and distances in m, shade densities,
// horizon angles in rad and day numbers.
#include <algorithm>
#include <string>

#include "run/stages.hpp"
#include "boundary/time_varying_inputs.hpp"
#include "io/files.hpp"
#include "run/run.hpp"

namespace kv {

namespace {

using boundary::HeadBoundary;
using boundary::Inflow;
using boundary::Series;
using boundary::TimeVaryingInputs;
using S = ModelState;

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
      if (s.UP_FLOW(jb) && !s.UP_JOINED(jb) && in.branch_inflow.concentration_file_on(jb))
        check_constituent_list(run, s.BRANCH_INFLOW_ACTIVE_CONSTITUENT_COUNT(jb), s.BRANCH_INFLOW_CONSTITUENT_LIST,
                               jb, "branch inflow concentration file of " + branch_text(jb));
      if (s.DN_FLOW(jb) && s.BRANCH_STRUCTURE_COUNT(jb) > s.BRANCH_STRUCTURE_MAX)
        boundary::reject_input_setup(run, "Time-varying inputs: " + branch_text(jb) + " has " +
                                              std::to_string(s.BRANCH_STRUCTURE_COUNT(jb)) +
                                              " outlet structures, more than the " +
                                              std::to_string(s.BRANCH_STRUCTURE_MAX) + " of the model");
      if (s.PRECIPITATION_ON(jw) && in.precipitation.concentration_file_on(jb))
        check_constituent_list(run, s.PRECIPITATION_ACTIVE_CONSTITUENT_COUNT(jb), s.PRECIPITATION_CONSTITUENT_LIST,
                               jb, "precipitation concentration file of " + branch_text(jb));
      if (s.DISTRIBUTED_TRIBUTARY_ON(jb) && in.distributed_tributary.concentration_file_on(jb))
        check_constituent_list(run, s.DISTRIBUTED_TRIBUTARY_ACTIVE_CONSTITUENT_COUNT(jb),
                               s.DISTRIBUTED_CONSTITUENT_LIST, jb,
                               "distributed-tributary concentration file of " + branch_text(jb));
      if (s.UP_HEAD_EXTERNAL(jb)) boundary::head_bottom_layer(run, s.BR_UPSTREAM_SEGMENT(jb), jb, true);
      if (s.DN_HEAD_EXTERNAL(jb)) boundary::head_bottom_layer(run, s.BR_DOWNSTREAM_SEGMENT(jb), jb, false);
    }
  }
  if (s.TRIBUTARIES_PRESENT)
    for (integer jt = 1; jt <= s.TRIBUTARY_COUNT; ++jt)
      if (in.tributary.concentration_file_on(jt))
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

// The start-up copies that differ from those of the advance. A
// concentration, structure or head-boundary copy takes the whole column of the
// entity (every constituent, structure slot or layer): elements that no file
// filled carry the zero of their next values.
template <int R, auto... TARGETS>
void whole_column(ModelState& s, Series<R>& f, Index e) {
  f.take_column(e, (s.*TARGETS)...);
}

// The branch inflow also starts QIN, TIN and CIN, which the branch-end stage
// forms afterwards.
void branch_inflow_flow(ModelState& s, Series<1>& f, Index jb) {
  s.QIN(jb) = s.BRANCH_INFLOW_VALUE_B(jb) = f.take(1, jb);
}
void branch_inflow_temperature(ModelState& s, Series<1>& f, Index jb) {
  s.TIN(jb) = s.BRANCH_INFLOW_VALUE_A(jb) = f.take(1, jb);
}

// The opening of the files in order: each file takes the next unit, starting
// at NEXT_FILE_UNIT (which is left as it is), and its header lines are skipped.
class Opening {
 public:
  Opening(Run& run, TimeVaryingInputs& in) : run_(run), in_(in), next_unit_(run.state.NEXT_FILE_UNIT) {}

  integer open(const text72& name) {
    const integer unit = io::hand_out_unit(next_unit_);
    io::skip_lines(run_.units.open_input(unit, name.trimmed()), 3);
    return unit;
  }
  template <int R>
  void open(Series<R>& f, Index e, const text72& name) {
    f.unit(e) = open(name);
  }

  // A file of its own: record 1 comes into force by `copy` (by default the
  // kind's feed), record 2 is kept.
  template <int R>
  void start(Series<R>& f, Index e, const text72& name, typename Series<R>::Feed copy = nullptr) {
    open(f, e, name);
    f.read_record(run_, in_, e);
    f.bring_into_force(run_.state, e, copy != nullptr ? copy : f.feed);
    f.read_record(run_, in_, e);
  }

  // An inflow's files: flow and temperature, then the concentration file where
  // it is on.
  void open_inflow(Inflow& f, Index e, const text72& flow, const text72& temperature, const text72& concentration) {
    open(f.flow, e, flow);
    open(f.temperature, e, temperature);
    if (f.concentration_file_on(e)) open(f.concentration, e, concentration);
  }
  void read_inflow(Inflow& f, Index e) {
    f.flow.read_record(run_, in_, e);
    f.temperature.read_record(run_, in_, e);
    if (f.concentration_file_on(e)) f.concentration.read_record(run_, in_, e);
  }
  // Record 1 of every file of an inflow entity, the copies, record 2 of every
  // file; an entity without files (`files` false) makes only the copies.
  void start_inflow(Inflow& f, Index e, bool files, Series<1>::Feed flow_copy, Series<1>::Feed temperature_copy,
                    Series<1>::Feed concentration_copy) {
    if (files) read_inflow(f, e);
    f.flow.bring_into_force(run_.state, e, flow_copy);
    f.temperature.bring_into_force(run_.state, e, temperature_copy);
    f.concentration.bring_into_force(run_.state, e, concentration_copy);
    if (files) read_inflow(f, e);
  }

  // A head boundary's files: elevation and temperature, and with constituents
  // on the concentration file, which is read only when its blocks hold
  // records. The temperature and concentration copies take the whole column.
  template <auto TEMPERATURE, auto CONCENTRATION>
  void start_head(HeadBoundary& f, Index jb, const text72& elevation, const text72& temperature,
                  const text72& concentration) {
    open(f.elevation, jb, elevation);
    open(f.temperature, jb, temperature);
    if (run_.state.CONSTITUENTS_ON) open(f.concentration, jb, concentration);
    read_head(f, jb);
    f.elevation.bring_into_force(run_.state, jb);
    f.temperature.bring_into_force(run_.state, jb, whole_column<1, TEMPERATURE>);
    f.concentration.bring_into_force(run_.state, jb, whole_column<2, CONCENTRATION>);
    read_head(f, jb);
  }

 private:
  void read_head(HeadBoundary& f, Index jb) {
    f.elevation.read_record(run_, in_, jb);
    f.temperature.read_record(run_, in_, jb);
    f.concentration.read_record(run_, in_, jb);
  }

  Run& run_;
  TimeVaryingInputs& in_;
  integer next_unit_;
};

}  // namespace

void open_time_varying_inputs(Run& run) {
  ModelState& s = run.state;
  TimeVaryingInputs& in = boundary::create_time_varying_inputs(run);

  // The concentration files present.
  for (integer jt = 1; jt <= s.TRIBUTARY_COUNT; ++jt)
    in.tributary.concentration_file_on(jt) = s.CONSTITUENTS_ON && s.TRIBUTARY_ACTIVE_CONSTITUENT_COUNT(jt) > 0;
  for (integer jb = 1; jb <= s.BRANCH_COUNT; ++jb) {
    in.branch_inflow.concentration_file_on(jb) = s.CONSTITUENTS_ON && s.BRANCH_INFLOW_ACTIVE_CONSTITUENT_COUNT(jb) > 0;
    in.distributed_tributary.concentration_file_on(jb) =
        s.CONSTITUENTS_ON && s.DISTRIBUTED_TRIBUTARY_ACTIVE_CONSTITUENT_COUNT(jb) > 0;
    in.precipitation.concentration_file_on(jb) = s.CONSTITUENTS_ON && s.PRECIPITATION_ACTIVE_CONSTITUENT_COUNT(jb) > 0;
  }
  check_setup(run, in);
  if (s.CONSTITUENTS_ON)
    for (integer k = 1; k <= s.ACTIVE_CONSTITUENT_COUNT; ++k) {
      const integer c = s.ACTIVE_CONSTITUENT_LIST(k);
      if (!boundary::is_age(s.CONSTITUENT_NAME(c))) in.head_record_constituents.push_back(c);
    }
  // With no constituent to read, the head-boundary concentration files hold
  // no records: they are opened but never read or advanced.
  in.upstream_head.concentration.holds_records = !in.head_record_constituents.empty();
  in.downstream_head.concentration.holds_records = !in.head_record_constituents.empty();

  Opening files(run, in);

  // Wind shelter: record 1 in force whatever its date, record 2 kept.
  files.start(in.wind_shelter, 1, s.WIND_SHELTER_FILE_NAME);

  // Shade table: one line per segment, read once.
  {
    const integer unit = files.open(s.SHADE_FILE_NAME);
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
    files.start(in.meteorology, jw, s.METEOROLOGY_FILE_NAME(jw));
    if (s.LIGHT_EXTINCTION_FILE_ON(jw)) files.start(in.light_extinction, jw, s.LIGHT_EXTINCTION_FILE_NAME(jw));
  }

  // Lateral withdrawals.
  if (s.WITHDRAWAL_COUNT >= 1) files.start(in.withdrawal_flow, 1, s.WITHDRAWAL_FLOW_FILE_NAME);

  // Tributaries: the first records of all, then the copies, then the second
  // records of all.
  if (s.TRIBUTARIES_PRESENT) {
    Inflow& tr = in.tributary;
    for (integer jt = 1; jt <= s.TRIBUTARY_COUNT; ++jt) {
      files.open_inflow(tr, jt, s.TRIBUTARY_FLOW_FILE_NAME(jt), s.TRIBUTARY_TEMPERATURE_FILE_NAME(jt),
                        s.TRIBUTARY_CONCENTRATION_FILE_NAME(jt));
      files.read_inflow(tr, jt);
    }
    for (integer jt = 1; jt <= s.TRIBUTARY_COUNT; ++jt) {
      tr.flow.bring_into_force(s, jt);
      tr.temperature.bring_into_force(s, jt);
      tr.concentration.bring_into_force(s, jt, whole_column<1, &S::CTR>);
    }
    for (integer jt = 1; jt <= s.TRIBUTARY_COUNT; ++jt) files.read_inflow(tr, jt);
  }

  // The files of each branch, waterbody by waterbody.
  for (integer jw = 1; jw <= s.WATERBODY_COUNT; ++jw) {
    for (integer jb = s.WB_FIRST_BRANCH(jw); jb <= s.WB_LAST_BRANCH(jw); ++jb) {
      // Branch inflow. A branch fed at its upstream end by another branch
      // opens no files and starts with a zero inflow.
      if (s.UP_FLOW(jb)) {
        const bool files_read = !s.UP_JOINED(jb);
        if (files_read)
          files.open_inflow(in.branch_inflow, jb, s.BRANCH_INFLOW_FILE_NAME(jb),
                            s.BRANCH_INFLOW_TEMPERATURE_FILE_NAME(jb), s.BRANCH_INFLOW_CONCENTRATION_FILE_NAME(jb));
        files.start_inflow(in.branch_inflow, jb, files_read, branch_inflow_flow, branch_inflow_temperature,
                           whole_column<1, &S::CIN, &S::BRANCH_INFLOW_CONCENTRATION>);
      }

      // Outlet-structure outflows.
      if (s.DN_FLOW(jb) && s.BRANCH_STRUCTURE_COUNT(jb) >= 1)
        files.start(in.structure_outflow, jb, s.STRUCTURE_OUTFLOW_FILE_NAME(jb), whole_column<1, &S::QSTR>);

      // Precipitation (stepped: no current values).
      if (s.PRECIPITATION_ON(jw)) {
        Inflow& f = in.precipitation;
        files.open_inflow(f, jb, s.PRECIPITATION_FILE_NAME(jb), s.PRECIPITATION_TEMPERATURE_FILE_NAME(jb),
                          s.PRECIPITATION_CONCENTRATION_FILE_NAME(jb));
        files.start_inflow(f, jb, true, f.flow.feed, f.temperature.feed,
                           whole_column<1, &S::PRECIPITATION_CONCENTRATION>);
      }

      // Distributed tributary.
      if (s.DISTRIBUTED_TRIBUTARY_ON(jb)) {
        Inflow& f = in.distributed_tributary;
        files.open_inflow(f, jb, s.DISTRIBUTED_TRIBUTARY_FILE_NAME(jb),
                          s.DISTRIBUTED_TRIBUTARY_TEMPERATURE_FILE_NAME(jb),
                          s.DISTRIBUTED_TRIBUTARY_CONCENTRATION_FILE_NAME(jb));
        files.start_inflow(f, jb, true, f.flow.feed, f.temperature.feed, whole_column<1, &S::CDT>);
      }

      // Head boundaries.
      if (s.UP_HEAD_EXTERNAL(jb))
        files.start_head<&S::UPSTREAM_HEAD_TEMPERATURE, &S::UPSTREAM_HEAD_CONCENTRATION>(
            in.upstream_head, jb, s.UPSTREAM_HEAD_ELEVATION_FILE_NAME(jb), s.UPSTREAM_HEAD_TEMPERATURE_FILE_NAME(jb),
            s.UPSTREAM_HEAD_CONCENTRATION_FILE_NAME(jb));
      if (s.DN_HEAD_EXTERNAL(jb))
        files.start_head<&S::DOWNSTREAM_HEAD_TEMPERATURE, &S::DOWNSTREAM_HEAD_CONCENTRATION>(
            in.downstream_head, jb, s.DOWNSTREAM_HEAD_ELEVATION_FILE_NAME(jb),
            s.DOWNSTREAM_HEAD_TEMPERATURE_FILE_NAME(jb), s.DOWNSTREAM_HEAD_CONCENTRATION_FILE_NAME(jb));
    }
  }

  // Gate openings: record 1 in force by the gate rule, record 2 kept.
  if (s.GATES_PRESENT) files.start(in.gate_opening, 1, s.GATE_OPENING_FILE_NAME);

  // Segments whose shade the shading routine computes.
  for (integer i = 1; i <= s.SEGMENT_COUNT; ++i) s.DYNAMIC_SHADE(i) = s.SHADE_STATIC(i) < 0.0;
}

}  // namespace kv
