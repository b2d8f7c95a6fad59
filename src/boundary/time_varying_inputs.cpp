// The kinds of time-varying input file, one series each: for every kind its
// entities and values, whether the state follows it on a line or in steps,
// whether its dates limit the step, how one record is read (layout and where
// each value goes) and which state arrays it feeds when a record comes into
// force. Values are read as the file gives them (flows m^3/s, temperatures
// deg C, concentrations g/m^3, elevations m, extinction 1/m, wind m/s,
// directions rad), except the short-wave radiation, held at 0.94 times the
// file's W/m^2 from the moment it is read.
#include "boundary/time_varying_inputs.hpp"

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "run/run.hpp"

namespace kv::boundary {

namespace {

using In = InTime;
using Next = NextDate;

// ---- How a record is read ------------------------------------------------

// A record of `count` values by the layout: value k into value slot k.
real read_list(Run& run, TimeVaryingInputs& in, Series<1>& f, Index e, const io::Layout& layout, integer count) {
  const auto v = read_values(run, in, f.unit(e), layout, Index{count} + 1);
  for (integer k = 1; k <= count; ++k) f.next(k, e) = v[static_cast<std::size_t>(k)];
  return v[0];
}

// A one-line record of a single value.
real read_one(Run& run, TimeVaryingInputs& in, Series<1>& f, Index e) {
  return read_list(run, in, f, e, *in.one_line, 1);
}

real read_wind_shelter(Run& run, TimeVaryingInputs& in, Series<1>& f, Index e) {
  return read_list(run, in, f, e, *in.continued, run.state.SEGMENT_COUNT);
}

real read_withdrawals(Run& run, TimeVaryingInputs& in, Series<1>& f, Index e) {
  return read_list(run, in, f, e, *in.continued, run.state.WITHDRAWAL_COUNT);
}

real read_structure_outflows(Run& run, TimeVaryingInputs& in, Series<1>& f, Index jb) {
  return read_list(run, in, f, jb, *in.continued, run.state.BRANCH_STRUCTURE_COUNT(jb));
}

real read_gate_openings(Run& run, TimeVaryingInputs& in, Series<1>& f, Index e) {
  return read_list(run, in, f, e, *in.long_line, run.state.GATE_COUNT);
}

// Five values, and the short-wave radiation when it comes from the file.
real read_meteorology(Run& run, TimeVaryingInputs& in, Series<1>& f, Index jw) {
  const bool solar = run.state.SOLAR_FROM_FILE(jw);
  const auto v = read_values(run, in, f.unit(jw), *in.one_line, solar ? 7 : 6);
  for (Index k = meteorology_value::TAIR; k <= meteorology_value::CLOUD; ++k)
    f.next(k, jw) = v[static_cast<std::size_t>(k)];
  // Short-wave radiation is held at 0.94 times the value of the file.
  if (solar) f.next(meteorology_value::SRON, jw) = v[6] * 0.94;
  return v[0];
}

// An inflow's concentrations: one value for each of the first COUNT(e)
// constituents of column e of LIST, stored at its constituent's slot.
template <auto COUNT, auto LIST>
real read_listed(Run& run, TimeVaryingInputs& in, Series<1>& f, Index e) {
  const ModelState& s = run.state;
  const integer count = (s.*COUNT)(e);
  const auto v = read_values(run, in, f.unit(e), *in.long_line, Index{count} + 1);
  for (integer k = 1; k <= count; ++k) f.next((s.*LIST)(k, e), e) = v[static_cast<std::size_t>(k)];
  return v[0];
}

// The bottom layer of a head boundary's segment at the time of the read.
template <bool UPSTREAM>
integer head_layer(Run& run, Index jb) {
  const integer segment = UPSTREAM ? run.state.BR_UPSTREAM_SEGMENT(jb) : run.state.BR_DOWNSTREAM_SEGMENT(jb);
  return head_bottom_layer(run, segment, static_cast<integer>(jb), UPSTREAM);
}

// A head-boundary temperature record: layers 2 to the bottom layer.
template <bool UPSTREAM>
real read_head_temperature(Run& run, TimeVaryingInputs& in, Series<1>& f, Index jb) {
  const integer kb = head_layer<UPSTREAM>(run, jb);
  const auto v = read_values(run, in, f.unit(jb), *in.continued, std::max<Index>(kb, 1));
  for (integer k = 2; k <= kb; ++k) f.next(k, jb) = v[static_cast<std::size_t>(k - 1)];
  return v[0];
}

// A head-boundary concentration block: one record per constituent of
// head_record_constituents, layers 2 to the bottom layer; its date is that of
// its last record.
template <bool UPSTREAM>
real read_head_concentration(Run& run, TimeVaryingInputs& in, Series<2>& f, Index jb) {
  const integer kb = head_layer<UPSTREAM>(run, jb);
  real date = 0.0;
  for (const integer c : in.head_record_constituents) {
    const auto v = read_values(run, in, f.unit(jb), *in.continued, std::max<Index>(kb, 1));
    for (integer k = 2; k <= kb; ++k) f.next(k, c, jb) = v[static_cast<std::size_t>(k - 1)];
    date = v[0];
  }
  return date;
}

// ---- Which state arrays a record feeds when it comes into force -----------

template <auto TARGET>
void feed_one(ModelState& s, Series<1>& f, Index e) {
  (s.*TARGET)(e) = f.take(1, e);
}

void feed_wind_shelter(ModelState& s, Series<1>& f, Index e) {
  for (integer i = 1; i <= s.SEGMENT_COUNT; ++i) s.WIND_SHELTER(i) = f.take(i, e);
}

// TAIR, TDEW, WIND_SPEED, PHI, CLOUD; SRON only where it comes from the file.
void feed_meteorology(ModelState& s, Series<1>& f, Index jw) {
  namespace m = meteorology_value;
  s.TAIR(jw) = f.take(m::TAIR, jw);
  s.TDEW(jw) = f.take(m::TDEW, jw);
  s.WIND_SPEED(jw) = f.take(m::WIND_SPEED, jw);
  s.PHI(jw) = f.take(m::PHI, jw);
  s.CLOUD(jw) = f.take(m::CLOUD, jw);
  if (s.SOLAR_FROM_FILE(jw)) s.SRON(jw) = f.take(m::SRON, jw);
}

// The lateral withdrawals that head QWD; the device entries behind them are
// not touched.
void feed_withdrawals(ModelState& s, Series<1>& f, Index e) {
  for (integer j = 1; j <= s.WITHDRAWAL_COUNT; ++j) s.QWD(j) = f.take(j, e);
}

// Only the listed constituents of an inflow's concentration record.
template <auto COUNT, auto LIST, auto TARGET>
void feed_listed(ModelState& s, Series<1>& f, Index e) {
  for (integer n = 1; n <= (s.*COUNT)(e); ++n) {
    const integer c = (s.*LIST)(n, e);
    (s.*TARGET)(c, e) = f.take(c, e);
  }
}

void feed_structure_outflows(ModelState& s, Series<1>& f, Index jb) {
  for (integer js = 1; js <= s.BRANCH_STRUCTURE_COUNT(jb); ++js) s.QSTR(js, jb) = f.take(js, jb);
}

// Head-boundary temperatures, layers 2 to the last but one.
template <auto TARGET>
void feed_head_temperature(ModelState& s, Series<1>& f, Index jb) {
  for (Index k = 2; k <= s.LAYER_COUNT - 1; ++k) (s.*TARGET)(k, jb) = f.take(k, jb);
}

// A head-boundary concentration block brings every active constituent into
// force, layers 2 to the last but one ("AGE" takes the zero it was given).
template <auto TARGET>
void feed_head_concentration(ModelState& s, Series<2>& f, Index jb) {
  for (integer n = 1; n <= s.ACTIVE_CONSTITUENT_COUNT; ++n) {
    const integer c = s.ACTIVE_CONSTITUENT_LIST(n);
    for (Index k = 2; k <= s.LAYER_COUNT - 1; ++k) (s.*TARGET)(k, c, jb) = f.take(k, c, jb);
  }
}

// A gate whose switch reads "     ZGT" takes the value as its sill elevation
// and is fully open (opening and flow parameters 3 and 6 at 1); every other
// gate takes it as its opening.
void feed_gate_openings(ModelState& s, Series<1>& f, Index e) {
  for (integer jg = 1; jg <= s.GATE_COUNT; ++jg) {
    if (s.GATE_DYNAMIC_SILL(jg)) {
      s.GATE_SILL(jg) = f.take(jg, e);
      s.GATE_OPENING(jg) = 1.0;
      s.GATE_FLOW_PARAMETER_3(jg) = 1.0;
      s.GATE_FLOW_PARAMETER_6(jg) = 1.0;
    } else {
      s.GATE_OPENING(jg) = f.take(jg, e);
    }
  }
}

// ---- The kinds --------------------------------------------------------------

// An inflow: flow and temperature of one value each, concentrations of its
// list; every next date limits the step.
template <auto FLOW, auto TEMPERATURE, auto COUNT, auto LIST, auto CONCENTRATION>
void create_inflow(Inflow& f, Index entities, Index constituents, InTime timing) {
  f.flow.create(entities, {1}, timing, Next::limits_step, read_one, feed_one<FLOW>);
  f.temperature.create(entities, {1}, timing, Next::limits_step, read_one, feed_one<TEMPERATURE>);
  f.concentration.create(entities, {constituents}, timing, Next::limits_step, read_listed<COUNT, LIST>,
                         feed_listed<COUNT, LIST, CONCENTRATION>);
  f.concentration_file_on.resize(std::max<Index>(entities, 0));
}

template <bool UPSTREAM, auto ELEVATION, auto TEMPERATURE, auto CONCENTRATION>
void create_head(HeadBoundary& f, Index branches, Index layers, Index constituents) {
  f.elevation.create(branches, {1}, In::interpolated, Next::limits_step, read_one, feed_one<ELEVATION>);
  f.temperature.create(branches, {layers}, In::interpolated, Next::limits_step, read_head_temperature<UPSTREAM>,
                       feed_head_temperature<TEMPERATURE>);
  f.concentration.create(branches, {layers, constituents}, In::interpolated, Next::limits_step,
                         read_head_concentration<UPSTREAM>, feed_head_concentration<CONCENTRATION>);
}

}  // namespace

TimeVaryingInputs& create_time_varying_inputs(Run& run) {
  using S = ModelState;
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

  // Wind shelter and light extinction are overstepped between calls made for
  // other files; they never limit the step.
  in->wind_shelter.create(1, {nseg}, In::stepped, Next::free, read_wind_shelter, feed_wind_shelter);
  in->meteorology.create(nwb, {meteorology_value::COUNT}, In::interpolated, Next::limits_step, read_meteorology,
                         feed_meteorology);
  in->light_extinction.create(nwb, {1}, In::interpolated, Next::free, read_one, feed_one<&S::WATER_LIGHT_EXTINCTION>);
  in->withdrawal_flow.create(1, {nwd}, In::interpolated, Next::limits_step, read_withdrawals, feed_withdrawals);
  create_inflow<&S::QTR, &S::TTR, &S::TRIBUTARY_ACTIVE_CONSTITUENT_COUNT, &S::TRIBUTARY_CONSTITUENT_TABLE, &S::CTR>(
      in->tributary, ntr, nct, In::interpolated);
  // The advance feeds the branch inflow as its files give it; the branch-end
  // stage forms QIN, TIN and CIN from it.
  create_inflow<&S::BRANCH_INFLOW_VALUE_B, &S::BRANCH_INFLOW_VALUE_A, &S::BRANCH_INFLOW_ACTIVE_CONSTITUENT_COUNT,
                &S::BRANCH_INFLOW_CONSTITUENT_LIST, &S::BRANCH_INFLOW_CONCENTRATION>(in->branch_inflow, nbr, nct,
                                                                                     In::interpolated);
  in->structure_outflow.create(nbr, {nst}, In::interpolated, Next::limits_step, read_structure_outflows,
                               feed_structure_outflows);
  create_inflow<&S::PRECIPITATION_RATE, &S::PRECIPITATION_TEMPERATURE, &S::PRECIPITATION_ACTIVE_CONSTITUENT_COUNT,
                &S::PRECIPITATION_CONSTITUENT_LIST, &S::PRECIPITATION_CONCENTRATION>(in->precipitation, nbr, nct,
                                                                                     In::stepped);
  create_inflow<&S::QDTR, &S::TDTR, &S::DISTRIBUTED_TRIBUTARY_ACTIVE_CONSTITUENT_COUNT,
                &S::DISTRIBUTED_CONSTITUENT_LIST, &S::CDT>(in->distributed_tributary, nbr, nct, In::interpolated);
  create_head<true, &S::ELUH, &S::UPSTREAM_HEAD_TEMPERATURE, &S::UPSTREAM_HEAD_CONCENTRATION>(in->upstream_head, nbr,
                                                                                              nkmx, nct);
  create_head<false, &S::ELDH, &S::DOWNSTREAM_HEAD_TEMPERATURE, &S::DOWNSTREAM_HEAD_CONCENTRATION>(in->downstream_head,
                                                                                                   nbr, nkmx, nct);
  in->gate_opening.create(1, {ngt}, In::stepped, Next::limits_step, read_gate_openings, feed_gate_openings);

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
