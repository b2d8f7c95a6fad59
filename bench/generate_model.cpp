// The benchmark model generator: writes a model directory from a preset and
// explicit parameters, every file through the record layer, then a summary
// of the model ("bench_model.txt": one "name = value" line each) that the
// benchmark driver reads.
//
//   generate_model --out DIR [--preset NAME] [--waterbodies N] [--branches N]
//                  [--segments N] [--layers N] [--days D] [--start-day D]
//                  [--segment-length M] [--layer-height M] [--max-step S]
//                  [--step-fraction F] [--outlets N] [--residence-days D]
//                  [--devices none|all|pumps,pipes,spillways,gates]
//                  [--water-quality on|off] [--groups G,S,A,E,C]
//
// --groups gives the generic constituents, suspended-solids groups, algal
// groups, epiphyton groups and CBOD groups of a water-quality model.
#include <cerrno>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "card_writer.hpp"
#include "io/errors.hpp"
#include "model.hpp"
#include "quality.hpp"
#include "writers.hpp"

namespace {

using kvbench::ModelParameters;

[[noreturn]] void usage(const std::string& why) {
  std::string presets;
  for (const std::string& name : kvbench::preset_names()) presets += " " + name;
  std::cerr << "generate_model: " << why << "\n"
            << "usage: generate_model --out DIR [--preset NAME] [--waterbodies N] [--branches N] [--segments N]\n"
            << "         [--layers N] [--days D] [--start-day D] [--segment-length M] [--layer-height M]\n"
            << "         [--max-step S] [--step-fraction F] [--outlets N] [--residence-days D]\n"
            << "         [--devices none|all|pumps,pipes,spillways,gates] [--water-quality on|off]\n"
            << "         [--groups GENERIC,SOLIDS,ALGAE,EPIPHYTON,CBOD]\n"
            << "presets:" << presets << "\n";
  std::exit(2);
}

int whole(const std::string& option, const std::string& text) {
  char* end = nullptr;
  errno = 0;
  const long v = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0' || errno != 0 || v < -1000000 || v > 1000000)
    usage(option + " needs a whole number, not \"" + text + "\"");
  return static_cast<int>(v);
}

double real(const std::string& option, const std::string& text) {
  char* end = nullptr;
  errno = 0;
  const double v = std::strtod(text.c_str(), &end);
  if (text.empty() || *end != '\0' || errno != 0) usage(option + " needs a number, not \"" + text + "\"");
  return v;
}

void set_devices(ModelParameters& p, const std::string& list) {
  p.pumps = p.pipes = p.spillways = p.gates = false;
  if (list == "none") return;
  if (list == "all") {
    p.pumps = p.pipes = p.spillways = p.gates = true;
    return;
  }
  std::stringstream in(list);
  std::string kind;
  while (std::getline(in, kind, ',')) {
    if (kind == "pumps") p.pumps = true;
    else if (kind == "pipes") p.pipes = true;
    else if (kind == "spillways") p.spillways = true;
    else if (kind == "gates") p.gates = true;
    else usage("unknown device kind \"" + kind + "\"");
  }
}

void set_groups(ModelParameters& p, const std::string& list) {
  std::vector<int> counts;
  std::stringstream in(list);
  std::string item;
  while (std::getline(in, item, ',')) counts.push_back(whole("--groups", item));
  if (counts.size() != 5) usage("--groups needs five counts: generic, solids, algae, epiphyton, cbod");
  p.generic = counts[0];
  p.suspended_solids = counts[1];
  p.algae = counts[2];
  p.epiphyton = counts[3];
  p.cbod = counts[4];
}

// The preset first, whatever its place on the line; every other option then
// overrides one of its values.
ModelParameters parse(int argc, char** argv, std::string& out) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() % 2 != 0) usage("every option takes a value");
  ModelParameters p;
  kvbench::apply_preset(p, p.preset);
  for (std::size_t n = 0; n < args.size(); n += 2)
    if (args[n] == "--preset" && !kvbench::apply_preset(p, args[n + 1])) usage("unknown preset \"" + args[n + 1] + "\"");
  for (std::size_t n = 0; n < args.size(); n += 2) {
    const std::string& o = args[n];
    const std::string& v = args[n + 1];
    if (o == "--preset") continue;
    if (o == "--out") out = v;
    else if (o == "--waterbodies") p.waterbodies = whole(o, v);
    else if (o == "--branches") p.branches = whole(o, v);
    else if (o == "--segments") p.segments = whole(o, v);
    else if (o == "--layers") p.layers = whole(o, v);
    else if (o == "--outlets") p.outlets = whole(o, v);
    else if (o == "--days") p.days = real(o, v);
    else if (o == "--start-day") p.start_day = real(o, v);
    else if (o == "--segment-length") p.segment_length = real(o, v);
    else if (o == "--layer-height") p.layer_height = real(o, v);
    else if (o == "--max-step") p.max_step = real(o, v);
    else if (o == "--step-fraction") p.step_fraction = real(o, v);
    else if (o == "--residence-days") p.residence_days = real(o, v);
    else if (o == "--devices") set_devices(p, v);
    else if (o == "--water-quality" && (v == "on" || v == "off")) p.water_quality = v == "on";
    else if (o == "--groups") set_groups(p, v);
    else usage("unknown option or value: " + o + " " + v);
  }
  if (out.empty()) usage("--out DIR is needed");
  const std::string why = kvbench::check_parameters(p);
  if (!why.empty()) usage(why);
  return p;
}

void write_summary(const ModelParameters& p, const kvbench::ModelGrid& g, const std::string& dir) {
  kvbench::CardWriter out(dir + "/bench_model.txt");
  const auto item = [&](const char* name, long long value) { out.record("(A,' = ',I0)", {name, value}); };
  out.record("(A,' = ',A)", {"preset", p.preset});
  item("waterbodies", p.waterbodies);
  item("branches", static_cast<long long>(g.branches.size()));
  item("segments_per_branch", p.segments);
  item("segment_count", g.segments);
  item("layer_count", g.layers);
  item("constituents", p.water_quality ? static_cast<long long>(kvbench::constituent_axis(p).size()) : 0);
  item("epiphyton_groups", p.water_quality ? p.epiphyton : 0);
  out.record("(A,' = ',F0.3)", {"days", p.days});
  // The active cells of the grid at the start, from the bathymetry and the
  // initial surface: the cells of every step until the moving surface changes them.
  item("active_cells_at_start", g.active_cells_at_start());
  out.close();
}

}  // namespace

int main(int argc, char** argv) {
  std::string dir;
  const ModelParameters p = parse(argc, argv, dir);
  try {
    std::filesystem::create_directories(dir);
    const kvbench::ModelGrid g = kvbench::build_grid(p);
    kvbench::write_control_file(p, g, dir);
    kvbench::write_graph_file(p, dir);
    kvbench::write_grid_files(p, g, dir);
    kvbench::write_time_varying_inputs(p, g, dir);
    write_summary(p, g, dir);
  } catch (const std::exception& e) {
    std::cerr << "generate_model: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
