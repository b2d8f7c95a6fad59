// The option flags of the start-up: the continued-run and constituents flags,
// the initial-value choices and profile-file flags, the switch flags, the
// run-state flags, the presence flags, the internal-barrier cells, the winter
// period, the level waterbodies and the flags that exist only with
// constituents.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "input/option_flags.hpp"
#include "run/stages.hpp"
#include "io/errors.hpp"
#include "run/run.hpp"
#include "support/control_fixture.hpp"
#include "support/model_dir.hpp"
#include "support/small_run.hpp"

namespace {

using kv::ModelState;
using kvtest::InDirectory;
using kvtest::ModelDir;

// Eight columns, with the keyword at the right. The tests pass these for a properly written switch
// and shift or shorten them on purpose where the flag must stay false.
constexpr const char* ON = "      ON";
constexpr const char* OFF = "     OFF";

// Two waterbodies (branches 1-2 and branch 3), 10 segments, 10 layers, one
// generic constituent, one suspended-solids group, two algal groups, two
// epiphyton groups and one CBOD group. The constituent axis, by hand:
// 1 dissolved solids, 2 generic, 3 suspended solids, 4 PO4, 5 NH4, 6 NO3,
// 7 DSi, 8 PBSi, 9 Fe, 10 LDOM, 11 RDOM, 12 LPOM, 13 RPOM, 14 CBOD,
// 15-16 algae, 17 DO, 18 TIC, 19 alkalinity.
constexpr int kSuspendedSolids = 3;
constexpr int kPhosphate = 4;
// These positions follow from the group counts given in small_run. A third algal group there would
// move dissolved oxygen from 17 to 18 and the total from 19 to 20, so the counts and these numbers
// must change together.
constexpr int kFirstAlga = 15;
constexpr int kOxygen = 17;
constexpr int kConstituents = 19;

// Two waterbodies let a test set something in one and check that the other stays as it was. Texts
// and numbers that a test does not set stay as the sizing and the few assignments below left them.
std::unique_ptr<kv::Run> small_run() {
  auto run = kvtest::sized_run({.waterbodies = 2,
                                 .branches = 3,
                                 .segments = 10,
                                 .layers = 10,
                                 .tributaries = 2,
                                 .structures = 2,
                                 .barriers = 2,
                                 .withdrawals = 1,
                                 .gates = 1,
                                 .spillways = 1,
                                 .pipes = 1,
                                 .pumps = 1,
                                 .generic = 1,
                                 .suspended_solids = 1,
                                 .algal_groups = 2,
                                 .epiphyton_groups = 2,
                                 .cbod_groups = 1,
                                 .date_list = 3});
  ModelState& s = run->state;

  // Branch layout: 2-3 and 5-6 in waterbody 1, 8-9 in waterbody 2; every end a
  // flow boundary, every slope 0.
  const int up[] = {2, 5, 8};
  const int dn[] = {3, 6, 9};
  // The tables start at 0 and the state arrays at 1, hence jb - 1. Segments 1, 4, 7 and 10 stay
  // outside the branches as boundary segments.
  for (int jb = 1; jb <= 3; ++jb) {
    s.BR_UPSTREAM_SEGMENT(jb) = up[jb - 1];
    s.BR_DOWNSTREAM_SEGMENT(jb) = dn[jb - 1];
  }
  s.WB_FIRST_BRANCH(1) = 1;
  s.WB_LAST_BRANCH(1) = 2;
  s.WB_FIRST_BRANCH(2) = 3;
  s.WB_LAST_BRANCH(2) = 3;
  // Valid formats, so that the check of the printed fields passes unless a
  // test says otherwise.
  for (kv::Index f = 1; f <= s.HYDRO_FIELD_COUNT; ++f) s.HYDRO_FIELD_FORMAT(f) = "F10.3";
  return run;
}

// Runs both option-flag stages, with the zero start values between them as the
// start-up does, in a scratch directory (a fatal stop writes "kv.err").
struct Derived {
  // Member order matters: s is bound to the state inside run, so run must be built first; and dir
  // is declared first so that it is destroyed last, after the run that may have written there.
  ModelDir dir{"optflags"};
  std::unique_ptr<kv::Run> run = small_run();
  ModelState& s = run->state;
  bool stopped = false;

  // The first stage's flags must survive the zeroing, since the tests read RESTART_IN and the
  // profile choices after all three steps. A ModelStop becomes stopped = true, so that a test can
  // still look at the state and at "kv.err"; other exceptions pass through and fail the test.
  void stages() {
    InDirectory cd(dir.path());
    try {
      kv::derive_option_flags_from_switches(*run);
      kv::zero_initialise_arrays(*run);
      kv::derive_option_flags_and_counts(*run);
    } catch (const kv::ModelStop&) {
      stopped = true;
    }
    // Reached after a stop too, because the handler falls through; the units are closed while the
    // scratch directory is still the working one.
    run->units.close_all();
  }
  // For tests of the flags that the switch stage alone decides. Nothing is caught here: a stop
  // would end the test as a failure.
  void first_stage() {
    InDirectory cd(dir.path());
    kv::derive_option_flags_from_switches(*run);
  }
};

// ---------------------------------------------------------------------------
// Flags from the switch texts: the continued-run and constituents flags.

TEST(OptionFlagsFromSwitches, RunSwitchesAreComparedOnAllEightColumns) {
  // The near misses cover letters at the left or in the middle, one column off, small and mixed
  // letters, a doubled keyword, a zero in place of the O, and a blank field.
  const struct {
    const char* text;
    bool on;
  } cases[] = {
      {"      ON", true},  {"ON", false},       {"ON      ", false}, {"     ON ", false},
      {"      on", false}, {"      On", false}, {"     OFF", false}, {"", false},
      {"  ON  ON", false}, {"     0N", false},
  };
  for (const auto& c : cases) {
    // A new run for each text, so that a flag set by an earlier case cannot carry over. The two
    // switches get the same text, which shows that they share one comparison rule.
    Derived d;
    d.s.RESTART_INPUT_SWITCH = c.text;
    d.s.CONSTITUENTS_SWITCH = c.text;
    d.first_stage();
    EXPECT_EQ(d.s.RESTART_IN, c.on) << "\"" << c.text << "\"";
    EXPECT_EQ(d.s.CONSTITUENTS_ON, c.on) << "\"" << c.text << "\"";
  }
}

// The restart input switch is written flush left, so it does not count even though a restart file
// is named; the output switch has its full keyword and sets RESTART_ON, which leaves RESTART_IN
// alone.
TEST(OptionFlagsFromSwitches, RestartSwitchAloneDecidesTheContinuedRun) {
  // A restart output switch on, a restart file named: still a fresh run.
  Derived d;
  d.s.RESTART_OUTPUT_SWITCH = ON;
  d.s.RESTART_INPUT_SWITCH = "ON";
  d.s.RESTART_INPUT_FILE_NAME = "rso.opt";
  d.stages();
  EXPECT_FALSE(d.s.RESTART_IN);
  EXPECT_TRUE(d.s.RESTART_ON);
}

// ---------------------------------------------------------------------------
// Flags from the switch texts: initial-value choices. Every code is compared exactly: 0 or more is
// one value for the whole waterbody, exactly -1 the vertical-profile file,
// below -1 the longitudinal-profile file, and a value between -1 and 0 none.

struct CodeCase {
  // At most one of the three flags is true in a row; codes strictly between -1 and 0 leave them
  // false.
  double code;
  bool uniform, vertical, longitudinal;
};
// -0.0 compares equal to 0 and so counts as uniform. -0.9999999 and -1.0000001 lie on either side
// of -1 and expect none and longitudinal, so a comparison with a tolerance, or a code rounded to
// an integer, would fail.
const CodeCase kCodes[] = {
    {0.0, true, false, false},        {-0.0, true, false, false},       {12.5, true, false, false},
    {4.0, true, false, false},        {-0.5, false, false, false},      {-0.9999999, false, false, false},
    {-1.0, false, true, false},       {-1.0000001, false, false, true}, {-1.5, false, false, true},
    {-2.0, false, false, true},
};

// One quantity of waterbody 1: how to give it its code and switch, and its
// three flags.
struct Quantity {
  // A row of accessors, so that two tests can run one set of codes over quantities stored in
  // arrays of different shape. A quantity without a switch ignores the text handed to set.
  const char* name;
  std::function<void(ModelState&, double, const char*)> set;
  std::function<bool(const ModelState&)> uniform, vertical, longitudinal;
  bool uniform_needs_switch;  // the constituent's uniform choice ignores its switch
  bool has_switch;
};

// The rows address waterbody 1, but the index order differs: EPIPHYTON_INITIAL_VALUE takes
// (waterbody, group) and INITIAL_CONCENTRATION takes (constituent, waterbody). The two booleans
// that close a row say whether the uniform choice needs the switch and whether the quantity has a
// switch.
std::vector<Quantity> quantities() {
  return {
      {"temperature", [](ModelState& s, double v, const char*) { s.INITIAL_TEMPERATURE(1) = v; },
       [](const ModelState& s) { return s.TEMPERATURE_INITIAL_UNIFORM(1); },
       [](const ModelState& s) { return s.TEMPERATURE_INITIAL_VERTICAL_PROFILE(1); },
       [](const ModelState& s) { return s.TEMPERATURE_INITIAL_LONGITUDINAL_PROFILE(1); }, false, false},
      {"sediment",
       [](ModelState& s, double v, const char* sw) {
         s.SEDIMENT_INITIAL_CONCENTRATION(1) = v;
         s.SEDIMENT_COMPUTE_SWITCH(1) = sw;
       },
       [](const ModelState& s) { return s.SEDIMENT_INITIAL_UNIFORM(1); },
       [](const ModelState& s) { return s.SEDIMENT_INITIAL_VERTICAL_PROFILE(1); },
       [](const ModelState& s) { return s.SEDIMENT_INITIAL_LONGITUDINAL_PROFILE(1); }, true, true},
      {"epiphyton group 2",
       [](ModelState& s, double v, const char* sw) {
         s.EPIPHYTON_INITIAL_VALUE(1, 2) = v;
         s.EPIPHYTON_SWITCH(1, 2) = sw;
       },
       [](const ModelState& s) { return s.EPIPHYTON_INITIAL_UNIFORM(1, 2); },
       [](const ModelState& s) { return s.EPIPHYTON_INITIAL_VERTICAL_PROFILE(1, 2); },
       [](const ModelState& s) { return s.EPIPHYTON_INITIAL_LONGITUDINAL_PROFILE(1, 2); }, true, true},
      {"constituent 5",
       [](ModelState& s, double v, const char* sw) {
         s.INITIAL_CONCENTRATION(5, 1) = v;
         s.CONSTITUENT_SWITCH(5) = sw;
       },
       [](const ModelState& s) { return s.CONSTITUENT_INITIAL_UNIFORM(5, 1); },
       [](const ModelState& s) { return s.CONSTITUENT_INITIAL_VERTICAL_PROFILE(5, 1); },
       [](const ModelState& s) { return s.CONSTITUENT_INITIAL_LONGITUDINAL_PROFILE(5, 1); }, false, true},
  };
}

// Each of the four quantities meets each of the ten codes in a new run, with its switch on.
// Because the rest of waterbody 1 asks for no profile, the file flags must equal this quantity's
// own vertical and longitudinal choice.
TEST(OptionFlagsFromSwitches, InitialValueCodesSelectOneChoiceEach) {
  for (const Quantity& q : quantities()) {
    for (const CodeCase& c : kCodes) {
      Derived d;
      q.set(d.s, c.code, ON);
      d.first_stage();
      const std::string at = std::string(q.name) + " code " + std::to_string(c.code);
      EXPECT_EQ(q.uniform(d.s), c.uniform) << at;
      EXPECT_EQ(q.vertical(d.s), c.vertical) << at;
      EXPECT_EQ(q.longitudinal(d.s), c.longitudinal) << at;
      // The quantity's choice alone decides the waterbody's profile files.
      EXPECT_EQ(d.s.VERTICAL_PROFILE_FILE_USED(1), c.vertical) << at;
      EXPECT_EQ(d.s.LONGITUDINAL_PROFILE_FILE_USED(1), c.longitudinal) << at;
      // Nothing was set for waterbody 2, so a flag here would mean that the choice had leaked from
      // waterbody 1.
      EXPECT_FALSE(d.s.VERTICAL_PROFILE_FILE_USED(2)) << at;
      EXPECT_FALSE(d.s.LONGITUDINAL_PROFILE_FILE_USED(2)) << at;
    }
  }
}

TEST(OptionFlagsFromSwitches, ASwitchNotExactlyOnLeavesOnlyTheConstituentUniformChoice) {
  // Sediment, epiphyton and constituent profile choices need their switch
  // exactly "      ON"; the constituent's uniform choice does not.
  const char* offs[] = {OFF, "ON", "ON      ", "      on", ""};
  for (const Quantity& q : quantities()) {
    // Temperature has no switch, so there is nothing to turn off.
    if (!q.has_switch) continue;
    for (const char* sw : offs) {
      for (const CodeCase& c : kCodes) {
        Derived d;
        q.set(d.s, c.code, sw);
        d.first_stage();
        const std::string at = std::string(q.name) + " switch \"" + sw + "\" code " + std::to_string(c.code);
        // For constituent 5, code 12.5 still gives uniform under OFF, while for sediment and
        // epiphyton the same code gives false. The profile choices below are false for the three
        // of them.
        EXPECT_EQ(q.uniform(d.s), q.uniform_needs_switch ? false : c.uniform) << at;
        EXPECT_FALSE(q.vertical(d.s)) << at;
        EXPECT_FALSE(q.longitudinal(d.s)) << at;
        EXPECT_FALSE(d.s.VERTICAL_PROFILE_FILE_USED(1)) << at;
        EXPECT_FALSE(d.s.LONGITUDINAL_PROFILE_FILE_USED(1)) << at;
      }
    }
  }
}

TEST(OptionFlagsFromSwitches, ProfileFileFlagsGatherEveryQuantityOfTheirWaterbody) {
  Derived d;
  ModelState& s = d.s;
  // Waterbody 1: temperature from the vertical profile, constituent 4 from the
  // longitudinal one. Waterbody 2: constituent 4 (switch on) coded -2 and the
  // sediment coded -1 with its switch flush left.
  s.CONSTITUENT_SWITCH(4) = ON;
  s.INITIAL_TEMPERATURE(1) = -1.0;
  s.INITIAL_CONCENTRATION(4, 1) = -2.0;
  s.INITIAL_TEMPERATURE(2) = 8.0;
  s.INITIAL_CONCENTRATION(4, 2) = -2.0;
  // Flush left, so the sediment's code of -1 does not count; the vertical file of waterbody 2 must
  // stay unused, leaving just the longitudinal one for constituent 4.
  s.SEDIMENT_COMPUTE_SWITCH(2) = "ON";
  s.SEDIMENT_INITIAL_CONCENTRATION(2) = -1.0;
  // A constituent not computed, coded -1: no profile file for it.
  s.CONSTITUENT_SWITCH(6) = OFF;
  s.INITIAL_CONCENTRATION(6, 2) = -1.0;
  d.first_stage();
  EXPECT_TRUE(s.VERTICAL_PROFILE_FILE_USED(1));
  EXPECT_TRUE(s.LONGITUDINAL_PROFILE_FILE_USED(1));
  EXPECT_FALSE(s.VERTICAL_PROFILE_FILE_USED(2));
  EXPECT_TRUE(s.LONGITUDINAL_PROFILE_FILE_USED(2));
  EXPECT_FALSE(s.SEDIMENT_INITIAL_VERTICAL_PROFILE(2));
  // The uniform choice ignores the switch, so it is the code of -1 that makes this false; the
  // vertical choice is false because of the switch.
  EXPECT_FALSE(s.CONSTITUENT_INITIAL_UNIFORM(6, 2));
  EXPECT_FALSE(s.CONSTITUENT_INITIAL_VERTICAL_PROFILE(6, 2));
  // The constituent loop leaves its counter one past the last constituent.
  EXPECT_EQ(s.CONSTITUENT_INDEX, kConstituents + 1);
}

// The run's general constituents switch takes no part in these choices: constituent 2's own switch
// and its code of -1 in waterbody 2 are enough. A change that tied the profile files to
// CONSTITUENTS_ON would break this.
TEST(OptionFlagsFromSwitches, AComputedConstituentAsksForItsProfileFileEvenWithoutConstituents) {
  Derived d;
  d.s.CONSTITUENTS_SWITCH = OFF;
  d.s.CONSTITUENT_SWITCH(2) = ON;
  d.s.INITIAL_CONCENTRATION(2, 2) = -1.0;
  d.first_stage();
  EXPECT_FALSE(d.s.CONSTITUENTS_ON);
  EXPECT_TRUE(d.s.CONSTITUENT_INITIAL_VERTICAL_PROFILE(2, 2));
  EXPECT_TRUE(d.s.VERTICAL_PROFILE_FILE_USED(2));
  EXPECT_FALSE(d.s.VERTICAL_PROFILE_FILE_USED(1));
}

// Waterbody 1 asks for the vertical file through temperature and the longitudinal one through
// epiphyton, waterbody 2 for the longitudinal one through sediment. The same set-up is run fresh
// and continued; in the second case the file flags are false while the choices keep their values.
TEST(OptionFlagsFromSwitches, AContinuedRunUsesAndOpensNoProfileFile) {
  for (const bool continued : {false, true}) {
    Derived d;
    ModelState& s = d.s;
    s.RESTART_INPUT_SWITCH = continued ? ON : OFF;
    s.INITIAL_TEMPERATURE(1) = -1.0;
    s.SEDIMENT_COMPUTE_SWITCH(2) = ON;
    s.SEDIMENT_INITIAL_CONCENTRATION(2) = -3.0;
    s.EPIPHYTON_SWITCH(1, 1) = ON;
    s.EPIPHYTON_INITIAL_VALUE(1, 1) = -2.0;
    d.stages();
    ASSERT_FALSE(d.stopped);
    EXPECT_EQ(s.RESTART_IN, continued);
    // The choices themselves stand; only the files are not used.
    EXPECT_TRUE(s.TEMPERATURE_INITIAL_VERTICAL_PROFILE(1));
    EXPECT_TRUE(s.SEDIMENT_INITIAL_LONGITUDINAL_PROFILE(2));
    EXPECT_TRUE(s.EPIPHYTON_INITIAL_LONGITUDINAL_PROFILE(1, 1));
    EXPECT_EQ(s.VERTICAL_PROFILE_FILE_USED(1), !continued);
    EXPECT_EQ(s.LONGITUDINAL_PROFILE_FILE_USED(1), !continued);
    EXPECT_FALSE(s.VERTICAL_PROFILE_FILE_USED(2));
    EXPECT_EQ(s.LONGITUDINAL_PROFILE_FILE_USED(2), !continued);
    // Neither stage opens a file: the profile files are not there.
    EXPECT_TRUE(d.run->units.open_log().empty());
  }
}

// ---------------------------------------------------------------------------
// Flags and counts: the switch flags. Each switch is on only with its keyword in all
// eight columns.

struct SwitchCase {
  // The flag text names the row in failure messages. set writes the switch text and whatever else
  // the flag depends on; get may combine several flags, so that a row can also demand that the
  // rival flag is false.
  const char* flag;
  const char* keyword;
  std::function<void(ModelState&, const char*)> set;
  std::function<bool(const ModelState&)> get;
  bool inverse = false;  // the "    DOWN" switches: the flag is true unless the keyword is given
};

// Rows for exclusive keywords, such as the printer types or UPWIND and ULTIMATE, check in get that
// the other flags are off. The four DOWN rows are inverse: a blank field gives a lateral device,
// and the exact keyword makes the flag false.
std::vector<SwitchCase> switch_cases() {
  using S = ModelState;
  return {
      {"BRANCH_INFLOW_BY_DENSITY", ON, [](S& s, const char* t) { s.BRANCH_INFLOW_BY_DENSITY_SWITCH(2) = t; },
       [](const S& s) { return s.BRANCH_INFLOW_BY_DENSITY(2); }},
      {"EVAPORATION_ON", ON, [](S& s, const char* t) { s.EVAPORATION_SWITCH(2) = t; },
       [](const S& s) { return s.EVAPORATION_ON(2); }},
      {"ENERGY_BALANCE_ON", ON, [](S& s, const char* t) { s.ENERGY_BALANCE_SWITCH(1) = t; },
       [](const S& s) { return s.ENERGY_BALANCE_ON(1); }},
      {"WIND_FUNCTION_SWITCH", ON, [](S& s, const char* t) { s.EVAPORATION_FORMULA_SWITCH(2) = t; },
       [](const S& s) { return s.WIND_FUNCTION_SWITCH(2); }},
      {"PRECIPITATION_ON", ON, [](S& s, const char* t) { s.PRECIPITATION_SWITCH(1) = t; },
       [](const S& s) { return s.PRECIPITATION_ON(1); }},
      {"RESTART_ON", ON, [](S& s, const char* t) { s.RESTART_OUTPUT_SWITCH = t; },
       [](const S& s) { return s.RESTART_ON; }},
      {"TRIBUTARY_INTERPOLATE", ON, [](S& s, const char* t) { s.TRIBUTARY_INTERPOLATE_SWITCH(2) = t; },
       [](const S& s) { return s.TRIBUTARY_INTERPOLATE(2); }},
      {"DISTRIBUTED_TRIBUTARY_INTERPOLATE", ON,
       [](S& s, const char* t) { s.DISTRIBUTED_TRIBUTARY_INTERPOLATE_SWITCH(3) = t; },
       [](const S& s) { return s.DISTRIBUTED_TRIBUTARY_INTERPOLATE(3); }},
      {"HEAD_BOUNDARY_INTERPOLATE", ON, [](S& s, const char* t) { s.HEAD_BOUNDARY_INTERPOLATE_SWITCH(1) = t; },
       [](const S& s) { return s.HEAD_BOUNDARY_INTERPOLATE(1); }},
      {"BRANCH_INFLOW_INTERPOLATE", ON, [](S& s, const char* t) { s.BRANCH_INFLOW_INTERPOLATE_SWITCH(2) = t; },
       [](const S& s) { return s.BRANCH_INFLOW_INTERPOLATE(2); }},
      {"STRUCTURE_INTERPOLATE", ON, [](S& s, const char* t) { s.BRANCH_STRUCTURE_SWITCH_B(2, 3) = t; },
       [](const S& s) { return s.STRUCTURE_INTERPOLATE(2, 3); }},
      {"WITHDRAWAL_INTERPOLATE", ON, [](S& s, const char* t) { s.WITHDRAWAL_INTERPOLATE_SWITCH(1) = t; },
       [](const S& s) { return s.WITHDRAWAL_INTERPOLATE(1); }},
      {"METEOROLOGY_INTERPOLATE", ON, [](S& s, const char* t) { s.METEOROLOGY_INTERPOLATE_SWITCH(2) = t; },
       [](const S& s) { return s.METEOROLOGY_INTERPOLATE(2); }},
      {"WITHDRAWAL_OUTPUT_ON", ON, [](S& s, const char* t) { s.WITHDRAWAL_OUTPUT_SWITCH = t; },
       [](const S& s) { return s.WITHDRAWAL_OUTPUT_ON; }},
      {"TIMESTEP_SWITCH_B", ON, [](S& s, const char* t) { s.CELERITY_LIMIT_SWITCH(1) = t; },
       [](const S& s) { return s.TIMESTEP_SWITCH_B(1); }},
      {"TIMESTEP_SWITCH_A", ON, [](S& s, const char* t) { s.VISCOSITY_LIMIT_SWITCH(1) = t; },
       [](const S& s) { return s.TIMESTEP_SWITCH_A(1); }},
      {"HYDRO_FIELD_OUTPUT_ON", ON, [](S& s, const char* t) { s.HYDRO_FIELD_OUTPUT_SWITCH(7, 2) = t; },
       [](const S& s) { return s.HYDRO_FIELD_OUTPUT_ON(7, 2); }},
      // Field 1 is the limiting-cell count: it also counts the limiting cell.
      {"TIMESTEP_SWITCH_C", ON, [](S& s, const char* t) { s.HYDRO_FIELD_OUTPUT_SWITCH(1, 2) = t; },
       [](const S& s) { return s.TIMESTEP_SWITCH_C(2) && s.HYDRO_FIELD_OUTPUT_ON(1, 2); }},
      {"FETCH_ON", ON, [](S& s, const char* t) { s.FETCH_SWITCH(2) = t; },
       [](const S& s) { return s.FETCH_ON(2); }},
      {"SCREEN_OUTPUT_ON", ON, [](S& s, const char* t) { s.SCREEN_SWITCH(1) = t; },
       [](const S& s) { return s.SCREEN_OUTPUT_ON(1); }},
      {"SNAPSHOT_ON", ON, [](S& s, const char* t) { s.SNAPSHOT_SWITCH(2) = t; },
       [](const S& s) { return s.SNAPSHOT_ON(2); }},
      {"CONTOUR_ON", ON, [](S& s, const char* t) { s.CONTOUR_SWITCH(1) = t; },
       [](const S& s) { return s.CONTOUR_ON(1); }},
      {"VECTOR_ON", ON, [](S& s, const char* t) { s.VECTOR_SWITCH(2) = t; },
       [](const S& s) { return s.VECTOR_ON(2); }},
      {"PROFILE_ON", ON, [](S& s, const char* t) { s.PROFILE_SWITCH(1) = t; },
       [](const S& s) { return s.PROFILE_ON(1); }},
      {"SPREADSHEET_ON", ON, [](S& s, const char* t) { s.SPREADSHEET_SWITCH(2) = t; },
       [](const S& s) { return s.SPREADSHEET_ON(2); }},
      {"TIME_SERIES_ON", ON, [](S& s, const char* t) { s.TIME_SERIES_SWITCH = t; },
       [](const S& s) { return s.TIME_SERIES_ON; }},
      {"SOLAR_FROM_FILE", ON, [](S& s, const char* t) { s.SOLAR_FROM_FILE_SWITCH(1) = t; },
       [](const S& s) { return s.SOLAR_FROM_FILE(1); }},
      {"ICE_ON", ON, [](S& s, const char* t) { s.ICE_SWITCH(2) = t; }, [](const S& s) { return s.ICE_ON(2); }},
      {"DISTRIBUTED_TRIBUTARY_ON", ON, [](S& s, const char* t) { s.DISTRIBUTED_TRIBUTARY_SWITCH(2) = t; },
       [](const S& s) { return s.DISTRIBUTED_TRIBUTARY_ON(2); }},
      {"LIGHT_EXTINCTION_INTERPOLATE", ON,
       [](S& s, const char* t) { s.LIGHT_EXTINCTION_INTERPOLATE_SWITCH(1) = t; },
       [](const S& s) { return s.LIGHT_EXTINCTION_INTERPOLATE(1); }},
      {"LIGHT_EXTINCTION_FILE_ON", ON, [](S& s, const char* t) { s.LIGHT_EXTINCTION_FILE_SWITCH(2) = t; },
       [](const S& s) { return s.LIGHT_EXTINCTION_FILE_ON(2); }},
      {"INFLOW_OFF", OFF, [](S& s, const char* t) { s.INFLOW_OFF_SWITCH(1) = t; },
       [](const S& s) { return s.INFLOW_OFF(1); }},
      {"OUTFLOW_OFF", OFF, [](S& s, const char* t) { s.OUTFLOW_OFF_SWITCH(2) = t; },
       [](const S& s) { return s.OUTFLOW_OFF(2); }},
      {"SURFACE_EXCHANGE_OFF", OFF, [](S& s, const char* t) { s.SURFACE_EXCHANGE_OFF_SWITCH(1) = t; },
       [](const S& s) { return s.SURFACE_EXCHANGE_OFF(1); }},
      {"WIND_OFF", OFF, [](S& s, const char* t) { s.WIND_OFF_SWITCH(2) = t; },
       [](const S& s) { return s.WIND_OFF(2); }},
      {"PRINTER_TYPE_II", "      II", [](S& s, const char* t) { s.PRINTER_TYPE = t; },
       [](const S& s) { return s.PRINTER_TYPE_II && !s.PRINTER_TYPE_III && !s.PRINTER_TYPE_IV; }},
      {"PRINTER_TYPE_III", "     III", [](S& s, const char* t) { s.PRINTER_TYPE = t; },
       [](const S& s) { return s.PRINTER_TYPE_III && !s.PRINTER_TYPE_II && !s.PRINTER_TYPE_IV; }},
      {"PRINTER_TYPE_IV", "      IV", [](S& s, const char* t) { s.PRINTER_TYPE = t; },
       [](const S& s) { return s.PRINTER_TYPE_IV && !s.PRINTER_TYPE_II && !s.PRINTER_TYPE_III; }},
      {"INFLOW_PLACED_SPECIFIED", " SPECIFY", [](S& s, const char* t) { s.TRIBUTARY_PLACEMENT(2) = t; },
       [](const S& s) { return s.INFLOW_PLACED_SPECIFIED(2) && !s.INFLOW_PLACED_BY_DENSITY(2); }},
      {"INFLOW_PLACED_BY_DENSITY", " DENSITY", [](S& s, const char* t) { s.TRIBUTARY_PLACEMENT(1) = t; },
       [](const S& s) { return s.INFLOW_PLACED_BY_DENSITY(1) && !s.INFLOW_PLACED_SPECIFIED(1); }},
      {"VISCOSITY_IMPLICIT", "     IMP", [](S& s, const char* t) { s.VERTICAL_VISCOSITY_IMPLICIT_SWITCH(2) = t; },
       [](const S& s) { return s.VISCOSITY_IMPLICIT(2); }},
      {"UPWIND_SCHEME", "  UPWIND", [](S& s, const char* t) { s.TRANSPORT_SCHEME(1) = t; },
       [](const S& s) { return s.UPWIND_SCHEME(1) && !s.ULTIMATE_LIMITER(1); }},
      {"ULTIMATE_LIMITER", "ULTIMATE", [](S& s, const char* t) { s.TRANSPORT_SCHEME(2) = t; },
       [](const S& s) { return s.ULTIMATE_LIMITER(2) && !s.UPWIND_SCHEME(2); }},
      {"TERM_BY_TERM_HEAT", "    TERM", [](S& s, const char* t) { s.TERM_BY_TERM_HEAT_OPTION(1) = t; },
       [](const S& s) { return s.TERM_BY_TERM_HEAT(1); }},
      {"MANNING_FRICTION", "    MANN", [](S& s, const char* t) { s.FRICTION_TYPE(2) = t; },
       [](const S& s) { return s.MANNING_FRICTION(2); }},
      {"SPILLWAY_LATERAL", "    DOWN", [](S& s, const char* t) { s.SPILLWAY_DOWN_SWITCH(1) = t; },
       [](const S& s) { return s.SPILLWAY_LATERAL(1); }, true},
      {"PUMP_LATERAL", "    DOWN", [](S& s, const char* t) { s.PUMP_DOWN_SWITCH(1) = t; },
       [](const S& s) { return s.PUMP_LATERAL(1); }, true},
      {"GATE_LATERAL", "    DOWN", [](S& s, const char* t) { s.GATE_DOWN_SWITCH(1) = t; },
       [](const S& s) { return s.GATE_LATERAL(1); }, true},
      {"PIPE_LATERAL", "    DOWN", [](S& s, const char* t) { s.PIPE_DOWN_SWITCH(1) = t; },
       [](const S& s) { return s.PIPE_LATERAL(1); }, true},
      {"GATE_DYNAMIC_SILL", "     ZGT", [](S& s, const char* t) { s.GATE_DYNAMIC_SILL_SWITCH(1) = t; },
       [](const S& s) { return s.GATE_DYNAMIC_SILL(1); }},
      {"VOLUME_BALANCE_ON", ON, [](S& s, const char* t) { s.VOLUME_BALANCE_SWITCH(2) = t; },
       [](const S& s) { return s.VOLUME_BALANCE_ON(2); }},
      {"EPIPHYTON_GROUP_FLAG", ON, [](S& s, const char* t) { s.EPIPHYTON_SWITCH(2, 2) = t; },
       [](const S& s) { return s.EPIPHYTON_GROUP_FLAG(2, 2); }},
      {"EPIPHYTON_OUTPUT_ON", ON, [](S& s, const char* t) { s.EPIPHYTON_OUTPUT_SWITCH(1, 2) = t; },
       [](const S& s) { return s.EPIPHYTON_OUTPUT_ON(1, 2); }},
      {"MASS_BALANCE_ON", ON, [](S& s, const char* t) { s.MASS_BALANCE_SWITCH(1) = t; },
       [](const S& s) { return s.MASS_BALANCE_ON(1); }},
      {"DISSOLVED_OXYGEN_ON", ON, [](S& s, const char* t) { s.CONSTITUENT_SWITCH(kOxygen) = t; },
       [](const S& s) { return s.DISSOLVED_OXYGEN_ON; }},
      {"SEDIMENT_ON", ON, [](S& s, const char* t) { s.SEDIMENT_COMPUTE_SWITCH(2) = t; },
       [](const S& s) { return s.SEDIMENT_ON(2); }},
      {"DERIVED_ON", ON, [](S& s, const char* t) { s.DERIVED_WATERBODY_SWITCH(23, 2) = t; },
       [](const S& s) { return s.DERIVED_ON && s.DERIVED_OUTPUT_ON(23, 2); }},
      // Derived constituent 20 is pH.
      {"CARBON_EQUILIBRIUM_ON", ON, [](S& s, const char* t) { s.DERIVED_WATERBODY_SWITCH(20, 1) = t; },
       [](const S& s) { return s.CARBON_EQUILIBRIUM_ON(1) && !s.CARBON_EQUILIBRIUM_ON(2); }},
      {"GRID_FILE_ASCII", "   ASCII", [](S& s, const char* t) { s.GRID_TEXT_SWITCH(1) = t; },
       [](const S& s) { return s.GRID_FILE_ASCII(1) && !s.GRID_FILE_BINARY(1) && s.GRID_TEXT_ON(1); }},
      {"GRID_FILE_BINARY", "  BINARY", [](S& s, const char* t) { s.GRID_TEXT_SWITCH(2) = t; },
       [](const S& s) { return s.GRID_FILE_BINARY(2) && !s.GRID_FILE_ASCII(2) && s.GRID_TEXT_ON(2); }},
      {"ICE_METHOD_DETAIL", "  DETAIL",
       [](S& s, const char* t) {
         // The ice calculation is switched on for each text tried, so the method text is the one
         // thing that varies.
         s.ICE_SWITCH(1) = ON;
         s.ICE_METHOD_SWITCH(1) = t;
       },
       [](const S& s) { return s.ICE_METHOD_DETAIL(1); }},
      {"FRESH_WATER", "   FRESH",
       [](S& s, const char* t) {
         s.CONSTITUENT_SWITCH(1) = ON;
         s.WATER_TYPE(2) = t;
       },
       [](const S& s) { return s.FRESH_WATER(2) && !s.SALT_WATER(2); }},
      {"SALT_WATER", "    SALT",
       [](S& s, const char* t) {
         // Constituent 1, dissolved solids, must be on for the salt keyword to count; a later test
         // leaves it off and expects both water flags false.
         s.CONSTITUENT_SWITCH(1) = ON;
         s.WATER_TYPE(1) = t;
       },
       [](const S& s) { return s.SALT_WATER(1) && !s.FRESH_WATER(1); }},
      {"SEDIMENT_OUTPUT_ON", ON,
       [](S& s, const char* t) {
         // Dissolved oxygen has to be on for this output; a later test switches it off and expects
         // the output flag to be false with the same keyword.
         s.CONSTITUENT_SWITCH(kOxygen) = ON;
         s.SEDIMENT_OUTPUT_SWITCH(1) = t;
       },
       [](const S& s) { return s.SEDIMENT_OUTPUT_ON(1); }},
  };
}

// The keyword with its letters moved to the front of the field, and in small
// letters: neither is the keyword.
std::string flush_left(const std::string& k) {
  // Drops the leading blanks: "      ON" becomes "ON". A keyword that fills the field, such as
  // "ULTIMATE", comes back unchanged, and so does a text of blanks alone.
  const std::size_t first = k.find_first_not_of(' ');
  return first == std::string::npos ? k : k.substr(first);
}
// Works on its own copy of the text and changes just A to Z, so blanks and columns are kept: "
// DOWN" becomes "    down".
std::string lower(std::string k) {
  for (char& ch : k)
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
  return k;
}

// Tries five texts on each row, each in a new run: the keyword, its flush-left and small-letter
// forms, blank, and "     ON " one column off. Constituents are switched on throughout because
// several of the flags, mass balance among them, stay false without them.
TEST(OptionFlagsAndCounts, EverySwitchIsOnOnlyWithItsWholeKeyword) {
  for (const SwitchCase& c : switch_cases()) {
    const std::string texts[] = {c.keyword, flush_left(c.keyword), lower(c.keyword), "", "     ON "};
    for (const std::string& t : texts) {
      Derived d;
      d.s.CONSTITUENTS_SWITCH = ON;
      c.set(d.s, t.c_str());
      d.stages();
      ASSERT_FALSE(d.stopped) << c.flag;
      // Decided by comparing texts, not by position in the list: the flush-left form of "ULTIMATE"
      // is the keyword itself and must switch the flag on.
      const bool keyword = t == c.keyword;
      // For an inverse row the expectation is turned round: "    DOWN" gives false, while "DOWN"
      // flush left or a blank field gives true.
      EXPECT_EQ(c.get(d.s), c.inverse ? !keyword : keyword) << c.flag << " with \"" << t << "\"";
    }
  }
}

// The same full set of switches is run with constituents on and off, and c serves as the expected
// value of the flags that depend on it. When constituents are off the group counts drop to 0, so a
// loop over a count does nothing, but the constituent axis and the array extents stay.
TEST(OptionFlagsAndCounts, WithoutConstituentsTheConstituentFlagsStayFalse) {
  for (const bool constituents : {true, false}) {
    Derived d;
    ModelState& s = d.s;
    s.CONSTITUENTS_SWITCH = constituents ? ON : OFF;
    // Switching on the whole axis covers what individual flags depend on: suspended solids for
    // density, dissolved oxygen for the sediment output, dissolved solids for the water type and
    // both algal groups for their limiting-factor output.
    for (kv::Index c = 1; c <= kConstituents; ++c) s.CONSTITUENT_SWITCH(c) = ON;
    s.LIMITING_FACTOR_SWITCH = ON;
    s.MASS_BALANCE_SWITCH(1) = ON;
    s.SEDIMENT_COMPUTE_SWITCH(1) = ON;
    s.SEDIMENT_OUTPUT_SWITCH(1) = ON;
    s.GRID_TEXT_SWITCH(1) = "   ASCII";
    s.WATER_TYPE(1) = "   FRESH";
    s.EPIPHYTON_SWITCH(1, 1) = ON;
    s.EPIPHYTON_OUTPUT_SWITCH(1, 1) = ON;
    s.DERIVED_WATERBODY_SWITCH(20, 1) = ON;
    s.CONSTITUENT_WATERBODY_SWITCH(3, 1) = ON;
    s.KINETIC_FLUX_WATERBODY_SWITCH(5, 1) = ON;
    s.VOLUME_BALANCE_SWITCH(1) = ON;
    s.ENERGY_BALANCE_SWITCH(1) = ON;
    s.ICE_SWITCH(1) = ON;
    d.stages();
    ASSERT_FALSE(d.stopped);
    const bool c = constituents;
    const std::string at = c ? "with constituents" : "without constituents";
    EXPECT_EQ(s.ALGAL_GROUP_COUNT, c ? 2 : 0) << at;
    EXPECT_EQ(s.EPIPHYTON_GROUP_COUNT, c ? 2 : 0) << at;
    EXPECT_EQ(s.SUSPENDED_SOLIDS_GROUP_COUNT, c ? 1 : 0) << at;
    EXPECT_EQ(s.CBOD_GROUP_COUNT, c ? 1 : 0) << at;
    // The axis and the extents are kept.
    EXPECT_EQ(s.CONSTITUENT_COUNT, kConstituents) << at;
    EXPECT_EQ(s.ALGAE_FIRST_INDEX, kFirstAlga) << at;
    EXPECT_EQ(s.EPIPHYTON_GROUP_EXTENT, 2) << at;
    EXPECT_EQ(s.ALGAL_GROUP_OUTPUT_ON.extent(0), 2) << at;

    EXPECT_EQ(s.KINETICS_UPDATE, c) << at;
    EXPECT_EQ(s.MASS_BALANCE_ON(1), c) << at;
    EXPECT_EQ(s.SEDIMENT_ON(1), c) << at;
    EXPECT_EQ(s.SEDIMENT_OUTPUT_ON(1), c) << at;
    EXPECT_EQ(s.GRID_FILE_ASCII(1), c) << at;
    EXPECT_EQ(s.GRID_TEXT_ON(1), c) << at;
    EXPECT_EQ(s.FRESH_WATER(1), c) << at;
    EXPECT_EQ(s.EPIPHYTON_GROUP_FLAG(1, 1), c) << at;
    EXPECT_EQ(s.EPIPHYTON_OUTPUT_ON(1, 1), c) << at;
    EXPECT_EQ(s.DERIVED_ON, c) << at;
    EXPECT_EQ(s.CARBON_EQUILIBRIUM_ON(1), c) << at;
    EXPECT_EQ(s.DERIVED_OUTPUT_ON(20, 1), c) << at;
    EXPECT_EQ(s.CONSTITUENT_OUTPUT_ON(3, 1), c) << at;
    EXPECT_EQ(s.DISSOLVED_OXYGEN_ON, c) << at;
    EXPECT_EQ(s.RATES_NEEDED, c) << at;
    EXPECT_EQ(s.SUSPENDED_SOLIDS_IN_DENSITY, c) << at;
    EXPECT_EQ(s.ALGAL_GROUP_OUTPUT_ON(1), c) << at;
    EXPECT_EQ(s.ALGAL_GROUP_OUTPUT_ON(2), c) << at;
    EXPECT_EQ(s.FLUX_OUTPUT_ON(1), c) << at;
    // These follow their switches either way.
    EXPECT_TRUE(s.VOLUME_BALANCE_ON(1)) << at;
    EXPECT_TRUE(s.ENERGY_BALANCE_ON(1)) << at;
    EXPECT_TRUE(s.ICE_ON(1)) << at;
  }
}

TEST(OptionFlagsAndCounts, ConstituentFlagsFollowTheConstituentsTheyNeed) {
  // Which constituents are switched on -> SUSPENDED_SOLIDS_IN_DENSITY,
  // RATES_NEEDED. Dissolved solids and the generic constituent alone need no
  // kinetic rates; suspended solids or a nutrient do.
  const struct {
    // Constituent numbers to switch on. Phosphate sets the rates without the density flag, and so
    // does alkalinity, the last on the axis, so a scan that stopped one short would be caught.
    std::vector<int> on;
    bool solids_in_density, rates;
  } cases[] = {
      {{}, false, false},
      {{1, 2}, false, false},
      {{1, 2, kSuspendedSolids}, true, true},
      {{1, kPhosphate}, false, true},
      {{kConstituents}, false, true},
  };
  for (const auto& c : cases) {
    Derived d;
    d.s.CONSTITUENTS_SWITCH = ON;
    for (int j : c.on) d.s.CONSTITUENT_SWITCH(j) = ON;
    d.stages();
    std::string at = "constituents on:";
    for (int j : c.on) at += " " + std::to_string(j);
    EXPECT_EQ(d.s.SUSPENDED_SOLIDS_IN_DENSITY, c.solids_in_density) << at;
    EXPECT_EQ(d.s.RATES_NEEDED, c.rates) << at;
  }
}

// Each half withholds one thing. Waterbody 1 has the SALT keyword but no dissolved solids, so
// neither water flag is set. Waterbody 2 computes sediment and asks for its output, but without
// oxygen just the computation stays on.
TEST(OptionFlagsAndCounts, SaltWaterNeedsDissolvedSolidsAndSedimentOutputNeedsOxygen) {
  Derived d;
  ModelState& s = d.s;
  s.CONSTITUENTS_SWITCH = ON;
  s.WATER_TYPE(1) = "    SALT";
  s.CONSTITUENT_SWITCH(1) = OFF;
  s.SEDIMENT_COMPUTE_SWITCH(2) = ON;
  s.SEDIMENT_OUTPUT_SWITCH(2) = ON;
  s.CONSTITUENT_SWITCH(kOxygen) = OFF;
  d.stages();
  EXPECT_FALSE(s.SALT_WATER(1));
  EXPECT_FALSE(s.FRESH_WATER(1));
  EXPECT_TRUE(s.SEDIMENT_ON(2));
  EXPECT_FALSE(s.SEDIMENT_OUTPUT_ON(2));
  EXPECT_FALSE(s.DISSOLVED_OXYGEN_ON);
}

// Group 1 is off in the three cases, so its output flag must be false whatever the limiting-factor
// switch says. Group 2 is constituent 16 and gets output only when its own switch and the
// limiting-factor switch have the full keyword.
TEST(OptionFlagsAndCounts, AlgalGroupOutputNeedsTheGroupAndTheLimitingFactorSwitch) {
  const struct {
    const char* limiting;
    const char* second_group;
    bool first, second;
  } cases[] = {
      {ON, ON, false, true},
      {"ON", ON, false, false},
      {ON, OFF, false, false},
  };
  for (const auto& c : cases) {
    Derived d;
    d.s.CONSTITUENTS_SWITCH = ON;
    d.s.LIMITING_FACTOR_SWITCH = c.limiting;
    d.s.CONSTITUENT_SWITCH(kFirstAlga) = OFF;
    d.s.CONSTITUENT_SWITCH(kFirstAlga + 1) = c.second_group;
    d.stages();
    EXPECT_EQ(d.s.ALGAL_GROUP_OUTPUT_ON(1), c.first) << c.limiting << "/" << c.second_group;
    EXPECT_EQ(d.s.ALGAL_GROUP_OUTPUT_ON(2), c.second) << c.limiting << "/" << c.second_group;
  }
}

TEST(OptionFlagsAndCounts, OutputListsOfConstituentsAndDerivedConstituentsPerWaterbody) {
  Derived d;
  ModelState& s = d.s;
  s.CONSTITUENTS_SWITCH = ON;
  s.CONSTITUENT_WATERBODY_SWITCH(2, 1) = ON;
  s.CONSTITUENT_WATERBODY_SWITCH(kOxygen, 2) = ON;
  // Flush left, so the pair (5, 2) must not appear among the flags that are on.
  s.CONSTITUENT_WATERBODY_SWITCH(5, 2) = "ON";
  s.DERIVED_WATERBODY_SWITCH(1, 2) = ON;
  d.stages();
  for (kv::Index w = 1; w <= 2; ++w)
    for (kv::Index c = 1; c <= kConstituents; ++c)
      EXPECT_EQ(s.CONSTITUENT_OUTPUT_ON(c, w), (c == 2 && w == 1) || (c == kOxygen && w == 2)) << c << "," << w;
  // Derived constituent 1 of waterbody 2 is the sole one asked for. It turns on DERIVED_ON for the
  // run, but not the carbon equilibrium, which the switch table above ties to derived constituent
  // 20.
  for (kv::Index w = 1; w <= 2; ++w)
    for (kv::Index j = 1; j <= 23; ++j) EXPECT_EQ(s.DERIVED_OUTPUT_ON(j, w), j == 1 && w == 2) << j << "," << w;
  EXPECT_TRUE(s.DERIVED_ON);
  EXPECT_FALSE(s.CARBON_EQUILIBRIUM_ON(2));
}

// ---------------------------------------------------------------------------
// Kinetic fluxes are summed in a waterbody when constituents are computed and
// at least one flux is listed for the waterbody's output.

TEST(OptionFlagsAndCounts, KineticFluxesAreSummedPerWaterbodyThatListsOne) {
  // Rows take away one condition at a time: the second has the flux switch flush left, the third
  // has constituents off. Waterbody 2 carries an explicit OFF for flux 73, so its flag must be
  // false in each row.
  const struct {
    const char* constituents;
    const char* flux_switch_wb1;  // flux 7 of waterbody 1; waterbody 2 lists none
    bool wb1;
  } cases[] = {
      {ON, ON, true},
      {ON, "ON", false},
      {OFF, ON, false},
  };
  for (const auto& c : cases) {
    Derived d;
    d.s.CONSTITUENTS_SWITCH = c.constituents;
    d.s.KINETIC_FLUX_WATERBODY_SWITCH(7, 1) = c.flux_switch_wb1;
    d.s.KINETIC_FLUX_WATERBODY_SWITCH(73, 2) = "     OFF";
    d.stages();
    ASSERT_FALSE(d.stopped);
    EXPECT_EQ(d.s.FLUX_OUTPUT_ON(1), c.wb1) << c.constituents << "/" << c.flux_switch_wb1;
    EXPECT_FALSE(d.s.FLUX_OUTPUT_ON(2)) << c.constituents << "/" << c.flux_switch_wb1;
  }
}

// After the option-flag stages the count is still 0, yet FLUX_OUTPUT_ON(2) must be true already,
// so it has to come from the switches. late_setup then counts fluxes 1 and 73, giving 2, and the
// flag must agree with count > 0 in both waterbodies.
TEST(OptionFlagsAndCounts, KineticFluxFlagAgreesWithTheFluxListBuiltLater) {
  // The output lists are built by the late set-up, after this stage: the flag
  // must not wait for their counts.
  Derived d;
  ModelState& s = d.s;
  s.CONSTITUENTS_SWITCH = ON;
  s.KINETIC_FLUX_WATERBODY_SWITCH(1, 2) = ON;
  s.KINETIC_FLUX_WATERBODY_SWITCH(73, 2) = ON;
  d.stages();
  ASSERT_EQ(s.KINETIC_FLUX_OUTPUT_COUNT(2), 0);  // not built yet
  EXPECT_FALSE(s.FLUX_OUTPUT_ON(1));
  EXPECT_TRUE(s.FLUX_OUTPUT_ON(2));
  {
    InDirectory cd(d.dir.path());
    kv::late_setup(*d.run);
  }
  for (kv::Index w = 1; w <= 2; ++w) EXPECT_EQ(s.FLUX_OUTPUT_ON(w), s.KINETIC_FLUX_OUTPUT_COUNT(w) > 0) << w;
  EXPECT_EQ(s.KINETIC_FLUX_OUTPUT_COUNT(2), 2);
}

// ---------------------------------------------------------------------------
// Run-state flags, names, presence flags and counts.

TEST(OptionFlagsAndCounts, RunStateFlagsStartTheTimeLoop) {
  // The flags preset here hold the opposite of what the stages must leave, so that a flag merely
  // left alone fails the test. The start day of 150 lies outside the winter period; a day below 40
  // would rightly turn WINTER_PERIOD on.
  Derived d;
  ModelState& s = d.s;
  // Values a restart file or earlier stages may have left.
  s.END_OF_RUN = true;
  s.WINTER_PERIOD = true;
  s.LAYER2_WARNING_GIVEN = true;
  s.RATES_NEEDED = true;
  s.ICE_COVERED.fill(true);
  s.SEGMENT_SKIP_FLAG.fill(true);
  s.GATE_WITHDRAWAL_FLAG.fill(true);
  s.SPILLWAY_WITHDRAWAL_FLAG.fill(true);
  s.INTERNAL_BARRIER_CELL.fill(true);
  s.HYDRO_FIELD_OUTPUT_ON.fill(true);
  s.LEVEL_WATERBODY.fill(false);
  // A stamp already in the title must be blanked to the full 72 columns; late_setup, which comes
  // after these stages, writes the new one.
  s.TITLE(11) = "Model run at 14:05:09 on 02/03/24";
  s.START_TIME_DAYS = 150.0;
  d.stages();
  ASSERT_FALSE(d.stopped);
  EXPECT_TRUE(s.FIRST_OUTPUT_PENDING);
  EXPECT_TRUE(s.FIRST_BALANCE_PENDING);
  EXPECT_FALSE(s.END_OF_RUN);
  EXPECT_FALSE(s.WINTER_PERIOD);
  EXPECT_FALSE(s.LAYER2_WARNING_GIVEN);
  EXPECT_FALSE(s.RATES_NEEDED);
  EXPECT_FALSE(s.KINETICS_UPDATE);
  for (kv::Index i = 1; i <= 10; ++i) EXPECT_FALSE(s.ICE_COVERED(i)) << i;
  for (kv::Index i = 1; i <= 10; ++i) EXPECT_FALSE(s.SEGMENT_SKIP_FLAG(i)) << i;
  for (bool b : s.GATE_WITHDRAWAL_FLAG) EXPECT_FALSE(b);
  for (bool b : s.SPILLWAY_WITHDRAWAL_FLAG) EXPECT_FALSE(b);
  for (bool b : s.INTERNAL_BARRIER_CELL) EXPECT_FALSE(b);
  for (bool b : s.HYDRO_FIELD_OUTPUT_ON) EXPECT_FALSE(b);
  EXPECT_TRUE(s.LEVEL_WATERBODY(1));
  EXPECT_TRUE(s.LEVEL_WATERBODY(2));
  EXPECT_EQ(s.TITLE(11).view(), std::string(72, ' '));
}

// Blanks on both sides are dropped before the text is moved right, so "  PO4  " becomes "
// PO4"; blanks inside, as in "ALGAE  1", stay, and an empty name gives eight blanks.
TEST(OptionFlagsAndCounts, NamesAreRightJustified) {
  const struct {
    const char* written;
    const char* justified;
  } cases[] = {
      {"TDS", "     TDS"}, {" DO", "      DO"}, {"ALGAE  1", "ALGAE  1"}, {"", "        "}, {"  PO4  ", "     PO4"},
  };
  Derived d;
  for (kv::Index j = 1; j <= 5; ++j) {
    d.s.CONSTITUENT_NAME(j) = cases[j - 1].written;
    // j + 18 runs from 19 to 23, the last five derived constituents, so the end of that list is
    // covered too.
    d.s.DERIVED_SHORT_NAME(j + 18) = cases[j - 1].written;
  }
  d.stages();
  for (kv::Index j = 1; j <= 5; ++j) {
    EXPECT_EQ(d.s.CONSTITUENT_NAME(j).view(), cases[j - 1].justified) << j;
    EXPECT_EQ(d.s.DERIVED_SHORT_NAME(j + 18).view(), cases[j - 1].justified) << j;
  }
}

// The first half has at least one of each item, from small_run. In the second the flags start true
// and zero_initialise_arrays is not called, so it must be the option-flag stages that turn them
// false, from counts of zero.
TEST(OptionFlagsAndCounts, PresenceFlagsFollowTheDeviceCounts) {
  {
    Derived d;  // one of each
    d.stages();
    EXPECT_TRUE(d.s.GATES_PRESENT);
    EXPECT_TRUE(d.s.PIPES_PRESENT);
    EXPECT_TRUE(d.s.PUMPS_PRESENT);
    EXPECT_TRUE(d.s.SPILLWAYS_PRESENT);
    EXPECT_TRUE(d.s.TRIBUTARIES_PRESENT);
    EXPECT_TRUE(d.s.WITHDRAWALS_PRESENT);
  }
  {
    // A model without devices, tributaries or withdrawals: flags found true
    // are set again from the counts.
    auto run = kvtest::sized_run({.layers = 5});
    ModelState& s = run->state;
    s.BR_UPSTREAM_SEGMENT(1) = 2;
    s.BR_DOWNSTREAM_SEGMENT(1) = 4;
    s.WB_FIRST_BRANCH(1) = 1;
    s.WB_LAST_BRANCH(1) = 1;
    s.GATES_PRESENT = s.PIPES_PRESENT = s.PUMPS_PRESENT = true;
    s.SPILLWAYS_PRESENT = s.TRIBUTARIES_PRESENT = s.WITHDRAWALS_PRESENT = true;
    kv::derive_option_flags_from_switches(*run);
    kv::derive_option_flags_and_counts(*run);
    EXPECT_FALSE(s.GATES_PRESENT);
    EXPECT_FALSE(s.PIPES_PRESENT);
    EXPECT_FALSE(s.PUMPS_PRESENT);
    EXPECT_FALSE(s.SPILLWAYS_PRESENT);
    EXPECT_FALSE(s.TRIBUTARIES_PRESENT);
    EXPECT_FALSE(s.WITHDRAWALS_PRESENT);
  }
}

// A year is a leap year here when it divides by four, with no exception for centuries: 1900 gives
// true. Ice is switched on in the second waterbody alone, so a check that looked just at the first
// would miss it.
TEST(OptionFlagsAndCounts, LeapYearIsDivisibilityByFourAndIceOnAnyLooksAtEveryWaterbody) {
  const struct {
    int year;
    bool leap;
  } years[] = {{1900, true}, {2000, true}, {2024, true}, {2023, false}, {2026, false}};
  for (const auto& y : years) {
    Derived d;
    d.s.YEAR = y.year;
    d.stages();
    EXPECT_EQ(d.s.LEAP_YEAR, y.leap) << y.year;
    EXPECT_FALSE(d.s.ICE_ON_ANY);
  }
  Derived d;
  d.s.ICE_SWITCH(2) = ON;
  d.stages();
  EXPECT_TRUE(d.s.ICE_ON_ANY);
}

// The bounds are strict: winter is a day below 40 or above 300, so 40.0 and 300.0 are outside it.
// A fresh run uses the start day and a continued run JDAY; the row with start 350 and day 120
// gives false only if JDAY is used and survives the zeroing step.
TEST(OptionFlagsAndCounts, WinterPeriodFromTheStartDayOrTheRestoredDay) {
  const struct {
    bool continued;
    double start, jday;
    bool winter;
  } cases[] = {
      {false, 40.0, 0.0, false},   {false, 39.9, 0.0, true},   {false, 300.0, 0.0, false},
      {false, 300.5, 0.0, true},   {false, 150.0, 350.0, false}, {true, 150.0, 350.0, true},
      {true, 350.0, 120.0, false}, {true, 100.0, 39.0, true},
  };
  for (const auto& c : cases) {
    Derived d;
    d.s.RESTART_INPUT_SWITCH = c.continued ? ON : OFF;
    d.s.START_TIME_DAYS = c.start;
    d.s.JDAY = c.jday;
    d.stages();
    EXPECT_EQ(d.s.WINTER_PERIOD, c.winter) << (c.continued ? "continued" : "fresh") << " start " << c.start
                                           << " day " << c.jday;
  }
}

// Internal barriers in the grid of 10 segments and 10 layers: cells from one
// layer above the top layer down to the bottom layer, segments 2 to 8, layers
// 2 to 9.
TEST(OptionFlagsAndCounts, InternalBarriersMarkTheirCells) {
  // A segment of 0 means no second barrier. The first layer is clipped at 2 and the last at 9: top
  // 8 and bottom 12 give 7, 8 and 9, and top 2 still starts at 2, not 1. Segments 1 and 9 are
  // outside the range and mark nothing; the overlapping pair marks 2 to 4 and 4 to 6, together 2
  // to 6.
  const struct {
    int segment[2], top[2], bottom[2];
    std::vector<std::pair<int, int>> cells;  // (layer, segment)
  } cases[] = {
      {{5, 0}, {3, 0}, {6, 0}, {{2, 5}, {3, 5}, {4, 5}, {5, 5}, {6, 5}}},
      {{5, 0}, {2, 0}, {6, 0}, {{2, 5}, {3, 5}, {4, 5}, {5, 5}, {6, 5}}},
      {{9, 0}, {2, 0}, {6, 0}, {}},
      {{1, 0}, {2, 0}, {6, 0}, {}},
      {{8, 2}, {8, 5}, {12, 5}, {{7, 8}, {8, 8}, {9, 8}, {4, 2}, {5, 2}}},
      {{4, 4}, {3, 5}, {4, 6}, {{2, 4}, {3, 4}, {4, 4}, {5, 4}, {6, 4}}},  // overlapping barriers
  };
  for (const auto& c : cases) {
    Derived d;
    for (int j = 1; j <= 2; ++j) {
      d.s.INTERNAL_BARRIER_SEGMENT(j) = c.segment[j - 1];
      d.s.INTERNAL_BARRIER_TOP_LAYER(j) = c.top[j - 1];
      d.s.INTERNAL_BARRIER_BOTTOM_LAYER(j) = c.bottom[j - 1];
    }
    d.stages();
    // The whole grid of 100 cells is checked, so a cell marked outside the barrier fails as surely
    // as one left out.
    for (kv::Index i = 1; i <= 10; ++i)
      for (kv::Index k = 1; k <= 10; ++k) {
        bool expected = false;
        for (const auto& cell : c.cells) expected = expected || (cell.first == k && cell.second == i);
        EXPECT_EQ(d.s.INTERNAL_BARRIER_CELL(k, i), expected)
            << "barrier at " << c.segment[0] << ": layer " << k << " segment " << i;
      }
  }
}

// Both waterbodies start with the same coefficients. The stages must zero them in waterbody 2,
// where a file gives the extinction, so that particles are not counted twice, and leave 0.1 and
// 0.05 in waterbody 1.
TEST(OptionFlagsAndCounts, ALightExtinctionFileStandsForAllTheExtinction) {
  Derived d;
  ModelState& s = d.s;
  s.LIGHT_EXTINCTION_FILE_SWITCH(2) = ON;
  for (kv::Index w = 1; w <= 2; ++w) {
    s.POM_LIGHT_EXTINCTION(w) = 0.1;
    s.INORGANIC_SS_LIGHT_EXTINCTION(w) = 0.05;
  }
  d.stages();
  EXPECT_EQ(s.POM_LIGHT_EXTINCTION(1), 0.1);
  EXPECT_EQ(s.INORGANIC_SS_LIGHT_EXTINCTION(1), 0.05);
  EXPECT_EQ(s.POM_LIGHT_EXTINCTION(2), 0.0);
  EXPECT_EQ(s.INORGANIC_SS_LIGHT_EXTINCTION(2), 0.0);
}

// Branches 1 and 2 belong to waterbody 1 and branch 3 to waterbody 2. The comparison has no
// tolerance, so a slope of 1e-12 already makes its waterbody not level, while -0.0 equals zero and
// does not.
TEST(OptionFlagsAndCounts, AWaterbodyIsLevelWhenEveryBranchHasSlopeExactlyZero) {
  const struct {
    double slope[3];
    bool level[2];
  } cases[] = {
      {{0.0, 0.0, 0.0}, {true, true}},
      {{0.0, 0.0001, 0.0}, {false, true}},
      {{-0.0, 0.0, -0.002}, {true, false}},
      {{1e-12, 0.0, 0.0}, {false, true}},
  };
  for (const auto& c : cases) {
    Derived d;
    for (int jb = 1; jb <= 3; ++jb) d.s.BRANCH_SLOPE(jb) = c.slope[jb - 1];
    d.stages();
    EXPECT_EQ(d.s.LEVEL_WATERBODY(1), c.level[0]) << c.slope[0] << " " << c.slope[1];
    EXPECT_EQ(d.s.LEVEL_WATERBODY(2), c.level[1]) << c.slope[2];
  }
}

// ---------------------------------------------------------------------------
// The number formats of the hydrodynamic fields are checked once the flags
// that select the printed fields (the field switch and the snapshot switch)
// are known.

TEST(OptionFlagsAndCounts, ABadFormatOfAPrintedFieldStopsTheRun) {
  // small_run gives each field "F10.3"; here field 4 gets "F12.3", which the check refuses. The
  // stop needs both the field switch and the snapshot switch of waterbody 2, so a bad format that
  // would not be printed lets the run go on.
  const struct {
    const char* snapshot;
    const char* field;
    bool stops;
  } cases[] = {
      {ON, ON, true},
      {OFF, ON, false},
      {ON, OFF, false},
  };
  for (const auto& c : cases) {
    Derived d;
    d.s.HYDRO_FIELD_FORMAT(4) = "F12.3";
    d.s.SNAPSHOT_SWITCH(2) = c.snapshot;
    d.s.HYDRO_FIELD_OUTPUT_SWITCH(4, 2) = c.field;
    d.stages();
    EXPECT_EQ(d.stopped, c.stops) << c.snapshot << "/" << c.field;
    // Without a stop there is no error file to read, and an empty text takes its place. The check
    // on the record then works in both directions: it must name field 4 when the run stops and say
    // nothing of it when it does not.
    const std::string err = d.dir.exists("kv.err") ? d.dir.read("kv.err") : "";
    EXPECT_EQ(err.find("hydrodynamic field 4") != std::string::npos, c.stops) << err;
  }
}

}  // namespace
