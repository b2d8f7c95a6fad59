// Late set-up: the outlet-structure arrays with the raised structure maximum,
// the constituent lists and the run stamp of title line 11.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "geometry/device_placement.hpp"
#include "run/stages.hpp"
#include "io/clock.hpp"
#include "io/errors.hpp"
#include "run/run.hpp"
#include "support/control_fixture.hpp"
#include "support/model_dir.hpp"
#include "support/small_run.hpp"

namespace kv {
namespace {

// The text is compared with its leading blanks, so the two letters must end in column eight; the
// list fixture below sets constituent 5 to "ON" flush left and expects it to count as off.
const char* const kOn = "      ON";

// Building the object makes it the program's clock and destroying it hands set_clock a null
// pointer, so it must be alive whenever late_setup reads the time. In the tests it is declared
// before the run and so is destroyed after it.
class FixedClock final : public io::Clock {
 public:
  explicit FixedClock(io::WallTime t) : time_(t) { io::set_clock(this); }
  ~FixedClock() override { io::set_clock(nullptr); }
  // A copy would share the registration: its destructor would unset the clock while the first
  // object was still in use.
  FixedClock(const FixedClock&) = delete;
  FixedClock& operator=(const FixedClock&) = delete;
  double cpu_seconds() override { return 0.0; }
  io::WallTime now() override { return time_; }

 private:
  io::WallTime time_;
};

// Every branch is 4 segments long with a boundary segment at each end:
// branch jb holds segments 6 jb - 4 .. 6 jb - 1. One waterbody.
std::unique_ptr<Run> sized_run(int branches, int structures_max, int tributaries = 0, int waterbodies = 1) {
  // The designated initialisers must stand in the member order of the parameter type. With
  // branches = 2 this gives 12 segments, branch 1 on 2 to 5 and branch 2 on 8 to 11, with 1, 6, 7
  // and 12 as boundary segments.
  auto run = kvtest::sized_run({.waterbodies = waterbodies,
                                 .branches = branches,
                                 .segments = 6 * branches,
                                 .layers = 6,
                                 .tributaries = tributaries,
                                 .structures = structures_max,
                                 .pumps = 1,
                                 .date_list = 0});
  ModelState& s = run->state;
  for (Index jb = 1; jb <= branches; ++jb) {
    s.BR_UPSTREAM_SEGMENT(jb) = static_cast<integer>(6 * jb - 4);
    s.BR_DOWNSTREAM_SEGMENT(jb) = static_cast<integer>(6 * jb - 1);
  }
  for (Index w = 1; w <= waterbodies; ++w) {
    // One waterbody takes branches 1 to `branches`; with two waterbodies and two branches each
    // takes one, 1 to 1 and 2 to 2. Other combinations do not divide the branches: with two
    // waterbodies and three branches, branch 2 would belong to neither.
    s.WB_FIRST_BRANCH(w) = w == 1 ? 1 : branches;
    s.WB_LAST_BRANCH(w) = w == waterbodies ? branches : 1;
  }
  return run;
}

struct CardStructure {
  double elevation;
  double width;
  int top;
  int bottom;
  const char* sink;
  const char* interpolate;
};

// Writes the card count and the first rows of column jb; rows past list.size() are not touched.
// The list must fit the structures_max the run was sized with, since nothing here checks it.
void set_card_structures(ModelState& s, Index jb, const std::vector<CardStructure>& list) {
  s.BRANCH_STRUCTURE_COUNT(jb) = static_cast<integer>(list.size());
  for (Index js = 1; js <= static_cast<Index>(list.size()); ++js) {
    const CardStructure& c = list[static_cast<std::size_t>(js - 1)];
    s.BRANCH_STRUCTURE_VALUE_A(js, jb) = c.elevation;
    s.BRANCH_STRUCTURE_VALUE_B(js, jb) = c.width;
    s.BRANCH_STRUCTURE_INDEX_A(js, jb) = c.top;
    s.BRANCH_STRUCTURE_INDEX_B(js, jb) = c.bottom;
    s.BRANCH_STRUCTURE_SWITCH_A(js, jb) = c.sink;
    s.BRANCH_STRUCTURE_SWITCH_B(js, jb) = c.interpolate;
  }
}

template <class A>
std::array<Index, 2> extents(const A& a) {
  return {a.extent(0), a.extent(1)};
}

// The order is cards, place_devices, late_setup: the device stage raises BRANCH_STRUCTURE_MAX, and
// late_setup then allocates by the raised value while copying rows from lists still sized by the
// card value, 2. A reversed order would give arrays with no row for the pump.
TEST(LateSetupStructures, ArraysTakeTheRaisedMaximumAndRowsAboveTheCardCountAreLeftForDevices) {
  auto run = sized_run(2, 2);
  ModelState& s = run->state;
  // Branch 1 uses both card rows and branch 2 just one, which leaves slots (3, 1), (2, 2) and (3,
  // 2) to be found empty after the copy.
  set_card_structures(s, 1, {{101.5, 3.0, 2, 5, "   POINT", kOn}, {99.0, 4.5, 3, 6, "    LINE", "     OFF"}});
  set_card_structures(s, 2, {{80.25, 7.0, 2, 4, "POINT", kOn}});
  // A pump set "    DOWN" at the last segment of branch 2 raises the maximum
  // from 2 to 3.
  s.PUMPS_PRESENT = true;
  s.PUMP_LATERAL(1) = false;
  // Segment 11 is 6 * 2 - 1, the downstream end of branch 2. The maximum rises to 3 although
  // branch 2 has one card structure: the rise is counted from the card maximum, 2, not from the
  // branch's own count.
  s.PUMP_UP_SEGMENT(1) = 11;
  ASSERT_NO_THROW(place_devices(*run));
  ASSERT_EQ(s.BRANCH_STRUCTURE_MAX, 3);

  late_setup(*run);

  const std::array<Index, 2> three_by_two{3, 2};
  EXPECT_EQ(extents(s.STRUCTURE_ELEVATION), three_by_two);
  EXPECT_EQ(extents(s.STRUCTURE_WIDTH), three_by_two);
  EXPECT_EQ(extents(s.QSTR), three_by_two);
  EXPECT_EQ(extents(s.STRUCTURE_TOP_LIMIT_LAYER), three_by_two);
  EXPECT_EQ(extents(s.STRUCTURE_BOTTOM_LIMIT_LAYER), three_by_two);
  EXPECT_EQ(extents(s.STRUCTURE_SINK_TYPE), three_by_two);
  EXPECT_EQ(extents(s.STRUCTURE_POINT_SINK), three_by_two);
  EXPECT_EQ(s.STRUCTURE_LAYER_WEIGHT.extent(0), 6);
  for (double q : s.QSTR) EXPECT_EQ(q, 0.0);

  // Card rows.
  EXPECT_EQ(s.STRUCTURE_ELEVATION(1, 1), 101.5);
  EXPECT_EQ(s.STRUCTURE_ELEVATION(2, 1), 99.0);
  EXPECT_EQ(s.STRUCTURE_ELEVATION(1, 2), 80.25);
  EXPECT_EQ(s.STRUCTURE_WIDTH(1, 1), 3.0);
  EXPECT_EQ(s.STRUCTURE_WIDTH(2, 1), 4.5);
  EXPECT_EQ(s.STRUCTURE_WIDTH(1, 2), 7.0);
  EXPECT_EQ(s.STRUCTURE_TOP_LIMIT_LAYER(2, 1), 3);
  EXPECT_EQ(s.STRUCTURE_BOTTOM_LIMIT_LAYER(2, 1), 6);
  EXPECT_EQ(s.STRUCTURE_TOP_LIMIT_LAYER(1, 2), 2);
  EXPECT_EQ(s.STRUCTURE_BOTTOM_LIMIT_LAYER(1, 2), 4);
  EXPECT_TRUE(s.STRUCTURE_SINK_TYPE(1, 1) == "   POINT");
  EXPECT_TRUE(s.STRUCTURE_SINK_TYPE(2, 1) == "    LINE");
  EXPECT_TRUE(s.STRUCTURE_POINT_SINK(1, 1));
  EXPECT_FALSE(s.STRUCTURE_POINT_SINK(2, 1));
  EXPECT_FALSE(s.STRUCTURE_POINT_SINK(1, 2));  // "POINT" flush left is a line sink

  // Rows above the card count stay empty.
  const std::array<std::array<Index, 2>, 3> device_slots{{{3, 1}, {2, 2}, {3, 2}}};
  for (const auto& [js, jb] : device_slots) {
    EXPECT_EQ(s.STRUCTURE_ELEVATION(js, jb), 0.0);
    EXPECT_EQ(s.STRUCTURE_WIDTH(js, jb), 0.0);
    EXPECT_EQ(s.STRUCTURE_TOP_LIMIT_LAYER(js, jb), 0);
    EXPECT_EQ(s.STRUCTURE_BOTTOM_LIMIT_LAYER(js, jb), 0);
    EXPECT_TRUE(s.STRUCTURE_SINK_TYPE(js, jb).blank());
    EXPECT_FALSE(s.STRUCTURE_POINT_SINK(js, jb));
  }

  // The five card lists are released; the interpolation list stays.
  EXPECT_EQ(s.BRANCH_STRUCTURE_VALUE_A.size(), 0);
  EXPECT_EQ(s.BRANCH_STRUCTURE_VALUE_B.size(), 0);
  EXPECT_EQ(s.BRANCH_STRUCTURE_INDEX_A.size(), 0);
  EXPECT_EQ(s.BRANCH_STRUCTURE_INDEX_B.size(), 0);
  EXPECT_EQ(s.BRANCH_STRUCTURE_SWITCH_A.size(), 0);
  // Still 2 by 2, the card size: this list is not enlarged with the others. The shape is asserted
  // because the two reads below need it.
  ASSERT_EQ(extents(s.BRANCH_STRUCTURE_SWITCH_B), (std::array<Index, 2>{2, 2}));
  EXPECT_TRUE(s.BRANCH_STRUCTURE_SWITCH_B(1, 1) == kOn);
  EXPECT_TRUE(s.BRANCH_STRUCTURE_SWITCH_B(2, 1) == "     OFF");
}

// The cases share one branch, so its structure maximum is their count, n. The point flag needs the
// exact text, capitals and blanks included: "  POINT " and "   point" both give false.
TEST(LateSetupStructures, OnlyRightJustifiedPointMakesAPointSink) {
  struct Case {
    const char* sink;
    bool point;
  };
  const Case cases[] = {
      {"   POINT", true}, {"POINT", false}, {"  POINT ", false}, {"", false}, {"   point", false}, {"    LINE", false},
  };
  const int n = static_cast<int>(std::size(cases));
  auto run = sized_run(1, n);
  ModelState& s = run->state;
  std::vector<CardStructure> list;
  for (const Case& c : cases) list.push_back({100.0, 1.0, 2, 5, c.sink, ""});
  set_card_structures(s, 1, list);
  late_setup(*run);
  for (int js = 1; js <= n; ++js)
    EXPECT_EQ(s.STRUCTURE_POINT_SINK(js, 1), cases[js - 1].point) << "\"" << cases[js - 1].sink << "\"";
}

// The count is checked against the size of the card lists, not against BRANCH_STRUCTURE_MAX: a
// count of 3 would pass a check against the raised maximum of 3, yet row 3 of the card lists does
// not exist.
TEST(LateSetupStructures, StructureCountOutsideTheCardListsStopsThroughTheErrorFile) {
  struct Case {
    int count;
    const char* record;
  };
  const Case cases[] = {
      {3, "Branch 2: 3 outlet structures, outside 0 to 2 (the most structures on one branch of the dimension card)"},
      {-1, "Branch 2: -1 outlet structures, outside 0 to 2 (the most structures on one branch of the dimension card)"},
  };
  for (const Case& c : cases) {
    kvtest::ModelDir dir("structurecount");
    kvtest::InDirectory here(dir.path());
    auto run = sized_run(2, 2);
    ModelState& s = run->state;
    // Branch 1 stands exactly at the limit of 2 and must pass, so the record names branch 2.
    s.BRANCH_STRUCTURE_COUNT(1) = 2;
    s.BRANCH_STRUCTURE_COUNT(2) = c.count;
    // Even with the maximum raised by a device, the card lists hold only the
    // dimension card's number of structures.
    s.BRANCH_STRUCTURE_MAX = 3;
    EXPECT_THROW(late_setup(*run), ModelStop) << c.count;
    EXPECT_EQ(dir.read("kv.err"), std::string(c.record) + "\n");
  }
}

// Constituent lists: 14 constituents (no groups), 2 branches, 2 tributaries,
// 2 waterbodies.
struct ListFixture {
  // Sized with no structures, 2 tributaries and 2 waterbodies. It must be declared before s, which
  // refers into it and is initialised next.
  std::unique_ptr<Run> run = sized_run(2, 0, 2, 2);
  ModelState& s = run->state;

  // The lists of branches and tributaries follow their own switches: 2, 3 and 7 are switched on
  // below for inflows although the constituent's own switch is not set for them, and the tests
  // still expect them in the lists.
  ListFixture() {
    for (int c : {1, 4, 9}) s.CONSTITUENT_SWITCH(c) = kOn;
    s.CONSTITUENT_SWITCH(5) = "ON";  // flush left: not on
    // Branch inflow files: branch 1 gives 2 and 5, branch 2 gives 3.
    for (int c : {2, 5}) s.CONSTITUENT_BRANCH_SWITCH_A(c, 1) = kOn;
    s.CONSTITUENT_BRANCH_SWITCH_A(3, 2) = kOn;
    // Distributed tributaries: branch 1 gives 7, branch 2 gives 7 and 8.
    s.CONSTITUENT_BRANCH_SWITCH_B(7, 1) = kOn;
    for (int c : {7, 8}) s.CONSTITUENT_BRANCH_SWITCH_B(c, 2) = kOn;
    // Precipitation: both branches give 2 and 5.
    for (int jb : {1, 2})
      for (int c : {2, 5}) s.CONSTITUENT_BRANCH_SWITCH_C(c, jb) = kOn;
    // Tributaries: 1 gives 1 and 14, 2 gives 6.
    for (int c : {14, 1}) s.CONSTITUENT_TRIBUTARY_SWITCH(c, 1) = kOn;
    s.CONSTITUENT_TRIBUTARY_SWITCH(6, 2) = kOn;
    // Derived outputs: waterbody 1 writes 23 and 1, waterbody 2 writes 20.
    for (int d : {23, 1}) s.DERIVED_WATERBODY_SWITCH(d, 1) = kOn;
    s.DERIVED_WATERBODY_SWITCH(20, 2) = kOn;
    // Kinetic fluxes: waterbody 1 writes 73, waterbody 2 writes 64 and 1.
    s.KINETIC_FLUX_WATERBODY_SWITCH(73, 1) = kOn;
    for (int f : {64, 1}) s.KINETIC_FLUX_WATERBODY_SWITCH(f, 2) = kOn;
  }
};

// Copies the first `count` entries of one column; a count of 0 gives an empty vector. Entries
// after the count are not looked at, so the tests assert the count before they compare the list.
template <class A>
std::vector<int> column(const A& list, Index col, int count) {
  std::vector<int> v;
  for (Index n = 1; n <= count; ++n) v.push_back(list(n, col));
  return v;
}

// Sets CONSTITUENTS_ON directly instead of running the option-flag stages, then compares each list
// with the switches of ListFixture. The numbers reach both ends of the axis, such as 1 and 14 of
// 14 constituents for tributary 1, so a loop that starts late or stops early would lose an entry.
TEST(LateSetupLists, EachBranchTributaryAndWaterbodyGetsItsOwnAscendingList) {
  ListFixture f;
  ModelState& s = f.s;
  ASSERT_EQ(s.CONSTITUENT_COUNT, 14);
  s.CONSTITUENTS_ON = true;
  late_setup(*f.run);

  using V = std::vector<int>;
  ASSERT_EQ(s.ACTIVE_CONSTITUENT_COUNT, 3);
  EXPECT_EQ((V{s.ACTIVE_CONSTITUENT_LIST(1), s.ACTIVE_CONSTITUENT_LIST(2), s.ACTIVE_CONSTITUENT_LIST(3)}),
            (V{1, 4, 9}));

  struct Family {
    const char* name;
    const Array<integer, 2>& list;
    const Array<integer, 1>& count;
    V branch1;
    V branch2;
  };
  const Family families[] = {
      {"branch inflow", s.BRANCH_INFLOW_CONSTITUENT_LIST, s.BRANCH_INFLOW_ACTIVE_CONSTITUENT_COUNT, {2, 5}, {3}},
      {"distributed", s.DISTRIBUTED_CONSTITUENT_LIST, s.DISTRIBUTED_TRIBUTARY_ACTIVE_CONSTITUENT_COUNT, {7}, {7, 8}},
      {"precipitation", s.PRECIPITATION_CONSTITUENT_LIST, s.PRECIPITATION_ACTIVE_CONSTITUENT_COUNT, {2, 5}, {2, 5}},
  };
  for (const Family& fam : families) {
    ASSERT_EQ(extents(fam.list), (std::array<Index, 2>{14, 2})) << fam.name;
    ASSERT_EQ(fam.count(1), static_cast<int>(fam.branch1.size())) << fam.name;
    ASSERT_EQ(fam.count(2), static_cast<int>(fam.branch2.size())) << fam.name;
    EXPECT_EQ(column(fam.list, 1, fam.count(1)), fam.branch1) << fam.name;
    EXPECT_EQ(column(fam.list, 2, fam.count(2)), fam.branch2) << fam.name;
  }

  ASSERT_EQ(s.TRIBUTARY_ACTIVE_CONSTITUENT_COUNT(1), 2);
  ASSERT_EQ(s.TRIBUTARY_ACTIVE_CONSTITUENT_COUNT(2), 1);
  EXPECT_EQ(column(s.TRIBUTARY_CONSTITUENT_TABLE, 1, 2), (V{1, 14}));
  EXPECT_EQ(column(s.TRIBUTARY_CONSTITUENT_TABLE, 2, 1), (V{6}));

  ASSERT_EQ(s.WATERBODY_ACTIVE_OUTPUT_COUNT(1), 2);
  ASSERT_EQ(s.WATERBODY_ACTIVE_OUTPUT_COUNT(2), 1);
  EXPECT_EQ(column(s.DERIVED_OUTPUT_LIST, 1, 2), (V{1, 23}));
  EXPECT_EQ(column(s.DERIVED_OUTPUT_LIST, 2, 1), (V{20}));

  ASSERT_EQ(s.KINETIC_FLUX_OUTPUT_COUNT(1), 1);
  ASSERT_EQ(s.KINETIC_FLUX_OUTPUT_COUNT(2), 2);
  EXPECT_EQ(column(s.KINETIC_FLUX_OUTPUT_LIST, 1, 1), (V{73}));
  EXPECT_EQ(column(s.KINETIC_FLUX_OUTPUT_LIST, 2, 2), (V{1, 64}));
}

// The fixture's switches are the same as in the test above; CONSTITUENTS_ON alone makes the
// difference. The lists are read to their full extent, not up to a count, so a stray entry would
// show.
TEST(LateSetupLists, WithoutConstituentsEveryCountStaysZeroAndEveryListEmpty) {
  ListFixture f;
  ModelState& s = f.s;
  s.CONSTITUENTS_ON = false;
  late_setup(*f.run);
  EXPECT_EQ(s.ACTIVE_CONSTITUENT_COUNT, 0);
  const Array<integer, 1>* counts[] = {&s.BRANCH_INFLOW_ACTIVE_CONSTITUENT_COUNT,
                                       &s.DISTRIBUTED_TRIBUTARY_ACTIVE_CONSTITUENT_COUNT,
                                       &s.PRECIPITATION_ACTIVE_CONSTITUENT_COUNT,
                                       &s.TRIBUTARY_ACTIVE_CONSTITUENT_COUNT,
                                       &s.WATERBODY_ACTIVE_OUTPUT_COUNT,
                                       &s.KINETIC_FLUX_OUTPUT_COUNT};
  for (const auto* c : counts)
    for (integer v : *c) EXPECT_EQ(v, 0);
  const ArrayRef<integer, 2> lists[] = {s.BRANCH_INFLOW_CONSTITUENT_LIST, s.DISTRIBUTED_CONSTITUENT_LIST,
                                        s.PRECIPITATION_CONSTITUENT_LIST, s.TRIBUTARY_CONSTITUENT_TABLE,
                                        s.DERIVED_OUTPUT_LIST, s.KINETIC_FLUX_OUTPUT_LIST};
  for (const auto& l : lists)
    for (integer v : l) EXPECT_EQ(v, 0);
  for (integer v : s.ACTIVE_CONSTITUENT_LIST) EXPECT_EQ(v, 0);
}

// The clock fields come in the order year, month, day, hour, minute, second, millisecond. The
// title shows the month first and two digits of the year, so 2000 gives 00; the second stamp value
// keeps the milliseconds, 5 becoming .005. RESTART_IN picks the wording.
TEST(LateSetupRunStamp, TitleLine11FromTheClockOnFreshAndContinuedRuns) {
  struct Case {
    bool restart_in;
    io::WallTime now;
    const char* line;
    const char* date;
    const char* time;
  };
  const Case cases[] = {
      {false, {2024, 2, 3, 14, 5, 9, 0}, "Model run at 14:05:09 on 02/03/24", "20240203", "140509.000"},
      {true, {1999, 12, 31, 9, 0, 0, 0}, "Model restarted at 09:00:00 on 12/31/99", "19991231", "090000.000"},
      {false, {2031, 10, 15, 23, 59, 59, 999}, "Model run at 23:59:59 on 10/15/31", "20311015", "235959.999"},
      {true, {2000, 1, 1, 0, 0, 0, 5}, "Model restarted at 00:00:00 on 01/01/00", "20000101", "000000.005"},
  };
  for (const Case& c : cases) {
    FixedClock clock(c.now);
    auto run = sized_run(1, 0);
    ModelState& s = run->state;
    s.RESTART_IN = c.restart_in;
    s.TITLE(10) = "title line 10";
    // Filling the 72 columns beforehand shows that the line is replaced whole: the first stamp has
    // 33 characters, so 39 blanks must follow and no x may remain.
    s.TITLE(11) = std::string(72, 'x');
    late_setup(*run);
    std::string expected = c.line;
    expected.resize(72, ' ');
    EXPECT_EQ(s.TITLE(11).str(), expected);
    EXPECT_EQ(s.TITLE(10).trimmed(), "title line 10");
    EXPECT_EQ(s.RUN_DATE_VALUES(1).trimmed(), c.date);
    EXPECT_EQ(s.RUN_DATE_VALUES(2).trimmed(), c.time);
  }
}

TEST(LateSetupRunStamp, DegreeSignAndEscapeCharacter) {
  FixedClock clock({2024, 2, 3, 14, 5, 9, 0});
  auto run = sized_run(1, 0);
  late_setup(*run);
  const ModelState& s = run->state;
  // The casts matter where char is signed: 248 would otherwise read as -8 and the comparison would
  // fail. The degree sign is one byte here, followed by C, not a two-byte UTF-8 sequence.
  EXPECT_EQ(static_cast<unsigned char>(s.DEGREE_C_TEXT[0]), 248u);
  EXPECT_EQ(s.DEGREE_C_TEXT[1], 'C');
  EXPECT_EQ(static_cast<unsigned char>(s.ESCAPE_CHAR[0]), 27u);
}

}  // namespace
}  // namespace kv
