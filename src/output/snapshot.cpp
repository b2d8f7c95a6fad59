// The snapshot block of the output stage: for each waterbody whose snapshot
// is due, the header records (time step, meteorology, inflows, outflows and
// withdrawals, inflow concentrations, surface terms, head boundaries, water,
// energy and mass balances, geometry), the page orientation of the printer,
// the paged tables and the printer set-up again.
#include <cmath>
#include <string_view>
#include <vector>

#include "io/record.hpp"
#include "output/schedule.hpp"
#include "output/snapshot.hpp"
#include "run/balances.hpp"
#include "run/stages.hpp"
#include "run/run.hpp"

namespace kv {

namespace output {

// Checks the snapshot lists of the waterbodies with snapshots on. A list of exactly
// SNAPSHOT_MAX_COLUMNS segments passes; one more is an error. Waterbodies with snapshots off are
// passed over, however long their lists.
void check_snapshot_lists(Run& run) {
  const ModelState& s = run.state;
  bool sound = true;
  for (Index jw = 1; jw <= s.WATERBODY_COUNT; ++jw) {
    if (!s.SNAPSHOT_ON(jw) || s.SNAPSHOT_SEGMENT_COUNT(jw) <= SNAPSHOT_MAX_COLUMNS) continue;
    io::write_record(run.diagnostics.error(), io::layout("(A,I0,A,I0,A,I0,A)"),
                     {"The snapshot list of waterbody ", static_cast<long long>(jw), " has ",
                      s.SNAPSHOT_SEGMENT_COUNT(jw), " segments; a snapshot table holds at most ",
                      SNAPSHOT_MAX_COLUMNS, " columns, one per listed segment"});
    // The loop goes on after a bad list, so that one run reports the bad lists of all waterbodies
    // before the stop below.
    sound = false;
  }
  if (!sound) run.diagnostics.fatal_stop("snapshot segment list too long");
}

}  // namespace output

namespace {

// Whole days or seconds, truncated toward zero; a value beyond the range of
// the whole numbers is held at its end, one that is not a number reads 0.
long long whole(real x) {
  // The limit lies below the largest 64-bit integer, about 9.22e18, because converting a real
  // outside the integer's range is undefined in C++. So 9.1e18 is already held at 9.0e18, while
  // -2.7 simply becomes -2.
  constexpr real limit = 9.0e18;
  // Not-a-number is the one value unequal to itself. It has to be caught here, since it would fail
  // both range tests below and reach the conversion.
  if (!(x == x)) return 0;
  if (x >= limit) return static_cast<long long>(limit);
  if (x <= -limit) return -static_cast<long long>(limit);
  return static_cast<long long>(std::trunc(x));
}

// The fraction of the day in hours.
real hours(real day) { return (day - std::trunc(day)) * 24.0; }

// The values of one record, kept between records so that writing allocates
// nothing once the buffer has grown to the longest record.
std::vector<io::Value>& record_values() {
  // There is one buffer for all callers, and each call empties it. Finish and write one record
  // before asking for the next: a reference kept from an earlier call names the same vector.
  // Clearing keeps the capacity, which is what saves the allocations.
  static std::vector<io::Value> values;
  values.clear();
  return values;
}

// Writes the header records and printer codes of one waterbody's snapshot. The methods append to
// the same file and keep no position or result between them, so the order of the report is simply
// the order in which write_block calls them. Values must be added in the order in which the
// layout's fields take them.
class Block {
 public:
  // The state and the file are held by reference, so the run must outlive the block. The first and
  // last branch are read once here and bound the branch loops of the methods, both ends included.
  Block(Run& run, Index jw)
      : s_(run.state), jw_(jw), file_(run.units.get(run.state.SNAPSHOT_FILE_UNIT(jw))),
        first_branch_(run.state.WB_FIRST_BRANCH(jw)), last_branch_(run.state.WB_LAST_BRANCH(jw)) {}

  void time_parameters() {
    std::vector<io::Value>& title = record_values();
    // The layout has a single title field in its last group, which is used again for the remaining
    // values, so the eleven titles come out as eleven lines under the heading.
    for (Index k = 1; k <= 11; ++k) title.emplace_back(s_.TITLE(k));
    io::write_record(file_, io::layout(R"L(("KORVANDELA V3.1",/(1X,A72)))L"), title);

    // Days are split into a whole part and hours by whole and hours: a JDAY of 64.75 prints as 64
    // days and 18.00 hours. The timestep printed is the one held from the start of the step,
    // DLT_AT_STEP_START, not DLT.
    io::write_record(
        file_,
        io::layout(R"L((/1X,A,/3X,"Gregorian date      [GDAY] =",A19,1X,I0,", ",I0,/3X,"Julian date         [JDAY] =",I10," days",F6.2," hours",/3X,"Elapsed time      [ELTMJD] =",I10," days",F6.2," hours",/3X,"Timestep             [DLT] =",I10," sec",/5X,"at location  [KLOC,ILOC] = (",I0,",",I0,")",/3X,"Minimum timestep  [MINDLT] =",I10," sec ",/3X,"  at Julian day    [JDMIN] =",I10," days",F6.2," hours",/3X,"  at location  [KMIN,IMIN] = (",I0,",",I0,")"))L"),
        {"Time Parameters", s_.MONTH_NAME, s_.GDAY, s_.YEAR, whole(s_.JDAY), hours(s_.JDAY), whole(s_.ELTMJD),
         hours(s_.ELTMJD), whole(s_.DLT_AT_STEP_START), s_.KLOC, s_.ILOC, whole(s_.MINDLT), whole(s_.JDMIN),
         hours(s_.JDMIN), s_.KMIN, s_.IMIN});
    if (s_.TIMESTEP_SWITCH_C(jw_))
      io::write_record(file_,
                       io::layout(R"L((3X,"Limiting timestep",/3X,"  at location  [KLIM,ILIM] = (",I0,",",I0,")"))L"),
                       {s_.KLIM, s_.ILIM});
    io::write_record(
        file_,
        io::layout(R"L((3X,"Average timestep   [DLTAV] =",I10," sec",/3X,"Number of iterations [NIT] =",I10,/3X,"Number of violations  [NV] =",I10,/))L"),
        {whole(s_.DLTAV), s_.NIT, s_.NV});
  }

  // The equilibrium temperature and the surface heat exchange are those of
  // the last segment of the waterbody's first branch, the segment whose
  // surface gives the waterbody's surface elevation. The radiation line
  // carries no unit text in the field before " W/m^2".
  void meteorology() {
    const Index i = s_.BR_DOWNSTREAM_SEGMENT(first_branch_);
    io::write_record(file_, io::layout("(1X,A)"), {"Meteorological Parameters"});
    io::write_record(
        file_,
        io::layout(R"L((3X,"Input",/3X,"  Air temperature          [TAIR] =",F9.2,1X,A,/3X,"  Dewpoint temperature     [TDEW] =",F9.2,1X,A,/3X,"  Wind direction            [PHI] =",F9.2," rad",/3X,"  Cloud cover             [CLOUD] =",F9.2,/3X,"  Calculated",/5X,"  Equilibrium temperature    [ET] =",F9.2,1X,A,/5X,"  Surface heat exchange    [CSHE] =",E9.2," m/sec",/5X,"  Net short wave radiation [SRON] =",E9.2,1X,A," W/m^2",/))L"),
        {s_.TAIR(jw_), s_.DEGREE_C_TEXT, s_.TDEW(jw_), s_.DEGREE_C_TEXT, s_.PHI(jw_), s_.CLOUD(jw_), s_.ET(i),
         s_.DEGREE_C_TEXT, s_.CSHE(i), s_.SRON(jw_), ""});
  }

  // Writes the upstream inflows, the distributed tributaries and then the inflow entries. The
  // first two go by the waterbody's branches; the entries are those of the whole model and are not
  // filtered by waterbody.
  void inflows() {
    io::write_record(file_, io::layout("(1X,A)"), {"Inflows"});
    io::write_record(file_, io::layout("(3X,A)"), {"Upstream inflows"});
    for (Index jb = first_branch_; jb <= last_branch_; ++jb) {
      // The first flag belongs to the branch and the second to the waterbody, so INFLOW_OFF leaves
      // out all the branches here while the heading above still stands.
      if (!s_.UP_FLOW(jb) || s_.INFLOW_OFF(jw_)) continue;
      io::write_record(
          file_,
          io::layout(R"L((5X,"Branch ",I0,/5X,"  Layer       [KQIN] = ",I0,"-",I0,/5X,"  Inflow       [QIN] =",F8.2," m^3/sec",/5X,"  Temperature  [TIN] =",F8.2,1X,A))L"),
          {jb, s_.KQIN(jb), s_.KQIN_BOTTOM(jb), s_.QIN(jb), s_.TIN(jb), s_.DEGREE_C_TEXT});
    }
    // The heading waits for the first branch that has a distributed tributary, so it is written
    // once or not at all.
    bool heading = false;
    for (Index jb = first_branch_; jb <= last_branch_; ++jb) {
      if (!s_.DISTRIBUTED_TRIBUTARY_ON(jb)) continue;
      if (!heading) io::write_record(file_, io::layout("(3X,A)"), {"Distributed Tributaries"});
      heading = true;
      io::write_record(
          file_,
          io::layout(R"L((5X,"Branch ",I0,/5X,"  Inflow      [QDTR] =",F8.2," m^3/sec",/5X,"  Temperature [TDTR] =",F8.2,1X,A))L"),
          {jb, s_.QDTR(jb), s_.TDTR(jb), s_.DEGREE_C_TEXT});
    }
    // This leaves the whole method, so records that do not depend on tributaries have to be
    // written before it.
    if (!s_.TRIBUTARIES_PRESENT) return;

    // Every inflow entry of the step: the tributaries, then the devices'.
    const Index entries = s_.TRIBUTARY_ENTRY_COUNT;
    // The four records below run over the same entries in the same order, so that a column shows
    // one inflow's segment, layers, flow and temperature. At eleven to a line, a twelfth entry
    // starts the continuation line in all four.
    std::vector<io::Value>& values = record_values();
    for (Index j = 1; j <= entries; ++j) values.emplace_back(s_.TRIBUTARY_SEGMENT(j));
    io::write_record(file_, io::layout(R"L((:/3X,"Tributaries",/5X,"Segment     [ITR] =",11I8,:/(T25,11I8)))L"),
                     values);
    // The continuation lines of the layer pairs keep the first line's pair
    // layout, so that the pairs stay apart.
    values.clear();
    // Two values go in per entry, top layer then bottom layer, to fill one pair of the layout.
    // Layers 4 and 9 print as 4-9.
    for (Index j = 1; j <= entries; ++j) {
      values.emplace_back(s_.INFLOW_ENTRY_TOP_LAYER(j));
      values.emplace_back(s_.KTWB(j));
    }
    io::write_record(
        file_,
        io::layout(R"L((:5X,"Layer      [KTWB] = ",11(I3,"-",I3,2X),:/(T25,11(I3,"-",I3,2X))))L"), values);
    values.clear();
    for (Index j = 1; j <= entries; ++j) values.emplace_back(s_.QTR(j));
    io::write_record(file_, io::layout(R"L((:5X,"Inflow      [QTR] =",11F8.2,:/(T25,11F8.1)))L"), values);
    values.clear();
    for (Index j = 1; j <= entries; ++j) values.emplace_back(s_.TTR(j));
    io::write_record(file_, io::layout(R"L((:5X,"Temperature [TTR] =",11F8.2,:/(T25,11F8.1)))L"), values);
  }

  // Writes the structure and layer outflows of each branch, then the withdrawals. These are chosen
  // differently: branches by the waterbody's branch range, withdrawals by the segment they are
  // taken from.
  void outflows() {
    io::write_record(file_, io::layout("(/1X,A)"), {"Outflows"});
    for (Index jb = first_branch_; jb <= last_branch_; ++jb) {
      // The outlet structures of the step: the branch's own and the devices
      // acting as outlet structures.
      const Index structures = s_.BRANCH_STEP_INDEX(jb);
      // A branch needs both a downstream flow and at least one structure. Without either, its
      // total and layer outflows are left out too.
      if (!s_.DN_FLOW(jb) || structures <= 0) continue;
      std::vector<io::Value>& values = record_values();
      values.emplace_back(jb);
      for (Index js = 1; js <= structures; ++js) values.emplace_back(s_.QSTR(js, jb));
      io::write_record(file_,
                       io::layout(R"L((3X,"Structure outflows [QSTR]",/3X,"  Branch ",I0," = ",11F8.2,:/(T16,11F8.2)))L"),
                       values);

      // The layers run from the waterbody's surface layer down to the bottom of the branch's last
      // segment. Layer numbers and layer flows below use the same bounds, so their columns match:
      // layers 2 to 15 give fourteen columns, twelve on the first line and two on the next.
      const Index bottom = s_.BOTTOM_LAYER(s_.BR_DOWNSTREAM_SEGMENT(jb));
      const Index kt = s_.KT(jw_);
      values.clear();
      values.emplace_back(s_.QOUT(jb));
      for (Index k = kt; k <= bottom; ++k) values.emplace_back(k);
      io::write_record(
          file_,
          io::layout(R"L((:/3X,"Total outflow [QOUT] =",F8.2," m^3/s",/5X,"Outlets",/5X,"  Layer             [KOUT] =",12I7,:/(33X,12I7)))L"),
          values);
      values.clear();
      for (Index k = kt; k <= bottom; ++k) values.emplace_back(s_.QOUT_LAYER(k, jb));
      io::write_record(file_, io::layout(R"L((:7X,"Outflow (m^3/sec) [QOUT] =",12F7.2,:/(33X,12F7.2)))L"), values);
    }
    if (!s_.WITHDRAWALS_PRESENT) return;

    // Every outflow entry of the step taken from a segment of the waterbody.
    const Index first_segment = s_.BR_UPSTREAM_SEGMENT(first_branch_);
    // The test takes the waterbody's segments as one unbroken range, from the upstream end of its
    // first branch to the downstream end of its last. With a range of 2 to 30, a withdrawal at 30
    // is printed and one at 31 is passed over.
    const Index last_segment = s_.BR_DOWNSTREAM_SEGMENT(last_branch_);
    for (Index e = 1; e <= s_.WITHDRAWAL_ENTRY_COUNT; ++e) {
      if (s_.IWD(e) < first_segment || s_.IWD(e) > last_segment) continue;
      io::write_record(
          file_,
          io::layout(R"L((:5X,"Withdrawals",/5X,"  Segment            [IWD] =",I7,/5X,"  Outflow (m^3/sec)  [QWD] =",F7.2))L"),
          {s_.IWD(e), s_.QWD(e)});
      // An entry without flow keeps its segment and zero outflow in the report, but gets no layer
      // records.
      if (s_.QWD(e) == 0.0) continue;
      std::vector<io::Value>& values = record_values();
      for (Index k = s_.WITHDRAWAL_TOP_LAYER(e); k <= s_.WITHDRAWAL_BOTTOM_LAYER(e); ++k) values.emplace_back(k);
      io::write_record(file_, io::layout(R"L((5X,"  Layer              [KWD] =",12I7,/(33X,12I7)))L"), values);
      values.clear();
      for (Index k = s_.WITHDRAWAL_TOP_LAYER(e); k <= s_.WITHDRAWAL_BOTTOM_LAYER(e); ++k)
        values.emplace_back(s_.QSW(k, e));
      io::write_record(file_, io::layout(R"L((:5X,"  Outflow (m^3/sec)  [QSW] =",12F7.2,/(33X,12F7.2)))L"), values);
    }
  }

  // Writes the inflow concentrations of branches, tributaries and distributed tributaries, which
  // the caller asks for only when constituents are on. The lists give the constituent number c for
  // a position n; concentrations and labels are looked up by c, not by n.
  void inflow_concentrations() {
    // The 1 in the first column is the Fortran carriage control for a new page.
    io::write_record(file_, io::layout(R"L((/"1",A))L"), {"Constituent Inflow Concentrations"});
    for (Index jb = first_branch_; jb <= last_branch_; ++jb) {
      const Index count = s_.BRANCH_INFLOW_ACTIVE_CONSTITUENT_COUNT(jb);
      if (!s_.UP_FLOW(jb) || count <= 0) continue;
      std::vector<io::Value>& values = record_values();
      values.emplace_back(jb);
      for (Index n = 1; n <= count; ++n) {
        const Index c = s_.BRANCH_INFLOW_CONSTITUENT_LIST(n, jb);
        add_concentration(values, c, s_.CIN(c, jb));
      }
      io::write_record(file_, io::layout(R"L((3X,"Branch ",I0," [CIN]",/(5X,A,T25,"=",F9.3,1X,A)))L"), values);
    }
    // Tributaries are taken over the whole model, so they appear in the block of whichever
    // waterbody is being written.
    for (Index t = 1; t <= s_.TRIBUTARY_COUNT; ++t) {
      const Index count = s_.TRIBUTARY_ACTIVE_CONSTITUENT_COUNT(t);
      if (count <= 0) continue;
      std::vector<io::Value>& values = record_values();
      values.emplace_back(t);
      for (Index n = 1; n <= count; ++n) {
        const Index c = s_.TRIBUTARY_CONSTITUENT_TABLE(n, t);
        add_concentration(values, c, s_.CTR(c, t));
      }
      io::write_record(file_, io::layout(R"L((3X,"Tributary ",I0," [CTR]",/(5X,A,T25,"=",F9.3,1X,A)))L"), values);
    }
    for (Index jb = first_branch_; jb <= last_branch_; ++jb) {
      if (!s_.DISTRIBUTED_TRIBUTARY_ON(jb)) continue;
      std::vector<io::Value>& values = record_values();
      values.emplace_back(jb);
      // Unlike the two loops above, this one has no test for an empty list: a branch whose count
      // is zero still gets its heading line.
      for (Index n = 1; n <= s_.DISTRIBUTED_TRIBUTARY_ACTIVE_CONSTITUENT_COUNT(jb); ++n) {
        const Index c = s_.DISTRIBUTED_CONSTITUENT_LIST(n, jb);
        add_concentration(values, c, s_.CDT(c, jb));
      }
      io::write_record(file_, io::layout(R"L((3X,"Distributed tributary ",I0," [CDT]",/(5X,A,T25,"=",F9.3,1X,A)))L"),
                       values);
    }
  }

  // Evaporation and precipitation are printed per branch as the branch's
  // sums of its segments' flows.
  void surface_calculations() {
    const bool evaporation = s_.EVAPORATION_ON(jw_);
    const bool precipitation = s_.PRECIPITATION_ON(jw_);
    // The heading below is shared, so it is dropped only when neither part follows it.
    if (!evaporation && !precipitation) return;
    io::write_record(file_, io::layout("(1X,A)"), {"Surface calculations"});
    if (evaporation) {
      std::vector<io::Value>& values = record_values();
      for (Index jb = first_branch_; jb <= last_branch_; ++jb) {
        values.emplace_back(jb);
        values.emplace_back(s_.EVAPORATION_WORK_A(jb));
      }
      io::write_record(file_, io::layout(R"L((3X,"Evaporation rate [EV]",/(:3X,"  Branch ",I0," =",F0.4," m/s")))L"),
                       values);
      // The rates have been written by now, so the buffer can be filled afresh with the cumulative
      // volumes of the same branches.
      values.clear();
      for (Index jb = first_branch_; jb <= last_branch_; ++jb) {
        values.emplace_back(jb);
        values.emplace_back(s_.VOLEV(jb));
      }
      io::write_record(
          file_, io::layout(R"L((3X,"Cumulative evaporation [VOLEV]",/(:3X,"  Branch ",I0," = ",F0.2," m^3")))L"),
          values);
    }
    if (precipitation) {
      std::vector<io::Value>& values = record_values();
      for (Index jb = first_branch_; jb <= last_branch_; ++jb) {
        values.emplace_back(jb);
        values.emplace_back(s_.PRECIPITATION_WORK_A(jb));
      }
      io::write_record(file_, io::layout(R"L((3X,"Precipitation [PR]",/(3X,"  Branch ",I0," =",F8.2,/)))L"), values);
    }
  }

  void head_boundaries() {
    if (!s_.EXTERNAL_HEAD_IN_WATERBODY(jw_)) return;
    io::write_record(file_, io::layout(R"L((/1X,"External head boundary elevations",/))L"), {});
    // The two ends are tested apart, so a branch with external heads at both gets two records,
    // each with its own branch line.
    for (Index jb = first_branch_; jb <= last_branch_; ++jb) {
      if (s_.UP_HEAD_EXTERNAL(jb))
        io::write_record(file_, io::layout(R"L((3X,"Branch ",I0,/5X,"Upstream elevation   [ELUH] =",F8.3," m"))L"),
                         {jb, s_.ELUH(jb)});
      if (s_.DN_HEAD_EXTERNAL(jb))
        io::write_record(file_, io::layout(R"L((3X,"Branch ",I0,/5X,"Downstream elevation [ELDH] =",F8.3," m"))L"),
                         {jb, s_.ELDH(jb)});
    }
  }

  // Writes the water, energy and mass balances, each under its own flag. The errors do not share
  // one sign: water is temporal minus spatial, energy and mass are spatial minus temporal. Water
  // of 100 spatial and 103 temporal shows 3, while the same figures for energy give -3 before
  // scaling.
  void balances() {
    if (s_.VOLUME_BALANCE_ON(jw_)) {
      io::write_record(file_, io::layout(R"L((/"Water Balance"))L"), {});
      // The waterbody's percentage is read ready-made from the state, while those of the branches
      // are worked out here from their own error and spatial change.
      io::write_record(
          file_,
          io::layout(R"L((3X,"Waterbody ",I0,/3X,"  Spatial change  [VOLSR]  = ",E15.8," m^3",/3X,"  Temporal change [VOLTR]  = ",E15.8," m^3",/3X,"  Volume error             = ",E15.8," m^3",/3X,"  Percent error            = ",E15.8," %"))L"),
          {jw_, s_.VOLSR(jw_), s_.VOLTR(jw_), s_.VOLTR(jw_) - s_.VOLSR(jw_), s_.WATERBODY_VOLUME_BALANCE_A(jw_)});
      for (Index jb = first_branch_; jb <= last_branch_; ++jb) {
        const real error = s_.VOLTBR(jb) - s_.VOLSBR(jb);
        io::write_record(
            file_,
            io::layout(R"L((3X,"Branch ",I0,/3X,"  Spatial change  [VOLSBR] = ",E15.8," m^3",/3X,"  Temporal change [VOLTBR] = ",E15.8," m^3",/3X,"  Volume error             = ",E15.8," m^3",/3X,"  Percent error            = ",E15.8," %"))L"),
            {jb, s_.VOLSBR(jb), s_.VOLTBR(jb), error, balance::percent_error(error, s_.VOLSBR(jb), s_.SNAPSHOT_VOLUME_PERCENT_VALUE)});
      }
    }

    // Energies are held as temperature times volume: times 4184 they are kJ.
    constexpr real kilojoules = 4184.0;
    if (s_.ENERGY_BALANCE_ON(jw_)) {
      io::write_record(file_, io::layout(R"L((/1X,"Energy Balance",/))L"), {});
      const real error = s_.ESR(jw_) - s_.ETR(jw_);
      // The factor is applied only to the printed amounts: a held 1000 prints as 4184000 kJ. The
      // percentage takes the error and the energy both unscaled; scaling just one of them would
      // make it wrong by the factor.
      io::write_record(
          file_,
          io::layout(R"L((3X,"Waterbody ",I0,/3X,"  Spatially integrated energy   [ESR] = ",E15.8," kJ",/3X,"  Temporally integrated energy  [ETR] = ",E15.8," kJ",/3X,"  Energy error                        = ",E15.8," kJ",/3X,"  Percent error                       = ",E15.8," %"))L"),
          {jw_, s_.ESR(jw_) * kilojoules, s_.ETR(jw_) * kilojoules, error * kilojoules,
           balance::percent_error(error, s_.ESR(jw_), s_.SNAPSHOT_ENERGY_PERCENT_VALUE)});
      for (Index jb = first_branch_; jb <= last_branch_; ++jb) {
        io::write_record(file_, io::layout(R"L((3X,"Branch ",I0))L"), {jb});
        const real branch_error = s_.ESBR(jb) - s_.ETBR(jb);
        io::write_record(
            file_,
            io::layout(R"L((3X,"  Spatially integrated energy  [ESBR] = ",E15.8," kJ",/3X,"  Temporally integrated energy [ETBR] = ",E15.8," kJ",/3X,"  Energy error                        = ",E15.8," kJ",/3X,"  Percent error                       = ",E15.8," %"))L"),
            {s_.ESBR(jb) * kilojoules, s_.ETBR(jb) * kilojoules, branch_error * kilojoules,
             balance::percent_error(branch_error, s_.ESBR(jb), s_.SNAPSHOT_ENERGY_PERCENT_VALUE)});
      }
    }

    // Constituents must be on as well as the balance flag.
    if (s_.MASS_BALANCE_ON(jw_) && s_.CONSTITUENTS_ON) {
      io::write_record(file_, io::layout(R"L((/1X,"Mass Balance",/))L"), {});
      for (Index jb = first_branch_; jb <= last_branch_; ++jb) {
        io::write_record(file_, io::layout(R"L((3X,"Branch ",I0))L"), {jb});
        for (Index n = 1; n <= s_.ACTIVE_CONSTITUENT_COUNT; ++n) {
          const Index c = s_.ACTIVE_CONSTITUENT_LIST(n);
          const real spatial = s_.MASS_BALANCE_SPATIAL(c, jb);
          const real temporal = s_.MASS_BALANCE_TEMPORAL(c, jb);
          const real error = spatial - temporal;
          // The error is set against the temporal mass here, where the volume and energy
          // percentages take the spatial amount.
          const real percent = balance::mass_percent_error(error, temporal, s_.SNAPSHOT_PERCENT_VALUE);
          const std::string_view unit = s_.CONSTITUENT_LABEL_PART_B(c).view();
          io::write_record(
              file_,
              io::layout(R"L((5X,A,/5X,"  Spatially integrated mass  [CMBRS] = ",E15.8,1X,A,/5X,"  Temporally integrated mass [CMBRT] = ",E15.8,1X,A,/5X,"  Mass error                         = ",E15.8,1X,A,/5X,"  Percent error                      = ",E15.8," %"))L"),
              {s_.CONSTITUENT_SHORT_LABEL(c), spatial, unit, temporal, unit, error, unit, percent});
        }
      }
    }
  }

  void geometry() {
    io::write_record(file_,
                     io::layout(R"L((/1X,A,/3X,"Surface layer [KT] = ",I0,/3X,"Elevation   [ELKT] =",F10.3," m"))L"),
                     {"Geometry", s_.KT(jw_), s_.ELKT(jw_)});
    // Branch number and current upstream segment go in as pairs, matching the repeated group of
    // the layout, which gives a line to each branch.
    std::vector<io::Value>& values = record_values();
    for (Index jb = first_branch_; jb <= last_branch_; ++jb) {
      values.emplace_back(jb);
      values.emplace_back(s_.CUS(jb));
    }
    io::write_record(file_, io::layout(R"L((/3X,"Current upstream segment [CUS]",/(3X,"  Branch ",I0," = ",I0)))L"),
                     values);
  }

  // Landscape orientation for the tables (PCL), then, after them, the
  // printer set-up of the file's start again.
  void page_orientation() {
    // The escape character comes from the state and is written before each command. The first type
    // flag that is set decides; with none set nothing is written, so the file holds no printer
    // codes from here.
    const std::string_view e = s_.ESCAPE_CHAR.view();
    if (s_.PRINTER_TYPE_II)
      io::write_record(file_, io::layout("(4A)"), {e, "&l1o4.8C", e, "&a8L"});
    else if (s_.PRINTER_TYPE_III || s_.PRINTER_TYPE_IV)
      io::write_record(file_, io::layout("(4A)"), {e, "&l1o4e4.8C", e, "&a8L"});
  }

  // Each sequence starts with escape E, the PCL reset. It has to come first, as it returns the
  // printer to its defaults, the landscape setting of the tables included, and would also undo any
  // setting sent before it. The margins and fonts are therefore sent again after it.
  void printer_setup() {
    const std::string_view e = s_.ESCAPE_CHAR.view();
    const io::Layout& texts = io::layout("(100A)");
    if (s_.PRINTER_TYPE_II) {
      io::write_record(file_, texts, {e, "E", e, "(s16.66H", e, "(10U", e, "&a8L", e, "&l7E"});
    } else if (s_.PRINTER_TYPE_III) {
      io::write_record(file_, texts, {e, "E", e, "&l6.0C", e, "(s0p16.67h8.5v0"});
      io::write_record(file_, texts, {"s0b0T", e, "(10U", e, "&a8L", e, "&l7E"});
    } else if (s_.PRINTER_TYPE_IV) {
      io::write_record(file_, texts, {e, "E", e, "&l6.0c7E", e, "(s0p16.67h8.5v0s0b0T", e, "(10U", e, "&a8L"});
    }
  }

 private:
  // Adds name, concentration and unit, in the order of the layout group that the three callers
  // use. A change to the number or order of these values needs the same change in all three
  // layouts.
  void add_concentration(std::vector<io::Value>& values, Index c, real concentration) const {
    values.emplace_back(s_.CONSTITUENT_SHORT_LABEL(c));
    values.emplace_back(concentration);
    values.emplace_back(s_.CONSTITUENT_UNIT_LABEL(c));
  }

  ModelState& s_;
  Index jw_;
  io::TextFile& file_;
  Index first_branch_;
  Index last_branch_;
};

// Writes one complete snapshot. The tables must stand between page_orientation and printer_setup:
// the first turns the page for them, and the second resets the printer so that the next block's
// header starts from the normal set-up.
void write_block(Run& run, Index jw) {
  ModelState& s = run.state;
  Block block(run, jw);
  block.time_parameters();
  block.meteorology();
  block.inflows();
  block.outflows();
  if (s.CONSTITUENTS_ON) block.inflow_concentrations();
  block.surface_calculations();
  block.head_boundaries();
  block.balances();
  block.geometry();
  block.page_orientation();
  output::write_snapshot(run, s.JDAY, s.SNAPSHOT_OUTPUT_VALUE_A(jw), s.SNAPSHOT_SEGMENT_COUNT(jw),
                         s.SNAPSHOT_MAX_BOTTOM_LAYER(jw), s.SNAPSHOT_SEGMENTS.plane(jw),
                         s.SNAPSHOT_PRINT_SEGMENTS.plane(jw), s.SNAPSHOT_OUTPUT_VALUE_B(jw));
  block.printer_setup();
}

}  // namespace

// Runs the snapshot stage for one step. Waterbodies are handled in order and apart from one
// another, each with its own schedule, so any number of them may write in the same step.
void snapshot_output(Run& run) {
  ModelState& s = run.state;
  for (Index jw = 1; jw <= s.WATERBODY_COUNT; ++jw) {
    // A positive answer has already moved the schedule on, so the block must be written in this
    // pass; skipping it after this point would lose that snapshot.
    if (!output::due(output::snapshot_schedule(s, jw), s.JDAY)) continue;
    // The shared index is set before writing begins. After the loop it names the last waterbody
    // due in this step, or keeps its old value if none was.
    s.WATERBODY_INDEX = static_cast<integer>(jw);
    write_block(run, jw);
  }
}

}  // namespace kv
