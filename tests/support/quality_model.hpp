// Water-quality models for the whole-run tests of the constituents: a copy of
// an example model (or of a basin written over it) whose control file and
// output description are rewritten for a chosen set of constituent groups,
// computed constituents, initial concentrations, branch-inflow
// concentrations, derived constituents and kinetic-flux outputs, with the
// data lines of the group coefficient cards. The coefficients of the
// per-waterbody cards stay the example's; a test edits those it needs.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "support/model_dir.hpp"

namespace kvtest {

struct QualityModel {
  int generic = 0, solids = 0, algae = 0, epiphyton = 0, cbod = 0;
  int update_interval = 1;
  std::vector<std::string> computed = {};      // short names of the computed constituents; {"*"}: all
  std::map<std::string, double> initial = {};  // initial concentrations, g/m^3 (the others: the example's, or 0)
  std::map<std::string, double> inflow = {};   // what the branch inflow carries, g/m^3, held over the run
  std::vector<std::string> derived = {};       // derived constituents written out; {"*"}: all
  std::vector<int> fluxes = {};                // kinetic fluxes summed for output
  // Data lines of a group coefficient card, by its heading, in place of the
  // default lines below (each line its 8-column label, then its fields).
  std::map<std::string, std::vector<std::string>> group_cards = {};
};

// The short names of the constituent axis, in its order.
inline std::vector<std::string> axis_names(const QualityModel& m) {
  std::vector<std::string> names = {"TDS"};
  for (int j = 1; j <= m.generic; ++j) names.push_back("GEN" + std::to_string(j));
  for (int j = 1; j <= m.solids; ++j) names.push_back("SS" + std::to_string(j));
  for (const char* n : {"PO4", "NH4", "NO3", "DSI", "PBSI", "FE", "LDOM", "RDOM", "LPOM", "RPOM"}) names.push_back(n);
  for (int j = 1; j <= m.cbod; ++j) names.push_back("CBOD" + std::to_string(j));
  for (int j = 1; j <= m.algae; ++j) names.push_back("ALG" + std::to_string(j));
  for (const char* n : {"DO", "TIC", "ALK"}) names.push_back(n);
  return names;
}

// A real in an 8-column field, with as many decimals as fit.
inline std::string field8(double v) {
  for (int decimals = 5; decimals >= 0; --decimals) {
    char f[32];
    std::snprintf(f, sizeof f, "%8.*f", decimals, v);
    if (std::string(f).size() == 8) return f;
  }
  ADD_FAILURE() << v << " does not fit 8 columns";
  return "     0.0";
}

inline std::string label8(const std::string& label) {
  std::string l = label;
  l.resize(8, ' ');
  return l;
}

// A time-varying input file: a title, a blank line, the heading and the
// records, each value in 8 columns.
inline std::string input_file(const std::string& heading, const std::vector<std::vector<double>>& records) {
  std::string text = "Test model: input\n\n" + heading + "\n";
  for (const auto& record : records) {
    for (double v : record) text += field8(v);
    text += "\n";
  }
  return text;
}

namespace quality_detail {

inline bool listed(const std::vector<std::string>& list, const std::string& name) {
  for (const std::string& n : list)
    if (n == "*" || n == name) return true;
  return false;
}

// The text of `text` from the line that begins with `from` to the line that
// begins with `to` (not included) replaced by `by`.
inline void replace_block(std::string& text, const std::string& from, const std::string& to, const std::string& by) {
  const std::size_t at = text.find(from);
  ASSERT_NE(at, std::string::npos) << from;
  const std::size_t end = text.find("\n" + to, at);
  ASSERT_NE(end, std::string::npos) << to;
  text.replace(at, end + 1 - at, by);
}

// The default data lines of each group card with `count` groups labelled
// stem1, stem2, ...
inline std::vector<std::string> group_lines(const std::string& stem, int count, const std::string& fields) {
  std::vector<std::string> lines;
  for (int j = 1; j <= count; ++j) lines.push_back(label8(stem + std::to_string(j)) + fields);
  return lines;
}

inline std::string long_name(const std::string& name) {
  if (name.rfind("GEN", 0) == 0) return "Generic constituent " + name.substr(3) + ", g/m^3";
  if (name.rfind("SS", 0) == 0) return "Suspended solids " + name.substr(2) + ", g/m^3";
  if (name.rfind("CBOD", 0) == 0) return "CBOD " + name.substr(4) + ", g/m^3";
  return "Algae " + name.substr(3) + ", g/m^3";
}

}  // namespace quality_detail

// Rewrites kv_con.npt and graph.npt of the model in `dir` (a copy of an
// example) for the model `m`, and writes the branch inflow's concentrations
// to "inflow_conc.npt" when it carries any.
inline void make_quality_model(const ModelDir& dir, const QualityModel& m) {
  using quality_detail::listed;
  const std::vector<std::string> names = axis_names(m);
  std::string con = dir.read("kv_con.npt");

  auto replace_once = [&](const std::string& from, const std::string& to) {
    const std::size_t at = con.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    ASSERT_EQ(con.find(from, at + 1), std::string::npos) << from;
    con.replace(at, from.size(), to);
  };
  char groups[64];
  std::snprintf(groups, sizeof groups, "%16d%8d%8d%8d%8d", m.generic, m.solids, m.algae, m.epiphyton, m.cbod);
  replace_once("GROUPS       NGC     NSS     NAL     NEP    NBOD\n               0       0       0       0       0",
               std::string("GROUPS       NGC     NSS     NAL     NEP    NBOD\n") + groups);
  char control[64];
  std::snprintf(control, sizeof control, "CST           ON     OFF%8d", m.update_interval);
  replace_once("CST          OFF     OFF       1", control);

  // The name list up to the kinetic-flux switches, and the initial
  // concentrations up to the light extinction card, with every list in
  // the axis order.
  std::map<std::string, double> initial;
  {
    const std::size_t at = con.find("Initial concentrations (g/m^3)\n");
    ASSERT_NE(at, std::string::npos);
    const std::size_t end = con.find("\n\n", at);
    for (const std::string& line : split_lines(con.substr(at, end - at)))
      if (line.size() > 8 && line[0] != 'I') initial[line.substr(0, line.find(' '))] = std::stod(line.substr(8));
  }
  for (const auto& [name, value] : m.initial) initial[name] = value;

  std::string list = "Name    Computed\n";
  for (const std::string& n : names) {
    char line[32];
    std::snprintf(line, sizeof line, "%8s%8s\n", n.c_str(), listed(m.computed, n) ? "ON" : "OFF");
    list += line;
  }
  list += "\nDerived      WB1\n";
  for (const char* d : {"DOC", "POC",  "TOC",  "DON",   "PON", "TON", "TKN",  "TN", "DOP", "POP",  "TOP", "TP",
                        "NPP", "CHLA", "ATOT", "DOSAT", "TSS", "ISS", "CBOD", "PH", "CO2", "HCO3", "CO3"}) {
    char line[32];
    std::snprintf(line, sizeof line, "%8s%8s\n", d, listed(m.derived, d) ? "ON" : "OFF");
    list += line;
  }
  list += "\nKINFLUX      WB1\n";
  for (int f = 1; f <= 73; ++f) {
    bool on = false;
    for (int g : m.fluxes) on = on || g == f;
    list += label8("FLUX" + std::to_string(f)) + (on ? "      ON\n" : "     OFF\n");
  }
  list += "\n";
  quality_detail::replace_block(con, "Name    Computed", "Initial concentrations", list);

  std::string matrices = "Initial concentrations (g/m^3)\n";
  for (const std::string& n : names) matrices += label8(n) + field8(initial.count(n) ? initial[n] : 0.0) + "\n";
  auto switches = [&](const std::string& heading, auto on) {
    matrices += "\n" + heading + "\n";
    for (const std::string& n : names) matrices += label8(n) + (on(n) ? "      ON\n" : "     OFF\n");
  };
  switches("Constituent output", [](const std::string&) { return false; });
  switches("Branch inflow constituents", [&](const std::string& n) { return m.inflow.count(n) > 0; });
  matrices += "\nTributary constituents\n";
  for (const std::string& n : names) matrices += n + "\n";
  switches("Distributed tributary constituents", [](const std::string&) { return false; });
  switches("Precipitation constituents", [](const std::string&) { return false; });
  matrices += "\n";
  quality_detail::replace_block(con, "Initial concentrations (g/m^3)", "EXTINCT", matrices);

  // The group cards: their data lines after their heading.
  using quality_detail::group_lines;
  std::map<std::string, std::vector<std::string>> cards = {
      {"ALG EXT    EXALG", m.algae > 0 ? std::vector<std::string>{label8("EXALG") +
                                                                  [&] {
                                                                    std::string v;
                                                                    for (int j = 1; j <= m.algae; ++j) v += field8(0.2);
                                                                    return v;
                                                                  }()}
                                       : std::vector<std::string>{}},
      {"GENERIC    THETA    ZERO   FIRST  SETTLE", group_lines("GEN", m.generic, "     0.0     0.0     0.0     0.0")},
      {"SS SETL   SETTLE", m.solids > 0 ? std::vector<std::string>{label8("SETTLE") +
                                                                   [&] {
                                                                     std::string v;
                                                                     for (int j = 1; j <= m.solids; ++j)
                                                                       v += field8(1.0);
                                                                     return v;
                                                                   }()}
                                        : std::vector<std::string>{}},
      {"ALG RATE  GROWTH    RESP    EXCR    MORT  SETTLE    HS P    HS N   HS SI   LIGHT",
       group_lines("ALG", m.algae, "     2.0    0.04    0.04     0.1     0.1   0.003   0.014     0.0   100.0")},
      {"ALG TEMP      T1      T2      T3      T4      K1      K2      K3      K4",
       group_lines("ALG", m.algae, "     5.0    25.0    35.0    40.0     0.1    0.99    0.99     0.1")},
      {"ALG STOI       P       N       C      SI    CHLA     POM   NH4PR   NH4HS",
       group_lines("ALG", m.algae, "   0.005    0.08    0.45    0.18    65.0     0.8       1   0.001")},
      {"EPI RATE  GROWTH    RESP    EXCR    MORT    LOSS    HS P    HS N   HS SI",
       group_lines("EPI", m.epiphyton, "     1.5    0.05   0.045    0.06    0.11  0.0025   0.016  0.0015")},
      {"EPI HALF   LIGHT BIOMASS   NH4PR   NH4HS", group_lines("EPI", m.epiphyton, "    80.0    12.0       1   0.003")},
      {"EPI TEMP      T1      T2      T3      T4      K1      K2      K3      K4",
       group_lines("EPI", m.epiphyton, "     4.0    16.0    22.0    32.0    0.12    0.96    0.95    0.13")},
      {"EPI STOI       P       N       C      SI   RATIO     POM",
       group_lines("EPI", m.epiphyton, "  0.0055   0.085    0.44    0.05     0.2    0.65")},
      {"CBOD       DECAY   THETA  O2 RAT", group_lines("CBOD", m.cbod, "    0.25  1.0147     1.4")},
      {"CBOD STO       P       N       C", group_lines("CBOD", m.cbod, "   0.004    0.06    0.32")},
      {"O2 ALG      RESP  GROWTH", group_lines("ALG", m.algae, "     1.1     1.4")},
  };
  for (const auto& [heading, lines] : m.group_cards) {
    ASSERT_TRUE(cards.count(heading)) << heading;
    cards[heading] = lines;
  }
  for (const auto& [heading, lines] : cards) {
    if (lines.empty()) continue;
    std::string data;
    for (const std::string& l : lines) data += l + "\n";
    replace_once(heading + "\n\n", heading + "\n" + data);
  }
  if (m.epiphyton > 0) {
    replace_once("EPI CALC     WB1\nEPI1         OFF", "EPI CALC     WB1\nEPI1          ON");
  }

  if (!m.inflow.empty()) {
    replace_once("CIN     unused", "CIN     inflow_conc.npt");
    std::string heading = "    JDAY";
    std::vector<double> values;
    for (const std::string& n : names)
      if (m.inflow.count(n)) {
        char h[16];
        std::snprintf(h, sizeof h, "%8s", n.c_str());
        heading += h;
        values.push_back(m.inflow.at(n));
      }
    std::vector<std::vector<double>> records;
    for (const double day : {0.0, 1000.0}) {
      std::vector<double> r = {day};
      r.insert(r.end(), values.begin(), values.end());
      records.push_back(r);
    }
    dir.write("inflow_conc.npt", input_file(heading, records));
  }
  dir.write("kv_con.npt", con);

  // The output description: one line per constituent of the axis.
  std::string graph = dir.read("graph.npt");
  std::map<std::string, std::string> fixed;
  {
    const std::size_t at = graph.find("Constituent, unit");
    ASSERT_NE(at, std::string::npos);
    const std::size_t end = graph.find("\n\n", at);
    const std::vector<std::string> lines = split_lines(graph.substr(at, end - at));
    const std::vector<std::string> fixed_names = {"TDS",  "PO4",  "NH4",  "NO3",  "DSI", "PBSI", "FE",
                                                  "LDOM", "RDOM", "LPOM", "RPOM", "DO",  "TIC",  "ALK"};
    ASSERT_EQ(lines.size(), fixed_names.size() + 1);
    for (std::size_t n = 0; n < fixed_names.size(); ++n) fixed[fixed_names[n]] = lines[n + 1];
  }
  std::string block = "Constituent, unit                            factor  axis lo  axis hi  graph\n";
  for (const std::string& n : names) {
    if (fixed.count(n)) {
      block += fixed[n] + "\n";
    } else {
      std::string name = quality_detail::long_name(n);
      name.resize(43, ' ');
      block += name + "       1.0     0.0    10.0     OFF\n";
    }
  }
  block += "\n";
  quality_detail::replace_block(graph, "Constituent, unit", "Hydrodynamic field, unit", block);
  dir.write("graph.npt", graph);
}

}  // namespace kvtest
