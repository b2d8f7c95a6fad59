// Kinetic-flux names and the per-day rates held per second.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "run/stages.hpp"
#include "io/errors.hpp"
#include "run/run.hpp"
#include "support/control_fixture.hpp"
#include "support/model_dir.hpp"
#include "support/small_run.hpp"

namespace kv {
namespace {

// Checks two functions that work on the state of a Run: one fills the table of flux names, the
// other turns rates given per day into rates per second. Each test builds a small grid with
// kinetics_run, and the rate tests then load known values or break the grid before they convert.
// fill_rates and the later comparisons both walk the list from rate_arrays, so an array's place in
// that list decides its test value. The constituents switch must be set before the conversion,
// because with it off the rates have to stay as they were.
struct FluxName {
  int number;
  const char* text;
};

// The texts of the flux table, without their trailing blanks.
const FluxName kExpectedNames[] = {
      {1, "TISS settling in - source, kg/day"},
      {2, "TISS settling out - sink, kg/day"},
      {3, "PO4 algal respiration - source, kg/day"},
      {4, "PO4 algal growth - sink, kg/day"},
      {5, "PO4 algal net- source/sink, kg/day"},
      {6, "PO4 epiphyton respiration - source, kg/day"},
      {7, "PO4 epiphyton growth - sink, kg/day"},
      {8, "PO4 epiphyton net- source/sink, kg/day"},
      {9, "PO4 POM decay - source, kg/day"},
      {10, "PO4 DOM decay - source, kg/day"},
      {11, "PO4 OM decay - source, kg/day"},
      {12, "PO4 sediment decay - source, kg/day"},
      {13, "PO4 SOD release - source, kg/day"},
      {14, "PO4 net settling  - source/sink, kg/day"},
      {15, "NH4 nitrification - sink, kg/day"},
      {16, "NH4 algal respiration - source, kg/day"},
      {17, "NH4 algal growth - sink, kg/day"},
      {18, "NH4 algal net - source/sink, kg/day"},
      {19, "NH4 epiphyton respiration - source, kg/day"},
      {20, "NH4 epiphyton growth - sink, kg/day"},
      {21, "NH4 epiphyton net - source/sink, kg/day"},
      {22, "NH4 POM decay - source, kg/day"},
      {23, "NH4 DOM decay  - source, kg/day"},
      {24, "NH4 OM decay - source, kg/day"},
      {25, "NH4 sediment decay - source, kg/day"},
      {26, "NH4 SOD release - source, kg/day"},
      {27, "NO3 denitrification - sink, kg/day"},
      {28, "NO3 algal growth - sink, kg/day"},
      {29, "NO3 epiphyton growth - sink, kg/day"},
      {30, "NO3 sediment uptake - sink, kg/day"},
      {31, "DSi algal growth - sink, kg/day"},
      {32, "DSi epiphyton growth - sink, kg/day"},
      {33, "DSi PBSi decay - source, kg/day"},
      {34, "DSi sediment decay - source, kg/day"},
      {35, "DSi SOD release  - source, kg/day"},
      {36, "DSi net settling - source/sink, kg/day"},
      {37, "PBSi algal mortality  - source, kg/day"},
      {38, "PBSi net settling - source/sink, kg/day"},
      {39, "PBSi decay - sink, kg/day"},
      {40, "Fe net settling - source/sink, kg/day"},
      {41, "Fe sediment release - source, kg/day"},
      {42, "LDOM decay - sink, kg/day"},
      {43, "LDOM decay to RDOM - sink, kg/day"},
      {44, "RDOM decay - sink, kg/day"},
      {45, "LDOM algal mortality - source, kg/day"},
      {46, "LDOM epiphyton mortality - source, kg/day"},
      {47, "LPOM decay - sink, kg/day"},
      {48, "LPOM decay to RPOM - sink, kg/day"},
      {49, "RPOM decay - sink, kg/day"},
      {50, "LPOM algal production - source, kg/day"},
      {51, "LPOM epiphyton production - source, kg/day"},
      {52, "LPOM net settling - source/sink, kg/day"},
      {53, "RPOM net settling - source/sink, kg/day"},
      {54, "CBOD decay - sink, kg/day"},
      {55, "DO algal production  - source, kg/day"},
      {56, "DO epiphyton production  - source, kg/day"},
      {57, "DO algal respiration - sink, kg/day"},
      {58, "DO epiphyton respiration - sink, kg/day"},
      {59, "DO POM decay - sink, kg/day"},
      {60, "DO DOM decay - sink, kg/day"},
      {61, "DO OM decay - sink, kg/day"},
      {62, "DO nitrification - sink, kg/day"},
      {63, "DO CBOD uptake - sink, kg/day"},
      {64, "DO rearation - source, kg/day"},
      {65, "DO sediment uptake - sink, kg/day"},
      {66, "DO SOD uptake - sink, kg/day"},
      {67, "TIC algal uptake - sink, kg/day"},
      {68, "TIC epiphyton uptake - sink, kg/day"},
      {69, "Sediment decay - sink, kg/day"},
      {70, "Sediment algal settling - sink, kg/day"},
      {71, "Sediment LPOM settling - source,kg/day"},
      {72, "Sediment net settling - source/sink, kg/day"},
      {73, "SOD decay - sink, kg/day"},
};

// 2 waterbodies over 3 branches and 15 segments; each branch with a boundary
// segment at each end: branch 1 is 2..4 (1 and 5), branch 2 is 7..8 (6 and 9),
// branch 3 is 11..13 (10 and 14); segment 15 belongs to no waterbody.
std::unique_ptr<Run> kinetics_run(int epiphyton_groups) {
  // With epiphyton_groups 0 the epiphyton arrays still have one entry, which the first conversion
  // test asserts and relies on. The other sizes are the same for every test here.
  auto run = kvtest::sized_run({.waterbodies = 2,
                                 .branches = 3,
                                 .segments = 15,
                                 .layers = 4,
                                 .generic = 2,
                                 .suspended_solids = 1,
                                 .algal_groups = 2,
                                 .epiphyton_groups = epiphyton_groups,
                                 .cbod_groups = 1,
                                 .date_list = 0});
  ModelState& s = run->state;
  // First and last inner segment of each branch, without the boundary segments. These C arrays
  // count from 0 while the state's arrays count from 1, hence the jb - 1 below.
  const int us[] = {2, 7, 11};
  const int ds[] = {4, 8, 13};
  for (Index jb = 1; jb <= 3; ++jb) {
    s.BR_UPSTREAM_SEGMENT(jb) = us[jb - 1];
    s.BR_DOWNSTREAM_SEGMENT(jb) = ds[jb - 1];
  }
  // Branch ranges include both ends. Waterbody 1 therefore spans segments 2 - 1 = 1 to 8 + 1 = 9
  // with its boundary segments, and waterbody 2 spans 11 - 1 = 10 to 13 + 1 = 14. The expected
  // sediment oxygen demands follow from these limits.
  s.WB_FIRST_BRANCH(1) = 1;
  s.WB_LAST_BRANCH(1) = 2;
  s.WB_FIRST_BRANCH(2) = 3;
  s.WB_LAST_BRANCH(2) = 3;
  return run;
}

// Every converted array with a name for the messages.
struct RateArray {
  const char* name;
  // Stands for the array inside the state, not for a separate set of numbers: fill_rates writes
  // through it and the conversion must then find those values in the state.
  ArrayRef<real, 1> values;
};

// An array added to the conversion needs an entry here, or no test looks at it.
// DSI_SETTLING_VELOCITY is left out because it must stay as read, and SEDIMENT_OXYGEN_DEMAND
// because it is also multiplied by a factor for its waterbody; both have checks of their own.
std::vector<RateArray> rate_arrays(ModelState& s) {
  return {
      {"ALGAE_EXCRETION_RATE", s.ALGAE_EXCRETION_RATE},
      {"ALGAE_MORTALITY_RATE", s.ALGAE_MORTALITY_RATE},
      {"ALGAE_RESPIRATION_RATE", s.ALGAE_RESPIRATION_RATE},
      {"ALGAE_GROWTH_RATE", s.ALGAE_GROWTH_RATE},
      {"ALGAE_SETTLING_VELOCITY", s.ALGAE_SETTLING_VELOCITY},
      {"EPIPHYTON_EXCRETION_RATE", s.EPIPHYTON_EXCRETION_RATE},
      {"EPIPHYTON_MORTALITY_RATE", s.EPIPHYTON_MORTALITY_RATE},
      {"EPIPHYTON_RESPIRATION_RATE", s.EPIPHYTON_RESPIRATION_RATE},
      {"EPIPHYTON_GROWTH_RATE", s.EPIPHYTON_GROWTH_RATE},
      {"EPIPHYTON_LOSS_RATE", s.EPIPHYTON_LOSS_RATE},
      {"GENERIC_SETTLING_VELOCITY", s.GENERIC_SETTLING_VELOCITY},
      {"GENERIC_ZERO_ORDER_DECAY", s.GENERIC_ZERO_ORDER_DECAY},
      {"GENERIC_FIRST_ORDER_DECAY", s.GENERIC_FIRST_ORDER_DECAY},
      {"SUSPENDED_SOLIDS_SETTLING_VELOCITY", s.SUSPENDED_SOLIDS_SETTLING_VELOCITY},
      {"FE_SETTLING_VELOCITY", s.FE_SETTLING_VELOCITY},
      {"PBSI_SETTLING_VELOCITY", s.PBSI_SETTLING_VELOCITY},
      {"POM_SETTLING_VELOCITY", s.POM_SETTLING_VELOCITY},
      {"SEDIMENT_DECAY_RATE", s.SEDIMENT_DECAY_RATE},
      {"NITRIFICATION_RATE", s.NITRIFICATION_RATE},
      {"DENITRIFICATION_RATE", s.DENITRIFICATION_RATE},
      {"NO3_SEDIMENT_UPTAKE_RATE", s.NO3_SEDIMENT_UPTAKE_RATE},
      {"PBSI_DECAY_RATE", s.PBSI_DECAY_RATE},
      {"LDOM_TO_RDOM_RATE", s.LDOM_TO_RDOM_RATE},
      {"LPOM_TO_RPOM_RATE", s.LPOM_TO_RPOM_RATE},
      {"LDOM_DECAY_RATE", s.LDOM_DECAY_RATE},
      {"LPOM_DECAY_RATE", s.LPOM_DECAY_RATE},
      {"RDOM_DECAY_RATE", s.RDOM_DECAY_RATE},
      {"RPOM_DECAY_RATE", s.RPOM_DECAY_RATE},
      {"CBOD_REFERENCE_DECAY_RATE", s.CBOD_REFERENCE_DECAY_RATE},
  };
}

// Element e of array a gets 864 * (10 a + e) per day, i.e. (10 a + e) / 100
// per second: every value differs and its converted value is exact to write.
double per_day(std::size_t a, Index e) { return 864.0 * static_cast<double>(10 * a + e); }
// The expected result is written out separately instead of dividing per_day by 86400. For the
// third array (a = 2) and e = 1, per_day gives 864 x 21 = 18144, and 18144 / 86400 = 0.21 = 21 /
// 100.
double per_second(std::size_t a, Index e) { return static_cast<double>(10 * a + e) / 100.0; }

// Must run before the conversion. It sets the listed arrays and also the values the list leaves
// out: two that the conversion may not touch, the demands and their factors.
void fill_rates(ModelState& s) {
  std::vector<RateArray> arrays = rate_arrays(s);
  // The array index a counts from 0 and the element index e from 1, as in per_day. The checks have
  // to use the same pair to arrive at the matching value.
  for (std::size_t a = 0; a < arrays.size(); ++a)
    for (Index e = 1; e <= arrays[a].values.extent(0); ++e) arrays[a].values(e) = per_day(a, e);
  // Any value would do that shows a change when divided by 86400; the tests compare it exactly
  // afterwards.
  for (Index w = 1; w <= 2; ++w) s.DSI_SETTLING_VELOCITY(w) = 0.25;
  for (Index g = 1; g <= 2; ++g) s.GENERIC_TEMPERATURE_COEFF(g) = 1.024;
  // Proportional to the segment number, so a result tells which segment it came from. Segment 4
  // gets 3456 per day, which is 0.04 per second before the factor of its waterbody.
  for (Index i = 1; i <= 15; ++i) s.SEDIMENT_OXYGEN_DEMAND(i) = 864.0 * static_cast<double>(i);
  // The two factors differ so that a segment scaled with the wrong waterbody's factor shows up.
  // The factor 0 must give exactly zero.
  s.SOD_SCALE_FACTOR(1) = 0.5;
  s.SOD_SCALE_FACTOR(2) = 0.0;
}

TEST(KineticFluxNames, EveryEntryHoldsItsTextPaddedTo45Characters) {
  auto run = kinetics_run(0);
  const ModelState& s = run->state;
  // Both counts are asserted before anything is filled or indexed. As the table numbers its
  // entries 1 to 73 without a gap, the loop below then reaches every name in the state.
  ASSERT_EQ(s.KINETIC_FLUX_NAME.extent(0), 73);
  ASSERT_EQ(std::size(kExpectedNames), 73u);
  set_kinetic_flux_names(*run);
  for (const FluxName& e : kExpectedNames) {
    std::string padded = e.text;
    // resize would also cut a longer text, so entries of the table have to stay within 45
    // characters for the whole text to be compared.
    padded.resize(45, ' ');
    EXPECT_EQ(s.KINETIC_FLUX_NAME(e.number).str(), padded) << "flux " << e.number;
  }
}

// Spelling, doubled blanks and the missing blank are part of the expected output. Tidying these
// texts in the program makes this test fail.
TEST(KineticFluxNames, OddTextsAreStoredExactlySo) {
  auto run = kinetics_run(0);
  set_kinetic_flux_names(*run);
  const ModelState& s = run->state;
  EXPECT_EQ(s.KINETIC_FLUX_NAME(64).trimmed(), "DO rearation - source, kg/day");
  EXPECT_EQ(s.KINETIC_FLUX_NAME(71).trimmed(), "Sediment LPOM settling - source,kg/day");
  EXPECT_EQ(s.KINETIC_FLUX_NAME(14).trimmed(), "PO4 net settling  - source/sink, kg/day");
  EXPECT_EQ(s.KINETIC_FLUX_NAME(56).trimmed(), "DO epiphyton production  - source, kg/day");
  // One text without the blank after its comma; all end in "kg/day".
  int without_blank = 0;
  for (Index k = 1; k <= 73; ++k) {
    const std::string_view t = s.KINETIC_FLUX_NAME(k).trimmed();
    EXPECT_TRUE(t.ends_with("kg/day")) << k;
    // Entry 71 is the one that counts here; the others have ", kg/day", whose blank keeps them
    // from matching.
    if (t.ends_with(",kg/day")) ++without_blank;
  }
  EXPECT_EQ(without_blank, 1);
}

TEST(RatesToSeconds, EveryElementOfEveryRateArrayIsHeldPerSecond) {
  // No epiphyton groups: the single entry of each epiphyton array is still
  // converted.
  auto run = kinetics_run(0);
  ModelState& s = run->state;
  ASSERT_EQ(s.EPIPHYTON_LOSS_RATE.extent(0), 1);
  fill_rates(s);
  s.CONSTITUENTS_ON = true;
  convert_rates_to_seconds(*run);
  std::vector<RateArray> arrays = rate_arrays(s);
  for (std::size_t a = 0; a < arrays.size(); ++a) {
    // An empty array would pass the loop below without a single comparison, so its length is
    // checked first.
    ASSERT_GE(arrays[a].values.extent(0), 1) << arrays[a].name;
    for (Index e = 1; e <= arrays[a].values.extent(0); ++e)
      EXPECT_DOUBLE_EQ(arrays[a].values(e), per_second(a, e)) << arrays[a].name << "(" << e << ")";
  }
  // Used as read.
  EXPECT_EQ(s.DSI_SETTLING_VELOCITY(1), 0.25);
  // Compared exactly, not within a tolerance, since a value that is left alone keeps every bit.
  EXPECT_EQ(s.DSI_SETTLING_VELOCITY(2), 0.25);
  EXPECT_EQ(s.GENERIC_TEMPERATURE_COEFF(2), 1.024);
}

// The switch governs the conversion but not the names. The exact comparisons also rule out a
// conversion that is done and then undone.
TEST(RatesToSeconds, WithoutConstituentsTheRatesStayPerDayAndTheNamesAreStillFilled) {
  auto run = kinetics_run(1);
  ModelState& s = run->state;
  fill_rates(s);
  s.CONSTITUENTS_ON = false;
  set_kinetic_flux_names(*run);
  convert_rates_to_seconds(*run);
  std::vector<RateArray> arrays = rate_arrays(s);
  for (std::size_t a = 0; a < arrays.size(); ++a)
    for (Index e = 1; e <= arrays[a].values.extent(0); ++e)
      EXPECT_EQ(arrays[a].values(e), per_day(a, e)) << arrays[a].name << "(" << e << ")";
  for (Index i = 1; i <= 15; ++i) EXPECT_EQ(s.SEDIMENT_OXYGEN_DEMAND(i), 864.0 * static_cast<double>(i));
  EXPECT_EQ(s.KINETIC_FLUX_NAME(1).trimmed(), "TISS settling in - source, kg/day");
}

TEST(RatesToSeconds, SedimentOxygenDemandIsScaledPerWaterbodyOverItsSegmentsAndBoundarySegments) {
  auto run = kinetics_run(0);
  ModelState& s = run->state;
  fill_rates(s);
  s.CONSTITUENTS_ON = true;
  convert_rates_to_seconds(*run);
  // Waterbody 1: segments 1..9 (boundary 1 and 9 included), 864 i / day x 0.5
  // = 0.005 i per second. Waterbody 2 (factor 0): segments 10..14 become 0.
  // Segment 15 lies in no waterbody and keeps its value.
  for (Index i = 1; i <= 9; ++i) EXPECT_DOUBLE_EQ(s.SEDIMENT_OXYGEN_DEMAND(i), 0.005 * static_cast<double>(i)) << i;
  // Zero comes from the factor 0 of waterbody 2, and the range includes its boundary segments 10
  // and 14.
  for (Index i = 10; i <= 14; ++i) EXPECT_EQ(s.SEDIMENT_OXYGEN_DEMAND(i), 0.0) << i;
  // Still per day: neither the division by 86400 nor a factor may reach a segment outside the
  // waterbodies.
  EXPECT_EQ(s.SEDIMENT_OXYGEN_DEMAND(15), 864.0 * 15.0);
}

TEST(RatesToSeconds, WaterbodyRangeOutsideTheGridStopsThroughTheErrorFile) {
  // The three numbers replace the valid settings 3, 3 and 13 of kinetics_run, and record is the
  // full line expected in the error file.
  struct Case {
    const char* what;
    int first_branch_of_wb2;
    int last_branch_of_wb2;
    int last_segment_of_branch3;
    const char* record;
  };
  // The first two cases break the branch range at its upper and lower end. In the third the
  // branches are valid and segment 15 itself is in the grid, but its boundary segment is 15 + 1 =
  // 16, past the last one.
  const Case cases[] = {
      {"branch past the last", 3, 4, 13, "Waterbody 2: its branches 3 to 4 do not lie within branches 1 to 3"},
      {"branch 0", 0, 3, 13, "Waterbody 2: its branches 0 to 3 do not lie within branches 1 to 3"},
      {"boundary segment past the grid", 3, 3, 15,
       "Waterbody 2: its segments 10 to 16 with the boundary segments do not lie within segments 1 to 15"},
  };
  for (const Case& c : cases) {
    // Each case gets its own directory, entered before the conversion, so that the kv.err read
    // below holds the record of this case only.
    kvtest::ModelDir dir("sodrange");
    kvtest::InDirectory here(dir.path());
    auto run = kinetics_run(0);
    ModelState& s = run->state;
    // Needed to reach the conversion at all, since with the switch off the demands are left as
    // they are.
    s.CONSTITUENTS_ON = true;
    s.WB_FIRST_BRANCH(2) = c.first_branch_of_wb2;
    s.WB_LAST_BRANCH(2) = c.last_branch_of_wb2;
    s.BR_DOWNSTREAM_SEGMENT(3) = c.last_segment_of_branch3;
    EXPECT_THROW(convert_rates_to_seconds(*run), ModelStop) << c.what;
    // The run still exists at this point, so the record must already be readable in the file when
    // ModelStop is thrown, not only once the run is destroyed.
    EXPECT_EQ(dir.read("kv.err"), std::string(c.record) + "\n") << c.what;
  }
}

}  // namespace
}  // namespace kv
