// Sizing, element types and construction values of the per-waterbody and
// per-branch parameter arrays.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "state/model_state.hpp"
#include "state/sized_state.hpp"

namespace kv {
namespace {

// Checks the state object's waterbody, branch, date-list, group and constituent arrays in two
// stages. At compile time, Elem takes the type that data() points to and strips its reference and
// const, so that static_assert can compare it exactly and no object is built. At run time, each
// test sizes a fresh state from a handful of dimensions, then compares first extents with
// hand-written numbers or reads elements back through 1-based indices. The extent tests share one
// table of cases, so a new array of a covered kind needs only a row there. No state passes from
// one test to the next.
template <class A>
using Elem = std::remove_cvref_t<decltype(*std::declval<A&>().data())>;

// Element types and ranks: a wrong type or an extra index is a compile error
// here rather than a silent conversion at some reader.
static_assert(std::is_same_v<Elem<decltype(ModelState::ICE_SWITCH)>, text8>);
static_assert(std::is_same_v<Elem<decltype(ModelState::INITIAL_ICE_THICKNESS)>, real>);
static_assert(std::is_same_v<Elem<decltype(ModelState::WATERBODY_GEOMETRY_INDEX)>, integer>);
static_assert(std::is_same_v<Elem<decltype(ModelState::KT)>, integer>);
static_assert(std::is_same_v<Elem<decltype(ModelState::WATER_TYPE)>, text8>);
static_assert(std::is_same_v<Elem<decltype(ModelState::SNAPSHOT_FILE_NAME)>, text72>);
static_assert(std::is_same_v<Elem<decltype(ModelState::DOWNSTREAM_HEAD_CONCENTRATION_FILE_NAME)>,
                             text72>);
static_assert(std::is_same_v<Elem<decltype(ModelState::GRID_TEXT_SWITCH)>, text8>);
static_assert(std::is_same_v<Elem<decltype(ModelState::GRID_TEXT_DATE_COUNT)>, integer>);
// The next date must stay real while the count and index beside it are integers: held as an
// integer, a date of 100.5 would lose its half day.
static_assert(std::is_same_v<Elem<decltype(ModelState::GRID_TEXT_NEXT_DATE)>, real>);
static_assert(std::is_same_v<Elem<decltype(ModelState::GRID_TEXT_DATE_INDEX)>, integer>);
static_assert(std::is_same_v<Elem<decltype(ModelState::REAERATION_WATERBODY_TYPE)>, text8>);
static_assert(std::is_same_v<Elem<decltype(ModelState::REAERATION_EQUATION)>, integer>);
static_assert(std::is_same_v<Elem<decltype(ModelState::CONSTITUENT_NAME)>, text8>);
// The text widths are part of the contract, because each length is its own type. The blank-value
// test below compares against strings of the same 43, 19, 6 and 4 characters, so a width changed
// here has to change there too.
static_assert(std::is_same_v<Elem<decltype(ModelState::CONSTITUENT_LONG_NAME)>, text43>);
static_assert(std::is_same_v<Elem<decltype(ModelState::CONSTITUENT_SHORT_LABEL)>, text19>);
static_assert(std::is_same_v<Elem<decltype(ModelState::CONSTITUENT_UNIT_LABEL)>, text6>);
static_assert(std::is_same_v<Elem<decltype(ModelState::CONSTITUENT_LABEL_PART_A)>, text6>);
static_assert(std::is_same_v<Elem<decltype(ModelState::CONSTITUENT_LABEL_PART_B)>, text4>);
static_assert(std::is_same_v<Elem<decltype(ModelState::ACTIVE_CONSTITUENT_LIST)>, integer>);
static_assert(std::is_same_v<Elem<decltype(ModelState::KQIN_BOTTOM)>, integer>);
static_assert(std::is_same_v<Elem<decltype(ModelState::DISTRIBUTED_TRIBUTARY_SWITCH)>, text8>);
static_assert(std::is_same_v<Elem<decltype(ModelState::BRANCH_SLOPE)>, real>);
static_assert(std::is_same_v<Elem<decltype(ModelState::VOLTR)>, real>);
// The rank is read from the array's type, again without an object. It matters for the run-time
// checks, which look at extent(0) alone and would not notice a second index.
static_assert(decltype(ModelState::KT)::rank == 1);
static_assert(decltype(ModelState::RESTART_DATES)::rank == 1);
static_assert(decltype(ModelState::EPIPHYTON_O2_GROWTH_RATIO)::rank == 1);

// Filled by position in the tests, and every member is an int, so swapped values still compile.
// {2, 3, 7, 4, 1, 1, 2, 0, 0} reads as 2 waterbodies, 3 branches, 7 segments, date lists of 4, 1
// generic, 1 suspended-solids group, 2 algal, 0 epiphyton and 0 CBOD.
struct Dims {
  int waterbodies, branches, segments, date_list, generic, ss_groups, algal, epiphyton, cbod;
};

std::unique_ptr<ModelState> sized(const Dims& d) {
  // Names each field because the helper's order differs from that of Dims: the date list comes
  // last here but fourth there. Layers are fixed at 5, since no array checked in these tests is
  // measured against the layer count. The caller owns the returned state.
  return kvtest::sized_state({.waterbodies = d.waterbodies,
                              .branches = d.branches,
                              .segments = d.segments,
                              .layers = 5,
                              .generic = d.generic,
                              .suspended_solids = d.ss_groups,
                              .algal_groups = d.algal,
                              .epiphyton_groups = d.epiphyton,
                              .cbod_groups = d.cbod,
                              .date_list = d.date_list});
}

// Both numbers are copied out of the state, and name points at a string literal, so a case holds
// no reference to the arrays it describes.
struct ExtentCase {
  const char* name;
  Index actual;
  Index expected;
};

// One representative of every extent the table uses, with the expected extent
// written out by hand for the dimensions at hand.
std::vector<ExtentCase> extent_cases(const ModelState& s, Index wb, Index br, Index seg,
                                     Index dates, Index generic, Index algal, Index epi,
                                     Index cbod, Index constituents) {
  // The expected values are extents, not always the group counts the state was sized with: epi has
  // to be given as 1 when there are no epiphyton groups. The 23 is a literal because that extent
  // stays the same under all the dimensions tried here.
  return {
      {"ICE_SWITCH", s.ICE_SWITCH.extent(0), wb},
      {"ICE_FORMATION_TEMPERATURE", s.ICE_FORMATION_TEMPERATURE.extent(0), wb},
      {"KT", s.KT.extent(0), wb},
      {"SOD_SCALE_FACTOR", s.SOD_SCALE_FACTOR.extent(0), wb},
      {"LONG_WAVE_RADIATION", s.LONG_WAVE_RADIATION.extent(0), wb},
      {"ET", s.ET.extent(0), seg},
      {"SURFACE_HEAT_TERM_B", s.SURFACE_HEAT_TERM_B.extent(0), seg},
      {"REAERATION_RATE", s.REAERATION_RATE.extent(0), seg},
      {"SNAPSHOT_FILE_NAME", s.SNAPSHOT_FILE_NAME.extent(0), wb},
      {"LIGHT_EXTINCTION_FILE_NAME", s.LIGHT_EXTINCTION_FILE_NAME.extent(0), wb},
      {"BRANCH_INFLOW_FILE_NAME", s.BRANCH_INFLOW_FILE_NAME.extent(0), br},
      {"DOWNSTREAM_HEAD_CONCENTRATION_FILE_NAME",
       s.DOWNSTREAM_HEAD_CONCENTRATION_FILE_NAME.extent(0), br},
      {"SNAPSHOT_NEXT_DATE", s.SNAPSHOT_NEXT_DATE.extent(0), wb},
      {"GRID_TEXT_DATE_INDEX", s.GRID_TEXT_DATE_INDEX.extent(0), wb},
      {"PROFILE_OUTPUT_INDEX", s.PROFILE_OUTPUT_INDEX.extent(0), wb},
      {"RESTART_DATES", s.RESTART_DATES.extent(0), dates},
      {"TIMESTEP_LIST_FRACTIONS", s.TIMESTEP_LIST_FRACTIONS.extent(0), dates},
      {"WITHDRAWAL_OUTPUT_TEMPERATURE", s.WITHDRAWAL_OUTPUT_TEMPERATURE.extent(0), dates},
      {"REAERATION_COEFF_D", s.REAERATION_COEFF_D.extent(0), wb},
      {"SEDIMENT_TEMPERATURE_HIGH_FRACTION", s.SEDIMENT_TEMPERATURE_HIGH_FRACTION.extent(0), wb},
      {"DSI_SETTLING_VELOCITY", s.DSI_SETTLING_VELOCITY.extent(0), wb},
      {"O2_OM_RATIO", s.O2_OM_RATIO.extent(0), wb},
      {"ALGAL_O2_RESPIRATION_RATIO", s.ALGAL_O2_RESPIRATION_RATIO.extent(0), algal},
      {"ALGAL_O2_GROWTH_RATIO", s.ALGAL_O2_GROWTH_RATIO.extent(0), algal},
      {"EPIPHYTON_O2_RESPIRATION_RATIO", s.EPIPHYTON_O2_RESPIRATION_RATIO.extent(0), epi},
      {"EPIPHYTON_O2_GROWTH_RATIO", s.EPIPHYTON_O2_GROWTH_RATIO.extent(0), epi},
      {"GENERIC_SETTLING_VELOCITY", s.GENERIC_SETTLING_VELOCITY.extent(0), generic},
      {"CBOD_REFERENCE_DECAY_RATE", s.CBOD_REFERENCE_DECAY_RATE.extent(0), cbod},
      {"CBOD_C_FRACTION", s.CBOD_C_FRACTION.extent(0), cbod},
      {"CONSTITUENT_LONG_NAME", s.CONSTITUENT_LONG_NAME.extent(0), constituents},
      {"PRECIPITATION_CONSTITUENT_LIST", s.PRECIPITATION_CONSTITUENT_LIST.extent(0), constituents},
      {"CONSTITUENT_STEP_VALUE", s.CONSTITUENT_STEP_VALUE.extent(0), constituents},
      {"OUTFLOW_DERIVED_CONC_SUM", s.OUTFLOW_DERIVED_CONC_SUM.extent(0), 23},
      {"QIN", s.QIN.extent(0), br},
      {"BRANCH_STRUCTURE_COUNT", s.BRANCH_STRUCTURE_COUNT.extent(0), br},
      {"CUS", s.CUS.extent(0), br},
      {"BRANCH_INT_WORK_A", s.BRANCH_INT_WORK_A.extent(0), br},
      {"WB_FIRST_BRANCH", s.WB_FIRST_BRANCH.extent(0), wb},
      {"WB_LAST_BRANCH", s.WB_LAST_BRANCH.extent(0), wb},
      {"VOLEV", s.VOLEV.extent(0), br},
      {"BRANCH_REAL_RESTART_A", s.BRANCH_REAL_RESTART_A.extent(0), br},
      {"ELKT", s.ELKT.extent(0), wb},
      {"VOLTR", s.VOLTR.extent(0), wb},
  };
}

void expect_extents(const std::vector<ExtentCase>& cases) {
  // EXPECT rather than ASSERT lets one run report every wrong extent. The name is streamed because
  // all cases fail at this same line and could not be told apart otherwise.
  for (const auto& c : cases) EXPECT_EQ(c.actual, c.expected) << c.name;
}

TEST(WaterbodyBranchArrays, ExtentsFollowTheDimensions) {
  // 2 waterbodies, 3 branches, 7 segments, date lists of 4, 1 generic
  // constituent, 1 suspended-solids group, 2 algal groups, no epiphyton and
  // no CBOD. Constituent axis by hand: 14 fixed + 1 + 1 + 0 + 2 = 18.
  auto s = sized({2, 3, 7, 4, 1, 1, 2, 0, 0});
  // Checked first and fatally, since the constituent rows of the table are compared with this same
  // number.
  ASSERT_EQ(s->CONSTITUENT_COUNT, 18);
  expect_extents(extent_cases(*s, 2, 3, 7, 4, 1, 2, /*epi=*/1, /*cbod=*/0, 18));
}

TEST(WaterbodyBranchArrays, GroupExtentsWithGroupsPresent) {
  // 3 epiphyton groups and 2 CBOD groups: both appear as their own counts;
  // constituents 14 + 0 + 0 + 2 + 1 = 17.
  auto s = sized({1, 1, 4, 2, 0, 0, 1, 3, 2});
  // The 3 epiphyton groups add nothing to this total: only generic, suspended-solids, CBOD and
  // algal counts join the 14 fixed constituents.
  ASSERT_EQ(s->CONSTITUENT_COUNT, 17);
  expect_extents(extent_cases(*s, 1, 1, 4, 2, 0, 1, 3, 2, 17));
}

TEST(WaterbodyBranchArrays, ZeroAndNegativeDimensionsGiveEmptyArrays) {
  // No waterbodies, branches or segments, a negative date-list dimension: every
  // such array is empty, while the epiphyton ratios keep their one group.
  auto s = sized({0, 0, 0, -3, 0, 0, 0, 0, 0});
  ASSERT_EQ(s->CONSTITUENT_COUNT, 14);
  // The date extent is expected as 0 although -3 was asked for, so a negative dimension has to be
  // clamped and not carried through as a size. With every group count at zero, the constituent
  // axis falls back to its 14 fixed entries.
  expect_extents(extent_cases(*s, 0, 0, 0, 0, 0, 0, 1, 0, 14));
  EXPECT_TRUE(s->RESTART_DATES.empty());
  // An empty array must also hold no storage, which an extent of 0 alone would not show.
  EXPECT_EQ(s->RESTART_DATES.data(), nullptr);
  EXPECT_TRUE(s->QIN.empty());
  EXPECT_TRUE(s->CBOD_O2_RATIO.empty());
}

TEST(WaterbodyBranchArrays, TextsStartBlankAndNumbersAtZero) {
  auto s = sized({2, 3, 7, 4, 1, 1, 2, 0, 0});
  // Full-width strings, because str() is compared with its padding included: an element that was
  // empty or filled with null characters would fail.
  const std::string blank72(72, ' ');
  const std::string blank8(8, ' ');
  for (Index w = 1; w <= 2; ++w) {
    EXPECT_EQ(s->SNAPSHOT_FILE_NAME(w).str(), blank72);
    EXPECT_EQ(s->METEOROLOGY_FILE_NAME(w).str(), blank72);
    EXPECT_EQ(s->ICE_SWITCH(w).str(), blank8);
    EXPECT_EQ(s->VERTICAL_VISCOSITY_FORMULATION(w).str(), blank8);
    EXPECT_EQ(s->REAERATION_WATERBODY_TYPE(w).str(), blank8);
    EXPECT_EQ(s->KT(w), 0);
    // Exact comparison is right here, as the value is set at construction and not computed.
    EXPECT_EQ(s->ETR(w), 0.0);
  }
  for (Index b = 1; b <= 3; ++b) {
    EXPECT_EQ(s->BRANCH_INFLOW_FILE_NAME(b).str(), blank72);
    EXPECT_EQ(s->DOWNSTREAM_HEAD_CONCENTRATION_FILE_NAME(b).str(), blank72);
    EXPECT_EQ(s->DISTRIBUTED_TRIBUTARY_SWITCH(b).str(), blank8);
    EXPECT_EQ(s->CUS(b), 0);
    EXPECT_EQ(s->QIN(b), 0.0);
  }
  // Runs to the state's own count, which is 18 for these dimensions: 14 + 1 generic + 1 suspended
  // solids + 2 algal.
  for (Index c = 1; c <= s->CONSTITUENT_COUNT; ++c) {
    EXPECT_EQ(s->CONSTITUENT_NAME(c).str(), blank8);
    EXPECT_EQ(s->CONSTITUENT_LONG_NAME(c).str(), std::string(43, ' '));
    EXPECT_EQ(s->CONSTITUENT_SHORT_LABEL(c).str(), std::string(19, ' '));
    EXPECT_EQ(s->CONSTITUENT_UNIT_LABEL(c).str(), std::string(6, ' '));
    EXPECT_EQ(s->CONSTITUENT_LABEL_PART_B(c).str(), std::string(4, ' '));
    EXPECT_EQ(s->ACTIVE_CONSTITUENT_LIST(c), 0);
  }
}

TEST(WaterbodyBranchArrays, ArraysHaveTheirOwnStorage) {
  // Neighbouring rows of the table must not share storage: filling one array
  // leaves the arrays declared next to it untouched.
  auto s = sized({2, 3, 7, 4, 1, 1, 2, 0, 0});
  // One real, one integer and one text array are filled. The values differ from the zero or blank
  // that construction leaves, so a write that spilled into a neighbour would show up in the loops
  // below.
  s->VOLSR.fill(5.0);
  s->BRANCH_CARD_ITEM5.fill(9);
  // Six spaces and two letters make exactly the eight characters that are read back at the end.
  s->SNAPSHOT_SWITCH.fill("      ON");
  for (Index w = 1; w <= 2; ++w) {
    EXPECT_EQ(s->ESR(w), 0.0);
    EXPECT_EQ(s->VOLTR(w), 0.0);
    EXPECT_EQ(s->SNAPSHOT_DATE_COUNT(w), 0);
    EXPECT_TRUE(s->SCREEN_SWITCH(w).blank());
  }
  for (Index b = 1; b <= 3; ++b) {
    EXPECT_EQ(s->UP_HEAD_SEGMENT(b), 0);
    EXPECT_EQ(s->BRANCH_CARD_ITEM6(b), 0);
  }
  // Confirms that the fills took effect. Without these two checks, a fill that did nothing would
  // leave the neighbours untouched and the test would still pass.
  EXPECT_EQ(s->VOLSR(2), 5.0);
  EXPECT_EQ(s->SNAPSHOT_SWITCH(1).str(), "      ON");
}

}  // namespace
}  // namespace kv
