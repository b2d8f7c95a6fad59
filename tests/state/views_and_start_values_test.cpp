// Named views of the cell arrays, the constituent axis they follow, the sizes
// of the first arrays and the start values of a fresh and a continued run.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "state/model_state.hpp"
#include "state/sized_state.hpp"

namespace kv {
namespace {

// Checks that named views and the arrays they slice are the same storage, that slice numbers move
// with the group counts, and that setting the start values resets the right things. Each test
// builds its own state from a Dims through make_state, so the tests share nothing and can run in
// any order. The view tests write a telling number through one side and read it through the other.
// The start-value tests first overwrite the state with scribble, then call set_start_values for a
// fresh or a continued run. Checks that hold for both kinds of run are in expect_every_run_values.
struct Dims {
  // Tests change the field they are about and rely on these defaults for the rest, and many
  // expected numbers below are literals derived from them. With the groups given here the
  // constituent count is 14 + 2 + 1 + 2 + 3 = 22.
  int waterbodies = 2, branches = 3, segments = 6, layers = 5;
  int tributaries = 2, withdrawals = 1, gates = 1, spillways = 1, pipes = 1, pumps = 1;
  int structures_per_branch = 2;
  int generic = 2, suspended_solids = 1, algae = 3, epiphyton = 2, cbod = 2;
  int date_list = 4;
};

// Translates Dims into the helper's Dimensions. A dimension without a field in Dims, such as the
// barrier count, keeps the helper's own default.
std::unique_ptr<ModelState> make_state(const Dims& d) {
  return kvtest::sized_state({.waterbodies = d.waterbodies,
                              .branches = d.branches,
                              .segments = d.segments,
                              .layers = d.layers,
                              .tributaries = d.tributaries,
                              .structures = d.structures_per_branch,
                              .withdrawals = d.withdrawals,
                              .gates = d.gates,
                              .spillways = d.spillways,
                              .pipes = d.pipes,
                              .pumps = d.pumps,
                              .generic = d.generic,
                              .suspended_solids = d.suspended_solids,
                              .algal_groups = d.algae,
                              .epiphyton_groups = d.epiphyton,
                              .cbod_groups = d.cbod,
                              .date_list = d.date_list});
}

// type_identity_t keeps the second argument out of deduction, so T comes from the array alone and
// the value converts to it. An empty array gives true, so a caller that needs real elements has to
// check for them separately.
template <class T, int R>
bool all_equal(const ArrayRef<T, R>& a, const std::type_identity_t<T>& v) {
  for (const T& x : a)
    if (!(x == v)) return false;
  return true;
}

// ---------------------------------------------------------------------------
// Constituent axis and the concentration views that follow it.

struct AxisCase {
  // Rows are filled by position. The group counts stand in axis order here, with CBOD before
  // algae, while Dims declares algae first, so the test copies them field by field.
  const char* name;
  int generic, suspended_solids, cbod, algae;
  // Expected numbers, worked out by hand from the axis order.
  int generic_last, ss_first, ss_last, po4, nh4, no3, dsi, pbsi, fe, ldom, rdom, lpom, rpom,
      cbod_first, cbod_last, algae_first, algae_last, dox, tic, alkalinity;
};

// An empty group is written as a range whose last index is one below its first. Without groups,
// suspended solids run from 2 to 1 and PO4 takes index 2. In the second row the generics end at 3,
// suspended solids are 4, CBOD 15-16 and algae 17-19, followed by DO, TIC and alkalinity at 20, 21
// and 22.
const AxisCase kAxisCases[] = {
    {"no groups", 0, 0, 0, 0,
     1, 2, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 11, 12, 11, 12, 13, 14},
    {"2 generic 1 ss 2 cbod 3 algae", 2, 1, 2, 3,
     3, 4, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 19, 20, 21, 22},
};

// For each case the derived index numbers are checked first, and then each single-constituent view
// is tied to the slice with that number by writing through one side and reading through the other.
TEST(ConstituentAxis, IndicesAndSingleConstituentViews) {
  for (const AxisCase& c : kAxisCases) {
    SCOPED_TRACE(c.name);
    // The epiphyton default of 2 groups stays in place. The expected count is still 14 in the
    // first case, which shows that epiphyton takes no place on this axis.
    Dims d;
    d.generic = c.generic;
    d.suspended_solids = c.suspended_solids;
    d.cbod = c.cbod;
    d.algae = c.algae;
    auto s = make_state(d);

    EXPECT_EQ(s->GENERIC_LAST_INDEX, c.generic_last);
    EXPECT_EQ(s->SUSPENDED_SOLIDS_FIRST_INDEX, c.ss_first);
    EXPECT_EQ(s->SUSPENDED_SOLIDS_LAST_INDEX, c.ss_last);
    EXPECT_EQ(s->CBOD_FIRST_INDEX, c.cbod_first);
    EXPECT_EQ(s->CBOD_LAST_INDEX, c.cbod_last);
    EXPECT_EQ(s->ALGAE_FIRST_INDEX, c.algae_first);
    EXPECT_EQ(s->ALGAE_LAST_INDEX, c.algae_last);
    // Alkalinity is the last constituent, so its index is also the length of the axis.
    EXPECT_EQ(s->CONSTITUENT_COUNT, c.alkalinity);
    EXPECT_EQ(s->CONSTITUENT_CONC.extent(2), c.alkalinity);

    // The pointers refer to views inside the state made in this pass of the loop, so the list must
    // not outlive s.
    struct Single {
      const char* name;
      int index_scalar;
      int expected;
      ArrayRef<real, 2>* conc;
      ArrayRef<real, 2>* ss;  // null: no source-and-sink view
    };
    // The first row gives 1 for both numbers, so its index comparison cannot fail and the cell
    // checks do the work there. Rows with a null last entry skip the source-and-sink check.
    const std::vector<Single> singles = {
        {"DISSOLVED_SOLIDS", 1, 1, &s->DISSOLVED_SOLIDS, nullptr},
        {"PO4", s->PO4_INDEX, c.po4, &s->PO4, &s->PO4_SS},
        {"NH4", s->NH4_INDEX, c.nh4, &s->NH4, &s->NH4_SS},
        {"NO3", s->NO3_INDEX, c.no3, &s->NO3, &s->NO3_SS},
        {"DSI", s->DSI_INDEX, c.dsi, &s->DSI, &s->DSI_SS},
        {"PBSI", s->PBSI_INDEX, c.pbsi, &s->PBSI, &s->PBSI_SS},
        {"FE", s->FE_INDEX, c.fe, &s->FE, &s->FE_SS},
        {"LDOM", s->LDOM_INDEX, c.ldom, &s->LDOM, &s->LDOM_SS},
        {"RDOM", s->RDOM_INDEX, c.rdom, &s->RDOM, &s->RDOM_SS},
        {"LPOM", s->LPOM_INDEX, c.lpom, &s->LPOM, &s->LPOM_SS},
        {"RPOM", s->RPOM_INDEX, c.rpom, &s->RPOM, &s->RPOM_SS},
        {"DO", s->DO_INDEX, c.dox, &s->DO, &s->DO_SS},
        {"TIC", s->TIC_INDEX, c.tic, &s->TIC, &s->TIC_SS},
        {"ALKALINITY", s->ALKALINITY_INDEX, c.alkalinity, &s->ALKALINITY, nullptr},
    };
    for (const Single& v : singles) {
      SCOPED_TRACE(v.name);
      EXPECT_EQ(v.index_scalar, v.expected);
      // These stop the test before the writes at (5, 6), which would be out of range in a smaller
      // view.
      ASSERT_EQ(v.conc->extent(0), d.layers);
      ASSERT_EQ(v.conc->extent(1), d.segments);
      // Parent to view, then view to parent, at two cells.
      s->CONSTITUENT_CONC(2, 3, v.expected) = 100.0 + v.expected;
      // The value carries the slice number, for example 105 for PO4 at index 5, so reading a
      // different slice gives a different number.
      EXPECT_EQ((*v.conc)(2, 3), 100.0 + v.expected);
      (*v.conc)(5, 6) = 200.0 + v.expected;
      // (5, 6) is the last cell of a 5 x 6 slice, so a wrong step between segments would miss it.
      EXPECT_EQ(s->CONSTITUENT_CONC(5, 6, v.expected), 200.0 + v.expected);
      if (v.ss) {
        (*v.ss)(4, 1) = 300.0 + v.expected;
        EXPECT_EQ(s->CONSTITUENT_SS(4, 1, v.expected), 300.0 + v.expected);
      }
    }
  }
}

// A group view counts its members from 1, so member j is slice first + j - 1 of the parent.
// Concentrations are written through the view and sources through the parent, which tests both
// directions.
TEST(ConstituentAxis, GroupViewsCoverTheirRanges) {
  // 2 generic, 1 suspended-solids, 2 CBOD and 3 algal groups: generics 2-3,
  // suspended solids 4, CBOD 15-16, algae 17-19.
  auto s = make_state(Dims{});
  struct Group {
    const char* name;
    ArrayRef<real, 3>* conc;
    ArrayRef<real, 3>* ss;
    int first, size;
  };
  const Group groups[] = {
      {"GENERIC", &s->GENERIC, &s->GENERIC_SS, 2, 2},
      {"SUSPENDED_SOLIDS", &s->SUSPENDED_SOLIDS, &s->SUSPENDED_SOLIDS_SS, 4, 1},
      {"CBOD", &s->CBOD, &s->CBOD_SS, 15, 2},
      {"ALGAE", &s->ALGAE, &s->ALGAE_SS, 17, 3},
  };
  for (const Group& g : groups) {
    SCOPED_TRACE(g.name);
    ASSERT_EQ(g.conc->extent(0), 5);
    ASSERT_EQ(g.conc->extent(1), 6);
    ASSERT_EQ(g.conc->extent(2), g.size);
    ASSERT_EQ(g.ss->extent(2), g.size);
    for (int j = 1; j <= g.size; ++j) {
      (*g.conc)(3, 2, j) = 10.0 * j + g.first;
      // The third algal group is slice 17 + 3 - 1 = 19 and holds 10 x 3 + 17 = 47.
      EXPECT_EQ(s->CONSTITUENT_CONC(3, 2, g.first + j - 1), 10.0 * j + g.first);
      s->CONSTITUENT_SS(1, 6, g.first + j - 1) = -1.0 * j;
      EXPECT_EQ((*g.ss)(1, 6, j), -1.0 * j);
    }
  }
  // Nothing outside the groups was touched: dissolved solids and PO4 (5) are 0.
  EXPECT_EQ(s->CONSTITUENT_CONC(3, 2, 1), 0.0);
  // Slice 5 comes right after the suspended solids and slice 20 right after the last algal group.
  // A view of either group that started one slice too late would have written there.
  EXPECT_EQ(s->CONSTITUENT_CONC(3, 2, 5), 0.0);
  EXPECT_EQ(s->CONSTITUENT_CONC(3, 2, 20), 0.0);
}

// Each block removes one group and checks that the next constituents move down to close the gap,
// while the removed group's views remain usable as empty views.
TEST(ConstituentAxis, EmptyGroupsShiftTheNextConstituent) {
  // No generics: suspended solids start at 2.
  {
    Dims d;
    d.generic = 0;
    auto s = make_state(d);
    EXPECT_EQ(s->GENERIC.extent(2), 0);
    EXPECT_EQ(s->GENERIC_SS.extent(2), 0);
    EXPECT_TRUE(s->GENERIC.empty());
    ASSERT_EQ(s->SUSPENDED_SOLIDS.extent(2), 1);
    s->SUSPENDED_SOLIDS(1, 1, 1) = 4.5;
    // With no generics the axis runs from dissolved solids at 1 straight to suspended solids at 2.
    EXPECT_EQ(s->CONSTITUENT_CONC(1, 1, 2), 4.5);
  }
  // No CBOD groups: CBOD and CBOD_SS are empty and the algae follow RPOM.
  // 2 generic, 1 ss: RPOM 14, algae 15-17, DO 18.
  {
    Dims d;
    d.cbod = 0;
    auto s = make_state(d);
    EXPECT_EQ(s->CBOD.extent(2), 0);
    EXPECT_EQ(s->CBOD_SS.extent(2), 0);
    EXPECT_TRUE(s->CBOD_SS.empty());
    EXPECT_EQ(s->RPOM_INDEX, 14);
    EXPECT_EQ(s->ALGAE_FIRST_INDEX, 15);
    s->ALGAE(2, 2, 1) = 0.25;
    EXPECT_EQ(s->CONSTITUENT_CONC(2, 2, 15), 0.25);
    s->RPOM(2, 2) = 0.5;
    EXPECT_EQ(s->CONSTITUENT_CONC(2, 2, 14), 0.5);
    // RPOM and the first algal group are now neighbours at 14 and 15. Reading the algae again
    // after writing RPOM at the same cell shows that the two slices do not overlap.
    EXPECT_EQ(s->ALGAE(2, 2, 1), 0.25);
    s->ALGAE_SS(1, 1, 3) = 1.5;
    // The third algal group moves to 15 + 3 - 1 = 17, just below DO at 18.
    EXPECT_EQ(s->CONSTITUENT_SS(1, 1, 17), 1.5);
    EXPECT_EQ(s->DO_INDEX, 18);
  }
}

// ---------------------------------------------------------------------------
// Views with fixed slices.

TEST(NamedViews, FixedSlicesOfDerivedFluxHydroAndRateArrays) {
  // The slice numbers in this test are constants that do not depend on the group counts, so one
  // set of dimensions is enough.
  auto s = make_state(Dims{});
  struct Fixed {
    const char* name;
    ArrayRef<real, 2>* view;
    ArrayRef<real, 3>* parent;
    int slice;
  };
  // The table includes the first and the last slice of each parent: 1 and 23 of the derived array,
  // 1 and 15 of the hydrodynamic one, 1 and 73 of the kinetic fluxes. Fluxes 36, 37 and 38 are
  // neighbours, so a shift by one among them is noticed.
  const Fixed fixed[] = {
      {"DISSOLVED_ORGANIC_CARBON", &s->DISSOLVED_ORGANIC_CARBON, &s->DERIVED_CONC, 1},
      {"TOTAL_KJELDAHL_NITROGEN", &s->TOTAL_KJELDAHL_NITROGEN, &s->DERIVED_CONC, 7},
      {"CHLOROPHYLL_A", &s->CHLOROPHYLL_A, &s->DERIVED_CONC, 14},
      {"INORGANIC_SUSPENDED_SOLIDS", &s->INORGANIC_SUSPENDED_SOLIDS, &s->DERIVED_CONC, 18},
      {"PH", &s->PH, &s->DERIVED_CONC, 20},
      {"CO3", &s->CO3, &s->DERIVED_CONC, 23},
      {"LIMITING_CELL_COUNT", &s->LIMITING_CELL_COUNT, &s->HYDRO_FIELD, 1},
      {"HORIZONTAL_VELOCITY", &s->HORIZONTAL_VELOCITY, &s->HYDRO_FIELD, 2},
      {"VERTICAL_VELOCITY", &s->VERTICAL_VELOCITY, &s->HYDRO_FIELD, 3},
      {"TEMPERATURE", &s->TEMPERATURE, &s->HYDRO_FIELD, 4},
      {"DENSITY", &s->DENSITY, &s->HYDRO_FIELD, 5},
      {"VERTICAL_VISCOSITY", &s->VERTICAL_VISCOSITY, &s->HYDRO_FIELD, 6},
      {"HORIZONTAL_PRESSURE_GRADIENT", &s->HORIZONTAL_PRESSURE_GRADIENT, &s->HYDRO_FIELD, 12},
      {"HORIZONTAL_PRESSURE_GRADIENT_NEW", &s->HORIZONTAL_PRESSURE_GRADIENT_NEW, &s->HYDRO_FIELD, 14},
      {"SLOPE_GRAVITY_TERM", &s->SLOPE_GRAVITY_TERM, &s->HYDRO_FIELD, 15},
      {"TISS_SETTLING_IN_FLUX", &s->TISS_SETTLING_IN_FLUX, &s->KINETIC_FLUX, 1},
      {"DSI_NET_SETTLING_FLUX", &s->DSI_NET_SETTLING_FLUX, &s->KINETIC_FLUX, 36},
      {"PBSI_ALGAL_MORTALITY_FLUX", &s->PBSI_ALGAL_MORTALITY_FLUX, &s->KINETIC_FLUX, 37},
      {"PBSI_NET_SETTLING_FLUX", &s->PBSI_NET_SETTLING_FLUX, &s->KINETIC_FLUX, 38},
      {"CBOD_DECAY_FLUX", &s->CBOD_DECAY_FLUX, &s->KINETIC_FLUX, 54},
      {"SOD_DECAY_FLUX", &s->SOD_DECAY_FLUX, &s->KINETIC_FLUX, 73},
  };
  for (const Fixed& f : fixed) {
    SCOPED_TRACE(f.name);
    ASSERT_EQ(f.view->extent(0), 5);
    ASSERT_EQ(f.view->extent(1), 6);
    (*f.parent)(4, 5, f.slice) = 1000.0 + f.slice;
    // Parent to view is tested at one cell and view to parent at another, so the second write
    // cannot hide a failure of the first.
    EXPECT_EQ((*f.view)(4, 5), 1000.0 + f.slice);
    (*f.view)(1, 2) = -7.0 - f.slice;
    EXPECT_EQ((*f.parent)(1, 2, f.slice), -7.0 - f.slice);
  }

  // Setting HYDRO_FIELD(k, i, 4) is what TEMPERATURE(k, i) reads.
  s->HYDRO_FIELD(3, 4, 4) = 17.25;
  EXPECT_EQ(s->TEMPERATURE(3, 4), 17.25);

  // Four-index parents give three-index views over (layer, segment, group).
  ASSERT_EQ(s->ALGAL_CELL_SETTLING_RATE.extent(2), 3);
  // The fourth index selects the rate and the third the group. Fixing the fourth leaves one
  // contiguous block, which is what allows a view with three indices.
  s->ALGAL_RATE(2, 3, 3, 5) = 0.125;
  EXPECT_EQ(s->ALGAL_CELL_SETTLING_RATE(2, 3, 3), 0.125);
  s->ALGAL_CELL_GROWTH_RATE(2, 3, 2) = 0.5;
  EXPECT_EQ(s->ALGAL_RATE(2, 3, 2, 1), 0.5);
  // The same cell and group in the next rate is still 0, so the write through the growth view
  // stayed in its own slice.
  EXPECT_EQ(s->ALGAL_RATE(2, 3, 2, 2), 0.0);
  ASSERT_EQ(s->EPIPHYTON_CELL_RATE_5.extent(2), 2);
  // (5, 6, 2) in rate 5 is the last of the parent's 5 x 6 x 2 x 5 = 300 elements, so this also
  // tests the upper end of the storage.
  s->EPIPHYTON_CELL_RATE_5(5, 6, 2) = 2.0;
  EXPECT_EQ(s->EPIPHYTON_RATE(5, 6, 2, 5), 2.0);
  s->EPIPHYTON_RATE(1, 1, 1, 4) = 3.0;
  EXPECT_EQ(s->EPIPHYTON_CELL_MORTALITY_RATE(1, 1, 1), 3.0);
}

TEST(NamedViews, ZeroingKineticFluxZeroesTheFluxViews) {
  auto s = make_state(Dims{});
  // A new state is already zero, so the array is first filled with 2.5. Without this step the zero
  // check at the end would pass even if the views were not connected to the array.
  s->KINETIC_FLUX.fill(2.5);
  const std::vector<ArrayRef<real, 2>*> views = {
      &s->TISS_SETTLING_IN_FLUX, &s->PO4_SOD_RELEASE_FLUX, &s->NO3_DENITRIFICATION_FLUX,
      &s->PBSI_ALGAL_MORTALITY_FLUX, &s->LDOM_TO_RDOM_DECAY_FLUX, &s->DO_REAERATION_FLUX,
      &s->TIC_EPIPHYTON_UPTAKE_FLUX, &s->SOD_DECAY_FLUX};
  for (auto* v : views) EXPECT_TRUE(all_equal(*v, 2.5));
  s->KINETIC_FLUX.fill(0.0);
  for (auto* v : views) EXPECT_TRUE(all_equal(*v, 0.0));
}

TEST(NamedViews, OutputFileUnitColumnsAreTheSixUnitViews) {
  auto s = make_state(Dims{});
  ASSERT_EQ(s->OUTPUT_FILE_UNIT.extent(0), 2);
  ASSERT_EQ(s->OUTPUT_FILE_UNIT.extent(1), 7);
  // The number encodes column and waterbody, so column 6 of waterbody 2 holds 602 and a mixed-up
  // pair is easy to recognise.
  for (int w = 1; w <= 2; ++w)
    for (int c = 1; c <= 7; ++c) s->OUTPUT_FILE_UNIT(w, c) = 100 * c + w;
  // The order of this list is the column order of the parent. The loop below pairs entry c - 1
  // with column c.
  const ArrayRef<integer, 1>* units[] = {&s->SNAPSHOT_FILE_UNIT,    &s->PROFILE_FILE_UNIT,
                                         &s->PLOT_FILE_UNIT,        &s->CONTOUR_FILE_UNIT,
                                         &s->SPREADSHEET_FILE_UNIT, &s->GRID_TEXT_FILE_UNIT};
  for (int c = 1; c <= 6; ++c) {
    SCOPED_TRACE(c);
    ASSERT_EQ(units[c - 1]->extent(0), 2);
    for (int w = 1; w <= 2; ++w) EXPECT_EQ((*units[c - 1])(w), 100 * c + w);
  }
  s->GRID_TEXT_FILE_UNIT(2) = 55;
  EXPECT_EQ(s->OUTPUT_FILE_UNIT(2, 6), 55);
  // Column 7 is not covered by the six views and keeps 7 x 100 + 2 after the write to its
  // neighbour.
  EXPECT_EQ(s->OUTPUT_FILE_UNIT(2, 7), 702);
}

// Two sizes exist for epiphyton: the parameter and label arrays keep one slot, while the rate
// array and its views follow the real count of 0.
TEST(NamedViews, NoEpiphytonGroupsGiveEmptyRateViewsButUnitParameterExtent) {
  Dims d;
  d.epiphyton = 0;
  auto s = make_state(d);
  EXPECT_EQ(s->EPIPHYTON_GROUP_EXTENT, 1);
  EXPECT_EQ(s->EPIPHYTON_RATE.extent(2), 0);
  // The extent for the five rates stays although the array is empty, because one zero extent is
  // enough to remove the storage.
  EXPECT_EQ(s->EPIPHYTON_RATE.extent(3), 5);
  EXPECT_TRUE(s->EPIPHYTON_RATE.empty());
  EXPECT_EQ(s->EPIPHYTON_CELL_GROWTH_RATE.extent(2), 0);
  EXPECT_EQ(s->EPIPHYTON_CELL_RATE_5.extent(2), 0);
  EXPECT_EQ(s->EPIPHYTON_LIGHT_LIMIT.extent(2), 0);
  EXPECT_EQ(s->EPIPHYTON_LABEL_10.extent(0), 1);
  // A whole-array fill of the empty parent and its views does nothing.
  s->EPIPHYTON_RATE.fill(1.0);
  s->EPIPHYTON_CELL_GROWTH_RATE.fill(1.0);
}

TEST(NamedViews, ModelWithoutLayersOrSegmentsHasEmptyViews) {
  Dims d;
  d.layers = 0;
  d.segments = 0;
  auto s = make_state(d);
  EXPECT_TRUE(s->PO4.empty());
  EXPECT_TRUE(s->ALGAE.empty());
  // The view reports its three algal groups even though it has no cells, so a loop over groups
  // must not take this extent as a sign that there is data.
  EXPECT_EQ(s->ALGAE.extent(2), 3);
  EXPECT_TRUE(s->TEMPERATURE.empty());
  EXPECT_TRUE(s->ALGAL_CELL_GROWTH_RATE.empty());
  // File units are sized by waterbodies and are not affected by the missing grid.
  EXPECT_EQ(s->SNAPSHOT_FILE_UNIT.extent(0), 2);
}

// ---------------------------------------------------------------------------
// Sizes of the first arrays.

TEST(FirstArrays, ExtentsFollowTheDimensions) {
  Dims d;  // 2 waterbodies, 3 branches, 6 segments, 5 layers, 22 constituents
  // Without pipes the outflow points come to 1 + 1 + 1 + 0 + 1 = 4, and the pipe arrays become {0}
  // or {19, 0}: the node extent is fixed and the pipe extent is empty.
  d.pipes = 0;
  auto s = make_state(d);
  // Withdrawal points: 1 withdrawal + 1 gate + 1 spillway + 0 pipes + 1 pump.
  struct Ext {
    const char* name;
    std::vector<Index> got, want;
  };
  // A generic lambda, because the arrays differ in rank and element type. It copies the extents
  // into one common vector type for the table.
  auto e = [](const auto& a) {
    std::vector<Index> v;
    for (Index x : a.extents()) v.push_back(x);
    return v;
  };
  const Ext cases[] = {
      {"VOLUME_BALANCE_SWITCH", e(s->VOLUME_BALANCE_SWITCH), {2}},
      {"LEVEL_WATERBODY", e(s->LEVEL_WATERBODY), {2}},
      {"TRIBUTARY_INTERPOLATE_SWITCH", e(s->TRIBUTARY_INTERPOLATE_SWITCH), {2}},
      {"WITHDRAWAL_INTERPOLATE_SWITCH", e(s->WITHDRAWAL_INTERPOLATE_SWITCH), {1}},
      {"CONSTITUENT_GRAPH_SWITCH", e(s->CONSTITUENT_GRAPH_SWITCH), {22}},
      {"HYDRO_FIELD_GRAPH_VALUE_2", e(s->HYDRO_FIELD_GRAPH_VALUE_2), {15}},
      {"DERIVED_LABEL_10", e(s->DERIVED_LABEL_10), {23}},
      {"EPIPHYTON_LABEL_10", e(s->EPIPHYTON_LABEL_10), {2}},
      {"BRANCH_INFLOW_CONCENTRATION", e(s->BRANCH_INFLOW_CONCENTRATION), {22, 3}},
      {"OUTFLOW_POINT_INDEX", e(s->OUTFLOW_POINT_INDEX), {4}},
      {"PIPE_PREVIOUS_FLOW", e(s->PIPE_PREVIOUS_FLOW), {0}},
      {"PIPE_NODE_VALUE_1", e(s->PIPE_NODE_VALUE_1), {19, 0}},
      {"PIPE_NODE_VALUE_8", e(s->PIPE_NODE_VALUE_8), {19, 0}},
      {"PIPE_DOWN_SWITCH", e(s->PIPE_DOWN_SWITCH), {0}},
      {"GATE_DYNAMIC_SILL_SWITCH", e(s->GATE_DYNAMIC_SILL_SWITCH), {1}},
      {"BRANCH_STRUCTURE_INDEX_B", e(s->BRANCH_STRUCTURE_INDEX_B), {2, 3}},
      {"KINETIC_FLUX_WATERBODY_SWITCH", e(s->KINETIC_FLUX_WATERBODY_SWITCH), {73, 2}},
      {"CONSTITUENT_TRIBUTARY_SWITCH", e(s->CONSTITUENT_TRIBUTARY_SWITCH), {22, 2}},
      {"CONSTITUENT_CONC_NEW", e(s->CONSTITUENT_CONC_NEW), {5, 6, 22}},
      {"DERIVED_CONC", e(s->DERIVED_CONC), {5, 6, 23}},
      {"KINETIC_FLUX_SUM", e(s->KINETIC_FLUX_SUM), {5, 6, 73}},
      {"HYDRO_FIELD", e(s->HYDRO_FIELD), {5, 6, 15}},
      {"ALGAL_RATE", e(s->ALGAL_RATE), {5, 6, 3, 5}},
      {"EPIPHYTON_RATE", e(s->EPIPHYTON_RATE), {5, 6, 2, 5}},
      {"CBOD_DECAY_RATE", e(s->CBOD_DECAY_RATE), {5, 6, 2}},
      {"ALGAL_LIGHT_LIMIT", e(s->ALGAL_LIGHT_LIMIT), {5, 6, 3}},
      {"EPIPHYTON_PHOSPHORUS_LIMIT", e(s->EPIPHYTON_PHOSPHORUS_LIMIT), {5, 6, 2}},
      {"DYNAMIC_SHADE", e(s->DYNAMIC_SHADE), {6}},
  };
  // The vectors are compared whole, so a wrong rank fails as well as a wrong extent, and the name
  // tells which row it was.
  for (const Ext& c : cases) EXPECT_EQ(c.got, c.want) << c.name;
  // Sized arrays start at zero, false and blank.
  EXPECT_TRUE(all_equal(s->CONSTITUENT_CONC, 0.0));
  EXPECT_TRUE(all_equal(s->DYNAMIC_SHADE, false));
  EXPECT_EQ(s->FRICTION_TYPE(2).str(), std::string(8, ' '));
}

// ---------------------------------------------------------------------------
// Start values.

// Puts non-start values into everything the start values touch, so that each
// check below sees the start values actually written.
void scribble(ModelState& s) {
  // 9 is neither the fresh start value 2 nor one of the values 3 and 4 that the continued-run test
  // puts in, so a leftover is recognisable.
  s.KT.fill(9);
  s.Z.fill(3.5);
  s.T2.fill(11.0);
  // Fills the fifteen fields at once, including those without a start value. Both tests later look
  // for a remaining 6.0 to see which slices were left alone.
  s.HYDRO_FIELD.fill(6.0);
  s.CONSTITUENT_CONC.fill(4.0);
  s.CONSTITUENT_CONC_NEW.fill(4.0);
  s.CONSTITUENT_SS.fill(4.0);
  s.DERIVED_CONC.fill(8.0);
  s.KINETIC_FLUX.fill(8.0);
  s.KINETIC_FLUX_SUM.fill(8.0);
  s.VOLEV.fill(50.0);
  s.VOLUME_INFLOW.fill(50.0);
  s.VOLUME_TRIBUTARIES.fill(50.0);
  s.VOLSBR.fill(50.0);
  s.HEAT_SURFACE_EXCHANGE.fill(60.0);
  s.HEAT_ICE.fill(60.0);
  s.ESBR.fill(60.0);
  s.VOLSR.fill(70.0);
  s.VOLTR.fill(70.0);
  s.MASS_BALANCE_TEMPORAL.fill(80.0);
  s.WATERBODY_SAVED_VALUE.fill(90.0);
  s.UPSTREAM_LAYER_VOLUME.fill(12.0);
  s.DOWNSTREAM_LAYER_VOLUME.fill(12.0);
  s.PIPE_PREVIOUS_FLOW.fill(0.01);
  s.PIPE_NODE_VALUE_4.fill(0.01);
  s.QIN.fill(5.0);
  s.Q.fill(5.0);
  s.CELL_PRINT_TEXT.fill(text10("xxxxxxxxxx"));
  s.SPREADSHEET_CELL_TEXT.fill(text10("yyyyyyyyyy"));
  s.LIMITING_FACTOR_TEXT.fill(text10("  P       "));
  // Zero is the changed value here, because the start value of this array is 1.
  s.SEGMENT_WORK_O.fill(0.0);
  s.WB_LOWEST_SURFACE.fill(3.0);
  s.KLOC = s.ILOC = 4;
  // KLIM and ILIM get different numbers so that a continued run which exchanged them would be
  // noticed.
  s.KLIM = 3;
  s.ILIM = 5;
  s.LAYER_HEIGHT_MIN = s.SEGMENT_LENGTH_MIN = 2.0;
  s.LAYER_HEIGHT_MAX = s.SEGMENT_LENGTH_MAX = 2.0;
  s.ACTIVE_CONSTITUENT_COUNT = 6;
  s.SECONDS_TO_NEXT_INPUT = 99.0;
}

// Covers what is reset whether or not the run is continued. Call it after scribble and
// set_start_values; on a newly built state the zero and blank checks would pass without proving
// anything. A value that a restart must preserve does not belong here.
void expect_every_run_values(ModelState& s) {
  // Block A.
  EXPECT_EQ(s.KLOC, 1);
  EXPECT_EQ(s.ILOC, 1);
  EXPECT_EQ(s.ACTIVE_CONSTITUENT_COUNT, 0);
  EXPECT_EQ(s.LAYER_HEIGHT_MAX, 0.0);
  EXPECT_EQ(s.SEGMENT_LENGTH_MAX, 0.0);
  EXPECT_EQ(s.SECONDS_TO_NEXT_INPUT, 0.0);
  EXPECT_TRUE(all_equal(s.PIPE_PREVIOUS_FLOW, 0.0));
  EXPECT_TRUE(all_equal(s.PIPE_NODE_VALUE_4, 0.0));
  EXPECT_TRUE(all_equal(s.CONSTITUENT_SS, 0.0));
  EXPECT_TRUE(all_equal(s.QIN, 0.0));
  // This view is one slice of the derived array. It is cleared on both kinds of run, while the
  // continued-run test finds the PH slice of the same array unchanged.
  EXPECT_TRUE(all_equal(s.INORGANIC_SUSPENDED_SOLIDS, 0.0));
  for (auto* v : {&s.VERTICAL_SHEAR_STRESS, &s.BOTTOM_FRICTION_TERM,
                  &s.HORIZONTAL_PRESSURE_GRADIENT_NEW, &s.HORIZONTAL_PRESSURE_GRADIENT,
                  &s.VERTICAL_SHEAR_SQUARED, &s.HORIZONTAL_MOMENTUM_ADVECTION,
                  &s.VERTICAL_MOMENTUM_ADVECTION, &s.HORIZONTAL_MOMENTUM_DIFFUSION, &s.DENSITY})
    EXPECT_TRUE(all_equal(*v, 0.0));
  // Block C.
  EXPECT_TRUE(all_equal(s.SEGMENT_WORK_O, 1.0));
  EXPECT_TRUE(all_equal(s.WB_LOWEST_SURFACE, -1000.0));
  // The minima start at a very large number and the maxima above at 0, so the two kinds of extreme
  // begin at opposite ends.
  EXPECT_EQ(s.LAYER_HEIGHT_MIN, 1.0e10);
  EXPECT_EQ(s.SEGMENT_LENGTH_MIN, 1.0e10);
  // The loops below would pass on an empty array, so elements are required first. A failed ASSERT
  // leaves this helper alone; the calling test goes on with its own checks.
  ASSERT_FALSE(s.CELL_PRINT_TEXT.empty());
  for (const text10& t : s.CELL_PRINT_TEXT) EXPECT_EQ(t.str(), "          ");
  for (const text10& t : s.LIMITING_FACTOR_TEXT) EXPECT_EQ(t.str(), "          ");
  ASSERT_FALSE(s.SPREADSHEET_CELL_TEXT.empty());
  // The spreadsheet text does not start blank: it is ten characters with an m in the sixth place.
  for (const text10& t : s.SPREADSHEET_CELL_TEXT) EXPECT_EQ(t.str(), "     m    ");
}

TEST(StartValues, FreshRun) {
  auto s = make_state(Dims{});
  scribble(*s);
  // false selects a fresh run, in which the values that a continued run would keep are reset too.
  s->set_start_values(false);
  expect_every_run_values(*s);

  ASSERT_EQ(s->KT.extent(0), 2);
  EXPECT_TRUE(all_equal(s->KT, 2));
  EXPECT_TRUE(all_equal(s->Z, 0.0));
  EXPECT_TRUE(all_equal(s->HORIZONTAL_VELOCITY, 0.0));
  EXPECT_TRUE(all_equal(s->VERTICAL_VELOCITY, 0.0));
  EXPECT_TRUE(all_equal(s->T2, 0.0));
  EXPECT_TRUE(all_equal(s->TEMPERATURE, 0.0));
  EXPECT_TRUE(all_equal(s->CONSTITUENT_CONC, 0.0));
  EXPECT_TRUE(all_equal(s->DERIVED_CONC, 0.0));
  EXPECT_TRUE(all_equal(s->KINETIC_FLUX_SUM, 0.0));
  EXPECT_EQ(s->KLIM, 1);
  EXPECT_EQ(s->ILIM, 1);
  // The braced list needs pointers of one type, so an array of another rank or element type cannot
  // be added here and is checked on its own, as the next lines do.
  for (auto* a : {&s->VOLEV, &s->VOLUME_INFLOW, &s->VOLUME_TRIBUTARIES, &s->VOLSBR,
                  &s->HEAT_SURFACE_EXCHANGE, &s->HEAT_ICE, &s->ESBR, &s->VOLSR, &s->VOLTR,
                  &s->WATERBODY_SAVED_VALUE})
    EXPECT_TRUE(all_equal(*a, 0.0));
  EXPECT_TRUE(all_equal(s->MASS_BALANCE_TEMPORAL, 0.0));
  EXPECT_TRUE(all_equal(s->UPSTREAM_LAYER_VOLUME, 0.0));
  // A hydrodynamic field that no start value names keeps what it held: the
  // start values work on views, never on the whole field array.
  EXPECT_TRUE(all_equal(s->SLOPE_GRAVITY_TERM, 6.0));
}

TEST(StartValues, ContinuedRunKeepsWhatTheRestartFileRestored) {
  auto s = make_state(Dims{});
  scribble(*s);
  // Values as a restart reader would have left them.
  s->KT(1) = 3;
  // The two waterbodies get different numbers, so a restored array that had been filled with one
  // value would fail.
  s->KT(2) = 4;
  for (int i = 1; i <= 6; ++i) s->Z(i) = 0.1 * i;
  s->HORIZONTAL_VELOCITY(3, 2) = 0.75;
  s->VERTICAL_VELOCITY(4, 5) = -0.002;
  s->T2(2, 2) = 14.5;
  s->TEMPERATURE(2, 2) = 14.25;
  s->VERTICAL_VISCOSITY(2, 3) = 1.0e-4;
  s->LIMITING_CELL_COUNT(5, 6) = 12.0;
  // Written through the view and checked below through both the view and the parent slice, so the
  // value is known to survive in the shared storage.
  s->DO(1, 4) = 8.5;
  s->VOLEV(2) = -123.0;
  s->VOLSR(1) = 456.0;
  s->UPSTREAM_LAYER_VOLUME(4, 3) = 78.0;
  // true selects a continued run: the call must reset the every-run values and leave the ones
  // prepared above untouched.
  s->set_start_values(true);

  expect_every_run_values(*s);
  EXPECT_EQ(s->KT(1), 3);
  EXPECT_EQ(s->KT(2), 4);
  // Repeats the expression used to store the value, so an exact comparison is valid although 0.1
  // has no exact binary form.
  for (int i = 1; i <= 6; ++i) EXPECT_EQ(s->Z(i), 0.1 * i);
  EXPECT_EQ(s->HORIZONTAL_VELOCITY(3, 2), 0.75);
  // This cell was not set individually and still holds the 6.0 from scribble, which shows that the
  // rest of the slice was left alone as well as the one restored cell.
  EXPECT_EQ(s->HORIZONTAL_VELOCITY(1, 1), 6.0);
  EXPECT_EQ(s->VERTICAL_VELOCITY(4, 5), -0.002);
  EXPECT_EQ(s->T2(2, 2), 14.5);
  EXPECT_EQ(s->TEMPERATURE(2, 2), 14.25);
  EXPECT_EQ(s->VERTICAL_VISCOSITY(2, 3), 1.0e-4);
  EXPECT_EQ(s->LIMITING_CELL_COUNT(5, 6), 12.0);
  EXPECT_EQ(s->DO(1, 4), 8.5);
  EXPECT_EQ(s->CONSTITUENT_CONC(1, 4, s->DO_INDEX), 8.5);
  EXPECT_EQ(s->CONSTITUENT_CONC_NEW(1, 1, 1), 4.0);
  // (5, 6, 73) is the last element of the flux sums, so a partial clearing that reached the end of
  // the array would be seen.
  EXPECT_EQ(s->KINETIC_FLUX_SUM(5, 6, 73), 8.0);
  EXPECT_EQ(s->VOLEV(2), -123.0);
  EXPECT_EQ(s->VOLEV(1), 50.0);
  EXPECT_EQ(s->HEAT_ICE(3), 60.0);
  EXPECT_EQ(s->VOLSR(1), 456.0);
  EXPECT_EQ(s->VOLTR(2), 70.0);
  EXPECT_EQ(s->MASS_BALANCE_TEMPORAL(22, 3), 80.0);
  EXPECT_EQ(s->WATERBODY_SAVED_VALUE(2), 90.0);
  EXPECT_EQ(s->UPSTREAM_LAYER_VOLUME(4, 3), 78.0);
  EXPECT_EQ(s->DOWNSTREAM_LAYER_VOLUME(1, 1), 12.0);
  EXPECT_EQ(s->KLIM, 3);
  EXPECT_EQ(s->ILIM, 5);
  // The suspended-solids sum is cleared on every run; the other derived
  // slices are left to the step.
  EXPECT_EQ(s->PH(1, 1), 8.0);
}

}  // namespace
}  // namespace kv
