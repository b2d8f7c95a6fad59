// The whole model state for one small model: at least one array of every
// sizing table, every named view inside its parent, and the set-up of the
// routine families before the zero start values.
#include <gtest/gtest.h>

#include <memory>
#include <string>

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
