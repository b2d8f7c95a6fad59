// The time-varying inputs of the benchmark model: each file three header
// lines, then its records in date order from the start day to past the end.
//
// - Meteorology, hourly: air temperature with a seasonal and a daily cycle
//   (deg C), dew point below it (deg C), wind with a daily cycle (m/s), its
//   direction (radians), cloud cover (0-10), cloudier in winter.
// - Branch inflows, daily: a spring flood around the mean (m^3/s), the
//   seasonal water temperature (deg C) and, with water quality, the
//   concentrations of every constituent (g/m^3).
// - Outlet releases, daily: the waterbody's inflow of the day before less the
//   pump's flow, 70 % through the deepest outlet and the rest shared.
// - Wind shelter (none) and shade (none), gate openings (1 m).
// Small deterministic fluctuations (a fixed hash of the date) keep the
// series from being pure sines; the same parameters give the same files.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>
#include <vector>

#include "card_writer.hpp"
#include "model.hpp"
#include "quality.hpp"
#include "writers.hpp"

namespace kvbench {

namespace {

using kv::io::Value;
constexpr double kTwoPi = 2.0 * std::numbers::pi;

// A fluctuation in [-1, 1] for record n of series `series`.
double wiggle(std::uint64_t series, std::uint64_t n) {
  std::uint64_t x = series * 0x9E3779B97F4A7C15ULL + n * 0xBF58476D1CE4E5B9ULL + 1;
  x ^= x >> 31;
  x *= 0x94D049BB133111EBULL;
  x ^= x >> 29;
  return static_cast<double>(x % 20001) / 10000.0 - 1.0;
}

// The seasonal cycle: +1 at the day of the year `peak`, -1 half a year off.
double season(double day, double peak) { return std::cos(kTwoPi * (day - peak) / 365.0); }

double round_to(double v, double step) { return std::round(v / step) * step; }

// The last daily record lies past the end of the run, so every step has a
// next record.
int daily_records(const ModelParameters& p) { return static_cast<int>(std::ceil(p.days)) + 2; }

double inflow(const Branch& b, int series, double day, int n) {
  return round_to(b.mean_inflow * (1.0 + 0.5 * season(day, 120.0)) * (1.0 + 0.05 * wiggle(series, static_cast<std::uint64_t>(n))),
                  0.01);
}

void header(CardWriter& out, const std::string& title, const std::string& columns) {
  out.text(title);
  out.text("");
  out.text(columns);
}

}  // namespace

double seasonal_water_temperature(double day) { return 13.0 + 8.0 * season(day, 205.0); }

double pump_flow(const Waterbody& w) { return round_to(0.05 * w.mean_inflow, 0.01); }

void write_time_varying_inputs(const ModelParameters& p, const ModelGrid& g, const std::string& dir) {
  const double start = p.start_day;
  const int days = daily_records(p);

  // Wind shelter: open water all year; one continued record per date.
  {
    CardWriter out(dir + "/" + kWindShelterFile);
    header(out, "Benchmark model: wind-shelter coefficients of segments 1-" + std::to_string(g.segments),
           "    JDAY    SEG1    SEG2    SEG3    SEG4    SEG5    SEG6    SEG7    SEG8    SEG9");
    for (double day : {start, start + days}) {
      std::vector<Value> v{day};
      v.insert(v.end(), static_cast<std::size_t>(g.segments), Value(1.0));
      out.record("(F8.2,9F8.2:/(8X,9F8.2))", v);
    }
    out.close();
  }
  // Shade: full sun on every segment (the first field), no vegetation or
  // horizon (the other 28).
  {
    CardWriter out(dir + "/" + kShadeFile);
    header(out, "Benchmark model: shade table, one line per segment", "SEGMENT    SHADE  vegetation, horizon, days");
    for (int i = 1; i <= g.segments; ++i) {
      std::vector<Value> v{1.0};
      v.insert(v.end(), 28, Value(0.0));
      out.line("SEG" + std::to_string(i), "29F8.1", v);
    }
    out.close();
  }

  for (std::size_t n = 0; n < g.waterbodies.size(); ++n) {
    const std::string jw = std::to_string(n + 1);
    CardWriter out(dir + "/met_" + jw + ".npt");
    header(out, "Benchmark model: hourly meteorology of waterbody " + jw +
                    " (air and dew-point temperature deg C, wind m/s, direction rad, cloud 0-10)",
           "    JDAY    TAIR    TDEW    WIND     PHI   CLOUD");
    const std::uint64_t series = 100 + n;
    for (int h = 0; h <= days * 24; ++h) {
      const double day = start + h / 24.0;
      const double hour = std::fmod(h, 24.0);
      const std::uint64_t at = static_cast<std::uint64_t>(h);
      const double daily_mean = 14.0 + 9.0 * season(day, 200.0) + 2.0 * wiggle(series, at / 24);
      const double air = daily_mean + 5.0 * std::cos(kTwoPi * (hour - 15.0) / 24.0) + 0.5 * wiggle(series + 10, at);
      const double dew = std::min(air - 0.5, daily_mean - 6.0 + 1.5 * wiggle(series + 20, at / 24));
      const double wind = std::max(0.5, 3.0 + 1.5 * std::cos(kTwoPi * (hour - 14.0) / 24.0) + wiggle(series + 30, at));
      const double direction = 1.57 + 0.8 * wiggle(series + 40, at / 24);
      const double cloud = std::clamp(5.0 - 2.5 * season(day, 200.0) + 2.5 * wiggle(series + 50, at / 24), 0.0, 10.0);
      out.record("(F8.4,5F8.2)",
                 {day, round_to(air, 0.01), round_to(dew, 0.01), round_to(wind, 0.01), round_to(direction, 0.01),
                  round_to(cloud, 0.01)});
    }
    out.close();
  }

  const std::vector<Constituent> axis = constituent_axis(p);
  for (std::size_t jb = 1; jb <= g.branches.size(); ++jb) {
    const Branch& b = g.branches[jb - 1];
    const std::string name = std::to_string(jb);
    const int series = static_cast<int>(jb);
    CardWriter q(dir + "/inflow_" + name + ".npt");
    header(q, "Benchmark model: inflow at the head of branch " + name + ", m^3/s", "    JDAY     QIN");
    CardWriter t(dir + "/inflow_temp_" + name + ".npt");
    header(t, "Benchmark model: inflow temperature of branch " + name + ", deg C", "    JDAY     TIN");
    for (int d = 0; d <= days; ++d) {
      const double day = start + d;
      q.record("(F8.2,F8.2)", {day, inflow(b, series, day, d)});
      t.record("(F8.2,F8.2)",
               {day, round_to(seasonal_water_temperature(day) - 1.0 + 0.3 * wiggle(series + 500, static_cast<std::uint64_t>(d)), 0.01)});
    }
    q.close();
    t.close();
    if (!p.water_quality) continue;
    CardWriter c(dir + "/inflow_conc_" + name + ".npt");
    header(c, "Benchmark model: inflow concentrations of branch " + name + ", g/m^3, every constituent in order",
           "    JDAY  TDS ...");
    const std::string layout = "(F8.2," + std::to_string(axis.size()) + "F8.3)";
    for (int d = 0; d <= days; ++d) {
      std::vector<Value> v{start + d};
      for (const Constituent& k : axis) v.emplace_back(k.inflow);
      c.record(layout, v);
    }
    c.close();
  }

  // The dam's releases: the waterbody's inflow of the day before.
  for (std::size_t jb = 1; jb <= g.branches.size(); ++jb) {
    const Branch& dam = g.branches[jb - 1];
    if (dam.structures == 0) continue;
    const Waterbody& w = g.waterbodies[static_cast<std::size_t>(dam.waterbody - 1)];
    CardWriter out(dir + "/outflow_" + std::to_string(jb) + ".npt");
    header(out, "Benchmark model: releases through the outlets of branch " + std::to_string(jb) + ", m^3/s",
           "    JDAY    QSTR");
    for (int d = 0; d <= days; ++d) {
      const double day = start + d;
      double total = 0.0;
      for (int ib = w.first_branch; ib <= w.last_branch; ++ib)
        total += inflow(g.branches[static_cast<std::size_t>(ib - 1)], ib, day - 1.0, std::max(0, d - 1));
      if (p.pumps) total -= pump_flow(w);
      std::vector<Value> v{day};
      const double deep = dam.structures == 1 ? total : round_to(0.7 * total, 0.01);
      v.emplace_back(deep);
      for (int js = 2; js <= dam.structures; ++js) v.emplace_back(round_to((total - deep) / (dam.structures - 1), 0.01));
      out.record("(F8.2,9F8.2:/(8X,9F8.2))", v);
    }
    out.close();
  }

  if (p.gates) {
    CardWriter out(dir + "/" + kGateFile);
    header(out, "Benchmark model: gate openings, m", "    JDAY   GATE1");
    for (double day : {start, start + days}) {
      std::vector<Value> v{day};
      v.insert(v.end(), g.waterbodies.size(), Value(1.0));
      out.record("(F8.2,9F8.2)", v);
    }
    out.close();
  }
}

}  // namespace kvbench
