// Shapes and element types of the per-segment, per-group and cell arrays of the
// model state, sized from the dimension cards.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "state/model_state.hpp"
#include "state/sized_state.hpp"

namespace kv {
namespace {

// Element types: the integer, logical and text rows, and a few of the reals.
template <class A, class T>
constexpr bool holds = std::is_same_v<typename A::value_type, T>;

// These checks run while compiling. decltype reads a member's type without needing a ModelState
// object, and holds compares the value_type exactly, so a real where an integer is expected stops
// the build instead of being converted silently inside a test.
static_assert(holds<decltype(ModelState::Z), real>);
static_assert(holds<decltype(ModelState::BOTTOM_LAYER), integer>);
static_assert(holds<decltype(ModelState::SEGMENT_RESTART_INT_A), integer>);
static_assert(holds<decltype(ModelState::FACE_BOTTOM_LAYER), integer>);
static_assert(holds<decltype(ModelState::ICE_COVERED), logical>);
static_assert(holds<decltype(ModelState::SEGMENT_SURFACE_LAYER), integer>);
static_assert(holds<decltype(ModelState::SEGMENT_NUMBER_TEXT), text8>);
static_assert(holds<decltype(ModelState::ALGAE_AMMONIUM_PREFERENCE_OPTION), integer>);
static_assert(holds<decltype(ModelState::EPIPHYTON_AMMONIUM_PREFERENCE_OPTION), integer>);
// The text width is part of the type, so text43, text45 and text9 are told apart here. The shape
// checks further down see extents alone and would not notice a name array whose elements had
// become narrower.
static_assert(holds<decltype(ModelState::HYDRO_FIELD_NAME), text43>);
static_assert(holds<decltype(ModelState::HYDRO_FIELD_FORMAT), text9>);
static_assert(holds<decltype(ModelState::KINETIC_FLUX_NAME), text45>);
static_assert(holds<decltype(ModelState::KINETIC_FLUX_OUTPUT_LIST), integer>);
static_assert(holds<decltype(ModelState::TRIBUTARY_CONSTITUENT_TABLE), integer>);
static_assert(holds<decltype(ModelState::DERIVED_OUTPUT_LIST), integer>);
static_assert(holds<decltype(ModelState::DERIVED_NAME), text43>);
static_assert(holds<decltype(ModelState::DERIVED_SHORT_NAME), text8>);
static_assert(holds<decltype(ModelState::DERIVED_OUTPUT_MULTIPLIER), real>);
static_assert(holds<decltype(ModelState::CELL_PRINT_TEXT), text10>);
static_assert(holds<decltype(ModelState::SPREADSHEET_CELL_TEXT), text10>);
static_assert(holds<decltype(ModelState::PROFILE_SEGMENTS), integer>);
static_assert(holds<decltype(ModelState::SNAPSHOT_SEGMENTS), integer>);
static_assert(holds<decltype(ModelState::SPREADSHEET_SEGMENTS), integer>);
static_assert(holds<decltype(ModelState::SNAPSHOT_PRINT_SEGMENTS), integer>);
static_assert(holds<decltype(ModelState::OUTFLOW_CONC_TEXT), text8>);
static_assert(holds<decltype(ModelState::OUTFLOW_DERIVED_TEXT), text8>);
static_assert(holds<decltype(ModelState::EPIPHYTON_SWITCH), text8>);
// This real stands between two text switches that share its {W, EX} shape, so an exchange of
// element types among the three would pass the extent checks and shows up here instead.
static_assert(holds<decltype(ModelState::EPIPHYTON_INITIAL_VALUE), real>);
static_assert(holds<decltype(ModelState::EPIPHYTON_OUTPUT_SWITCH), text8>);
static_assert(holds<decltype(ModelState::LIMITING_FACTOR_TEXT), text10>);
static_assert(holds<decltype(ModelState::CONSTITUENT_CONC_UNCLIPPED), real>);

// The dimension cards of one model, with the counts that follow from them
// worked out by hand.
struct Model {
  // The rows of kModels fill these fields by position, and everything after the label is an int,
  // so reordering or inserting a field shifts the numbers without a compile error. Change the rows
  // together with the struct. The label is what SCOPED_TRACE prints when a check fails.
  const char* label;
  int waterbodies, branches, segments, layers;
  int tributaries, gates;
  int generic, suspended_solids, algae, epiphyton, cbod;
  int date_list;
  // "small" gives 14 + 1 + 0 + 1 + 2 = 18 and "distinct" gives 14 + 2 + 10 + 8 + 5 = 39. Epiphyton
  // groups add nothing to this sum. The result is stored as a literal so that it checks the
  // state's own derivation rather than repeating it.
  int constituents;      // 14 + generic + suspended solids + CBOD + algae
  // The two rows cover both sides of the lower bound: 0 groups still give an extent of 1, while 6
  // groups give 6.
  int epiphyton_extent;  // at least 1
};

// A small model with one tributary and one gate so that the
// tributary count (1) differs from the total of tributaries and devices (2),
// and a model whose counts are all different from one another.
const Model kModels[] = {
    {"small", 1, 2, 10, 6, 1, 1, 1, 0, 2, 0, 1, 3, 18, 1},
    {"distinct", 2, 3, 11, 7, 4, 2, 2, 10, 5, 6, 8, 9, 39, 6},
};

// The caller owns the returned state. Dimensions that Model has no field for, such as pipes, pumps
// and withdrawals, keep the defaults of the Dimensions struct.
std::unique_ptr<ModelState> sized_state(const Model& m) {
  // Designated initialisers must follow the declaration order of the struct they fill, so a new
  // field has to go in at its matching place here.
  return kvtest::sized_state({.waterbodies = m.waterbodies,
                              .branches = m.branches,
                              .segments = m.segments,
                              .layers = m.layers,
                              .tributaries = m.tributaries,
                              .gates = m.gates,
                              .generic = m.generic,
                              .suspended_solids = m.suspended_solids,
                              .algal_groups = m.algae,
                              .epiphyton_groups = m.epiphyton,
                              .cbod_groups = m.cbod,
                              .date_list = m.date_list});
}

// Holds the extents as a plain vector, so that arrays of different element type and rank fit in
// one list. The name points at a string literal made by ROW and stays valid for the whole program.
struct Row {
  const char* name;
  std::vector<Index> extents;
};

// T and R are deduced from the argument. Deduction looks through base classes but applies no
// conversions, so a member passed here has to be an ArrayRef or a class derived from one.
template <class T, int R>
Row row(const char* name, const ArrayRef<T, R>& a) {
  // The extents are copied, so a Row does not depend on the array after this call.
  return {name, std::vector<Index>(a.extents().begin(), a.extents().end())};
}

// Turns the member name into both the printed text and the access, so the two cannot drift apart.
// It needs a model state called s in the scope where it is used.
#define ROW(NAME) row(#NAME, s.NAME)

// Comparing whole vectors checks the rank as well as the extents: {6, 10} does not match {6, 10,
// 1}, although both describe 60 elements.
void expect_shape(const std::vector<Index>& want, const std::vector<Row>& rows) {
  // EXPECT rather than ASSERT lets the loop go on after a mismatch, so one run names each wrong
  // array in the list.
  for (const Row& r : rows) EXPECT_EQ(r.extents, want) << r.name;
}

// Sizes a state for each model and compares groups of arrays with the extents expected for them.
// Both models are needed: in "small" the branch and algal counts are both 2, so an array sized by
// the wrong one of them would pass there, but "distinct" has 3 branches and 5 algal groups.
TEST(SegmentGroupCellArrays, EveryArrayHasTheShapeOfItsDimensions) {
  for (const Model& m : kModels) {
    SCOPED_TRACE(m.label);
    auto state = sized_state(m);
    const ModelState& s = *state;
    // The expected shapes below are built from these two hand-worked counts. If the derived ones
    // differ, the test stops here, because otherwise one wrong count would be reported again for
    // each array that uses it.
    ASSERT_EQ(s.CONSTITUENT_COUNT, m.constituents);
    ASSERT_EQ(s.EPIPHYTON_GROUP_EXTENT, m.epiphyton_extent);

    const Index S = m.segments, L = m.layers, W = m.waterbodies, B = m.branches;
    const Index C = m.constituents, D = m.date_list, EX = m.epiphyton_extent;

    // Expects {10} for "small" and {11} for "distinct". The layer counts are 6 and 7, so a
    // per-segment array sized by layers fails in both models.
    expect_shape({S}, {ROW(Z), ROW(BOTTOM_LAYER), ROW(SURFACE_LAYER_THICKNESS),
                       ROW(SURFACE_CELL_WORK_A), ROW(SEGMENT_WORK_B), ROW(SEGMENT_WORK_C),
                       ROW(SEGMENT_WORK_D), ROW(SURFACE_CELL_WORK_B), ROW(SEGMENT_RESTART_REAL_A),
                       ROW(SEGMENT_WORK_E), ROW(SEGMENT_WORK_F), ROW(SEGMENT_WORK_G),
                       ROW(SEGMENT_LENGTH), ROW(SEGMENT_LENGTH_DERIVED_A), ROW(SEGMENT_WORK_H),
                       ROW(SEGMENT_RESTART_INT_A), ROW(FACE_BOTTOM_LAYER), ROW(EV),
                       ROW(DISTRIBUTED_TRIBUTARY_SEGMENT_FLOW), ROW(PR), ROW(SEGMENT_RESTART_REAL_B),
                       ROW(FACE_AREA_OVER_DENSITY), ROW(ELWS), ROW(WATER_SURFACE_LOWER),
                       ROW(WATER_SURFACE_UPPER), ROW(WATER_SURFACE_RHS), ROW(FACE_MOMENTUM_SUM),
                       ROW(WATER_SURFACE_DIAGONAL), ROW(WATER_SURFACE_PIVOT),
                       ROW(WATER_SURFACE_REDUCED_RHS), ROW(SEGMENT_RESTART_REAL_C),
                       ROW(WIND_STRESS_ALONG), ROW(WIND_STRESS_ACROSS), ROW(WIND_SPEED_10M),
                       ROW(WIND_DRAG_COEFFICIENT), ROW(WIND_FETCH), ROW(SEGMENT_ORIENTATION),
                       ROW(BOTTOM_FRICTION), ROW(ICETH), ROW(ICE_COVERED), ROW(SEGMENT_WORK_O),
                       ROW(SEGMENT_SURFACE_LAYER), ROW(SEGMENT_NUMBER_TEXT),
                       ROW(SURFACE_FACE_THICKNESS), ROW(PRESSURE_GRADIENT_FACTOR),
                       ROW(FACE_FLOW_UNCORRECTED), ROW(Q), ROW(SEGMENT_SOURCE_FLOW),
                       ROW(SEDIMENT_OXYGEN_DEMAND)});

    // The braces make a vector with one element that holds the count, not a vector of that many
    // elements. "small" has no suspended solids and therefore expects {0}, which is still an array
    // of rank 1.
    expect_shape({m.suspended_solids}, {ROW(SUSPENDED_SOLIDS_SETTLING_VELOCITY)});

    expect_shape({m.algae},
                 {ROW(ALGAE_MORTALITY_POM_FRACTION), ROW(ALGAE_AMMONIUM_PREFERENCE_HALF_SAT),
                  ROW(ALGAE_AMMONIUM_PREFERENCE_OPTION), ROW(ALGAE_GROWTH_RATE),
                  ROW(ALGAE_RESPIRATION_RATE), ROW(ALGAE_EXCRETION_RATE), ROW(ALGAE_MORTALITY_RATE),
                  ROW(ALGAE_SETTLING_VELOCITY), ROW(ALGAE_LIGHT_EXTINCTION),
                  ROW(ALGAE_SATURATING_LIGHT), ROW(ALGAE_P_FRACTION), ROW(ALGAE_N_FRACTION),
                  ROW(ALGAE_C_FRACTION), ROW(ALGAE_SI_FRACTION), ROW(ALGAE_CHLOROPHYLL_RATIO),
                  ROW(ALGAE_HALF_SAT_P), ROW(ALGAE_HALF_SAT_N), ROW(ALGAE_HALF_SAT_SI),
                  ROW(ALGAE_TEMPERATURE_RISE_LOW), ROW(ALGAE_TEMPERATURE_RISE_HIGH),
                  ROW(ALGAE_TEMPERATURE_FALL_LOW), ROW(ALGAE_TEMPERATURE_FALL_HIGH),
                  ROW(ALGAE_TEMPERATURE_RISE_LOW_FRACTION), ROW(ALGAE_TEMPERATURE_RISE_HIGH_FRACTION),
                  ROW(ALGAE_TEMPERATURE_FALL_LOW_FRACTION),
                  ROW(ALGAE_TEMPERATURE_FALL_HIGH_FRACTION)});

    // Uses the extent with its lower bound of 1, not the group count: "small" has no epiphyton
    // groups but still expects {1} for each parameter.
    expect_shape({EX},
                 {ROW(EPIPHYTON_GROWTH_RATE), ROW(EPIPHYTON_RESPIRATION_RATE),
                  ROW(EPIPHYTON_EXCRETION_RATE), ROW(EPIPHYTON_MORTALITY_RATE),
                  ROW(EPIPHYTON_LOSS_RATE), ROW(EPIPHYTON_SATURATING_LIGHT),
                  ROW(EPIPHYTON_P_FRACTION), ROW(EPIPHYTON_N_FRACTION), ROW(EPIPHYTON_C_FRACTION),
                  ROW(EPIPHYTON_SI_FRACTION), ROW(EPIPHYTON_TO_DERIVED_RATIO),
                  ROW(EPIPHYTON_HALF_SAT_P), ROW(EPIPHYTON_HALF_SAT_N), ROW(EPIPHYTON_HALF_SAT_SI),
                  ROW(EPIPHYTON_MORTALITY_POM_FRACTION), ROW(EPIPHYTON_HALF_SAT_BIOMASS),
                  ROW(EPIPHYTON_AMMONIUM_PREFERENCE_HALF_SAT),
                  ROW(EPIPHYTON_AMMONIUM_PREFERENCE_OPTION), ROW(EPIPHYTON_TEMPERATURE_RISE_LOW),
                  ROW(EPIPHYTON_TEMPERATURE_RISE_HIGH), ROW(EPIPHYTON_TEMPERATURE_FALL_LOW),
                  ROW(EPIPHYTON_TEMPERATURE_FALL_HIGH), ROW(EPIPHYTON_TEMPERATURE_RISE_LOW_FRACTION),
                  ROW(EPIPHYTON_TEMPERATURE_RISE_HIGH_FRACTION),
                  ROW(EPIPHYTON_TEMPERATURE_FALL_LOW_FRACTION),
                  ROW(EPIPHYTON_TEMPERATURE_FALL_HIGH_FRACTION)});

    // Fixed sizes: 15 hydrodynamic fields, 73 kinetic fluxes, 23 derived constituents.
    expect_shape({15}, {ROW(HYDRO_FIELD_NAME), ROW(HYDRO_FIELD_FORMAT)});
    expect_shape({73}, {ROW(KINETIC_FLUX_NAME)});
    // The flux number comes first and the waterbody second, giving {73, 1} and {73, 2}. Reversing
    // the two would keep the size but break the expected indexing.
    expect_shape({73, W}, {ROW(KINETIC_FLUX_OUTPUT_LIST)});
    expect_shape({23}, {ROW(DERIVED_NAME), ROW(DERIVED_SHORT_NAME), ROW(DERIVED_OUTPUT_MULTIPLIER),
                        ROW(OUTFLOW_DERIVED_TEXT), ROW(OUTFLOW_DERIVED_VALUE)});
    expect_shape({23, W}, {ROW(DERIVED_OUTPUT_LIST)});
    expect_shape({23, D}, {ROW(WITHDRAWAL_OUTPUT_DERIVED)});

    // These three have one value per layer, whereas the UPPER, LOWER and PIVOT arrays with the
    // same name prefix are checked at {L, S} further down. Do not assume one shape for the whole
    // set.
    expect_shape({L}, {ROW(VELOCITY_TRIDIAG_DIAGONAL), ROW(VELOCITY_TRIDIAG_RHS),
                       ROW(VELOCITY_TRIDIAG_REDUCED_RHS)});
    expect_shape({C, W}, {ROW(INITIAL_CONCENTRATION)});
    // Sized by the tributaries of the card only, not by the devices added to them.
    expect_shape({C, m.tributaries}, {ROW(TRIBUTARY_CONSTITUENT_TABLE)});

    // The layer is the first index, giving {6, 10} and {7, 11}. The layer and segment counts
    // differ in both models, so exchanged extents are noticed.
    expect_shape({L, S},
                 {ROW(WIDTH), ROW(CELL_PRINT_TEXT), ROW(SPREADSHEET_CELL_TEXT), ROW(LAYER_ELEVATION),
                  ROW(TRANSPORT_VERTICAL_DIFFUSIVITY), ROW(TRANSPORT_VERTICAL_DIFFUSIVITY_CAPPED),
                  ROW(CELL_HORIZONTAL_DIFFUSIVITY), ROW(HYDROSTATIC_PRESSURE),
                  ROW(RESTART_CELL_FIELD_1), ROW(RESTART_CELL_FIELD_2), ROW(RESTART_CELL_FIELD_3),
                  ROW(T2), ROW(TEMPERATURE_SOURCE_SINK), ROW(CELL_SOURCE_FLOW),
                  ROW(CELL_BOTTOM_WIDTH), ROW(CELL_FACE_WIDTH), ROW(CELL_AREA), ROW(CELL_FACE_AREA),
                  ROW(CELL_VOLUME), ROW(WAVE_DECAY_FACTOR), ROW(LAYER_BOTTOM_DEPTH),
                  ROW(LAYER_MID_DEPTH), ROW(PO4_PARTITION_FRACTION_1), ROW(PO4_PARTITION_FRACTION_2),
                  ROW(INFLOW_SHEAR_STRESS), ROW(CELL_INFLOW_MOMENTUM), ROW(CELL_INFLOW),
                  ROW(HORIZONTAL_TRANSPORT_FLUX), ROW(AEROBIC_SWITCH), ROW(ANOXIC_SWITCH),
                  ROW(OXYGEN_PRESENT_SWITCH), ROW(SEDIMENT_CONC), ROW(VELOCITY_TRIDIAG_UPPER),
                  ROW(VELOCITY_TRIDIAG_LOWER), ROW(VELOCITY_TRIDIAG_PIVOT),
                  ROW(LIMITING_FACTOR_TEXT)});

    expect_shape({L, B},
                 {ROW(UPSTREAM_LAYER_FLOW), ROW(DOWNSTREAM_LAYER_FLOW), ROW(UPSTREAM_LAYER_VOLUME),
                  ROW(DOWNSTREAM_LAYER_VOLUME), ROW(UPSTREAM_HEAD_TEMPERATURE),
                  ROW(DOWNSTREAM_HEAD_TEMPERATURE), ROW(UPSTREAM_LAYER_HEAT_FLUX),
                  ROW(UPSTREAM_LAYER_HEAT_VOLUME), ROW(DOWNSTREAM_LAYER_HEAT_FLUX),
                  ROW(DOWNSTREAM_LAYER_HEAT_VOLUME), ROW(BRANCH_INFLOW_LAYER_FRACTION),
                  ROW(QOUT_LAYER)});

    expect_shape({L, W}, {ROW(INITIAL_TEMPERATURE_PROFILE), ROW(INITIAL_SEDIMENT_PROFILE),
                          ROW(LAYER_HEIGHT), ROW(LAYER_CENTRE_SPACING)});

    expect_shape({S, W}, {ROW(PROFILE_SEGMENTS), ROW(SNAPSHOT_SEGMENTS), ROW(SPREADSHEET_SEGMENTS),
                          ROW(SNAPSHOT_PRINT_SEGMENTS)});

    expect_shape({S, B}, {ROW(DISTANCE_TO_DOWNSTREAM_END), ROW(DISTANCE_FROM_UPSTREAM_END)});

    expect_shape({C, B}, {ROW(MASS_BALANCE_TEMPORAL), ROW(MASS_BALANCE_SPATIAL), ROW(CIN), ROW(CDT),
                          ROW(PRECIPITATION_CONCENTRATION), ROW(BRANCH_STRUCTURE_INFLOW_CONC),
                          ROW(BRANCH_OUTFLOW_CONC_SUM)});

    expect_shape({C, D}, {ROW(WITHDRAWAL_OUTPUT_CONC)});
    expect_shape({C}, {ROW(OUTFLOW_CONC_TEXT)});
    expect_shape({D}, {ROW(TIME_SERIES_DATES), ROW(TIME_SERIES_FREQUENCY),
                       ROW(WITHDRAWAL_OUTPUT_DATES), ROW(WITHDRAWAL_OUTPUT_FREQUENCY)});
    // The date entry is the first index and the waterbody the second, so {9, 2} in "distinct"
    // keeps one waterbody's nine entries next to each other in memory.
    expect_shape({D, W},
                 {ROW(SNAPSHOT_DATES), ROW(SNAPSHOT_FREQUENCY), ROW(SCREEN_OUTPUT_DATES),
                  ROW(SCREEN_OUTPUT_FREQUENCY), ROW(PROFILE_DATES), ROW(PROFILE_FREQUENCY),
                  ROW(SPREADSHEET_DATES), ROW(SPREADSHEET_FREQUENCY), ROW(CONTOUR_DATES),
                  ROW(CONTOUR_FREQUENCY), ROW(PLOT_DATES), ROW(PLOT_FREQUENCY),
                  ROW(GRID_TEXT_DATES), ROW(GRID_TEXT_FREQUENCY)});

    // The second extent is EX, so a waterbody has one switch column even when the model has no
    // epiphyton: {1, 1} in "small" and {2, 6} in "distinct".
    expect_shape({W, EX}, {ROW(EPIPHYTON_SWITCH), ROW(EPIPHYTON_INITIAL_VALUE),
                           ROW(EPIPHYTON_OUTPUT_SWITCH)});

    // The profile table has one plane per real epiphyton group.
    expect_shape({L, W, m.epiphyton}, {ROW(INITIAL_EPIPHYTON_PROFILE)});
    expect_shape({L, S, C}, {ROW(CONSTITUENT_CONC_UNCLIPPED), ROW(CONSTITUENT_BOUNDARY_SOURCE_SINK)});
    // Here the constituent is the middle index, unlike the {L, S, C} cell arrays above. "distinct"
    // expects {7, 39, 2}.
    expect_shape({L, C, W}, {ROW(INITIAL_CONCENTRATION_PROFILE)});
    expect_shape({L, C, B},
                 {ROW(UPSTREAM_HEAD_CONCENTRATION), ROW(DOWNSTREAM_HEAD_CONCENTRATION),
                  ROW(UPSTREAM_LAYER_CONSTITUENT_FLUX), ROW(UPSTREAM_LAYER_CONSTITUENT_VOLUME),
                  ROW(DOWNSTREAM_LAYER_CONSTITUENT_FLUX), ROW(DOWNSTREAM_LAYER_CONSTITUENT_VOLUME)});
    // "small" expects {6, 10, 1} here, although its initial epiphyton profile above is {6, 1, 0}.
    // The cell arrays follow the extent with the lower bound and the profile follows the real
    // group count.
    expect_shape({L, S, EX}, {ROW(EPIPHYTON_CONC), ROW(EPIPHYTON_BIOMASS)});
  }
}

// Without algae, suspended solids, tributaries, epiphyton or output dates the
// arrays over those counts are empty, while the epiphyton parameter and cell
// arrays keep their one group.
TEST(SegmentGroupCellArrays, ZeroCountsGiveEmptyArraysButOneEpiphytonGroup) {
  // The zeros run from tributaries to date_list. The last two numbers are the expected results: 14
  // constituents that exist without any group, and one epiphyton slot.
  const Model none{"no groups", 1, 1, 4, 3, 0, 0, 0, 0, 0, 0, 0, 0, 14, 1};
  auto state = sized_state(none);
  ModelState& s = *state;
  ASSERT_EQ(s.CONSTITUENT_COUNT, 14);
  ASSERT_EQ(s.EPIPHYTON_GROUP_EXTENT, 1);

  // The list mixes ranks and places of the zero, for example {0} for the algal parameters, {14, 0}
  // for the tributary table, {0, 1} for the snapshot dates and {3, 1, 0} for the epiphyton
  // profile.
  const std::vector<Row> empty = {
      ROW(ALGAE_GROWTH_RATE), ROW(ALGAE_AMMONIUM_PREFERENCE_OPTION),
      ROW(ALGAE_CHLOROPHYLL_RATIO), ROW(ALGAE_TEMPERATURE_FALL_HIGH_FRACTION),
      ROW(SUSPENDED_SOLIDS_SETTLING_VELOCITY), ROW(TRIBUTARY_CONSTITUENT_TABLE),
      ROW(INITIAL_EPIPHYTON_PROFILE), ROW(TIME_SERIES_DATES), ROW(SNAPSHOT_DATES),
      ROW(GRID_TEXT_FREQUENCY), ROW(WITHDRAWAL_OUTPUT_CONC), ROW(WITHDRAWAL_OUTPUT_DERIVED)};
  for (const Row& r : empty) {
    // The product starts at 1, so a single zero extent is enough to bring it to 0, as in 3 x 1 x
    // 0. The same test therefore works for each rank in the list.
    Index n = 1;
    for (Index e : r.extents) n *= e;
    EXPECT_EQ(n, 0) << r.name;
  }
  EXPECT_TRUE(s.ALGAE_GROWTH_RATE.empty());
  // Equal begin and end mean that a range loop over the empty array runs zero times.
  EXPECT_EQ(s.ALGAE_GROWTH_RATE.begin(), s.ALGAE_GROWTH_RATE.end());
  EXPECT_TRUE(s.INITIAL_EPIPHYTON_PROFILE.empty());
  // An empty array keeps its other extents. The profile still reports 3 layers and 1 waterbody
  // although it has no plane to index.
  EXPECT_EQ(s.INITIAL_EPIPHYTON_PROFILE.extent(0), 3);
  EXPECT_EQ(s.INITIAL_EPIPHYTON_PROFILE.extent(1), 1);
  EXPECT_EQ(s.INITIAL_EPIPHYTON_PROFILE.extent(2), 0);

  // The one epiphyton group is real storage: its last cell and its switch can
  // be written and read back.
  EXPECT_EQ(s.EPIPHYTON_GROWTH_RATE.size(), 1);
  s.EPIPHYTON_GROWTH_RATE(1) = 2.5;
  // Indices start at 1, so (3, 4, 1) is the twelfth and last element of a 3 x 4 x 1 array. The
  // biomass array gets a different number at the same cell, so storage shared by the two would
  // show.
  s.EPIPHYTON_CONC(3, 4, 1) = 7.0;
  s.EPIPHYTON_BIOMASS(3, 4, 1) = 8.0;
  // The literal is padded on the left to the full eight characters of text8, and the comparison
  // below includes those blanks.
  s.EPIPHYTON_SWITCH(1, 1) = "      ON";
  s.EPIPHYTON_INITIAL_VALUE(1, 1) = -1.0;
  s.EPIPHYTON_OUTPUT_SWITCH(1, 1) = "     OFF";
  // The reads start after the last write, so a later write that landed on an earlier element would
  // be seen here.
  EXPECT_EQ(s.EPIPHYTON_GROWTH_RATE(1), 2.5);
  EXPECT_EQ(s.EPIPHYTON_CONC(3, 4, 1), 7.0);
  EXPECT_EQ(s.EPIPHYTON_BIOMASS(3, 4, 1), 8.0);
  EXPECT_EQ(s.EPIPHYTON_SWITCH(1, 1).view(), "      ON");
  EXPECT_EQ(s.EPIPHYTON_INITIAL_VALUE(1, 1), -1.0);
  EXPECT_EQ(s.EPIPHYTON_OUTPUT_SWITCH(1, 1).view(), "     OFF");
}

// Storage order: the first index varies fastest, so element (k, i, c) of a
// (layer, segment, constituent) array sits at (k-1) + (i-1)*L + (c-1)*L*S.
TEST(SegmentGroupCellArrays, CellArraysRunLayerFirstThenSegmentThenConstituent) {
  auto state = sized_state(kModels[0]);  // 6 layers, 10 segments, 18 constituents
  ModelState& s = *state;
  s.CONSTITUENT_CONC_UNCLIPPED(2, 3, 4) = 1.5;
  // (2, 3, 4) lands at 1 + 12 + 180 = 193. With the last index running fastest it would land at
  // 219, so this element tells the two orders apart.
  EXPECT_EQ(s.CONSTITUENT_CONC_UNCLIPPED.data()[1 + 2 * 6 + 3 * 60], 1.5);
  s.UPSTREAM_HEAD_CONCENTRATION(6, 18, 2) = 2.5;  // last element of (6, 18, 2)
  // The formula gives 5 + 17 x 6 + 1 x 108 = 215, the end of the storage. A corner element sits
  // there in either index order, so this check and the two below prove the total size and the
  // upper bounds, not the order.
  EXPECT_EQ(s.UPSTREAM_HEAD_CONCENTRATION.data()[6 * 18 * 2 - 1], 2.5);
  s.WIDTH(6, 10) = 3.5;  // last cell of (6, 10)
  EXPECT_EQ(s.WIDTH.data()[59], 3.5);
  s.DISTANCE_FROM_UPSTREAM_END(10, 2) = 4.5;  // last entry of (10 segments, 2 branches)
  EXPECT_EQ(s.DISTANCE_FROM_UPSTREAM_END.data()[19], 4.5);
}

// At construction every element is zero, false or blank.
TEST(SegmentGroupCellArrays, ElementsStartZeroFalseOrBlank) {
  // The second model has no zero count, so each loop below visits real elements. A loop over an
  // empty array would pass without testing anything.
  auto state = sized_state(kModels[1]);
  const ModelState& s = *state;
  for (real v : s.Z) EXPECT_EQ(v, 0.0);
  for (real v : s.CONSTITUENT_CONC_UNCLIPPED) EXPECT_EQ(v, 0.0);
  for (integer v : s.BOTTOM_LAYER) EXPECT_EQ(v, 0);
  for (integer v : s.KINETIC_FLUX_OUTPUT_LIST) EXPECT_EQ(v, 0);
  for (logical v : s.ICE_COVERED) EXPECT_FALSE(v);
  // str() returns the full width with its blanks, so the comparison needs exactly eight spaces and
  // an empty string would not match.
  for (const text8& t : s.EPIPHYTON_SWITCH) EXPECT_EQ(t.str(), std::string(8, ' '));
  for (const text10& t : s.LIMITING_FACTOR_TEXT) EXPECT_EQ(t.str(), std::string(10, ' '));
  for (const text45& t : s.KINETIC_FLUX_NAME) EXPECT_EQ(t.str(), std::string(45, ' '));
}

}  // namespace
}  // namespace kv
