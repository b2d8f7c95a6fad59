// The time-series lines: written to every point's file when the schedule is
// due, the point's layer found from its depth or named by its position, the
// numeric fields and then the constituent, epiphyton and derived texts, each
// 10 characters, in the order of the heading line.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "io/errors.hpp"
#include "output/output_model.hpp"
#include "run/stages.hpp"
#include "support/control_fixture.hpp"
#include "support/model_dir.hpp"

namespace {

using kv::ModelState;
using kvtest::InDirectory;
using kvtest::ModelDir;

using kvtest::titles;

// The three points of the opening's heading test (segment 3 of waterbody 1 at
// depth 0, segment 9 of waterbody 2 at layer -3.7, the boundary segment 5 of
// waterbody 1 at depth 0.5); every cell value distinct by layer.
std::unique_ptr<kv::Run> time_series_model() {
  auto run = kvtest::make_time_series_model();
  ModelState& s = run->state;
  // Written at day 100 and every half day after it.
  s.TIME_SERIES_DATES(1) = 100.0;
  s.TIME_SERIES_DATES(2) = s.TIME_SERIES_DATES(3) = 401.0;
  s.TIME_SERIES_FREQUENCY(1) = 0.5;
  s.TIME_SERIES_DATE_INDEX = 1;
  s.NEXT_TIME_SERIES_DAY = 100.0;

  s.JDAY = 100.25;
  s.DLT = 3600.0;
  s.SRON(1) = 100.0;
  s.SRON(2) = 200.0;
  for (int i = 1; i <= 10; ++i) {
    s.ELWS(i) = 90.0 + i + 0.25;
    s.Q(i) = 10.0 * i + 0.5;
    s.ET(i) = i + 0.75;
    s.SHADE(i) = 0.85;
    s.ICETH(i) = 0.01 * i;
    s.WIDTH(2, i) = 40.0 + i;
    // Layer bottoms 1 m apart below the surface.
    for (int k = 2; k <= 4; ++k) s.LAYER_BOTTOM_DEPTH(k, i) = k - 1.0;
    for (int k = 1; k <= 4; ++k) {
      s.T2(k, i) = 10.0 * k + 0.1 * i;
      s.CONSTITUENT_CONC(k, i, 1) = 100.0 * k + i;
      s.CONSTITUENT_CONC(k, i, 12) = k + 0.125;
      s.EPIPHYTON_BIOMASS(k, i, 1) = k + 0.5;
      s.DERIVED_CONC(k, i, 5) = 0.25 * k;
    }
  }
  s.CONSTITUENT_OUTPUT_MULTIPLIER(1) = 1.0;
  s.CONSTITUENT_OUTPUT_MULTIPLIER(12) = 2.0;
  s.DERIVED_OUTPUT_MULTIPLIER(5) = 1000.0;
  return run;
}

TEST(TimeSeries, OneLinePerPointWhenDue) {
  ModelDir dir("tsline");
  auto run = time_series_model();
  {
    InDirectory cd(dir.path());
    kv::open_output_files(*run);
    kv::time_series_output(*run);  // day 100.25: due (next day 100)
    run->state.JDAY = 100.4;
    kv::time_series_output(*run);  // not due (next day 100.5)
    run->units.close_all();
  }
  EXPECT_DOUBLE_EQ(run->state.NEXT_TIME_SERIES_DAY, 100.5);

  const std::string head = "   100.250   3600.00";
  // Point 1, segment 3 at depth 0: layer 2 (the surface layer, whose bottom
  // lies 1 m down). ELWS, T2(2,3), Q, SRON(1) x 1.06, ET, depth of the bottom
  // layer 3, width of layer 2, shade; TDS x 1, DO x 2, epiphyton, derived 5
  // x 1000.
  const std::string line1 = head + "     93.25     20.30     30.50    106.00      3.75      2.00     43.00      0.85" +
                            "    203.00      4.25      2.50    500.00";
  // Point 2, segment 9, position -3.7: layer 3 whatever the surface layer;
  // waterbody 2 has no derived outputs.
  const std::string line2 = head + "     99.25     30.90     90.50    212.00      9.75      2.00     49.00      0.85" +
                            "    309.00      6.25      3.50";
  // Point 3, boundary segment 5 at depth 0.5: layer 2; waterbody 1's
  // derived outputs and solar radiation.
  const std::string line3 = head + "     95.25     20.50     50.50    106.00      5.75      2.00     45.00      0.85" +
                            "    205.00      4.25      2.50    500.00";
  const std::string heading = "      JDAY       DLT      ELWS        T2         Q      SRON        ET     DEPTH"
                              "     WIDTH     SHADE       TDS        DO      EPI1";
  EXPECT_EQ(dir.read("ts_1.opt"), titles() + heading + "       TOC\n" + line1 + "\n");
  EXPECT_EQ(dir.read("ts_2.opt"), titles() + heading + "\n" + line2 + "\n");
  EXPECT_EQ(dir.read("ts_3.opt"), titles() + heading + "       TOC\n" + line3 + "\n");
  // Columns and headings line up: every line is as long as its heading.
  EXPECT_EQ(line1.size(), (heading + "       TOC").size());
  EXPECT_EQ(line2.size(), heading.size());
}

TEST(TimeSeries, IceColumnFollowsTheShadeForEveryPointWhenIceIsComputedAnywhere) {
  ModelDir dir("tsice");
  auto run = time_series_model();
  run->state.ICE_ON_ANY = true;
  run->state.TIME_SERIES_SEGMENT_COUNT = 1;
  {
    InDirectory cd(dir.path());
    kv::open_output_files(*run);
    kv::time_series_output(*run);
    run->units.close_all();
  }
  const std::string line = "   100.250   3600.00     93.25     20.30     30.50    106.00      3.75      2.00"
                           "     43.00      0.85      0.03    203.00      4.25      2.50    500.00";
  const std::string heading = "      JDAY       DLT      ELWS        T2         Q      SRON        ET     DEPTH"
                              "     WIDTH     SHADE     ICETH       TDS        DO      EPI1       TOC";
  EXPECT_EQ(dir.read("ts_1.opt"), titles() + heading + "\n" + line + "\n");
  EXPECT_EQ(line.size(), heading.size());
}

TEST(TimeSeries, LayerOfThePoint) {
  // Segment 3: surface layer 2, bottom layer 3, layer bottoms at 1, 2, 3 m;
  // T2 of layer k is 10 k + 0.3.
  struct Case {
    const char* name;
    double position;
    const char* temperature;
  };
  const Case cases[] = {
      {"depth 0 selects the surface layer", 0.0, "     20.30"},
      {"a depth within the surface layer", 0.99, "     20.30"},
      {"a depth exactly at a layer's bottom selects the layer below", 1.0, "     30.30"},
      {"a depth below the segment's bottom selects the bottom layer", 7.5, "     30.30"},
      {"position -3.7 names layer 3", -3.7, "     30.30"},
      {"a named layer above the surface is written as the cell holds it", -1.2, "     10.30"},
      {"a named layer below the bottom is written as the cell holds it", -4.0, "     40.30"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ModelDir dir("tslayer");
    auto run = time_series_model();
    run->state.TIME_SERIES_SEGMENT_COUNT = 1;
    run->state.TIME_SERIES_POINT_VALUE(1) = c.position;
    {
      InDirectory cd(dir.path());
      kv::open_output_files(*run);
      kv::time_series_output(*run);
      run->units.close_all();
    }
    const std::string text = dir.read("ts_1.opt");
    const std::size_t last = text.rfind('\n', text.size() - 2) + 1;
    EXPECT_EQ(text.substr(last + 30, 10), c.temperature);
  }
}

TEST(TimeSeries, APointWithoutAWaterLayerStopsTheRun) {
  // The boundary segment 5 holds no water: its bottom layer is 0.
  ModelDir dir("tsstop");
  auto run = time_series_model();
  bool stopped = false;
  {
    InDirectory cd(dir.path());
    kv::open_output_files(*run);
    run->state.BOTTOM_LAYER(5) = 0;
    try {
      kv::time_series_output(*run);
    } catch (const kv::ModelStop&) {
      stopped = true;
    }
    run->units.close_all();
  }
  ASSERT_TRUE(stopped);
  EXPECT_EQ(dir.read("kv.err"),
            "Time-series point 3 at segment 5 cannot be written at day 100.250: the segment's bottom layer 0 is not "
            "one of the grid's layers 1 to 4\n");
}

TEST(TimeSeries, NothingIsWrittenWhenTheTimeSeriesIsOff) {
  ModelDir dir("tsoff");
  auto run = time_series_model();
  {
    InDirectory cd(dir.path());
    kv::open_output_files(*run);
    run->state.TIME_SERIES_ON = false;
    kv::time_series_output(*run);
    run->units.close_all();
  }
  EXPECT_DOUBLE_EQ(run->state.NEXT_TIME_SERIES_DAY, 100.0);
  const std::string text = dir.read("ts_1.opt");
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 12);  // titles and heading only
}

}  // namespace
