// The withdrawal output files: for every segment of the withdrawal-output
// list, the water leaving it through outflow entries and outlet structures,
// one line per due output in each of up to four files: the total flow
// ("qwo_<segment>.opt"), its flow-weighted temperature ("two_"), its
// flow-weighted concentrations ("cwo_", when constituents are simulated) and
// derived constituents ("dwo_", when derived constituents are computed).
//
// Method: flow-weighted means, sum(q x value) / sum(q), over
//   - every outflow entry of the step at the segment with a non-zero flow
//     whose water did not go to a branch's fed inflow, layer by layer over
//     its withdrawal zone (q = QSW, values of the segment's cells); an entry
//     over a spillway or through a gate carries the dissolved oxygen below
//     the structure, and its oxygen saturation in per cent follows;
//   - the outlet outflow of every branch whose last segment it is (QOUT with
//     OUTFLOW_TEMPERATURE and BRANCH_OUTFLOW_CONC_SUM; derived constituents
//     from QOUT_LAYER and the cells).
// A segment with no outflow writes its zero sums.
//
// Reads QWD, QSW (m^3/s), TEMPERATURE (deg C), CONSTITUENT_CONC and
// DERIVED_CONC (g/m^3; oxygen saturation in %), QOUT, QOUT_LAYER (m^3/s),
// OUTFLOW_TEMPERATURE, BRANCH_OUTFLOW_CONC_SUM. Writes the WITHDRAWAL_OUTPUT_*
// sums (left as the means last written), the entry sums CONSTITUENT_STEP_VALUE
// and OUTFLOW_DERIVED_CONC_SUM, the texts OUTFLOW_CONC_TEXT and
// OUTFLOW_DERIVED_TEXT, and ALTITUDE_PRESSURE_FACTOR (that of the last entry's
// water surface); moves the withdrawal-output schedule on.
#include <algorithm>
#include <string>
#include <vector>

#include "io/record.hpp"
#include "output/output_files.hpp"
#include "output/schedule.hpp"
#include "properties/oxygen_saturation.hpp"
#include "run/run.hpp"
#include "run/stages.hpp"
#include "state/constants.hpp"
#include "structures/structures.hpp"

namespace kv {

namespace {

// Columns of WITHDRAWAL_OUTPUT_FILE_UNIT.
enum WithdrawalFile { kFlowFile = 1, kTemperatureFile = 2, kConcentrationFile = 3, kDerivedFile = 4 };

// The values of one record, kept from output to output and sized at start-up,
// so that writing the lines allocates nothing in the time loop.
std::vector<io::Value>& record_values() {
  static std::vector<io::Value> values;
  values.clear();
  return values;
}

std::string file_name(const char* prefix, Index segment) {
  return io::format_line(io::layout("(A,I0,A)"), {prefix, static_cast<long long>(segment), ".opt"});
}

// The first waterbody whose branches include branch jb; 0 when none does.
Index waterbody_of_branch(const ModelState& s, Index jb) {
  for (Index jw = 1; jw <= s.WATERBODY_COUNT; ++jw)
    if (s.WB_FIRST_BRANCH(jw) <= jb && jb <= s.WB_LAST_BRANCH(jw)) return jw;
  return 0;
}

// Stops the run with one record per listed segment that lies in no
// waterbody's range (from the first segment of its first branch to the last
// segment of its last branch): its header and lines would have no waterbody.
void check_withdrawal_segments(Run& run) {
  const ModelState& s = run.state;
  bool sound = true;
  for (Index p = 1; p <= s.WITHDRAWAL_OUTPUT_SEGMENT_COUNT; ++p) {
    const Index segment = s.WITHDRAWAL_OUTPUT_SEGMENT(p);
    if (output::waterbody_holding(s, segment, false) != 0) continue;
    io::write_record(run.diagnostics.error(), io::layout("(A,I0,A,I0,A)"),
                     {"Withdrawal-output segment ", static_cast<long long>(segment), " (list entry ",
                      static_cast<long long>(p), ") lies in no waterbody's range of segments"});
    sound = false;
  }
  if (!sound) run.diagnostics.fatal_stop("withdrawal-output segments outside the waterbodies");
}

// A value written G8.3 (three significant digits in 8 columns) and then
// right-justified in its 8 characters.
void write_g83(TextRef text, real value) {
  static const io::Layout& general = io::layout("(G8.3)");
  static const io::Layout& right_justified = io::layout("(A8)");
  text8 g;
  io::write_text(g, general, {value});
  io::write_text(text, right_justified, {g.trimmed()});
}

// The spillway (or else gate) whose gas transfer the entry's water takes: the
// first one marked for the entry. kind < 0 when none is.
struct GasMark {
  integer kind = -1;
  integer device = 0;
};

GasMark gas_mark(const ModelState& s, Index e) {
  for (Index j = 1; j <= s.SPILLWAY_COUNT; ++j)
    if (s.SPILLWAY_WITHDRAWAL_FLAG(e, j)) return {SPILLWAY_KIND, static_cast<integer>(j)};
  for (Index j = 1; j <= s.GATE_COUNT; ++j)
    if (s.GATE_WITHDRAWAL_FLAG(e, j)) return {GATE_KIND, static_cast<integer>(j)};
  return {};
}

// Adds outflow entry e at segment i to the sums of list position p.
void add_entry(ModelState& s, Index e, Index i, Index p) {
  const Index jw = waterbody_of_branch(s, s.WITHDRAWAL_ENTRY_BRANCH(e));
  const Index kt = s.KT(jw);
  const Index outputs = s.WATERBODY_ACTIVE_OUTPUT_COUNT(jw);
  // The barometric factor of oxygen saturation at the segment's water surface.
  const real surface = s.LAYER_ELEVATION(kt, i) - s.Z(i) * s.BRANCH_COS_ANGLE(s.WITHDRAWAL_ENTRY_BRANCH(e));
  s.ALTITUDE_PRESSURE_FACTOR = altitude_pressure_factor(surface);
  const GasMark gas = gas_mark(s, e);
  const Index oxygen = s.DO_INDEX;

  s.CONSTITUENT_STEP_VALUE.fill(0.0);
  s.OUTFLOW_DERIVED_CONC_SUM.fill(0.0);
  real flow = 0.0;
  real heat = 0.0;
  bool oxygen_replaced = false;
  for (Index k = s.WITHDRAWAL_TOP_LAYER(e); k <= s.WITHDRAWAL_BOTTOM_LAYER(e); ++k) {
    const real q = s.QSW(k, e);
    const real t = s.TEMPERATURE(k, i);
    flow += q;
    heat += t * q;
    for (Index n = 1; n <= s.ACTIVE_CONSTITUENT_COUNT; ++n) {
      const Index c = s.ACTIVE_CONSTITUENT_LIST(n);
      real value = s.CONSTITUENT_CONC(k, i, c);
      if (c == oxygen && gas.kind >= 0) {
        gas_below_structure(s, gas.kind, gas.device, t, value);
        s.OUTFLOW_DERIVED_CONC_SUM(DO_PERCENT_SATURATION_DERIVED_INDEX) +=
            100.0 * value / oxygen_saturation(t, s.ALTITUDE_PRESSURE_FACTOR) * q;
        oxygen_replaced = true;
      }
      s.CONSTITUENT_STEP_VALUE(c) += value * q;
    }
    for (Index n = 1; n <= outputs; ++n) {
      const Index d = s.DERIVED_OUTPUT_LIST(n, jw);
      if (oxygen_replaced && d == DO_PERCENT_SATURATION_DERIVED_INDEX) continue;
      s.OUTFLOW_DERIVED_CONC_SUM(d) += s.DERIVED_CONC(k, i, d) * q;
    }
  }

  s.WITHDRAWAL_OUTPUT_FLOW(p) += flow;
  s.WITHDRAWAL_OUTPUT_TEMPERATURE(p) += heat;
  for (Index n = 1; n <= s.ACTIVE_CONSTITUENT_COUNT; ++n) {
    const Index c = s.ACTIVE_CONSTITUENT_LIST(n);
    s.WITHDRAWAL_OUTPUT_CONC(c, p) += s.CONSTITUENT_STEP_VALUE(c);
  }
  for (Index d = 1; d <= s.DERIVED_CONSTITUENT_COUNT; ++d)
    s.WITHDRAWAL_OUTPUT_DERIVED(d, p) += s.OUTFLOW_DERIVED_CONC_SUM(d);
}

// Adds the outlet outflow of branch jb, whose last segment is i, to the sums
// of list position p.
void add_outlets(ModelState& s, Index jb, Index i, Index p) {
  const Index jw = waterbody_of_branch(s, jb);
  const real flow = s.QOUT(jb);
  s.WITHDRAWAL_OUTPUT_FLOW(p) += flow;
  s.WITHDRAWAL_OUTPUT_TEMPERATURE(p) += s.OUTFLOW_TEMPERATURE(jb) * flow;
  for (Index n = 1; n <= s.ACTIVE_CONSTITUENT_COUNT; ++n) {
    const Index c = s.ACTIVE_CONSTITUENT_LIST(n);
    s.WITHDRAWAL_OUTPUT_CONC(c, p) += s.BRANCH_OUTFLOW_CONC_SUM(c, jb) * flow;
  }
  for (Index n = 1; n <= s.WATERBODY_ACTIVE_OUTPUT_COUNT(jw); ++n) {
    const Index d = s.DERIVED_OUTPUT_LIST(n, jw);
    real sum = 0.0;
    for (Index k = s.KT(jw); k <= s.BOTTOM_LAYER(i); ++k) sum += s.QOUT_LAYER(k, jb) * s.DERIVED_CONC(k, i, d);
    s.WITHDRAWAL_OUTPUT_DERIVED(d, p) += sum;
  }
}

// The sums of list position p, at segment i, made flow-weighted means.
void sum_outflow(ModelState& s, Index i, Index p) {
  s.WITHDRAWAL_OUTPUT_FLOW(p) = 0.0;
  s.WITHDRAWAL_OUTPUT_TEMPERATURE(p) = 0.0;
  s.WITHDRAWAL_OUTPUT_CONC.plane(p).fill(0.0);
  s.WITHDRAWAL_OUTPUT_DERIVED.plane(p).fill(0.0);

  for (Index e = 1; e <= s.WITHDRAWAL_ENTRY_COUNT; ++e)
    if (s.OUTFLOW_POINT_INDEX(e) == 0 && s.QWD(e) != 0.0 && s.IWD(e) == i) add_entry(s, e, i, p);
  for (Index jb = 1; jb <= s.BRANCH_COUNT; ++jb)
    if (s.BR_DOWNSTREAM_SEGMENT(jb) == i) add_outlets(s, jb, i, p);

  const real flow = s.WITHDRAWAL_OUTPUT_FLOW(p);
  if (flow == 0.0) return;
  s.WITHDRAWAL_OUTPUT_TEMPERATURE(p) /= flow;
  for (Index c = 1; c <= s.CONSTITUENT_COUNT; ++c) s.WITHDRAWAL_OUTPUT_CONC(c, p) /= flow;
  for (Index d = 1; d <= s.DERIVED_CONSTITUENT_COUNT; ++d) s.WITHDRAWAL_OUTPUT_DERIVED(d, p) /= flow;
}

void write_lines(Run& run, Index p) {
  ModelState& s = run.state;
  const Index i = s.WITHDRAWAL_OUTPUT_SEGMENT(p);
  const io::Layout& two_values = io::layout("(F8.3,F8.2)");
  io::write_record(run.units.get(s.WITHDRAWAL_OUTPUT_FILE_UNIT(p, kFlowFile)), two_values,
                   {s.JDAY, s.WITHDRAWAL_OUTPUT_FLOW(p)});
  io::write_record(run.units.get(s.WITHDRAWAL_OUTPUT_FILE_UNIT(p, kTemperatureFile)), two_values,
                   {s.JDAY, s.WITHDRAWAL_OUTPUT_TEMPERATURE(p)});

  const io::Layout& texts = io::layout("(F8.3,1000A8)");
  if (s.CONSTITUENTS_ON) {
    std::vector<io::Value>& values = record_values();
    values.emplace_back(s.JDAY);
    for (Index n = 1; n <= s.ACTIVE_CONSTITUENT_COUNT; ++n) {
      const Index c = s.ACTIVE_CONSTITUENT_LIST(n);
      write_g83(s.OUTFLOW_CONC_TEXT(c), s.WITHDRAWAL_OUTPUT_CONC(c, p));
      values.emplace_back(s.OUTFLOW_CONC_TEXT(c));
    }
    io::write_record(run.units.get(s.WITHDRAWAL_OUTPUT_FILE_UNIT(p, kConcentrationFile)), texts, values);
  }
  if (s.DERIVED_ON) {
    const Index jw = output::waterbody_holding(s, i, false);
    std::vector<io::Value>& values = record_values();
    values.emplace_back(s.JDAY);
    for (Index n = 1; n <= s.WATERBODY_ACTIVE_OUTPUT_COUNT(jw); ++n) {
      const Index d = s.DERIVED_OUTPUT_LIST(n, jw);
      write_g83(s.OUTFLOW_DERIVED_TEXT(d), s.WITHDRAWAL_OUTPUT_DERIVED(d, p));
      values.emplace_back(s.OUTFLOW_DERIVED_TEXT(d));
    }
    io::write_record(run.units.get(s.WITHDRAWAL_OUTPUT_FILE_UNIT(p, kDerivedFile)), texts, values);
  }
}

}  // namespace

void open_withdrawal_output_files(Run& run) {
  const ModelState& s = run.state;
  if (!s.WITHDRAWAL_OUTPUT_ON || s.WITHDRAWAL_OUTPUT_SEGMENT_COUNT <= 0) return;
  check_withdrawal_segments(run);
  // A record holds at most a title, the segment and the day column with every
  // constituent or every derived constituent.
  record_values().reserve(static_cast<std::size_t>(3 + std::max(s.CONSTITUENT_COUNT, s.DERIVED_CONSTITUENT_COUNT)));

  io::UnitRegistry& units = run.units;
  const io::Layout& title_and_columns = io::layout("(A,I0,//A)");
  const io::Layout& title_and_names = io::layout("(A,I0,//(100A))");
  for (Index p = 1; p <= s.WITHDRAWAL_OUTPUT_SEGMENT_COUNT; ++p) {
    const Index i = s.WITHDRAWAL_OUTPUT_SEGMENT(p);
    const long long segment = i;
    io::write_record(units.open_output(s.WITHDRAWAL_OUTPUT_FILE_UNIT(p, kFlowFile), file_name("qwo_", i)),
                     title_and_columns, {"Flow file for segment ", segment, "    JDAY     QWD"});
    io::write_record(units.open_output(s.WITHDRAWAL_OUTPUT_FILE_UNIT(p, kTemperatureFile), file_name("two_", i)),
                     title_and_columns, {"Temperature file for segment ", segment, "    JDAY       T"});
    if (s.CONSTITUENTS_ON) {
      std::vector<io::Value>& values = record_values();
      values.emplace_back("Concentration file for segment ");
      values.emplace_back(segment);
      values.emplace_back("    JDAY");
      for (Index n = 1; n <= s.ACTIVE_CONSTITUENT_COUNT; ++n)
        values.emplace_back(s.CONSTITUENT_NAME(s.ACTIVE_CONSTITUENT_LIST(n)));
      io::write_record(units.open_output(s.WITHDRAWAL_OUTPUT_FILE_UNIT(p, kConcentrationFile), file_name("cwo_", i)),
                       title_and_names, values);
    }
    if (s.DERIVED_ON) {
      const Index jw = output::waterbody_holding(s, i, false);
      std::vector<io::Value>& values = record_values();
      values.emplace_back("Derived constituent file for segment ");
      values.emplace_back(segment);
      values.emplace_back("    JDAY");
      for (Index n = 1; n <= s.WATERBODY_ACTIVE_OUTPUT_COUNT(jw); ++n)
        values.emplace_back(s.DERIVED_SHORT_NAME(s.DERIVED_OUTPUT_LIST(n, jw)));
      io::write_record(units.open_output(s.WITHDRAWAL_OUTPUT_FILE_UNIT(p, kDerivedFile), file_name("dwo_", i)),
                       title_and_names, values);
    }
  }
}

void withdrawal_output(Run& run) {
  ModelState& s = run.state;
  if (!output::due(output::withdrawal_output_schedule(s), s.JDAY)) return;
  for (Index p = 1; p <= s.WITHDRAWAL_OUTPUT_SEGMENT_COUNT; ++p) {
    sum_outflow(s, s.WITHDRAWAL_OUTPUT_SEGMENT(p), p);
    write_lines(run, p);
  }
}

}  // namespace kv
