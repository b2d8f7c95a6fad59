// Whole runs of the constituents: the program's real start-up and time loop
// stepped in this process, on water-quality copies of the example reservoir
// and on a shallow basin of single-cell columns written over it. Expected
// values come from the laws the runs must keep, stepped with the steps the
// run took.
// - Conservative tracers: dissolved solids and a generic constituent without
//   decay or settling in the flowing reservoir keep the mass balance of the
//   branch, and their mass is the start mass and what the inflow brought and
//   the outlet took; with the explicit upwind scheme and evaporation off, a
//   field equal to its inflow stays uniform and one that is not stays
//   between its start value and the inflow's; in a channel of single cells
//   the limiter of the third-order scheme keeps a front within its bounds.
// - Decay in a closed basin: generic constituents of first order (with and
//   without a temperature factor) and of zero order decay by the source of
//   the last kinetics update in every step, updated every step or every
//   third; the zero order goes below 0 in the unclipped level while the
//   clipped one holds 0.
// - Nutrient closure: the phosphorus, nitrogen and silica of a closed basin
//   stay under the conditions of their closure.
// - Settling: a single-cell column settles as C_0 prod (1 - w dt / h); in a
//   closed basin with sloping banks the settling out of every cell less the
//   settling into it is the loss of suspended solids.
// - Growth and reaeration in single-cell columns: an unlimited algal group
//   grows as A_0 prod (1 + mu f(T) dt), dissolved oxygen relaxes as
//   Cs + (C_0 - Cs) prod (1 - K dt W / A).
// - The whole model: the example reservoir with every constituent, the
//   sediment, epiphyton, carbonate equilibrium, derived constituents and
//   kinetic fluxes stays finite, never lets the concentrations the kinetics
//   read fall below 0, and closes every constituent's mass balance.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "run/run.hpp"
#include "run/stages.hpp"
#include "support/bathymetry_file.hpp"
#include "support/control_fixture.hpp"
#include "support/example_models.hpp"
#include "support/model_dir.hpp"
#include "support/quality_model.hpp"
#include "transport/transport.hpp"

namespace {

using kvtest::Edits;

const std::string kCalculate = "WB1           ON      ON     OFF     OFF      ON     OFF";
const std::string kExampleDays = "           100.0   190.0    2021";
constexpr int kDam = 23;  // the example's last segment, with its outlet
const std::string kTwoDays = "           100.0   102.0    2021";

// Runs the model of `dir` to its end; after_step sees every accepted step,
// start the state after the start-up.
void run_model(const kvtest::ModelDir& dir, kv::Run& run, const std::function<void(const kv::ModelState&)>& after_step,
               const std::function<void(const kv::ModelState&)>& start = {}) {
  kvtest::InDirectory here(dir.path());
  kvtest::start_up(run);
  ASSERT_TRUE(run.state.CONSTITUENTS_ON);
  if (start) start(run.state);
  kvtest::run_to_the_end(run, after_step);
  run.units.flush_all();
}

// The largest diagonal coefficient of the implicit vertical systems of
// branch 1 in the step just taken (at least 1).
double largest_diagonal(kv::Run& run) {
  const kv::ModelState& s = run.state;
  const kv::transport::TransportArrays& t = kv::transport::transport_arrays(run);
  double diagonal = 1.0;
  for (int i = s.CUS(1); i <= s.BR_DOWNSTREAM_SEGMENT(1); ++i)
    for (int k = s.KT(1); k <= s.BOTTOM_LAYER(i); ++k) diagonal = std::max(diagonal, t.IMPLICIT_DIAGONAL_COEFF(k, i));
  return diagonal;
}

// The change of a quantity that a step keeps, in units of its round-off:
// 2.2e-16 x the largest diagonal of the step x the quantity's size. The
// round-off of the step's sums is some 1e-16 of the quantity; that of the
// implicit vertical solve, exact in exact arithmetic, grows with the largest
// diagonal coefficient of its systems (1 + dt D / dz^2 and more: up to some
// 3e6 under night-time convection in hour-long steps, where the convective
// diffusivity is 1000 m^2/s). A term booked twice or missed would show at
// its share of the step, above 1e-6 of the quantity, some 1e3 units and more.
double round_off_units(double change, double size, double diagonal) {
  const double unit = 2.2e-16 * diagonal * std::fabs(size);
  return change == 0.0 ? 0.0 : unit > 0.0 ? std::fabs(change) / unit : 1e30;
}

// The mass balance of every active constituent of branch 1, step by step: in
// every step, the mass now in the branch less the start mass and all that
// the kinetic and boundary terms booked may change only by round-off.
class MassBalanceCheck {
 public:
  explicit MassBalanceCheck(kv::Run& run) : run_(run) {}

  void after_step(const kv::ModelState& s) {
    last_.resize(static_cast<std::size_t>(s.CONSTITUENT_COUNT) + 1, 0.0);
    const double diagonal = largest_diagonal(run_);
    for (int n = 1; n <= s.ACTIVE_CONSTITUENT_COUNT; ++n) {
      const int c = s.ACTIVE_CONSTITUENT_LIST(n);
      const double spatial = s.MASS_BALANCE_SPATIAL(c, 1), temporal = s.MASS_BALANCE_TEMPORAL(c, 1);
      const double error = spatial - temporal;
      double& last = last_[static_cast<std::size_t>(c)];
      worst_ =
          std::max(worst_, round_off_units(error - last, std::max(std::fabs(spatial), std::fabs(temporal)), diagonal));
      last = error;
    }
    ++steps_;
  }
  // The largest change of a step, in round-off units; the steps seen.
  double worst() const { return worst_; }
  int steps() const { return steps_; }

 private:
  kv::Run& run_;
  std::vector<double> last_;
  double worst_ = 0.0;
  int steps_ = 0;
};

// The shallow basin over the example: 22 active segments of 250 m, 40 m
// wide, one cell 2 m deep each (layer 2 of three, from the grid base at
// 100 m to the surface at 102 m), between two boundary segments; the water
// at `t0` deg C (8 columns) and still (no wind, inflow, outflow, surface
// exchange or evaporation), two days, then the test's own edits. `model` is
// made of it before the edits.
constexpr double kShallowDepth = 2.0;
void write_shallow_basin(const kvtest::ModelDir& dir, const kvtest::QualityModel& model, const char* t0,
                         const Edits& more) {
  dir.copy_example("reservoir");
  kvtest::Bathymetry b{.lengths = std::vector<double>(24, 250.0),
                       .surfaces = std::vector<double>(24, 102.0),
                       .orientations = std::vector<double>(24, 1.5),
                       .friction = std::vector<double>(24, 0.03),
                       .heights = {1.0, kShallowDepth, 1.0},
                       .widths = {}};
  for (int i = 1; i <= 24; ++i) b.widths.push_back({0.0, i == 1 || i == 24 ? 0.0 : 40.0, 0.0});
  dir.write("bathymetry.npt", kvtest::bathymetry_text("Test basin: bathymetry of waterbody 1", b));
  kvtest::make_quality_model(dir, model);
  Edits edits = kvtest::still_reservoir_edits();
  edits.insert(edits.end(), {{"               1       1      24      20", "               1       1      24       3"},
                             {kExampleDays, kTwoDays},
                             {"WB1         -1.0     0.0   FRESH", std::string("WB1     ") + t0 + "     0.0   FRESH"},
                             {"BR1            2      23       0       0       0       0       2     0.0",
                              "BR1            2      23       0       0       0       0       1     0.0"},
                             {"BR1           19\n", "BR1            2\n"},
                             {"RANGES         0       2      19       0       2      19",
                              "RANGES         0       2       2       0       2       2"}});
  edits.insert(edits.end(), more.begin(), more.end());
  dir.edit("kv_con.npt", edits);
}

// ---- conservative tracers ----------------------------------------------------

struct TracerCase {
  const char* name;
  Edits edits;   // of the example's control file
  bool bounded;  // the explicit upwind scheme without evaporation
  friend void PrintTo(const TracerCase& c, std::ostream* os) { *os << c.name; }
};

class TracerRuns : public testing::TestWithParam<TracerCase> {};

// Dissolved solids (1) and the generic constituent (2): at 60 g/m^3 in the
// water and the inflow, and at 1 g/m^3 in the water under an inflow of
// 5 g/m^3; two days of the spring inflow of 21-24 m^3/s and the release
// at the dam.
TEST_P(TracerRuns, MassClosesAndTheFieldsKeepTheirBounds) {
  const TracerCase& c = GetParam();
  kvtest::ModelDir dir(std::string("tracer_") + c.name);
  dir.copy_example("reservoir");
  kvtest::make_quality_model(dir, {.generic = 1,
                                   .computed = {"TDS", "GEN1"},
                                   .initial = {{"TDS", 60.0}, {"GEN1", 1.0}},
                                   .inflow = {{"TDS", 60.0}, {"GEN1", 5.0}}});
  Edits edits = {{kExampleDays, kTwoDays},
                 {kCalculate, "WB1           ON      ON      ON     OFF      ON     OFF"},
                 {"SCR           ON       1", "SCR          OFF       1"}};
  edits.insert(edits.end(), c.edits.begin(), c.edits.end());
  dir.edit("kv_con.npt", edits);

  auto run = std::make_unique<kv::Run>();
  const kv::ModelState& s = run->state;
  MassBalanceCheck balance(*run);
  // What the inflow brought and the outlet took, g, from the flows of each
  // step: the inflow at its concentration, the outlet's layer flows at the
  // concentrations of the dam segment at the step's start.
  double in_out[3] = {0.0, 0.0, 0.0}, start_mass[3] = {0.0, 0.0, 0.0};
  std::vector<double> dam[3];
  double seconds = 0.0;
  auto remember = [&](const kv::ModelState& st) {
    seconds = st.MODEL_TIME_SECONDS;
    for (int n = 1; n <= 2; ++n) {
      dam[n].assign(static_cast<std::size_t>(st.LAYER_COUNT) + 1, 0.0);
      for (int k = st.KT(1); k <= st.BOTTOM_LAYER(kDam); ++k)
        dam[n][static_cast<std::size_t>(k)] = st.CONSTITUENT_CONC_UNCLIPPED(k, kDam, n);
    }
  };
  double worst_uniform = 0.0, lowest = 1e30, highest = -1e30;
  run_model(
      dir, *run,
      [&](const kv::ModelState& st) {
        balance.after_step(st);
        const double dt = st.MODEL_TIME_SECONDS - seconds;
        for (int n = 1; n <= 2; ++n) {
          double out = 0.0;
          for (int k = st.KT(1); k <= st.BOTTOM_LAYER(kDam); ++k)
            out += st.QOUT_LAYER(k, 1) * dam[n][static_cast<std::size_t>(k)];
          in_out[n] += (st.QIN(1) * st.CIN(n, 1) - out) * dt;
        }
        remember(st);
        for (int i = st.CUS(1); i <= st.BR_DOWNSTREAM_SEGMENT(1); ++i)
          for (int k = st.KT(1); k <= st.BOTTOM_LAYER(i); ++k) {
            worst_uniform = std::max(worst_uniform, std::fabs(st.CONSTITUENT_CONC_NEW(k, i, 1) - 60.0));
            lowest = std::min(lowest, st.CONSTITUENT_CONC_NEW(k, i, 2));
            highest = std::max(highest, st.CONSTITUENT_CONC_NEW(k, i, 2));
          }
      },
      [&](const kv::ModelState& st) {
        remember(st);
        for (int n = 1; n <= 2; ++n) start_mass[n] = st.MASS_BALANCE_TEMPORAL(n, 1);
      });
  ASSERT_EQ(s.ACTIVE_CONSTITUENT_COUNT, 2);
  ASSERT_TRUE(s.MASS_BALANCE_ON(1));
  // The first day in steps of 600 s, the second in steps of up to 3600 s.
  EXPECT_GT(balance.steps(), 144);
  EXPECT_LT(balance.worst(), 64.0);
  for (int n = 1; n <= 2; ++n) {
    SCOPED_TRACE(n);
    // The booked mass is the start mass and the flows' (to the round-off of
    // the sums, 1e-14 of it), so the mass in the branch is that too.
    EXPECT_NEAR(s.MASS_BALANCE_TEMPORAL(n, 1), start_mass[n] + in_out[n], 1e-13 * start_mass[n]);
  }
  // The generic constituent's inflow of 5 g/m^3 brought in more than a tenth
  // of its start mass: the closure is not that of a standing field.
  EXPECT_GT(in_out[2], 0.1 * start_mass[2]);
  if (c.bounded) {
    // The columns keep their volumes to the round-off of the surface
    // solution (see the uniform temperature runs): within 1e-9 of 60.
    EXPECT_LT(worst_uniform, 1e-8 * 60.0);
    EXPECT_GE(lowest, 1.0 - 1e-9);
    EXPECT_LE(highest, 5.0 + 1e-9);
    EXPECT_GT(highest, 1.5);  // the inflow reached the water
  }
  EXPECT_FALSE(dir.exists("kv.err"));
}

INSTANTIATE_TEST_SUITE_P(Schemes, TracerRuns,
                         testing::Values(TracerCase{"as_the_example", {}, false},
                                         TracerCase{"explicit_upwind",
                                                    {{"WB1     ULTIMATE    0.55", "WB1       UPWIND     0.0"},
                                                     {"WB1           ON      ON      ON     OFF      ON     OFF",
                                                      "WB1           ON      ON      ON     OFF     OFF     OFF"}},
                                                    true}),
                         [](const auto& p) { return std::string(p.param.name); });

// A front in a channel of single cells: the shallow basin with 2 m^3/s
// entering at its head (at the water's 10 deg C) and leaving through the
// outlet at its last segment, the generic constituent at 1 g/m^3 in the
// water and 5 g/m^3 in the inflow. The flow is one-dimensional: under the
// third-order scheme with its limiter and the vertical advection explicit
// (no column has a second cell) every value stays between 1 and 5, while the
// front travels some 4 km of the 5.5 km channel in two days (0.025 m/s); the
// mass balance closes as in the reservoir.
TEST(ChannelTracerRuns, TheLimiterKeepsAFrontWithinItsBounds) {
  kvtest::ModelDir dir("tracer_front");
  write_shallow_basin(dir, {.generic = 1, .computed = {"GEN1"}, .initial = {{"GEN1", 1.0}}, .inflow = {{"GEN1", 5.0}}},
                      "    10.0",
                      {{"INPUTS     WINDC    QINC   QOUTC   HEATC\nWB1          OFF     OFF     OFF     OFF",
                        "INPUTS     WINDC    QINC   QOUTC   HEATC\nWB1          OFF      ON      ON     OFF"},
                       {"WB1           ON      ON     OFF     OFF     OFF     OFF",
                        "WB1           ON      ON      ON     OFF     OFF     OFF"},
                       {"WB1     ULTIMATE    0.55", "WB1     ULTIMATE     0.0"}});
  dir.write("inflow.npt", kvtest::input_file("    JDAY     QIN", {{100.0, 2.0}, {110.0, 2.0}}));
  dir.write("inflow_temp.npt", kvtest::input_file("    JDAY     TIN", {{100.0, 10.0}, {110.0, 10.0}}));
  dir.write("outflow.npt", kvtest::input_file("    JDAY    QSTR", {{100.0, 2.0}, {110.0, 2.0}}));
  auto run = std::make_unique<kv::Run>();
  MassBalanceCheck balance(*run);
  double lowest = 1e30, highest = -1e30, fastest = 0.0;
  int reached = 0;  // the last segment the front has raised above 3 g/m^3
  run_model(dir, *run, [&](const kv::ModelState& st) {
    balance.after_step(st);
    const int kt = st.KT(1);
    for (int i = st.CUS(1); i <= st.BR_DOWNSTREAM_SEGMENT(1); ++i) {
      ASSERT_EQ(st.BOTTOM_LAYER(i), kt);
      const double c = st.CONSTITUENT_CONC_NEW(kt, i, 2);
      lowest = std::min(lowest, c);
      highest = std::max(highest, c);
      if (c > 3.0) reached = std::max(reached, i);
      fastest = std::max(fastest, std::fabs(st.HORIZONTAL_VELOCITY(kt, i)));
    }
  });
  EXPECT_NEAR(fastest, 2.0 / (40.0 * kShallowDepth), 0.005);
  EXPECT_GE(lowest, 1.0 - 1e-12);
  EXPECT_LE(highest, 5.0 + 1e-12);
  EXPECT_GT(reached, 10);
  EXPECT_LT(reached, 23);
  EXPECT_LT(balance.worst(), 64.0);
  EXPECT_FALSE(dir.exists("kv.err"));
}

// ---- decay in a closed basin ---------------------------------------------------

// The still copy of the example reservoir (no inflow, outflow, wind, surface
// exchange or evaporation), its water at 25 deg C, with three generic
// constituents at 1 g/m^3: the first decays at 0.5 per day (theta 0: the
// rate as given), the second at the same rate with theta 1.05 (at 25 deg C
// 1.05^5 = 1.2762815625 times faster), the third at 0.8 g/m^3 per day of
// zero order. Two days, the kinetics updated every `interval` steps.
class DecayRuns : public testing::TestWithParam<int> {};

TEST_P(DecayRuns, GenericConstituentsDecayStepByStepAsTheirSourcesSay) {
  const int interval = GetParam();
  kvtest::ModelDir dir("decay_" + std::to_string(interval));
  dir.copy_example("reservoir");
  kvtest::make_quality_model(
      dir, {.generic = 3,
            .update_interval = interval,
            .computed = {"GEN1", "GEN2", "GEN3"},
            .initial = {{"GEN1", 1.0}, {"GEN2", 1.0}, {"GEN3", 1.0}},
            .group_cards = {{"GENERIC    THETA    ZERO   FIRST  SETTLE",
                             {"GEN1         0.0     0.0     0.5     0.0", "GEN2        1.05     0.0     0.5     0.0",
                              "GEN3         0.0     0.8     0.0     0.0"}}}});
  Edits edits = kvtest::still_reservoir_edits();
  edits.insert(edits.end(),
               {{kExampleDays, kTwoDays}, {"WB1         -1.0     0.0   FRESH", "WB1         25.0     0.0   FRESH"}});
  dir.edit("kv_con.npt", edits);

  // The law, step by step: on an update step the source of each cell is
  // -k C (or -k0) at the step's start, and every step adds dt times the
  // source of the last update.
  const double k1 = 0.5 / 86400.0, k2 = k1 * 1.2762815625, k0 = 0.8 / 86400.0;
  double c1 = 1.0, c2 = 1.0, c3 = 1.0, s1 = 0.0, s2 = 0.0;
  auto run = std::make_unique<kv::Run>();
  const kv::ModelState& s = run->state;
  int steps = 0, negative_steps = 0;
  double seconds = 0.0, worst_cell = 0.0, worst_mean = 0.0;
  run_model(
      dir, *run,
      [&](const kv::ModelState& st) {
        const double dt = st.MODEL_TIME_SECONDS - seconds;
        seconds = st.MODEL_TIME_SECONDS;
        if (steps % interval == 0) {
          s1 = -k1 * c1;
          s2 = -k2 * c2;
        }
        ++steps;
        c1 += s1 * dt;
        c2 += s2 * dt;
        c3 -= k0 * dt;
        if (c3 < 0.0) ++negative_steps;
        double volume = 0.0, mass[3] = {0.0, 0.0, 0.0};
        for (int i = st.CUS(1); i <= st.BR_DOWNSTREAM_SEGMENT(1); ++i)
          for (int k = st.KT(1); k <= st.BOTTOM_LAYER(i); ++k) {
            const double v = st.SEGMENT_LENGTH(i) * (k == st.KT(1) ? st.SEGMENT_WORK_D(i) : st.CELL_AREA(k, i));
            volume += v;
            for (int n = 0; n < 3; ++n) {
              const double c = st.CONSTITUENT_CONC_UNCLIPPED(k, i, 2 + n);
              mass[n] += c * v;
              worst_cell = std::max(worst_cell, std::fabs(c - (n == 0 ? c1 : n == 1 ? c2 : c3)));
            }
            // The clipped level the kinetics read: the unclipped one, or 0.
            ASSERT_EQ(st.CONSTITUENT_CONC(k, i, 4), std::max(0.0, st.CONSTITUENT_CONC_UNCLIPPED(k, i, 4)));
            ASSERT_EQ(st.CONSTITUENT_CONC(k, i, 2), st.CONSTITUENT_CONC_UNCLIPPED(k, i, 2));
          }
        worst_mean = std::max({worst_mean, std::fabs(mass[0] / volume - c1), std::fabs(mass[1] / volume - c2),
                               std::fabs(mass[2] / volume - c3)});
      },
      [&](const kv::ModelState& st) { seconds = st.MODEL_TIME_SECONDS; });
  ASSERT_EQ(s.ACTIVE_CONSTITUENT_COUNT, 3);
  EXPECT_GT(steps, 144);
  // The mean concentration of the basin (its mass over its volume) follows
  // the law to round-off: that of the implicit vertical solve, which grows
  // with its diagonal (up to 3e6 here: the densities of the uniform water
  // differ by round-off, and a column unstable by that much mixes at the
  // convective diffusivity, 1000 m^2/s), so some 1e-11 over the run. Each
  // cell follows it to the round-off of the still water: the surface
  // solution on elevations near 125 m leaves flows of round-off size that
  // keep a uniform field uniform only within some 1e-8 (see the uniform
  // temperature runs). A missed or repeated source would show at k dt C, above
  // 1e-3.
  EXPECT_LT(worst_mean, 1e-10);
  EXPECT_LT(worst_cell, 1e-7);
  // Two days at 0.5 and 0.64 per day leave about e^-1 and e^-1.28; the zero
  // order went below 0 after a day and a quarter.
  EXPECT_NEAR(c1, std::exp(-1.0), 0.01);
  EXPECT_NEAR(c2, std::exp(-1.2762815625), 0.01);
  EXPECT_NEAR(c3, 1.0 - 1.6, 1e-4);
  EXPECT_GT(negative_steps, 10);
  EXPECT_FALSE(dir.exists("kv.err"));
}

INSTANTIATE_TEST_SUITE_P(UpdateIntervals, DecayRuns, testing::Values(1, 3),
                         [](const auto& p) { return "every_" + std::to_string(p.param) + "_steps"; });

// ---- nutrient closure -------------------------------------------------------------

// The example reservoir closed (no inflow or outflow, no evaporation; wind
// and surface heat on, so that the water moves, mixes and the algae see the
// sun) with its nutrients, organic matter, one algal group and dissolved
// oxygen computed: no epiphyton, the sediment off, nothing settling and
// nothing released from the bed, the algae at the organic matter's
// phosphorus (0.005) and nitrogen (0.08) fractions, the oxygen well above the
// anoxic limit (checked), no nitrate uptake by the bed and an algal nitrogen
// half-saturation above 0. Then the phosphorus of the basin (PO4 and the
// phosphorus of organic matter and algae) and its nitrogen (NH4, NO3 and
// the organic and algal nitrogen) stay what they were; its silica (DSi,
// PBSi and the algae's at 0.18) too when the algae neither respire nor
// excrete (the silica of those goes to no pool).
struct ClosureCase {
  const char* name;
  const char* algal_rates;    // growth, respiration, excretion, mortality, settling (0), half-saturations, light
  const char* stoichiometry;  // with the ammonium preference option and its half-saturation
  bool silica_closes;
  friend void PrintTo(const ClosureCase& c, std::ostream* os) { *os << c.name; }
};

class ClosureRuns : public testing::TestWithParam<ClosureCase> {};

TEST_P(ClosureRuns, PhosphorusNitrogenAndSilicaOfAClosedBasinStay) {
  const ClosureCase& c = GetParam();
  kvtest::ModelDir dir(std::string("closure_") + c.name);
  dir.copy_example("reservoir");
  kvtest::make_quality_model(
      dir, {.algae = 1,
            .computed = {"PO4", "NH4", "NO3", "DSI", "PBSI", "LDOM", "RDOM", "LPOM", "RPOM", "ALG1", "DO"},
            .initial = {{"PO4", 0.05}, {"NH4", 0.1}, {"PBSI", 0.5}, {"ALG1", 1.0}},
            .group_cards = {{"ALG RATE  GROWTH    RESP    EXCR    MORT  SETTLE    HS P    HS N   HS SI   LIGHT",
                             {std::string("ALG1    ") + c.algal_rates}},
                            {"ALG STOI       P       N       C      SI    CHLA     POM   NH4PR   NH4HS",
                             {std::string("ALG1    ") + c.stoichiometry}}}});
  dir.edit("kv_con.npt", {{kExampleDays, kTwoDays},
                          {"INPUTS     WINDC    QINC   QOUTC   HEATC\nWB1           ON      ON      ON      ON",
                           "INPUTS     WINDC    QINC   QOUTC   HEATC\nWB1           ON     OFF     OFF      ON"},
                          {kCalculate, "WB1           ON      ON     OFF     OFF     OFF     OFF"},
                          {"SCR           ON       1", "SCR          OFF       1"},
                          {"WB1         0.08   0.001    0.01     0.5", "WB1         0.08   0.001    0.01     0.0"},
                          {"WB1        0.001     0.0\n", "WB1          0.0     0.0\n"},
                          {"WB1        0.001    0.12", "WB1          0.0    0.12"},
                          {"WB1          0.1     1.0     0.3     0.0", "WB1          0.0     0.0     0.3     0.0"}});

  struct Totals {
    double p = 0.0, n = 0.0, si = 0.0, algae = 0.0;  // g
  };
  auto totals = [](const kv::ModelState& st) {
    Totals t;
    for (int i = st.CUS(1); i <= st.BR_DOWNSTREAM_SEGMENT(1); ++i)
      for (int k = st.KT(1); k <= st.BOTTOM_LAYER(i); ++k) {
        const double v = st.SEGMENT_LENGTH(i) * (k == st.KT(1) ? st.SEGMENT_WORK_D(i) : st.CELL_AREA(k, i));
        auto conc = [&](kv::integer n) { return st.CONSTITUENT_CONC_NEW(k, i, n); };
        const double organic = conc(st.LDOM_INDEX) + conc(st.RDOM_INDEX) + conc(st.LPOM_INDEX) + conc(st.RPOM_INDEX);
        const double a = conc(st.ALGAE_FIRST_INDEX);
        t.p += v * (conc(st.PO4_INDEX) + 0.005 * (organic + a));
        t.n += v * (conc(st.NH4_INDEX) + conc(st.NO3_INDEX) + 0.08 * (organic + a));
        t.si += v * (conc(st.DSI_INDEX) + conc(st.PBSI_INDEX) + 0.18 * a);
        t.algae += v * a;
      }
    return t;
  };
  auto run = std::make_unique<kv::Run>();
  Totals start, last;
  double worst_p = 0.0, worst_n = 0.0, worst_si = 0.0, least_oxygen = 1e30;
  run_model(
      dir, *run,
      [&](const kv::ModelState& st) {
        const Totals now = totals(st);
        const double diagonal = largest_diagonal(*run);
        worst_p = std::max(worst_p, round_off_units(now.p - last.p, now.p, diagonal));
        worst_n = std::max(worst_n, round_off_units(now.n - last.n, now.n, diagonal));
        worst_si = std::max(worst_si, round_off_units(now.si - last.si, now.si, diagonal));
        last = now;
        for (int i = st.CUS(1); i <= st.BR_DOWNSTREAM_SEGMENT(1); ++i)
          for (int k = st.KT(1); k <= st.BOTTOM_LAYER(i); ++k) least_oxygen = std::min(least_oxygen, st.DO(k, i));
      },
      [&](const kv::ModelState& st) { start = last = totals(st); });
  const kv::ModelState& s = run->state;
  ASSERT_EQ(s.ACTIVE_CONSTITUENT_COUNT, 11);
  EXPECT_GT(least_oxygen, s.OXYGEN_LIMIT);
  // Each step keeps the totals to the round-off of its sums and of its
  // implicit vertical solve (see the mass balance above).
  EXPECT_LT(worst_p, 64.0);
  EXPECT_LT(worst_n, 64.0);
  if (c.silica_closes) {
    EXPECT_LT(worst_si, 64.0);
  }
  // The exchanges were not small: the algae changed by more than 5 %.
  EXPECT_GT(std::fabs(last.algae - start.algae), 0.05 * start.algae);
  EXPECT_FALSE(dir.exists("kv.err"));
}

INSTANTIATE_TEST_SUITE_P(
    Conditions, ClosureRuns,
    testing::Values(ClosureCase{"proportional_preference",
                                "     2.0    0.04    0.04     0.1     0.0   0.003   0.014     0.0   100.0",
                                "   0.005    0.08    0.45    0.18    65.0     0.8       1   0.001", false},
                    ClosureCase{"half_saturation_preference_without_respiration",
                                "     2.0     0.0     0.0     0.1     0.0   0.003   0.014    0.01   100.0",
                                "   0.005    0.08    0.45    0.18    65.0     0.8       2    0.01", true}),
    [](const auto& p) { return std::string(p.param.name); });

// ---- settling -------------------------------------------------------------------

// A suspended-solids group settling at 1 m/day in the shallow basin: each
// single-cell column loses w C / h a second, so C_n = C_0 prod (1 - w dt / h).
TEST(SettlingRuns, ASingleLayerColumnSettlesGeometrically) {
  kvtest::ModelDir dir("settling_column");
  write_shallow_basin(dir, {.solids = 1, .computed = {"SS1"}, .initial = {{"SS1", 80.0}}}, "    10.0", {});
  const double w = 1.0 / 86400.0;
  double expected = 80.0, seconds = 0.0, worst = 0.0;
  int steps = 0;
  auto run = std::make_unique<kv::Run>();
  run_model(
      dir, *run,
      [&](const kv::ModelState& st) {
        ++steps;
        expected *= 1.0 - w * (st.MODEL_TIME_SECONDS - seconds) / kShallowDepth;
        seconds = st.MODEL_TIME_SECONDS;
        for (int i = st.CUS(1); i <= st.BR_DOWNSTREAM_SEGMENT(1); ++i) {
          ASSERT_EQ(st.BOTTOM_LAYER(i), st.KT(1));
          worst = std::max(worst, std::fabs(st.SUSPENDED_SOLIDS(st.KT(1), i, 1) - expected));
        }
      },
      [&](const kv::ModelState& st) { seconds = st.MODEL_TIME_SECONDS; });
  EXPECT_GT(steps, 144);
  // Two days at 0.5 per day: about 80 e^-1.
  EXPECT_NEAR(expected, 80.0 * std::exp(-1.0), 0.2);
  EXPECT_LT(worst, 1e-12 * 80.0);
  EXPECT_FALSE(dir.exists("kv.err"));
}

// Two suspended-solids groups settling at 0.5 and 2 m/day in the still
// copy of the example reservoir, whose banks slope (each layer narrower than
// the one above): every step each cell passes w C through its own width to
// the cell below, which takes in w C of the cell above through its own,
// narrower, width; the rest comes to rest on the ledge of bank between them,
// and the bottom cell passes all of its settling to the bed. The settling
// out of every cell less the settling into it, summed over the basin and the
// run, is what the groups lost.
TEST(SettlingRuns, InAClosedBasinTheSettlingOutLessInIsTheLossOfMass) {
  kvtest::ModelDir dir("settling_basin");
  dir.copy_example("reservoir");
  kvtest::make_quality_model(dir, {.solids = 2,
                                   .computed = {"SS1", "SS2"},
                                   .initial = {{"SS1", 30.0}, {"SS2", 12.0}},
                                   .group_cards = {{"SS SETL   SETTLE", {"SETTLE       0.5     2.0"}}}});
  Edits edits = kvtest::still_reservoir_edits();
  edits.insert(edits.end(), {{kExampleDays, kTwoDays},
                             {"WB1           ON      ON     OFF     OFF     OFF     OFF",
                              "WB1           ON      ON      ON     OFF     OFF     OFF"}});
  dir.edit("kv_con.npt", edits);

  const double w[3] = {0.0, 0.5 / 86400.0, 2.0 / 86400.0};
  auto run = std::make_unique<kv::Run>();
  const kv::ModelState& s = run->state;
  MassBalanceCheck balance(*run);
  std::vector<double> before;  // the concentrations the step's kinetics read
  double seconds = 0.0, start_mass = 0.0, settled = 0.0;
  auto mass = [](const kv::ModelState& st) {
    double m = 0.0;
    for (int i = st.CUS(1); i <= st.BR_DOWNSTREAM_SEGMENT(1); ++i)
      for (int k = st.KT(1); k <= st.BOTTOM_LAYER(i); ++k)
        for (int g = 1; g <= 2; ++g)
          m += st.SUSPENDED_SOLIDS(k, i, g) * st.SEGMENT_LENGTH(i) *
               (k == st.KT(1) ? st.SEGMENT_WORK_D(i) : st.CELL_AREA(k, i));
    return m;
  };
  auto remember = [&](const kv::ModelState& st) {
    seconds = st.MODEL_TIME_SECONDS;
    before.assign(st.SUSPENDED_SOLIDS.data(), st.SUSPENDED_SOLIDS.data() + st.SUSPENDED_SOLIDS.size());
  };
  run_model(
      dir, *run,
      [&](const kv::ModelState& st) {
        balance.after_step(st);
        const double dt = st.MODEL_TIME_SECONDS - seconds;
        const kv::ArrayRef<kv::real, 3> c(before.data(), st.SUSPENDED_SOLIDS.extents());
        for (int i = st.CUS(1); i <= st.BR_DOWNSTREAM_SEGMENT(1); ++i) {
          const int kt = st.KT(1);
          for (int g = 1; g <= 2; ++g) {
            double out_less_in = w[g] * c(kt, i, g) * st.WIDTH(st.SEGMENT_SURFACE_LAYER(i), i);
            for (int k = kt + 1; k <= st.BOTTOM_LAYER(i); ++k)
              out_less_in += w[g] * (c(k, i, g) - c(k - 1, i, g)) * st.WIDTH(k, i);
            settled += out_less_in * st.SEGMENT_LENGTH(i) * dt;
          }
        }
        remember(st);
      },
      [&](const kv::ModelState& st) {
        remember(st);
        start_mass = mass(st);
      });
  ASSERT_EQ(s.ACTIVE_CONSTITUENT_COUNT, 2);
  EXPECT_LT(balance.worst(), 64.0);
  // Two days at these velocities in water 10-25 m deep: some tenth lost.
  EXPECT_GT(settled, 0.05 * start_mass);
  EXPECT_NEAR(start_mass - mass(s), settled, 1e-12 * start_mass);
  EXPECT_FALSE(dir.exists("kv.err"));
}

// ---- growth and reaeration in single-cell columns --------------------------------

// Meteorology of two days with the short-wave radiation read: 300 W/m^2,
// which the model holds at 0.94 of the file's value, 282 W/m^2, day and night.
std::string steady_sunshine() {
  return kvtest::input_file("    JDAY    TAIR    TDEW    WIND     PHI   CLOUD     SRO",
                            {{100.0, 20.0, 10.0, 3.0, 0.0, 0.0, 300.0}, {110.0, 20.0, 10.0, 3.0, 0.0, 0.0, 300.0}});
}
const std::string kHeatCard = "WB1           ET     OFF     OFF      ON     OFF     9.2    0.46     2.0    10.0";
const std::string kSolarFromFile = "WB1           ET      ON     OFF      ON     OFF     9.2    0.46     2.0    10.0";

// The logistic limbs of a temperature multiplier at T: rising through k1 at
// t1 and k2 at t2, falling through k3 at t3 and k4 at t4.
double rising_limb(double t, double t1, double t2, double k1, double k2) {
  const double gamma = std::log(k2 * (1.0 - k1) / (k1 * (1.0 - k2))) / (t2 - t1);
  const double e = std::exp(gamma * (t - t1));
  return k1 * e / (1.0 + k1 * e - k1);
}
double falling_limb(double t, double t3, double t4, double k3, double k4) {
  const double gamma = std::log(k3 * (1.0 - k4) / (k4 * (1.0 - k3))) / (t4 - t3);
  const double e = std::exp(gamma * (t4 - t));
  return k4 * e / (1.0 + k4 * e - k4);
}

// One algal group in the shallow basin under the steady sun at its
// saturating intensity (282 W/m^2, nothing absorbed at the surface), in clear
// water (no extinction of water, algae or particles: the light limit is that
// of the light function as extinction tends to 0, at its top), every
// half-saturation 0, no respiration, excretion, mortality or settling, and
// nutrients enough that their cap never binds: every step the algae of a
// column grow by mu f(T) dt, so A_n = A_0 prod (1 + mu f(T) dt), mu = 2 per
// day, f(T) the product of the limbs rising through 0.1 at 5 and 0.98 at
// 25 deg C and falling through 0.99 at 30 and 0.1 at 35 deg C at the
// column's temperature of the step. The surface exchange is on (the sun is
// read only then): the water, at 20 deg C at the start, warms.
TEST(AlgaeRuns, AnUnlimitedGroupGrowsExponentially) {
  kvtest::ModelDir dir("algal_growth");
  write_shallow_basin(
      dir,
      {.algae = 1,
       .computed = {"PO4", "NH4", "NO3", "ALG1"},
       .initial = {{"PO4", 1.0}, {"NH4", 1.0}, {"NO3", 1.0}, {"ALG1", 0.1}},
       .group_cards = {{"ALG EXT    EXALG", {"EXALG        0.0"}},
                       {"ALG RATE  GROWTH    RESP    EXCR    MORT  SETTLE    HS P    HS N   HS SI   LIGHT",
                        {"ALG1         2.0     0.0     0.0     0.0     0.0     0.0     0.0     0.0   282.0"}},
                       {"ALG TEMP      T1      T2      T3      T4      K1      K2      K3      K4",
                        {"ALG1         5.0    25.0    30.0    35.0     0.1    0.98    0.99     0.1"}}}},
      "    20.0",
      {{"INPUTS     WINDC    QINC   QOUTC   HEATC\nWB1          OFF     OFF     OFF     OFF",
        "INPUTS     WINDC    QINC   QOUTC   HEATC\nWB1          OFF     OFF     OFF      ON"},
       {kHeatCard, kSolarFromFile},
       {"WB1         0.45    0.01     0.1    0.45     OFF     OFF",
        "WB1          0.0    0.01     0.0     0.0     OFF     OFF"}});
  dir.write("met.npt", steady_sunshine());
  auto f = [](double t) { return rising_limb(t, 5.0, 25.0, 0.1, 0.98) * falling_limb(t, 30.0, 35.0, 0.99, 0.1); };
  ASSERT_NEAR(f(20.0), 0.91448, 1e-5);
  const double mu = 2.0 / 86400.0;
  std::vector<double> expected(25, 0.1);
  double seconds = 0.0, worst = 0.0, warmest = 0.0;
  auto run = std::make_unique<kv::Run>();
  run_model(
      dir, *run,
      [&](const kv::ModelState& st) {
        const double dt = st.MODEL_TIME_SECONDS - seconds;
        seconds = st.MODEL_TIME_SECONDS;
        const int kt = st.KT(1);
        for (int i = st.CUS(1); i <= st.BR_DOWNSTREAM_SEGMENT(1); ++i) {
          double& a = expected[static_cast<std::size_t>(i)];
          a *= 1.0 + mu * f(st.T2(kt, i)) * dt;
          worst = std::max(worst, std::fabs(st.ALGAE(kt, i, 1) / a - 1.0));
          warmest = std::max(warmest, st.T2(kt, i));
        }
      },
      [&](const kv::ModelState& st) { seconds = st.MODEL_TIME_SECONDS; });
  // Two days at some 1.8 per day: more than 30 times.
  EXPECT_GT(expected[12], 3.0);
  EXPECT_GT(warmest, 20.5);
  EXPECT_LT(worst, 1e-12);
  EXPECT_FALSE(dir.exists("kv.err"));
}

// Dissolved oxygen alone in the shallow basin at 20 deg C, at 4 g/m^3 under
// saturation: no algae, organic matter, ammonium or sediment, and no
// sediment oxygen demand, so that only the surface exchanges it. The lake
// equation of the user's coefficients gives 1.2 m/day whatever the wind, K =
// 1.2 / 86400 m/s at 20 deg C; each column's surface is as wide as its cell
// is deep times that width (W / A = 1 / h), so C_n = Cs + (C_0 - Cs)
// prod (1 - K dt / h), Cs = exp(7.7117 - 1.31403 ln(20 + 45.93)) P, P the
// pressure factor of the surface at 102 m, (1 - 102 x 2.257336343115124e-5)^5.25.
TEST(ReaerationRuns, ASingleCellColumnRelaxesToSaturation) {
  kvtest::ModelDir dir("reaeration");
  write_shallow_basin(dir, {.computed = {"DO"}, .initial = {{"DO", 4.0}}}, "    20.0",
                      {{"WB1         LAKE       6     0.0     0.0     0.0     0.0",
                        "WB1         LAKE      14     1.2     0.0     1.0     0.0"},
                       {"SOD          0.0     0.6     0.6     0.6     0.6     0.6     0.6     0.6     0.6\n"
                        "SOD          0.6     0.6     0.6     0.6     0.6     0.6     0.6     0.6     0.6\n"
                        "SOD          0.6     0.6     0.6     0.6     0.6     0.0",
                        "SOD          0.0     0.0     0.0     0.0     0.0     0.0     0.0     0.0     0.0\n"
                        "SOD          0.0     0.0     0.0     0.0     0.0     0.0     0.0     0.0     0.0\n"
                        "SOD          0.0     0.0     0.0     0.0     0.0     0.0"}});
  const double k = 1.2 / 86400.0;
  const double cs =
      std::exp(7.7117 - 1.31403 * std::log(20.0 + 45.93)) * std::pow(1.0 - 102.0 * 2.257336343115124e-5, 5.25);
  double product = 1.0, seconds = 0.0, worst = 0.0, last = 0.0;
  auto run = std::make_unique<kv::Run>();
  run_model(
      dir, *run,
      [&](const kv::ModelState& st) {
        product *= 1.0 - k * (st.MODEL_TIME_SECONDS - seconds) / kShallowDepth;
        seconds = st.MODEL_TIME_SECONDS;
        const double expected = cs + (4.0 - cs) * product;
        for (int i = st.CUS(1); i <= st.BR_DOWNSTREAM_SEGMENT(1); ++i) {
          last = st.DO(st.KT(1), i);
          worst = std::max(worst, std::fabs(last - expected));
        }
      },
      [&](const kv::ModelState& st) { seconds = st.MODEL_TIME_SECONDS; });
  // Fresh water at sea level and 20 deg C holds 9.09 g/m^3, at 102 m 1.2 %
  // less; two days at 0.6 per day close 70 % of the deficit.
  EXPECT_NEAR(cs, 9.09 * 0.988, 0.02);
  EXPECT_GT(last, 7.0);
  EXPECT_LT(worst, 1e-12 * cs);
  EXPECT_FALSE(dir.exists("kv.err"));
}

// ---- the whole water-quality model -------------------------------------------------

// The example reservoir as it stands (inflow, outlet, wind, surface heat,
// evaporation) with every constituent computed: one generic constituent
// (decaying and settling), one suspended-solids group, one CBOD group, one
// algal group and one epiphyton group, the organic sediment, the carbonate
// equilibrium, every derived constituent and every kinetic flux, the inflow
// carrying every constituent; two days. Every value stays finite, the
// concentrations the kinetics read never fall below 0 (a negative new value
// stays in the unclipped level only), the sediment neither, and the mass
// balance of every constituent closes in every step.
TEST(FullQualityRun, TheExampleReservoirWithEveryConstituentStaysFiniteAndClosesItsBalances) {
  kvtest::ModelDir dir("full_quality");
  dir.copy_example("reservoir");
  kvtest::QualityModel m{
      .generic = 1,
      .solids = 1,
      .algae = 1,
      .epiphyton = 1,
      .cbod = 1,
      .computed = {"*"},
      .initial = {{"GEN1", 1.0}, {"SS1", 5.0}, {"CBOD1", 2.0}, {"ALG1", 0.5}, {"PBSI", 0.3}},
      .derived = {"*"},
      .group_cards = {{"GENERIC    THETA    ZERO   FIRST  SETTLE", {"GEN1        1.02     0.0     0.1     0.5"}}}};
  for (const std::string& n : kvtest::axis_names(m)) m.inflow[n] = 0.5;
  m.inflow["TDS"] = 80.0, m.inflow["DO"] = 10.0, m.inflow["TIC"] = 12.0, m.inflow["ALK"] = 50.0;
  m.inflow["DSI"] = 4.0, m.inflow["SS1"] = 10.0, m.inflow["PO4"] = 0.02, m.inflow["NH4"] = 0.05;
  for (int f = 1; f <= 73; ++f) m.fluxes.push_back(f);
  kvtest::make_quality_model(dir, m);
  dir.edit("kv_con.npt", {{kExampleDays, kTwoDays},
                          {kCalculate, "WB1           ON      ON      ON     OFF      ON     OFF"},
                          {"SCR           ON       1", "SCR          OFF       1"},
                          {"EPI INIT     WB1\nEPI1         0.0", "EPI INIT     WB1\nEPI1         5.0"},
                          {"WB1          OFF     OFF     0.0     0.1     1.0     1.0",
                           "WB1           ON     OFF     2.0     0.1     1.0     1.0"},
                          // A grid output after the run's end: the flux sums are formed.
                          {"GRD          OFF       0", "GRD        ASCII       1"},
                          {"Grid dates\nDATES", "Grid dates\nDATES     9999.0"},
                          {"Grid frequencies (days)\nFREQ", "Grid frequencies (days)\nFREQ         1.0"}});

  auto run = std::make_unique<kv::Run>();
  MassBalanceCheck balance(*run);
  bool finite = true, clipped = true;
  double lowest_kept = 0.0, lowest_sediment = 0.0;
  run_model(dir, *run, [&](const kv::ModelState& st) {
    balance.after_step(st);
    for (int i = st.CUS(1); i <= st.BR_DOWNSTREAM_SEGMENT(1); ++i)
      for (int k = st.KT(1); k <= st.BOTTOM_LAYER(i); ++k) {
        for (int n = 1; n <= st.ACTIVE_CONSTITUENT_COUNT; ++n) {
          const int c = st.ACTIVE_CONSTITUENT_LIST(n);
          const double kept = st.CONSTITUENT_CONC(k, i, c), unclipped = st.CONSTITUENT_CONC_UNCLIPPED(k, i, c);
          finite =
              finite && std::isfinite(kept) && std::isfinite(unclipped) && std::isfinite(st.CONSTITUENT_SS(k, i, c));
          clipped = clipped && kept == std::max(0.0, unclipped);
          lowest_kept = std::min(lowest_kept, kept);
        }
        for (int d = 1; d <= st.DERIVED_CONSTITUENT_COUNT; ++d)
          finite = finite && std::isfinite(st.DERIVED_CONC(k, i, d));
        finite = finite && std::isfinite(st.EPIPHYTON_CONC(k, i, 1)) && std::isfinite(st.SEDIMENT_CONC(k, i));
        lowest_sediment = std::min(lowest_sediment, st.SEDIMENT_CONC(k, i));
      }
  });
  const kv::ModelState& s = run->state;
  // The flux sums add up every step: a value that was not finite would still show.
  for (const double sum : s.KINETIC_FLUX_SUM) finite = finite && std::isfinite(sum);
  ASSERT_EQ(s.ACTIVE_CONSTITUENT_COUNT, s.CONSTITUENT_COUNT);
  ASSERT_EQ(s.CONSTITUENT_COUNT, 18);
  ASSERT_TRUE(s.SEDIMENT_ON(1) && s.EPIPHYTON_GROUP_FLAG(1, 1) && s.CARBON_EQUILIBRIUM_ON(1) && s.DERIVED_ON);
  ASSERT_TRUE(s.GRID_TEXT_ON(1));
  EXPECT_GT(balance.steps(), 144);
  EXPECT_TRUE(finite);
  EXPECT_TRUE(clipped);
  EXPECT_EQ(lowest_kept, 0.0);
  EXPECT_EQ(lowest_sediment, 0.0);
  EXPECT_LT(balance.worst(), 64.0);
  EXPECT_FALSE(dir.exists("kv.err"));
}

}  // namespace
