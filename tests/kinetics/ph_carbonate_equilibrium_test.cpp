// pH and the carbonate forms: against an independent solution of the same
// alkalinity balance (bisection to round-off) from a cold and a warm start,
// against textbook values (pure water, pure carbon dioxide solutions, an
// alkalinity and inorganic-carbon pair, the bicarbonate point at three
// temperatures), the window of the stepped search, a stored pH near the root,
// temperatures that change a little from cell to cell, and the ionic strength
// a waterbody that is neither fresh nor salt takes from the cell before.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "kinetics/kinetics.hpp"
#include "kinetics/kinetics_grid.hpp"

namespace {

// The constants of a cell as the method defines them: activity coefficients
// of singly and doubly charged ions and of neutral solutes from the ionic
// strength, the temperature laws of Kw, K1 and K2 in activities.
struct Constants {
  double g0, g1, g2, kw, k1, k2;
};

Constants constants_at(double t, double ionic) {
  const double r = std::sqrt(ionic);
  Constants c{};
  c.g0 = std::pow(10.0, 0.0755 * ionic);
  c.g1 = std::pow(10.0, 0.004745694 + 0.04160762 * ionic - 0.5085 * r / (1.0 + 1.3124 * r) -
                            0.009284843 * ionic * ionic);
  c.g2 = std::pow(10.0, 0.01205665 + 0.09715745 * ionic - 2.034 * r / (1.0 + 1.4765 * r) -
                            0.02067746 * ionic * ionic);
  const double tk = t + 273.15;
  c.kw = std::pow(10.0, 35.3944 - 5242.39 / tk - 0.00835 * tk - 11.8261 * std::log10(tk));
  c.k1 = std::pow(10.0, 14.8435 - 3404.71 / tk - 0.032786 * tk);
  c.k2 = std::pow(10.0, 6.498 - 2902.39 / tk - 0.02379 * tk);
  return c;
}

// Fractions of the inorganic carbon at hydrogen-ion activity h, in
// concentrations: [HCO3]/[CO2] = K1 g0 / (g1 h), [CO3]/[HCO3] = K2 g1 / (g2 h).
struct Fractions {
  double co2, hco3, co3;
};
Fractions fractions(const Constants& c, double h) {
  const double b = c.k1 * c.g0 / (c.g1 * h);
  const double cb = c.k2 * c.g1 / (c.g2 * h);
  const double co2 = 1.0 / (1.0 + b + b * cb);
  return {co2, co2 * b, co2 * b * cb};
}

// The pH where the alkalinity of the carbonate forms, hydroxide and hydrogen ion
// (eq/L) equals the given one, by bisection on the pH.
double independent_ph(double t, double ionic, double tic, double alkalinity) {
  const Constants c = constants_at(t, ionic);
  const double ct = tic / 12000.0;
  const double at = alkalinity / 50000.0;
  auto excess = [&](double ph) {
    const double h = std::pow(10.0, -ph);
    const Fractions f = fractions(c, h);
    return ct * (f.hco3 + 2.0 * f.co3) + c.kw / (c.g1 * h) - h / c.g1 - at;
  };
  double lo = 0.0;   // excess < 0
  double hi = 14.5;  // excess > 0
  for (int n = 0; n < 200; ++n) {
    const double mid = 0.5 * (lo + hi);
    (excess(mid) > 0.0 ? hi : lo) = mid;
  }
  return 0.5 * (lo + hi);
}

// One fresh-water cell state over every active cell of the branch.
std::unique_ptr<kv::Run> carbonate_cells(double t, double dissolved_solids, double tic, double alkalinity,
                                         double stored_ph) {
  auto run = kvtest::kinetics_grid({.layers = 6});
  kv::ModelState& s = run->state;
  s.FRESH_WATER(1) = true;
  s.T2.fill(t);
  s.DISSOLVED_SOLIDS.fill(dissolved_solids);
  s.TIC.fill(tic);
  s.ALKALINITY.fill(alkalinity);
  s.PH.fill(stored_ph);
  return run;
}

struct CarbonateCase {
  const char* name;
  double t, dissolved_solids, tic, alkalinity;
  double stored_ph;  // 0: cold start
  friend void PrintTo(const CarbonateCase& c, std::ostream* os) { *os << c.name; }
};

const CarbonateCase kCases[] = {
    {"cold_bicarbonate_25", 25.0, 0.0, 24.0, 100.0, 0.0},
    {"cold_pure_co2", 25.0, 0.0, 12.0, 0.0, 0.0},
    {"cold_hard_water_10", 10.0, 400.0, 40.0, 150.0, 0.0},
    {"cold_high_ph", 25.0, 100.0, 2.0, 30.0, 0.0},
    {"cold_no_carbon", 15.0, 200.0, 0.0, 5.0, 0.0},
    {"warm_above", 20.0, 250.0, 30.0, 110.0, 8.9},
    {"warm_below", 20.0, 250.0, 30.0, 110.0, 6.5},
    {"warm_far_above", 5.0, 50.0, 15.0, 40.0, 12.0},
};

class CarbonateEquilibrium : public ::testing::TestWithParam<CarbonateCase> {};

// The result is the last point of the 0.01 grid with a positive residual:
// its pH lies at most 0.01 above the root. The carbonate forms are those of that
// point, TIC split by the fractions at its activity.
TEST_P(CarbonateEquilibrium, SearchFindsTheRootWithinItsResolution) {
  const CarbonateCase& c = GetParam();
  auto run = carbonate_cells(c.t, c.dissolved_solids, c.tic, c.alkalinity, c.stored_ph);
  kv::ModelState& s = run->state;
  kv::kinetics::ph_carbonate_equilibrium(*run);

  const double ionic = c.dissolved_solids * 2.5e-5;
  const double root = independent_ph(c.t, ionic, c.tic, c.alkalinity);
  const Constants k = constants_at(c.t, ionic);
  for (int i = 2; i <= 4; ++i)
    for (int layer = 2; layer <= 4; ++layer) {
      const double ph = s.PH(layer, i);
      EXPECT_GE(ph, root - 1e-9) << i << "," << layer;
      EXPECT_LE(ph, root + 0.01 + 1e-9) << i << "," << layer;
      const Fractions f = fractions(k, std::pow(10.0, -ph));
      EXPECT_NEAR(s.CO2(layer, i), c.tic * f.co2, 1e-12 * c.tic + 1e-300);
      EXPECT_NEAR(s.HCO3(layer, i), c.tic * f.hco3, 1e-12 * c.tic + 1e-300);
      EXPECT_NEAR(s.CO3(layer, i), c.tic * f.co3, 1e-12 * c.tic + 1e-300);
      EXPECT_NEAR(s.CO2(layer, i) + s.HCO3(layer, i) + s.CO3(layer, i), c.tic, 1e-12 * c.tic);
    }
  // Outside the active cells nothing is written.
  EXPECT_EQ(s.PH(5, 3), c.stored_ph);
  EXPECT_EQ(s.PH(2, 5), c.stored_ph);
  EXPECT_EQ(s.SEGMENT_INDEX, 5);
}

INSTANTIATE_TEST_SUITE_P(Cases, CarbonateEquilibrium, ::testing::ValuesIn(kCases),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// Textbook values at no ionic strength (dissolved solids 0), each within the
// resolution of the search and the rounding of the value:
//  - pure water at 25 deg C: pH 7.00 (the method's water law gives
//    pKw = 13.94 there, so 6.97 to 6.98: within 0.05);
//  - 1e-3 mol/L carbon dioxide (12 g/m^3 as C) without alkalinity: 4.68;
//  - water in equilibrium with the atmosphere, 10^-4.97 mol/L CO2 and with
//    pK1 = 6.35 a total of 10^-4.97 x (1 + 10^-0.7) = 1.2786e-5 mol/L
//    (0.15343 g/m^3): 5.65;
//  - 2 meq/L of alkalinity (100 g/m^3 as CaCO3) and 2.2 mmol/L of carbon
//    (26.4 g/m^3): pK1 + log(2.0 / 0.2) = 7.35;
//  - the bicarbonate point, alkalinity equal to the carbon in equivalents
//    (100 g/m^3 as CaCO3 and 24 g/m^3 as C), at (pK1 + pK2) / 2 with the
//    textbook constants: 5 deg C (6.517 + 10.557) / 2 = 8.537, 15 deg C
//    (6.419 + 10.430) / 2 = 8.425, 25 deg C (6.352 + 10.329) / 2 = 8.341,
//    each within 0.1.
TEST(CarbonateEquilibrium, TextbookSolutions) {
  struct Textbook {
    const char* what;
    double t, tic, alkalinity, want, tolerance;
  };
  for (const Textbook& b : {Textbook{"pure water", 25.0, 0.0, 0.0, 7.00, 0.05},
                            Textbook{"1 mM CO2", 25.0, 12.0, 0.0, 4.68, 0.02},
                            Textbook{"atmosphere", 25.0, 0.15343, 0.0, 5.65, 0.025},
                            Textbook{"alkalinity 2 meq/L, TIC 2.2 mM", 25.0, 26.4, 100.0, 7.35, 0.02},
                            Textbook{"bicarbonate point 5 C", 5.0, 24.0, 100.0, 8.537, 0.1},
                            Textbook{"bicarbonate point 15 C", 15.0, 24.0, 100.0, 8.425, 0.1},
                            Textbook{"bicarbonate point 25 C", 25.0, 24.0, 100.0, 8.341, 0.1}}) {
    auto run = carbonate_cells(b.t, 0.0, b.tic, b.alkalinity, 0.0);
    kv::kinetics::ph_carbonate_equilibrium(*run);
    EXPECT_NEAR(run->state.PH(3, 3), b.want, b.tolerance) << b.what;
  }
}

// The window of the search: from a stored pH the result lies between 10.11
// below it and 2.1 above it; a root beyond gives the nearest end. A stored
// pH at the root gives the root itself on the grid from it (or 0.01 above).
TEST(CarbonateEquilibrium, WindowOfTheWarmStart) {
  const double root = independent_ph(25.0, 0.0, 24.0, 100.0);  // 8.3208
  struct Window {
    double stored, low, high;
  };
  for (const Window& w : {Window{4.0, 6.1 - 1e-9, 6.1 + 1e-9},  // root above the window: 4.0 + 2.1
                          Window{root, root - 1e-9, root + 0.01 + 1e-9},
                          Window{14.0, root - 1e-9, root + 0.01 + 1e-9}}) {
    auto run = carbonate_cells(25.0, 0.0, 24.0, 100.0, w.stored);
    kv::kinetics::ph_carbonate_equilibrium(*run);
    const double ph = run->state.PH(2, 2);
    EXPECT_GE(ph, w.low) << w.stored;
    EXPECT_LE(ph, w.high) << w.stored;
  }
  // A root below the window: stored 19.0 starts at x = -21.1 and reaches at
  // most 12.21 further, pH 8.89.
  auto run = carbonate_cells(25.0, 0.0, 24.0, 100.0, 19.0);
  kv::kinetics::ph_carbonate_equilibrium(*run);
  EXPECT_NEAR(run->state.PH(2, 2), 8.89, 1e-9);
}

// A stored pH a little off the root (as from the step before): the result is
// the one point of the 0.01 grid from the stored pH that lies within 0.01 above
// the root. Offsets on both sides, from none to more than a step of 0.1;
// among them the search's steps of 0.01 (down in pH) end after nine and
// after ten steps, from the stored pH (0.087 and 0.095 above the root) and
// from 0.1 above it (0.012 and 0.004 below the root).
TEST(CarbonateEquilibrium, StoredPhNearTheRoot) {
  const double root = independent_ph(15.0, 150.0 * 2.5e-5, 30.0, 120.0);
  for (const double offset : {-0.23, -0.095, -0.05, -0.012, -0.004, 0.0, 0.004, 0.03, 0.087, 0.095, 0.15}) {
    const double stored = root + offset;
    auto run = carbonate_cells(15.0, 150.0, 30.0, 120.0, stored);
    kv::kinetics::ph_carbonate_equilibrium(*run);
    const double ph = run->state.PH(3, 3);
    EXPECT_GE(ph, root - 1e-9) << offset;
    EXPECT_LE(ph, root + 0.01 + 1e-9) << offset;
    const double hundredths = (stored - ph) * 100.0;
    EXPECT_NEAR(hundredths, std::round(hundredths), 1e-6) << offset;
  }
}

// Temperatures that differ a little from cell to cell, 10.00 to 10.40 deg C
// in steps of 0.05 down the columns and along the branch, in pure water
// (its pH follows Kw alone: a relative change e of Kw moves it by
// e / (2 ln 10)) and in a bicarbonate water: each cell's pH lies within 0.01
// above its own root, from a cold start and then from the pH found.
TEST(CarbonateEquilibrium, TemperatureChangingFromCellToCell) {
  struct Water {
    const char* what;
    double tic, alkalinity;
  };
  for (const Water& w : {Water{"pure water", 0.0, 0.0}, Water{"bicarbonate", 24.0, 100.0}}) {
    auto run = carbonate_cells(10.0, 100.0, w.tic, w.alkalinity, 0.0);
    kv::ModelState& s = run->state;
    auto temperature = [](int i, int layer) { return 10.0 + 0.05 * (3 * (i - 2) + layer - 2); };
    for (int i = 2; i <= 4; ++i)
      for (int layer = 2; layer <= 4; ++layer) s.T2(layer, i) = temperature(i, layer);
    for (const char* start : {"cold", "warm"}) {
      kv::kinetics::ph_carbonate_equilibrium(*run);
      for (int i = 2; i <= 4; ++i)
        for (int layer = 2; layer <= 4; ++layer) {
          const double root = independent_ph(temperature(i, layer), 100.0 * 2.5e-5, w.tic, w.alkalinity);
          EXPECT_GE(s.PH(layer, i), root - 1e-9) << w.what << ", " << start << " " << i << "," << layer;
          EXPECT_LE(s.PH(layer, i), root + 0.01 + 1e-9) << w.what << ", " << start << " " << i << "," << layer;
        }
    }
  }
}

// A deep column, 70 active cells (layers 2 to 71) in each segment, every cell
// with its own temperature, dissolved solids, carbon and alkalinity: each
// cell's pH lies within 0.01 above its own root and its forms sum to its
// carbon, from a cold start and then from the pH found; the cells below the
// bottom layer are left alone.
TEST(CarbonateEquilibrium, DeepColumnCellByCell) {
  auto run = kvtest::kinetics_grid({.layers = 74});
  kv::ModelState& s = run->state;
  s.FRESH_WATER(1) = true;
  s.PH.fill(0.0);
  struct Cell {
    double t, solids, tic, alkalinity;
  };
  auto cell = [](int i, int layer) {
    return Cell{4.0 + 0.3 * layer + 0.1 * i, 40.0 + 5.0 * layer, 4.0 + 0.4 * layer + i, 20.0 + 2.5 * layer};
  };
  for (int i = 2; i <= 4; ++i) {
    s.BOTTOM_LAYER(i) = 71;
    for (int layer = 2; layer <= 71; ++layer) {
      const Cell c = cell(i, layer);
      s.T2(layer, i) = c.t;
      s.DISSOLVED_SOLIDS(layer, i) = c.solids;
      s.TIC(layer, i) = c.tic;
      s.ALKALINITY(layer, i) = c.alkalinity;
    }
  }
  for (const char* start : {"cold", "warm"}) {
    kv::kinetics::ph_carbonate_equilibrium(*run);
    for (int i = 2; i <= 4; ++i) {
      for (int layer = 2; layer <= 71; ++layer) {
        const Cell c = cell(i, layer);
        const double root = independent_ph(c.t, c.solids * 2.5e-5, c.tic, c.alkalinity);
        EXPECT_GE(s.PH(layer, i), root - 1e-9) << start << " " << i << "," << layer;
        EXPECT_LE(s.PH(layer, i), root + 0.01 + 1e-9) << start << " " << i << "," << layer;
        EXPECT_NEAR(s.CO2(layer, i) + s.HCO3(layer, i) + s.CO3(layer, i), c.tic, 1e-12 * c.tic)
            << start << " " << i << "," << layer;
      }
      EXPECT_EQ(s.PH(72, i), 0.0) << start << " " << i;
    }
  }
}

// Salt water takes its ionic strength from the salinity, 0.00147 + 0.019885 S
// + 0.00038 S^2; a waterbody that is neither fresh nor salt water keeps the
// strength of the last cell handled, across calls and waterbodies (0 before
// the first cell of the run).
TEST(CarbonateEquilibrium, IonicStrengthOfSaltWaterAndOfNeither) {
  auto run = kvtest::kinetics_grid({.layers = 6}, {1, 1});
  kv::ModelState& s = run->state;
  s.T2.fill(20.0);
  s.TIC.fill(24.0);
  s.ALKALINITY.fill(100.0);
  s.DISSOLVED_SOLIDS.fill(35.0);
  const double salt_strength = 0.00147 + 0.019885 * 35.0 + 0.00038 * 35.0 * 35.0;
  const double salt_root = independent_ph(20.0, salt_strength, 24.0, 100.0);
  const double none_root = independent_ph(20.0, 0.0, 24.0, 100.0);
  // Waterbody 2 (branch 2, segments 7 to 9) neither fresh nor salt, first.
  auto branch_two = [&] {
    s.WATERBODY_INDEX = 2;
    s.BRANCH_INDEX = 2;
    s.BRANCH_FIRST_SEGMENT = 7;
    s.BRANCH_LAST_SEGMENT = 9;
  };
  branch_two();
  kv::kinetics::ph_carbonate_equilibrium(*run);
  EXPECT_GE(s.PH(3, 8), none_root - 1e-9);
  EXPECT_LE(s.PH(3, 8), none_root + 0.01 + 1e-9);
  // Waterbody 1 as salt water, then waterbody 2 again.
  s.SALT_WATER(1) = true;
  s.FRESH_WATER(1) = true;  // the salt formula wins
  s.WATERBODY_INDEX = 1;
  s.BRANCH_INDEX = 1;
  s.BRANCH_FIRST_SEGMENT = 2;
  s.BRANCH_LAST_SEGMENT = 4;
  kv::kinetics::ph_carbonate_equilibrium(*run);
  EXPECT_GE(s.PH(3, 3), salt_root - 1e-9);
  EXPECT_LE(s.PH(3, 3), salt_root + 0.01 + 1e-9);
  const double salt_ph = s.PH(3, 3);
  s.PH.fill(0.0);
  branch_two();
  kv::kinetics::ph_carbonate_equilibrium(*run);
  EXPECT_EQ(s.PH(3, 8), salt_ph);
  EXPECT_GT(std::abs(salt_root - none_root), 0.2);
}

}  // namespace
