// The whole model state for one small model: at least one array of every
// sizing table, every named view inside its parent, and the set-up of the
// routine families before the zero start values.
#include <gtest/gtest.h>

#include <memory>
#include <new>
#include <string>
#include <vector>

#include "run/run.hpp"
#include "run/stages.hpp"
#include "support/small_run.hpp"

namespace {

std::unique_ptr<kv::Run> small_model(int pipes) {
  return kvtest::sized_run({.waterbodies = 2, .branches = 3, .segments = 12, .layers = 8, .pipes = pipes, .date_list = 4});
}

template <class A>
std::vector<kv::Index> extents_of(const A& a) {
  return std::vector<kv::Index>(a.extents().begin(), a.extents().end());
}

TEST(ModelStateShape, ArraysOfEverySizingTable) {
  auto run = small_model(0);
  const kv::ModelState& s = run->state;
  using E = std::vector<kv::Index>;
  // First arrays.
  EXPECT_EQ(extents_of(s.OUTPUT_FILE_UNIT), (E{2, 7}));
  EXPECT_EQ(extents_of(s.CONSTITUENT_CONC), (E{8, 12, 14}));
  EXPECT_EQ(extents_of(s.PIPE_NODE_VALUE_1), (E{19, 0}));
  EXPECT_EQ(extents_of(s.EPIPHYTON_RATE), (E{8, 12, 0, 5}));
  // Per-waterbody and per-branch parameters.
  EXPECT_EQ(extents_of(s.KT), (E{2}));
  EXPECT_EQ(extents_of(s.ICE_SWITCH), (E{2}));
  EXPECT_EQ(extents_of(s.QIN), (E{3}));
  // Per-segment, per-group and cell arrays.
  EXPECT_EQ(extents_of(s.BOTTOM_LAYER), (E{12}));
  EXPECT_EQ(extents_of(s.SNAPSHOT_DATES), (E{4, 2}));
  EXPECT_EQ(extents_of(s.EPIPHYTON_CONC), (E{8, 12, 1}));
  // Flag, structure and point arrays.
  EXPECT_EQ(extents_of(s.UP_HEAD_EXTERNAL), (E{3}));
  EXPECT_EQ(extents_of(s.HORIZON_SECTOR_ANGLES), (E{18}));
  EXPECT_EQ(extents_of(s.TIME_SERIES_SEGMENT), (E{96}));
}

// Every view shares its parent's storage and lies wholly inside it; empty
// groups are empty views with no pointer at all.
TEST(ModelStateShape, EveryViewLiesInsideItsParent) {
  for (int generic : {0, 2}) {
    auto run = kvtest::sized_run({.generic = generic, .algal_groups = 1});
    kv::ModelState& s = run->state;
    int views = 0;
    auto inside = [&](const std::string& name, const auto& view, const auto& parent) {
      ++views;
      if (view.size() == 0) {
        EXPECT_EQ(view.data(), nullptr) << name;
        return;
      }
      const auto* first = parent.data();
      const auto* last = parent.data() + parent.size();
      EXPECT_GE(view.data(), first) << name;
      EXPECT_LE(view.data() + view.size(), last) << name;
      // Leading extents are the parent's own.
      EXPECT_EQ(view.extent(0), parent.extent(0)) << name;
    };
#define KV_SCALAR(TYPE, NAME, INITIAL, UNIT, MEANING)
#define KV_ARRAY(TYPE, NAME, RANK, EXTENTS, UNIT, MEANING)
#define KV_VIEW(TYPE, NAME, RANK, PARENT, SLICE, UNIT, MEANING) inside(#NAME, s.NAME, s.PARENT);
#define KV_VIEW_GROUP(TYPE, NAME, RANK, PARENT, FIRST, LAST, UNIT, MEANING) inside(#NAME, s.NAME, s.PARENT);
#include "state/tables/all_tables.def"
#undef KV_SCALAR
#undef KV_ARRAY
#undef KV_VIEW
#undef KV_VIEW_GROUP
    EXPECT_EQ(views, 161);
  }
}

// The pipe set-up runs with the sizing and gives every pipe its first-step
// state; the zero start values, which run later, set the previous flow to 0.
TEST(ModelStateShape, PipeStateSetUpBeforeTheZeroStartValues) {
  auto run = small_model(2);
  kv::ModelState& s = run->state;
  for (kv::Index jp = 1; jp <= 2; ++jp) {
    EXPECT_TRUE(s.PIPE_FIRST_CALL(jp));
    EXPECT_TRUE(s.PIPE_NO_FLOW(jp));
    EXPECT_DOUBLE_EQ(s.PIPE_MAX_VELOCITY(jp), 0.01);
    EXPECT_DOUBLE_EQ(s.PIPE_PREVIOUS_FLOW(jp), 0.01);
  }
  kv::zero_initialise_arrays(*run);
  for (kv::Index jp = 1; jp <= 2; ++jp) {
    EXPECT_EQ(s.PIPE_PREVIOUS_FLOW(jp), 0.0);
    EXPECT_DOUBLE_EQ(s.PIPE_MAX_VELOCITY(jp), 0.01);
  }
}

}  // namespace

// ---- sizes too large to hold ----------------------------------------------

// Sizes are checked, product by product, before anything is allocated: the
// first array of the tables that cannot be held is named with its extents.
TEST(ModelStateSize, TheFirstArrayTooLargeToHoldIsFoundBeforeAnyAllocation) {
  kv::ModelState s;
  s.WATERBODY_COUNT = 1;
  s.BRANCH_COUNT = 1;
  s.SEGMENT_COUNT = 6;
  s.LAYER_COUNT = 8;
  s.DATE_LIST_EXTENT = 1;
  s.derive_constituent_axis();
  EXPECT_FALSE(s.oversized_array().has_value());

  // 99999999 x 99999999 x 1014 reals: about 8.1e19 bytes, beyond the 9.2e18
  // a program can address; the layer-segment arrays before them (8e16 bytes
  // each) can be held.
  s.SEGMENT_COUNT = 99999999;
  s.LAYER_COUNT = 99999999;
  s.GENERIC_CONSTITUENT_COUNT = 1000;
  s.derive_constituent_axis();
  const auto big = s.oversized_array();
  ASSERT_TRUE(big.has_value());
  EXPECT_EQ(big->extents, "(LAYER_COUNT, SEGMENT_COUNT, CONSTITUENT_COUNT)");
  EXPECT_EQ(big->values, (std::vector<kv::Index>{99999999, 99999999, 1014}));
  EXPECT_EQ(big->element_size, 8u);
  EXPECT_TRUE(big->alone);
  EXPECT_EQ(s.CONSTITUENT_CONC.size(), 0);  // nothing was allocated

  // No single array too large, but all of them together: with 14
  // constituents the largest array takes 5.8e18 bytes (73 kinetic fluxes per
  // cell), and the cell arrays together pass 9.2e18.
  s.GENERIC_CONSTITUENT_COUNT = 0;
  s.derive_constituent_axis();
  const auto total = s.oversized_array();
  ASSERT_TRUE(total.has_value());
  EXPECT_FALSE(total->alone);
}

TEST(ModelStateSize, AnArrayTooLargeToHoldThrowsAndKeepsWhatItHad) {
  kv::Array<double, 3> a;
  a.resize(2, 3, 4);
  a(2, 3, 4) = 7.5;
  // 2^31 x 2^31 x 2^31 elements: the product alone passes 64 bits.
  EXPECT_THROW(a.resize(2147483647, 2147483647, 2147483647), std::bad_array_new_length);
  // 2^61 reals: the count fits, its bytes do not.
  EXPECT_THROW(a.resize(kv::Index{1} << 21, kv::Index{1} << 20, kv::Index{1} << 20), std::bad_array_new_length);
  EXPECT_EQ(a.size(), 24);
  EXPECT_EQ(a(2, 3, 4), 7.5);
  // An extent of 0 makes the array empty whatever the others.
  a.resize(2147483647, 0, 2147483647);
  EXPECT_EQ(a.size(), 0);
}
