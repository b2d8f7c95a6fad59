// Whole runs of two waterbodies joined to each other: the program's start-up
// and time loop stepped in this process on the channels of
// tests/hydro/fixtures/joined, with the bathymetry, the profiles and the head
// files written here. Waterbody 1 is branch 1 (segments 2-6), waterbody 2
// branch 2 (segments 9-13), all segments 200 m long and 20 m wide from layer 2
// down to the grid bottom at 100 m, the surface at 105.25 m. Waterbody 1 has
// layers of 1 m; waterbody 2 the same or half as thick, so that its faces
// coincide with those of waterbody 1 or halve them. Four joins:
// - end to end: branch 1 runs into branch 2 (its downstream code names
//   segment 9, branch 2's upstream code segment 6), fed with 10 m^3/s at its
//   head and held at 105.25 m beyond the end of branch 2;
// - end to end the other way: branch 2 runs into branch 1 (its downstream
//   code names segment 2, branch 1's upstream code segment 13), fed with
//   10 m^3/s at its head and held beyond the end of branch 1;
// - upstream side: branch 2's upstream end takes its head at segment 4 of
//   branch 1, whose own downstream end is closed, so the inflow of branch 1
//   leaves through branch 2;
// - downstream side: branch 2, fed with 5 m^3/s, ends in segment 4 of
//   branch 1, which is held at 105.25 m beyond its end.
// Dissolved solids are the tracer; no wind, no surface heat exchange, no
// evaporation. The held level may rise linearly over the day.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "hydro/joins.hpp"
#include "run/run.hpp"
#include "run/stages.hpp"
#include "support/bathymetry_file.hpp"
#include "support/control_fixture.hpp"
#include "support/example_models.hpp"
#include "support/model_dir.hpp"

namespace {

using kv::integer;
using kv::ModelState;

constexpr int kLayers = 16;    // KMX: layers 2-15 hold water
constexpr int kBottom = 15;    // bottom layer of every segment
constexpr double kSurface = 105.25;
constexpr double kWidth = 20.0;
constexpr integer kTds = 1;    // dissolved solids, the first constituent
constexpr integer kHead = 4;   // the head segment of the side joins

enum class Join { EndToEnd, EndToEndBack, UpstreamSide, DownstreamSide };

struct Model {
  Join join = Join::EndToEnd;
  double second_height = 1.0;  // layer height of waterbody 2, m
  double first_slope = 0.0;    // bed slope of branch 1
  bool stratified = true;      // vertical profiles; else 10 deg C and 10 g/m^3
  double end_day = 100.25;
  double head_rise = 0.0;      // rise of the held level beyond the end, m/day
};

std::string fixture_dir() {
  return (std::filesystem::path(KV_FIXTURES_DIR) / ".." / ".." / "hydro" / "fixtures" / "joined").string();
}

std::string field(double v, const char* format = "%8.2f") {
  char f[32];
  std::snprintf(f, sizeof f, format, v);
  return f;
}

// A time-varying record of a date and per-layer values, 9 values on the
// first line and 9 on each continuation line after 8 blank columns.
std::string layer_record(double day, const std::vector<double>& values) {
  std::string line = field(day, "%8.1f");
  for (std::size_t n = 0; n < values.size(); ++n) {
    if (n > 0 && n % 9 == 0) line += "\n        ";
    line += field(values[n]);
  }
  return line + "\n";
}

// The temperature (deg C) and dissolved solids (g/m^3) of the stratified
// start at elevation z (m): warm and fresh at the top, cool and salty below.
double start_temperature(double z) { return 8.0 + (z - 100.0); }
double start_solids(double z) { return 40.0 - 4.0 * (z - 100.0); }

// The layer tops of a waterbody with layers of height h over the grid
// bottom at 100 m: element k is the top of layer k.
std::vector<double> layer_tops(double h) {
  std::vector<double> top(kLayers + 2, 0.0);
  for (int k = 1; k <= kLayers; ++k) top[k] = 100.0 + h * (kLayers - k);
  return top;
}

// The surface layer KT of a waterbody with layers of height h: the first
// layer whose top lies at or below the surface.
int surface_layer(double h) {
  const std::vector<double> top = layer_tops(h);
  int k = 2;
  while (top[k] > kSurface) ++k;
  return k;
}

// The layers of waterbody 2 (layers of height 1 / n m) that make up layer k
// of waterbody 1 (layers of 1 m), the faces of both counted from the grid
// bottom at 100 m.
struct Pair {
  int first;
  int last;
};
Pair layers_of(int k, int n) { return {kBottom + 1 - n * (kBottom + 1 - k), kBottom - n * (kBottom - k)}; }

class JoinedChannels {
 public:
  explicit JoinedChannels(const Model& m) : m_(m), dir_("joined_waterbodies") {
    for (const auto& e : std::filesystem::directory_iterator(fixture_dir()))
      std::filesystem::copy(e.path(), dir_.path() / e.path().filename());
    dir_.write("bathymetry.npt", bathymetry(1.0, "Joined channels: bathymetry of waterbody 1, segments 1-7"));
    dir_.write("bathymetry2.npt",
               bathymetry(m.second_height, "Joined channels: bathymetry of waterbody 2, segments 8-14"));
    kvtest::Edits edits = {{"BR1            2       6       0       9       0       0       1     0.0",
                            branch_card(1)},
                           {"BR2            9      13       6      -1       0       0       1     0.0",
                            branch_card(2)}};
    if (m.stratified) {
      dir_.write("profile.npt", profile(1.0, 1));
      dir_.write("profile2.npt", profile(m.second_height, 2));
      edits.push_back({"WB1         10.0     0.0   FRESH\nWB2         10.0     0.0   FRESH",
                       "WB1         -1.0     0.0   FRESH\nWB2         -1.0     0.0   FRESH"});
      edits.push_back({"TDS         10.0", "TDS         -1.0"});
      edits.push_back({"VPR     unused\nVPR     unused", "VPR     profile.npt\nVPR     profile2.npt"});
    }
    const bool held_beyond_first = m.join == Join::DownstreamSide || m.join == Join::EndToEndBack;
    if (held_beyond_first) {
      // The head beyond branch 1's end, branch 2 fed at its head.
      edits.push_back({"EDH     unused\nEDH     head_down.npt", "EDH     head_down.npt\nEDH     unused"});
      edits.push_back({"TDH     unused\nTDH     head_down_temp.npt", "TDH     head_down_temp.npt\nTDH     unused"});
      edits.push_back({"CDH     unused\nCDH     head_down_conc.npt", "CDH     head_down_conc.npt\nCDH     unused"});
      const char* fed = m.join == Join::EndToEndBack ? "10.0" : " 5.0";
      dir_.edit("inflow2.npt", {{"   100.0     0.0\n   101.0     0.0",
                                 std::string("   100.0    ") + fed + "\n   101.0    " + fed}});
      if (m.join == Join::EndToEndBack)
        dir_.edit("inflow.npt", {{"   100.0    10.0\n   101.0    10.0", "   100.0     0.0\n   101.0     0.0"}});
    }
    if (m.head_rise != 0.0)
      edits.push_back({"BR1           ON     OFF     OFF\nBR2           ON     OFF     OFF",
                       "BR1           ON     OFF      ON\nBR2           ON     OFF      ON"});
    const double end_height = held_beyond_first ? 1.0 : m.second_height;
    dir_.write("head_down.npt", "Joined channels: water-surface elevation beyond the end, m\n\n    JDAY    ELDH\n" +
                                    field(100.0) + field(kSurface) + "\n" + field(101.0) +
                                    field(kSurface + m.head_rise) + "\n");
    double (*uniform)(double) = [](double) { return 10.0; };
    dir_.write("head_down_temp.npt",
               head_values("temperature", end_height, m.stratified ? start_temperature : uniform));
    dir_.write("head_down_conc.npt",
               head_values("dissolved solids", end_height, m.stratified ? start_solids : uniform));
    edits.push_back({"           100.0   100.5    2021", "           100.0" + field(m.end_day) + "    2021"});
    dir_.edit("kv_con.npt", edits);
  }

  const kvtest::ModelDir& dir() const { return dir_; }

 private:
  std::string branch_card(int jb) const {
    // US DS UHS DHS UQB DQB NLMIN SLOPE
    int codes[2][2] = {{0, 9}, {6, -1}};
    if (m_.join == Join::EndToEndBack) codes[0][0] = 13, codes[0][1] = -1, codes[1][0] = 0, codes[1][1] = 2;
    if (m_.join == Join::UpstreamSide) codes[0][1] = 0, codes[1][0] = kHead;
    if (m_.join == Join::DownstreamSide) codes[0][1] = -1, codes[1][0] = 0, codes[1][1] = kHead;
    const int us = jb == 1 ? 2 : 9;
    const int ds = jb == 1 ? 6 : 13;
    char card[96];
    std::snprintf(card, sizeof card, "BR%d     %8d%8d%8d%8d       0       0       1%8.4f", jb, us, ds,
                  codes[jb - 1][0], codes[jb - 1][1], jb == 1 ? m_.first_slope : 0.0);
    return card;
  }

  std::string bathymetry(double h, const std::string& title) const {
    kvtest::Bathymetry b;
    const int segments = 7;
    b.lengths.assign(segments, 200.0);
    b.surfaces.assign(segments, kSurface);
    b.orientations.assign(segments, 1.5);
    b.friction.assign(segments, 0.03);
    b.heights.assign(kLayers, h);
    for (int i = 1; i <= segments; ++i) {
      std::vector<double> w(kLayers, kWidth);
      w[0] = 0.0;
      w[kLayers - 1] = 0.0;
      if (i == 1 || i == segments) w.assign(kLayers, 0.0);
      b.widths.push_back(w);
    }
    return kvtest::bathymetry_text(title, b);
  }

  // Temperatures and dissolved solids of the layers of a waterbody with
  // layers of height h, from its surface layer to the bottom, by the
  // elevations of their centres.
  std::string profile(double h, int jw) const {
    const std::vector<double> top = layer_tops(h);
    std::string t = "TEMP    ";
    std::string c = "TDS     ";
    int n = 0;
    for (int k = surface_layer(h); k <= kBottom; ++k, ++n) {
      if (n > 0 && n % 9 == 0) {
        t += "\nTEMP    ";
        c += "\nTDS     ";
      }
      const double centre = top[k] - 0.5 * h;
      t += field(start_temperature(centre));
      c += field(start_solids(centre));
    }
    return "Joined channels: initial profiles of waterbody " + std::to_string(jw) + "\n\nTEMP\n" + t +
           "\n\nTDS\n" + c + "\n";
  }

  // Values of layers 2 to the bottom beyond the end, by elevation.
  static std::string head_values(const std::string& what, double h, double (*value)(double)) {
    const std::vector<double> top = layer_tops(h);
    std::vector<double> v;
    for (int k = 2; k <= kBottom; ++k) v.push_back(value(top[k] - 0.5 * h));
    return "Joined channels: " + what + " beyond the end, layers 2 to 15\n\n    JDAY      K2\n" +
           layer_record(100.0, v) + layer_record(101.0, v);
  }

  Model m_;
  kvtest::ModelDir dir_;
};

// A run of the program in this process, its console line kept quiet.
struct Stepped {
  kvtest::QuietConsole console;
  std::unique_ptr<kv::Run> run = std::make_unique<kv::Run>();
};

// The program's start-up and time loop, after_step seeing the state after
// every step; the normal end of the run unless `stop_before_end`, which
// leaves the run after its last step for the test to go on with.

void step_through(const JoinedChannels& model, Stepped& r, const std::function<void(const ModelState&)>& after_step,
                  bool stop_before_end = false) {
  kvtest::InDirectory here(model.dir().path());
  kvtest::start_up(*r.run);
  while (kv::time_step(*r.run)) after_step(r.run->state);
  if (!stop_before_end) kv::run_termination(*r.run);
}

double flow_through_face(const ModelState& s, integer k, integer i) {
  return s.HORIZONTAL_VELOCITY(k, i) * s.CELL_FACE_AREA(k, i);
}

// Relative agreement to round-off.
void expect_close(double actual, double expected, double scale, const char* what, integer k) {
  EXPECT_NEAR(actual, expected, 1e-12 * scale) << what << " in layer " << k;
}

// ---- end to end, level: the layers pass across the shared face ---------------
//
// The faces of both waterbodies coincide (n = 1) or those of waterbody 2
// halve those of waterbody 1 (n = 2), the surface steady in its layer. Below
// the surface layer, every layer k of branch 1's last face (segment 6) hands
// its flow to the layers of branch 2's upstream boundary face (column 8) that
// make it up: the one layer, or the two halves, whose flows sum to it; with
// the same width on both sides their velocities are the same. The boundary
// column beyond branch 1 (column 7) takes the temperature and concentration
// of segment 9 at the start of the step, the mean of the pair of half layers
// that make up its layer; the boundary column before branch 2 (column 8) takes
// segment 6's values, each half layer the value of the layer it lies in.
// Across the whole face, the surface layer with it, the flows add up to the
// partner's flow, the inflow of branch 2.
TEST(JoinedWaterbodyRuns, EndToEndLevelJoinPassesLayerForLayer) {
  for (const int n : {1, 2}) {
    SCOPED_TRACE(n == 1 ? "coinciding faces" : "half-thickness layers in waterbody 2");
    JoinedChannels model({.second_height = 1.0 / n, .end_day = 100.05});
    const int kt1 = surface_layer(1.0);
    const int kt2 = surface_layer(1.0 / n);
    std::vector<double> t6, c6, t9, c9;  // segments 6 and 9 after the step before, by layer
    int compared = 0;
    double spread = 0.0;  // largest difference of temperature between two layers at segment 6
    Stepped r;
    step_through(model, r, [&](const ModelState& s) {
      ASSERT_EQ(s.KT(1), kt1);
      ASSERT_EQ(s.KT(2), kt2);
      // The boundary face carries the partner's whole flow, its surface layer
      // with it: the inflow of branch 2 (QIN), which the new velocities carry
      // on through the new face areas.
      double whole = s.HORIZONTAL_VELOCITY(kt2, 8) * s.SEGMENT_WORK_F(8);
      for (int m = kt2 + 1; m <= kBottom; ++m) whole += flow_through_face(s, m, 8);
      expect_close(whole, s.QIN(2), 10.0, "whole flow", kt2);
      for (int k = kt1 + 1; k <= kBottom; ++k) {
        const Pair pair = layers_of(k, n);
        const double flow = flow_through_face(s, k, 6);
        double sum = 0.0;
        for (int m = pair.first; m <= pair.last; ++m) {
          sum += flow_through_face(s, m, 8);
          expect_close(s.HORIZONTAL_VELOCITY(m, 8), s.HORIZONTAL_VELOCITY(k, 6), 0.1, "velocity", m);
        }
        expect_close(sum, flow, 10.0, "flow", k);
        if (t6.empty()) continue;
        double t_mean = 0.0;
        double c_mean = 0.0;
        for (int m = pair.first; m <= pair.last; ++m) {
          t_mean += t9[m] / n;
          c_mean += c9[m] / n;
          expect_close(s.T2(m, 8), t6[k], 10.0, "temperature before branch 2", m);
          expect_close(s.CONSTITUENT_CONC(m, 8, kTds), c6[k], 10.0, "concentration before branch 2", m);
        }
        expect_close(s.T2(k, 7), t_mean, 10.0, "temperature beyond branch 1", k);
        expect_close(s.CONSTITUENT_CONC(k, 7, kTds), c_mean, 10.0, "concentration beyond branch 1", k);
        ++compared;
      }
      t6.assign(kLayers + 1, 0.0);
      c6 = t9 = c9 = t6;
      for (int k = 1; k <= kLayers; ++k) {
        t6[k] = s.T2(k, 6);
        c6[k] = s.CONSTITUENT_CONC(k, 6, kTds);
        t9[k] = s.T2(k, 9);
        c9[k] = s.CONSTITUENT_CONC(k, 9, kTds);
      }
      spread = std::max(spread, std::fabs(t6[kt1 + 1] - t6[kBottom]));
    });
    EXPECT_GT(compared, 100);
    // The layers compared hold different water: the start's stratification.
    EXPECT_GT(spread, 1.0);
    EXPECT_FALSE(model.dir().exists("kv.err"));
  }
}

// ---- side joins: the distributed flows and their transport sources ----------
//
// Branch 2's upstream end draws from segment 4 of branch 1 (faces
// coinciding), or its downstream end feeds segment 4 (waterbody 2's layers
// half as thick). The flow that crossed branch 2's end in a step, spread over
// segment 4's layers in the next, loses no water: the cells' flows times the
// step sum to the end's volumes of the step before, layer for layer where the
// faces coincide and in pairs of half layers; they are segment 4's whole
// source flow (nothing else enters or leaves it). The source term of each
// cell is its flow times the value upwind: water leaving segment 4 upstream
// carries segment 4's own old-level value (through branch 2's boundary
// column), water entering it at the downstream end the value of branch 2's
// last segment, the mean of the pair of half layers.
TEST(JoinedWaterbodyRuns, DistributedJoinFlowsMatchTheBranchEndAndCarryTheUpwindValue) {
  struct Case {
    const char* name;
    Join join;
    int n;
  };
  for (const Case& c : {Case{"upstream end at segment 4", Join::UpstreamSide, 1},
                        Case{"downstream end at segment 4, half layers", Join::DownstreamSide, 2}}) {
    SCOPED_TRACE(c.name);
    const bool upstream = c.join == Join::UpstreamSide;
    JoinedChannels model({.join = c.join, .second_height = 1.0 / c.n, .end_day = 100.05});
    const int kt1 = surface_layer(1.0);
    Stepped r;
    kv::ModelState& state = r.run->state;
    auto stored = [&](integer p) {
      const kv::hydro::JoinFamily& f = kv::hydro::join_family(*r.run);
      return upstream ? f.JOIN_UPSTREAM_FLOW(p, 2) : f.JOIN_DOWNSTREAM_FLOW(p, 2);
    };
    auto end_volume = [&](const ModelState& s, integer q) {
      return upstream ? s.UPSTREAM_LAYER_VOLUME(q, 2) : s.DOWNSTREAM_LAYER_VOLUME(q, 2);
    };
    bool first = true;
    double total = 0.0;           // the end's volume of the step before, m^3
    double time = 0.0;            // model time before the step, s
    int steps = 0;
    step_through(
        model, r,
        [&](const ModelState& s) {
          ASSERT_EQ(s.KT(1), kt1);
          const double dlt = s.MODEL_TIME_SECONDS - time;
          if (!first) {
            double spread = 0.0;
            for (int p = kt1; p <= kBottom; ++p) spread += stored(p) * dlt;
            EXPECT_NEAR(spread, total, 1e-10 * std::fabs(total));
            ++steps;
          }
          first = false;
          total = 0.0;
          for (int q = 1; q <= kLayers; ++q) total += end_volume(s, q);
          time = s.MODEL_TIME_SECONDS;
        },
        true);
    EXPECT_GT(steps, 50);
    EXPECT_GT(std::fabs(total), 1.0);

    // One more step up to the transport of the constituents, its source
    // fields looked at before the end of the step clears them.
    const ModelState& s = state;
    // The old-level values the step starts from: segment 4 and branch 2's
    // last segment.
    std::vector<double> t_head(kLayers + 1), c_head(kLayers + 1), t_end(kLayers + 1), c_end(kLayers + 1);
    for (int k = 1; k <= kLayers; ++k) {
      t_head[k] = s.TEMPERATURE(k, kHead);
      c_head[k] = s.CONSTITUENT_CONC(k, kHead, kTds);
      t_end[k] = s.TEMPERATURE(k, 13);
      c_end[k] = s.CONSTITUENT_CONC(k, 13, kTds);
    }
    kv::Run& run = *r.run;
    {
      kvtest::InDirectory here(model.dir().path());
      kv::hydraulic_devices(run);
      kv::hydrodynamic_passes(run);
      kv::surface_heat_and_ice(run);
      kv::temperature_sources_and_transport(run);
      kv::constituent_kinetics(run);
      kv::constituent_transport(run);
    }
    double sum = 0.0;
    for (int p = kt1; p <= kBottom; ++p) {
      const double q = stored(p);
      sum += q;
      expect_close(s.CELL_SOURCE_FLOW(p, kHead), upstream ? -q : q, 10.0, "source flow", p);
      if (p == kt1) continue;
      // The layers of branch 2's end segment that make up layer p.
      const Pair pair = layers_of(p, c.n);
      double layer_volume = 0.0;
      for (int m = pair.first; m <= pair.last; ++m) layer_volume += end_volume(s, m);
      expect_close(q * s.DLT, layer_volume, 100.0, "flow", p);
      double t = t_head[p];
      double conc = c_head[p];
      if (!upstream) {
        t = conc = 0.0;
        for (int m = pair.first; m <= pair.last; ++m) {
          t += t_end[m] / c.n;
          conc += c_end[m] / c.n;
        }
      }
      const double sign = upstream ? -1.0 : 1.0;
      expect_close(s.TEMPERATURE_SOURCE_SINK(p, kHead), sign * q * t, 100.0, "heat source", p);
      expect_close(s.CONSTITUENT_BOUNDARY_SOURCE_SINK(p, kHead, kTds), sign * q * conc, 100.0, "mass source", p);
    }
    expect_close(sum * s.DLT, total, std::fabs(total), "whole flow", 0);
    run.units.close_all();
  }
}

// ---- the balances of each waterbody ------------------------------------------
//
// Every join, with its waterbodies at one temperature (10 deg C, so are the
// inflows and the heads) and a tracer entering with branch 1's inflow at
// 40 g/m^3 over 10 g/m^3: in every step each waterbody's water, heat and
// tracer mass close on their own, what its cells hold against what its
// boundary terms brought in, to round-off (360 steps of sums over some 10^5
// m^3 leave 1e-11 of the total). Across a side join the head segment takes
// the water the branch end passed in the step before, so the two waterbodies
// together are not conserved step by step; end to end, the boundary face of
// branch 2 carries exactly its inflow, with its surface layer, however far
// the surface moved in the step.
TEST(JoinedWaterbodyRuns, EachWaterbodyKeepsItsOwnBalances) {
  struct Case {
    const char* name;
    Join join;
    int n;
  };
  for (const Case& c : {Case{"upstream end at segment 4, half layers", Join::UpstreamSide, 2},
                        Case{"downstream end at segment 4", Join::DownstreamSide, 1},
                        Case{"end to end", Join::EndToEnd, 1}, Case{"end to end, half layers", Join::EndToEnd, 2}}) {
    SCOPED_TRACE(c.name);
    JoinedChannels model({.join = c.join, .second_height = 1.0 / c.n, .stratified = false, .end_day = 100.25});
    int steps = 0;
    double tracer = 0.0;  // largest mean tracer gain of a waterbody, g/m^3
    Stepped r;
    step_through(model, r, [&](const ModelState& s) {
      for (integer jb = 1; jb <= 2; ++jb) {
        SCOPED_TRACE(jb == 1 ? "waterbody 1" : "waterbody 2");
        const double heat = s.ESBR(jb);
        const double volume = heat / 10.0;  // m^3, every cell at 10 deg C
        EXPECT_NEAR(s.VOLSBR(jb), s.VOLTBR(jb), 1e-9 * volume);
        EXPECT_NEAR(s.ESBR(jb), s.ETBR(jb), 1e-9 * heat);
        const double mass = s.MASS_BALANCE_SPATIAL(kTds, jb);
        EXPECT_NEAR(mass, s.MASS_BALANCE_TEMPORAL(kTds, jb), 1e-9 * mass);
        tracer = std::max(tracer, mass / volume - 10.0);
      }
      ++steps;
    });
    EXPECT_GT(steps, 300);
    EXPECT_GT(tracer, 1.0);
    EXPECT_FALSE(model.dir().exists("kv.err"));
  }
}

// ---- end to end: what one waterbody passes, the other takes ---------------
//
// The level held beyond the end rises 0.4 m a day, so the surface at the
// shared face moves in every step and its face area at the step's end
// differs from that at its start. Waterbody 1 passes into waterbody 2 (its
// downstream end names segment 9), or waterbody 2 into waterbody 1 (branch
// 2's downstream end names segment 2, branch 1's upstream end segment 13,
// branch 2 fed with 10 m^3/s, the level held beyond branch 1); waterbody 2
// has the half layers. What the passing waterbody books out through its last
// face (VOLUME_DOWNSTREAM_HEAD, from its new velocities through its new face
// areas) the taking one books in (VOLUME_INFLOW, QIN x DLT):
// - waterbody 1 into 2: the passing waterbody is solved first in the step,
//   so the taking one books the same step's flow; the two terms cancel in
//   every step, to round-off (some 3e5 m^3 pass in 720 steps);
// - waterbody 2 into 1: the taking waterbody is solved first and books the
//   flow the partner passed in the step before; the books differ by the
//   volume still in transit, never more than one step's exchange, and in
//   every step the flow booked in is the one booked out the step before.
TEST(JoinedWaterbodyRuns, EndToEndTheTwoWaterbodiesJoinTermsCancel) {
  for (const Join join : {Join::EndToEnd, Join::EndToEndBack}) {
    const bool first_passes = join == Join::EndToEnd;
    SCOPED_TRACE(first_passes ? "waterbody 1 into 2" : "waterbody 2 into 1");
    JoinedChannels model(
        {.join = join, .second_height = 0.5, .stratified = false, .end_day = 100.5, .head_rise = 0.4});
    const integer from = first_passes ? 1 : 2;  // the branch, and waterbody, that passes
    const integer to = 3 - from;
    const integer last = first_passes ? 6 : 13;  // its last segment
    double passed_before = 0.0;  // the flow booked out in the step before, m^3/s
    double largest = 0.0;        // the largest exchange of a step, m^3
    double start_surface = 0.0;
    int steps = 0;
    Stepped r;
    step_through(model, r, [&](const ModelState& s) {
      if (steps == 0) start_surface = s.ELWS(last);
      ++steps;
      double passed = 0.0;
      for (integer k = s.KT(from); k <= kBottom; ++k) passed += s.DOWNSTREAM_LAYER_FLOW(k, from);
      largest = std::max(largest, std::fabs(passed * s.DLT));
      const double out = -s.VOLUME_DOWNSTREAM_HEAD(from);
      const double in = s.VOLUME_INFLOW(to);
      if (first_passes) {
        ASSERT_NEAR(s.QIN(to), passed, 1e-12 * 10.0) << "step " << steps;
        ASSERT_NEAR(out - in, 0.0, 1e-12 * out) << "step " << steps;
      } else {
        ASSERT_NEAR(s.QIN(to), passed_before, 1e-12 * 10.0) << "step " << steps;
        ASSERT_LE(std::fabs(out - in), largest * (1.0 + 1e-12) + 1e-12 * out) << "step " << steps;
      }
      passed_before = passed;
    });
    EXPECT_GT(steps, 700);
    // 10 m^3/s for 43200 s.
    EXPECT_GT(-r.run->state.VOLUME_DOWNSTREAM_HEAD(from), 3.0e5);
    // The shared face rose with the held level: 0.4 m a day for half a day.
    EXPECT_GT(r.run->state.ELWS(last) - start_surface, 0.15);
    EXPECT_FALSE(model.dir().exists("kv.err"));
  }
}

// ---- a sloped join ------------------------------------------------------------
//
// Branch 1 falls 1 in 1000 onto the level waterbody 2 with its half layers:
// at the shared face its layers lie 0.1 m above their centre elevations, so
// no face of one waterbody meets a face of the other. The program runs the
// joined model to its normal end.
TEST(JoinedWaterbodyRuns, ASlopedJoinRunsToItsEnd) {
  JoinedChannels model({.second_height = 0.5, .first_slope = 0.001, .end_day = 100.25});
  const kvtest::ProgramResult run = model.dir().run();
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_FALSE(model.dir().exists("kv.err")) << model.dir().read("kv.err");
  EXPECT_EQ(run.err, "");
}

}  // namespace
