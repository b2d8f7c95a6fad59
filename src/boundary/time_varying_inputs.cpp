#include "boundary/time_varying_inputs.hpp"

#include <algorithm>
#include <array>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "run/run.hpp"

namespace kv::boundary {

namespace {

template <class T, int R, class... E>
void size(Array<T, R>& a, E... extents) {
  a.resize_to(std::array<Index, R>{static_cast<Index>(std::max<Index>(extents, 0))...});
}

}  // namespace

TimeVaryingInputs& create_time_varying_inputs(Run& run) {
  const ModelState& s = run.state;
  auto in = std::make_unique<TimeVaryingInputs>();

  in->one_line = &io::layout("(10F8.0)");
  in->continued = &io::layout("(F8.0,9F8.0:/(8X,9F8.0))");
  in->long_line = &io::layout("(1000F8.0)");
  in->shade_line = &io::layout("(8X,29F8.0)");

  const Index nwb = s.WATERBODY_COUNT;
  const Index nbr = s.BRANCH_COUNT;
  const Index nseg = s.SEGMENT_COUNT;
  const Index nkmx = s.LAYER_COUNT;
  const Index ntr = s.TRIBUTARY_COUNT;
  const Index nwd = s.WITHDRAWAL_COUNT;
  const Index ngt = s.GATE_COUNT;
  const Index nct = s.CONSTITUENT_COUNT;
  const Index nst = s.BRANCH_STRUCTURE_MAX;

  // The longest record: a date and the values of the widest file, or a shade line.
  const Index longest = std::max<Index>({29, 7, nseg + 1, nwd + 1, nct + 1, nst + 1, nkmx + 1, ngt + 1});
  in->record.assign(static_cast<std::size_t>(longest), 0.0);
  in->record_targets.reserve(in->record.size());
  for (real& v : in->record) in->record_targets.emplace_back(&v);

  size(in->WIND_SHELTER_NEXT, nseg);

  size(in->METEOROLOGY_FILE_UNIT, nwb);
  for (auto* a : {&in->METEOROLOGY_CURRENT_DATE, &in->METEOROLOGY_NEXT_DATE, &in->TAIR_CURRENT, &in->TDEW_CURRENT,
                  &in->WIND_SPEED_CURRENT, &in->PHI_CURRENT, &in->CLOUD_CURRENT, &in->SRON_CURRENT, &in->TAIR_NEXT,
                  &in->TDEW_NEXT, &in->WIND_SPEED_NEXT, &in->PHI_NEXT, &in->CLOUD_NEXT, &in->SRON_NEXT,
                  &in->LIGHT_EXTINCTION_CURRENT_DATE, &in->LIGHT_EXTINCTION_NEXT_DATE, &in->LIGHT_EXTINCTION_CURRENT,
                  &in->LIGHT_EXTINCTION_NEXT})
    size(*a, nwb);
  size(in->LIGHT_EXTINCTION_FILE_UNIT, nwb);

  size(in->QWD_CURRENT, nwd);
  size(in->QWD_NEXT, nwd);

  for (auto* a : {&in->TRIBUTARY_INFLOW_FILE_UNIT, &in->TRIBUTARY_TEMPERATURE_FILE_UNIT,
                  &in->TRIBUTARY_CONCENTRATION_FILE_UNIT})
    size(*a, ntr);
  for (auto* a : {&in->TRIBUTARY_INFLOW_CURRENT_DATE, &in->TRIBUTARY_INFLOW_NEXT_DATE,
                  &in->TRIBUTARY_TEMPERATURE_CURRENT_DATE, &in->TRIBUTARY_TEMPERATURE_NEXT_DATE,
                  &in->TRIBUTARY_CONCENTRATION_CURRENT_DATE, &in->TRIBUTARY_CONCENTRATION_NEXT_DATE,
                  &in->QTR_CURRENT, &in->QTR_NEXT, &in->TTR_CURRENT, &in->TTR_NEXT})
    size(*a, ntr);
  size(in->CTR_CURRENT, nct, ntr);
  size(in->CTR_NEXT, nct, ntr);

  for (auto* a : {&in->BRANCH_INFLOW_FILE_UNIT, &in->BRANCH_INFLOW_TEMPERATURE_FILE_UNIT,
                  &in->BRANCH_INFLOW_CONCENTRATION_FILE_UNIT, &in->STRUCTURE_OUTFLOW_FILE_UNIT,
                  &in->PRECIPITATION_FILE_UNIT, &in->PRECIPITATION_TEMPERATURE_FILE_UNIT,
                  &in->PRECIPITATION_CONCENTRATION_FILE_UNIT, &in->DISTRIBUTED_TRIBUTARY_FILE_UNIT,
                  &in->DISTRIBUTED_TRIBUTARY_TEMPERATURE_FILE_UNIT, &in->DISTRIBUTED_TRIBUTARY_CONCENTRATION_FILE_UNIT,
                  &in->UPSTREAM_HEAD_ELEVATION_FILE_UNIT, &in->UPSTREAM_HEAD_TEMPERATURE_FILE_UNIT,
                  &in->UPSTREAM_HEAD_CONCENTRATION_FILE_UNIT, &in->DOWNSTREAM_HEAD_ELEVATION_FILE_UNIT,
                  &in->DOWNSTREAM_HEAD_TEMPERATURE_FILE_UNIT, &in->DOWNSTREAM_HEAD_CONCENTRATION_FILE_UNIT})
    size(*a, nbr);
  for (auto* a : {&in->BRANCH_INFLOW_CURRENT_DATE,
                  &in->BRANCH_INFLOW_NEXT_DATE,
                  &in->BRANCH_INFLOW_TEMPERATURE_CURRENT_DATE,
                  &in->BRANCH_INFLOW_TEMPERATURE_NEXT_DATE,
                  &in->BRANCH_INFLOW_CONCENTRATION_CURRENT_DATE,
                  &in->BRANCH_INFLOW_CONCENTRATION_NEXT_DATE,
                  &in->QIN_CURRENT,
                  &in->QIN_NEXT,
                  &in->TIN_CURRENT,
                  &in->TIN_NEXT,
                  &in->STRUCTURE_OUTFLOW_CURRENT_DATE,
                  &in->STRUCTURE_OUTFLOW_NEXT_DATE,
                  &in->PRECIPITATION_CURRENT_DATE,
                  &in->PRECIPITATION_NEXT_DATE,
                  &in->PRECIPITATION_TEMPERATURE_CURRENT_DATE,
                  &in->PRECIPITATION_TEMPERATURE_NEXT_DATE,
                  &in->PRECIPITATION_CONCENTRATION_CURRENT_DATE,
                  &in->PRECIPITATION_CONCENTRATION_NEXT_DATE,
                  &in->PRECIPITATION_RATE_NEXT,
                  &in->PRECIPITATION_TEMPERATURE_NEXT,
                  &in->DISTRIBUTED_TRIBUTARY_CURRENT_DATE,
                  &in->DISTRIBUTED_TRIBUTARY_NEXT_DATE,
                  &in->DISTRIBUTED_TRIBUTARY_TEMPERATURE_CURRENT_DATE,
                  &in->DISTRIBUTED_TRIBUTARY_TEMPERATURE_NEXT_DATE,
                  &in->DISTRIBUTED_TRIBUTARY_CONCENTRATION_CURRENT_DATE,
                  &in->DISTRIBUTED_TRIBUTARY_CONCENTRATION_NEXT_DATE,
                  &in->QDTR_CURRENT,
                  &in->QDTR_NEXT,
                  &in->TDTR_CURRENT,
                  &in->TDTR_NEXT,
                  &in->UPSTREAM_HEAD_ELEVATION_CURRENT_DATE,
                  &in->UPSTREAM_HEAD_ELEVATION_NEXT_DATE,
                  &in->UPSTREAM_HEAD_TEMPERATURE_CURRENT_DATE,
                  &in->UPSTREAM_HEAD_TEMPERATURE_NEXT_DATE,
                  &in->UPSTREAM_HEAD_CONCENTRATION_CURRENT_DATE,
                  &in->UPSTREAM_HEAD_CONCENTRATION_NEXT_DATE,
                  &in->ELUH_CURRENT,
                  &in->ELUH_NEXT,
                  &in->DOWNSTREAM_HEAD_ELEVATION_CURRENT_DATE,
                  &in->DOWNSTREAM_HEAD_ELEVATION_NEXT_DATE,
                  &in->DOWNSTREAM_HEAD_TEMPERATURE_CURRENT_DATE,
                  &in->DOWNSTREAM_HEAD_TEMPERATURE_NEXT_DATE,
                  &in->DOWNSTREAM_HEAD_CONCENTRATION_CURRENT_DATE,
                  &in->DOWNSTREAM_HEAD_CONCENTRATION_NEXT_DATE,
                  &in->ELDH_CURRENT,
                  &in->ELDH_NEXT})
    size(*a, nbr);
  for (auto* a : {&in->CIN_CURRENT, &in->CIN_NEXT, &in->PRECIPITATION_CONCENTRATION_NEXT, &in->CDT_CURRENT,
                  &in->CDT_NEXT})
    size(*a, nct, nbr);
  size(in->QSTR_CURRENT, nst, nbr);
  size(in->QSTR_NEXT, nst, nbr);
  for (auto* a : {&in->UPSTREAM_HEAD_TEMPERATURE_CURRENT, &in->UPSTREAM_HEAD_TEMPERATURE_NEXT,
                  &in->DOWNSTREAM_HEAD_TEMPERATURE_CURRENT, &in->DOWNSTREAM_HEAD_TEMPERATURE_NEXT})
    size(*a, nkmx, nbr);
  for (auto* a : {&in->UPSTREAM_HEAD_CONCENTRATION_CURRENT, &in->UPSTREAM_HEAD_CONCENTRATION_NEXT,
                  &in->DOWNSTREAM_HEAD_CONCENTRATION_CURRENT, &in->DOWNSTREAM_HEAD_CONCENTRATION_NEXT})
    size(*a, nkmx, nct, nbr);

  size(in->GATE_OPENING_NEXT, ngt);

  size(in->TRIBUTARY_CONCENTRATION_FILE_ON, ntr);
  for (auto* a : {&in->BRANCH_INFLOW_CONCENTRATION_FILE_ON, &in->DISTRIBUTED_TRIBUTARY_CONCENTRATION_FILE_ON,
                  &in->PRECIPITATION_CONCENTRATION_FILE_ON})
    size(*a, nbr);
  in->head_record_constituents.reserve(static_cast<std::size_t>(std::max<Index>(nct, 0)));

  TimeVaryingInputs& kept = *in;
  run.time_varying_inputs = std::move(in);
  return kept;
}

TimeVaryingInputs& time_varying_inputs(Run& run) {
  if (!run.time_varying_inputs) throw std::logic_error("the time-varying inputs of this run have not been opened");
  return static_cast<TimeVaryingInputs&>(*run.time_varying_inputs);
}

std::span<const real> read_values(Run& run, TimeVaryingInputs& in, integer unit, const io::Layout& layout,
                                  Index count) {
  if (count < 0) count = 0;
  if (static_cast<std::size_t>(count) > in.record_targets.size())
    throw std::logic_error("an input record longer than the record buffer");
  const auto n = static_cast<std::size_t>(count);
  io::read_record(run.units.get(unit), layout, std::span<const io::Target>(in.record_targets.data(), n));
  return std::span<const real>(in.record.data(), n);
}

real read_single_value_record(Run& run, TimeVaryingInputs& in, integer unit, real& next) {
  const auto v = read_values(run, in, unit, *in.one_line, 2);
  next = v[1];
  return v[0];
}

real read_value_record(Run& run, TimeVaryingInputs& in, integer unit, const io::Layout& layout, integer count,
                       const ArrayRef<real, 1>& next) {
  const auto v = read_values(run, in, unit, layout, Index{count} + 1);
  for (integer k = 1; k <= count; ++k) next(k) = v[static_cast<std::size_t>(k)];
  return v[0];
}

real read_meteorology_record(Run& run, TimeVaryingInputs& in, integer jw) {
  const bool solar = run.state.SOLAR_FROM_FILE(jw);
  const auto v = read_values(run, in, in.METEOROLOGY_FILE_UNIT(jw), *in.one_line, solar ? 7 : 6);
  in.TAIR_NEXT(jw) = v[1];
  in.TDEW_NEXT(jw) = v[2];
  in.WIND_SPEED_NEXT(jw) = v[3];
  in.PHI_NEXT(jw) = v[4];
  in.CLOUD_NEXT(jw) = v[5];
  // Short-wave radiation is held at 0.94 times the value of the file.
  if (solar) in.SRON_NEXT(jw) = v[6] * 0.94;
  return v[0];
}

real read_concentration_record(Run& run, TimeVaryingInputs& in, integer unit, integer count,
                               const Array<integer, 2>& list, Index entity, Array<real, 2>& next) {
  const auto v = read_values(run, in, unit, *in.long_line, Index{count} + 1);
  for (integer k = 1; k <= count; ++k) next(list(k, entity), entity) = v[static_cast<std::size_t>(k)];
  return v[0];
}

real read_head_temperature_record(Run& run, TimeVaryingInputs& in, integer unit, integer bottom_layer,
                                  Array<real, 2>& next, Index branch) {
  const auto v = read_values(run, in, unit, *in.continued, std::max<Index>(bottom_layer, 1));
  for (integer k = 2; k <= bottom_layer; ++k) next(k, branch) = v[static_cast<std::size_t>(k - 1)];
  return v[0];
}

real read_head_concentration_block(Run& run, TimeVaryingInputs& in, integer unit, integer bottom_layer,
                                   Array<real, 3>& next, Index branch) {
  real date = 0.0;
  for (const integer c : in.head_record_constituents) {
    const auto v = read_values(run, in, unit, *in.continued, std::max<Index>(bottom_layer, 1));
    for (integer k = 2; k <= bottom_layer; ++k) next(k, c, branch) = v[static_cast<std::size_t>(k - 1)];
    date = v[0];
  }
  return date;
}

integer head_bottom_layer(Run& run, integer segment, integer branch, bool upstream) {
  const ModelState& s = run.state;
  const char* end = upstream ? "upstream" : "downstream";
  if (segment < 1 || segment > s.SEGMENT_COUNT)
    reject_input_setup(run, std::string("Time-varying inputs: the ") + end + " head boundary of branch " +
                                std::to_string(branch) + " lies at segment " + std::to_string(segment) +
                                ", outside segments 1 to " + std::to_string(s.SEGMENT_COUNT));
  const integer kb = s.BOTTOM_LAYER(segment);
  if (kb > s.LAYER_COUNT)
    reject_input_setup(run, std::string("Time-varying inputs: the bottom layer ") + std::to_string(kb) +
                                " of segment " + std::to_string(segment) + " (" + end +
                                " head boundary of branch " + std::to_string(branch) + ") lies below layer " +
                                std::to_string(s.LAYER_COUNT));
  return kb;
}

void apply_gate_record(ModelState& s, const TimeVaryingInputs& in) {
  for (integer jg = 1; jg <= s.GATE_COUNT; ++jg) {
    if (s.GATE_DYNAMIC_SILL_SWITCH(jg) == "     ZGT") {
      s.GATE_SILL(jg) = in.GATE_OPENING_NEXT(jg);
      s.GATE_OPENING(jg) = 1.0;
      s.GATE_FLOW_PARAMETER_3(jg) = 1.0;
      s.GATE_FLOW_PARAMETER_6(jg) = 1.0;
    } else {
      s.GATE_OPENING(jg) = in.GATE_OPENING_NEXT(jg);
    }
  }
}

void reject_input_setup(Run& run, const std::string& text) {
  io::write_record(run.diagnostics.error(), io::layout("(A)"), {text});
  run.diagnostics.fatal_stop("invalid time-varying input set-up");
}

bool is_age(const text8& name) {
  std::string_view v = name.view();
  while (!v.empty() && v.front() == ' ') v.remove_prefix(1);
  while (!v.empty() && v.back() == ' ') v.remove_suffix(1);
  return v == "AGE";
}

}  // namespace kv::boundary
