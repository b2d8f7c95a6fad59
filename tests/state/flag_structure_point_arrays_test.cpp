// Sizing of the flag, device, entry-list, shade and point-list arrays and of
// the shared service items of the model state.
#include <gtest/gtest.h>

#include <array>
#include <memory>

#include "state/constants.hpp"
#include "state/model_state.hpp"
#include "state/sized_state.hpp"

namespace {

using kv::Index;
using kv::ModelState;

struct Dims {
  int waterbodies = 1;
  int branches = 2;
  int segments = 6;
  int layers = 5;
  int tributaries = 0;
  int structures_max = 0;
  int barriers = 0;
  int withdrawals = 0;
  int gates = 0;
  int spillways = 0;
  int pipes = 0;
  int pumps = 0;
  int generic = 0;
  int suspended_solids = 0;
  int algae = 0;
  int epiphyton = 0;
  int cbod = 0;
};

std::unique_ptr<ModelState> sized_state(const Dims& d) {
  return kvtest::sized_state({.waterbodies = d.waterbodies,
                              .branches = d.branches,
                              .segments = d.segments,
                              .layers = d.layers,
                              .tributaries = d.tributaries,
                              .structures = d.structures_max,
                              .barriers = d.barriers,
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
                              .date_list = 0});
}

template <class A>
std::array<Index, 2> ext2(const A& a) {
  return {a.extent(0), a.extent(1)};
}

// A model without pipes, spillways, gates or pumps: the entry lists are just
// the control-file withdrawals and tributaries, and every device table is empty.
TEST(FlagStructurePointArrays, NoDevicesGiveEmptyDeviceTablesAndPlainEntryLists) {
  Dims d;
  d.tributaries = 3;
  d.withdrawals = 2;
  auto s = sized_state(d);

  EXPECT_EQ(s->WITHDRAWAL_TOTAL_COUNT, 2);
  EXPECT_EQ(s->TRIBUTARY_TOTAL_COUNT, 3);

  // Outflow entries: 2 withdrawals, 5 layers.
  EXPECT_EQ(s->IWD.size(), 2);
  EXPECT_EQ(s->QWD.size(), 2);
  EXPECT_EQ(s->WITHDRAWAL_ENTRY_BRANCH.size(), 2);
  EXPECT_EQ(ext2(s->QSW), (std::array<Index, 2>{5, 2}));
  EXPECT_EQ(s->WITHDRAWAL_LAYER_WEIGHT.size(), 5);
  // Inflow entries: 3 tributaries; 14 constituents without any groups.
  EXPECT_EQ(s->TRIBUTARY_SEGMENT.size(), 3);
  EXPECT_EQ(s->TRIBUTARY_FLOW_FILE_NAME.size(), 3);
  EXPECT_EQ(ext2(s->INFLOW_LAYER_FRACTION), (std::array<Index, 2>{5, 3}));
  EXPECT_EQ(ext2(s->CTR), (std::array<Index, 2>{14, 3}));

  // Device tables and the device flags have nothing in them.
  EXPECT_TRUE(s->PIPE_DIAMETER.empty());
  EXPECT_TRUE(s->PIPE_UP_PLACEMENT.empty());
  EXPECT_TRUE(s->PIPE_FLOW_RATE.empty());
  EXPECT_TRUE(s->PIPE_LATERAL.empty());
  EXPECT_TRUE(s->SPILLWAY_CREST.empty());
  EXPECT_TRUE(s->SPILLWAY_FLOW_PARAMETER_4.empty());
  EXPECT_TRUE(s->SPILLWAY_GAS_SWITCH.empty());
  EXPECT_TRUE(s->GATE_SILL.empty());
  EXPECT_TRUE(s->GATE_OPENING.empty());
  EXPECT_TRUE(s->GATE_FLOW_PARAMETER_6.empty());
  EXPECT_TRUE(s->PUMP_PARAMETER_6.empty());
  EXPECT_TRUE(s->PUMP_DN_BRANCH.empty());
  EXPECT_TRUE(s->INTERNAL_BARRIER_SEGMENT.empty());
  EXPECT_TRUE(s->PIPE_MAX_VELOCITY.empty());
  EXPECT_TRUE(s->PIPE_NO_FLOW.empty());
  // The per-entry device flags keep the entry extent and have no device column.
  EXPECT_EQ(ext2(s->SPILLWAY_WITHDRAWAL_FLAG), (std::array<Index, 2>{2, 0}));
  EXPECT_EQ(ext2(s->GATE_WITHDRAWAL_FLAG), (std::array<Index, 2>{2, 0}));
}

// Every gate, spillway, pipe and pump adds one outflow and one inflow entry
// behind the control-file ones; the file-name lists stay per tributary.
TEST(FlagStructurePointArrays, DevicesExtendTheEntryListsAndSizeTheirTables) {
  Dims d;
  d.layers = 4;
  d.tributaries = 1;
  d.withdrawals = 2;
  d.gates = 1;
  d.spillways = 2;
  d.pipes = 3;
  d.pumps = 1;
  auto s = sized_state(d);

  // 2 + 1 + 2 + 3 + 1 and 1 + 1 + 2 + 3 + 1.
  EXPECT_EQ(s->WITHDRAWAL_TOTAL_COUNT, 9);
  EXPECT_EQ(s->TRIBUTARY_TOTAL_COUNT, 8);
  EXPECT_EQ(s->IWD.size(), 9);
  EXPECT_EQ(s->WITHDRAWAL_TOP_LAYER_LIMIT.size(), 9);
  EXPECT_EQ(ext2(s->QSW), (std::array<Index, 2>{4, 9}));
  EXPECT_EQ(s->QTR.size(), 8);
  EXPECT_EQ(s->KTWB.size(), 8);
  EXPECT_EQ(s->TRIBUTARY_PLACEMENT.size(), 8);
  EXPECT_EQ(s->INFLOW_PLACED_SPECIFIED.size(), 8);
  EXPECT_EQ(s->TRIBUTARY_INTERPOLATE.size(), 1);
  EXPECT_EQ(s->TRIBUTARY_CONCENTRATION_FILE_NAME.size(), 1);
  EXPECT_EQ(s->WITHDRAWAL_INTERPOLATE.size(), 2);

  EXPECT_EQ(ext2(s->SPILLWAY_WITHDRAWAL_FLAG), (std::array<Index, 2>{9, 2}));
  EXPECT_EQ(ext2(s->GATE_WITHDRAWAL_FLAG), (std::array<Index, 2>{9, 1}));
  EXPECT_EQ(s->PIPE_DN_WATERBODY.size(), 3);
  EXPECT_EQ(s->PIPE_MAX_VELOCITY.size(), 3);
  EXPECT_EQ(s->PIPE_NO_FLOW.size(), 3);
  EXPECT_EQ(s->SPILLWAY_FLOW_RATE.size(), 2);
  EXPECT_EQ(s->GATE_GAS_EQUATION.size(), 1);
  EXPECT_EQ(s->PUMP_LATERAL.size(), 1);

  // Fresh arrays hold zeros, false flags and blank texts.
  for (const auto& t : s->PIPE_UP_PLACEMENT) EXPECT_TRUE(t.blank());
  for (const auto& t : s->TRIBUTARY_PLACEMENT) EXPECT_TRUE(t.blank());
  for (bool f : s->SPILLWAY_WITHDRAWAL_FLAG) EXPECT_FALSE(f);
  for (auto v : s->IWD) EXPECT_EQ(v, 0);
  for (double v : s->QSW) EXPECT_EQ(v, 0.0);
}

// The horizon sectors are a fixed 18 whatever the dimensions; the per-segment
// horizon table runs segment first, sector second.
TEST(FlagStructurePointArrays, HorizonSectorsAreAlwaysEighteen) {
  const Dims cases[] = {
      Dims{},
      Dims{0, 0, 0, 0},
      Dims{3, 7, 40, 25},
  };
  for (const Dims& d : cases) {
    SCOPED_TRACE(testing::Message() << "segments " << d.segments);
    auto s = sized_state(d);
    EXPECT_EQ(s->HORIZON_SECTOR_ANGLES.size(), 18);
    EXPECT_EQ(ext2(s->HORIZON_ANGLES), (std::array<Index, 2>{d.segments, 18}));
  }
  auto s = sized_state(Dims{});
  EXPECT_EQ(&s->HORIZON_ANGLES(2, 1) - &s->HORIZON_ANGLES(1, 1), 1);
  EXPECT_EQ(&s->HORIZON_ANGLES(1, 2) - &s->HORIZON_ANGLES(1, 1), 6);
}

// The time-series and withdrawal-output point lists have one extent, segments
// times layers; a negative count counts as 0 before the product is formed.
TEST(FlagStructurePointArrays, PointListsHaveSegmentsTimesLayersEntries) {
  struct Case {
    int segments, layers;
    Index expected;
  };
  const Case cases[] = {
      {6, 5, 30}, {1, 1, 1}, {0, 5, 0}, {7, 0, 0}, {-2, 4, 0}, {-2, -3, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.segments << " x " << c.layers);
    Dims d;
    d.segments = c.segments;
    d.layers = c.layers;
    auto s = sized_state(d);
    EXPECT_EQ(s->TIME_SERIES_SEGMENT.extent(0), c.expected);
    EXPECT_EQ(s->TIME_SERIES_POINT_VALUE.extent(0), c.expected);
    EXPECT_EQ(s->WITHDRAWAL_OUTPUT_SEGMENT.extent(0), c.expected);
  }
}

// Flags over groups and constituents follow the constituent axis and the
// epiphyton extent (at least one group column).
TEST(FlagStructurePointArrays, GroupAndConstituentFlagsFollowTheAxis) {
  struct Case {
    int generic, ss, cbod, algae, epiphyton;
    Index constituents, epiphyton_columns;
  };
  const Case cases[] = {
      {0, 0, 0, 0, 0, 14, 1},
      {2, 1, 2, 3, 0, 22, 1},
      {0, 0, 1, 0, 3, 15, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "constituents " << c.constituents);
    Dims d;
    d.waterbodies = 2;
    d.generic = c.generic;
    d.suspended_solids = c.ss;
    d.cbod = c.cbod;
    d.algae = c.algae;
    d.epiphyton = c.epiphyton;
    auto s = sized_state(d);
    EXPECT_EQ(ext2(s->CONSTITUENT_INITIAL_LONGITUDINAL_PROFILE),
              (std::array<Index, 2>{c.constituents, 2}));
    EXPECT_EQ(ext2(s->CONSTITUENT_OUTPUT_ON), (std::array<Index, 2>{c.constituents, 2}));
    EXPECT_EQ(ext2(s->EPIPHYTON_GROUP_FLAG), (std::array<Index, 2>{2, c.epiphyton_columns}));
    EXPECT_EQ(ext2(s->EPIPHYTON_INITIAL_VERTICAL_PROFILE),
              (std::array<Index, 2>{2, c.epiphyton_columns}));
    EXPECT_EQ(s->ALGAL_GROUP_OUTPUT_ON.size(), c.algae);
    EXPECT_EQ(ext2(s->HYDRO_FIELD_OUTPUT_SWITCH), (std::array<Index, 2>{15, 2}));
    EXPECT_EQ(ext2(s->DERIVED_OUTPUT_ON), (std::array<Index, 2>{23, 2}));
  }
}

// Shared service items: extents of the arrays and the fixed constants.
TEST(ServiceArrays, ExtentsAndConstants) {
  Dims d;
  d.branches = 3;
  d.layers = 7;
  d.segments = 11;
  d.structures_max = 4;
  d.pipes = 2;
  auto s = sized_state(d);

  EXPECT_EQ(ext2(s->QSTR), (std::array<Index, 2>{4, 3}));
  EXPECT_EQ(s->STRUCTURE_LAYER_WEIGHT.size(), 7);
  EXPECT_EQ(s->WIND_SHELTER.size(), 11);
  EXPECT_EQ(s->PIPE_MAX_VELOCITY.size(), 2);
  for (double v : s->QSTR) EXPECT_EQ(v, 0.0);

  // The fixed values are constants of the model, not state.
  EXPECT_DOUBLE_EQ(kv::PI, 3.14159265359);
  EXPECT_DOUBLE_EQ(kv::GRAVITY, 9.81);
  EXPECT_DOUBLE_EQ(kv::RHO_CP, 4186000.0);
  EXPECT_EQ(s->PIPE_NODE_COUNT, 7);
  EXPECT_EQ(s->PIPE_MATRIX_SIZE, 19);
  EXPECT_DOUBLE_EQ(s->PIPE_COURANT, 0.8);
  EXPECT_DOUBLE_EQ(s->PIPE_TIME_TOLERANCE, 1.0e-4);

  // Clock, calendar and carried values start at zero, false and blank.
  EXPECT_EQ(s->JDAY, 0.0);
  EXPECT_EQ(s->NIT, 0);
  EXPECT_FALSE(s->CONSTITUENTS_ON);
  EXPECT_EQ(s->MONTH_NAME.view(), "         ");
  EXPECT_TRUE(s->SHADE_BANK_SIDE.blank());
  EXPECT_EQ(s->SHADE_HORIZON_ANGLE, 0.0);
}

}  // namespace
