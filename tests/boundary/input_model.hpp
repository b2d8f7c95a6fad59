// Small hand-built runs for the tests of the time-varying inputs: a Run sized
// from a few dimensions in a scratch directory that the test works in, with
// helpers to write input files of fixed 8-column fields.
#pragma once

#include <filesystem>
#include <initializer_list>
#include <memory>
#include <sstream>
#include <string>

#include "run/run.hpp"
#include "run/stages.hpp"
#include "support/control_fixture.hpp"
#include "support/model_dir.hpp"
#include "support/small_run.hpp"

namespace kvtest {

struct InputDims {
  int waterbodies = 1;
  int branches = 1;
  int segments = 4;
  int layers = 4;
  int tributaries = 0;
  int structures_max = 0;
  int withdrawals = 0;
  int gates = 0;
  int generic = 0;
  int date_list = 2;
};

// One line of 8-column fields, each right-justified ("" is a blank field).
inline std::string fields(std::initializer_list<std::string> values) {
  std::string line;
  for (const std::string& v : values) line += std::string(v.size() < 8 ? 8 - v.size() : 0, ' ') + v;
  return line + "\n";
}

// A number as a short field text ("199.5", "3").
inline std::string num(double v) {
  std::ostringstream os;
  os << v;
  return os.str();
}

inline std::string header(const std::string& title) { return title + "\n\n    JDAY   VALUE\n"; }

// A file of two records, days 0 and 1000, both holding 1.0.
inline std::string steady_file(const std::string& title) {
  return header(title) + fields({"0.0", "1.0"}) + fields({"1000.0", "1.0"});
}

// The directory of the fixture files of the full input model.
inline std::filesystem::path boundary_fixtures() {
  return std::filesystem::path(KV_FIXTURES_DIR) / ".." / ".." / "boundary" / "fixtures";
}

class InputModel {
 public:
  explicit InputModel(const std::string& tag, const InputDims& d = {})
      : dir_(tag),
        cd_(dir_.path()),
        run_(sized_run({.waterbodies = d.waterbodies,
                        .branches = d.branches,
                        .segments = d.segments,
                        .layers = d.layers,
                        .tributaries = d.tributaries,
                        .structures = d.structures_max,
                        .withdrawals = d.withdrawals,
                        .gates = d.gates,
                        .generic = d.generic,
                        .date_list = d.date_list})) {
    kv::ModelState& s = run_->state;
    // Every branch in waterbody 1 unless a test says otherwise.
    for (int jw = 1; jw <= d.waterbodies; ++jw) {
      s.WB_FIRST_BRANCH(jw) = jw == 1 ? 1 : 0;
      s.WB_LAST_BRANCH(jw) = jw == 1 ? d.branches : -1;
    }
    s.NEXT_FILE_UNIT = 40;
    s.TRIBUTARIES_PRESENT = d.tributaries > 0;
    s.GATES_PRESENT = d.gates > 0;
    s.WIND_SHELTER_FILE_NAME = "wsc.npt";
    s.SHADE_FILE_NAME = "shd.npt";
    for (int jw = 1; jw <= d.waterbodies; ++jw) s.METEOROLOGY_FILE_NAME(jw) = "met" + std::to_string(jw) + ".npt";
  }

  kv::Run& run() { return *run_; }
  kv::ModelState& state() { return run_->state; }
  const ModelDir& dir() const { return dir_; }

  void write(const std::string& name, const std::string& text) const { dir_.write(name, text); }

  // The files every model has: wind shelter (all 1.0, records at days 0 and
  // 1000), the shade table (static shade 0.5) and per waterbody a meteorology
  // file with the given records (default: days 0 and 1000).
  void write_common_files(const std::string& meteorology_records = "") const {
    const int nseg = run_->state.SEGMENT_COUNT;
    std::string wsc = header("wind shelter");
    for (const char* date : {"0.0", "1000.0"}) {
      std::string line(8 - std::string(date).size(), ' ');
      line += date;
      for (int i = 1; i <= nseg; ++i) {
        if (i > 1 && (i - 1) % 9 == 0) line += "\n        ";
        line += "     1.0";
      }
      wsc += line + "\n";
    }
    write("wsc.npt", wsc);
    std::string shd = header("shade");
    for (int i = 1; i <= nseg; ++i) shd += fields({"seg", "0.5"});
    write("shd.npt", shd);
    const std::string met = meteorology_records.empty()
                                ? fields({"0.0", "20.0", "10.0", "2.0", "1.0", "5.0", "300.0"}) +
                                      fields({"1000.0", "20.0", "10.0", "2.0", "1.0", "5.0", "300.0"})
                                : meteorology_records;
    for (int jw = 1; jw <= run_->state.WATERBODY_COUNT; ++jw)
      write("met" + std::to_string(jw) + ".npt", header("meteorology") + met);
  }

  // Copies the fixture files of the full model into the directory.
  void copy_fixture_files(const std::string& model) const {
    for (const auto& e : std::filesystem::directory_iterator(boundary_fixtures() / model))
      std::filesystem::copy(e.path(), dir_.path() / e.path().filename(),
                            std::filesystem::copy_options::overwrite_existing);
  }

 private:
  ModelDir dir_;
  InDirectory cd_;
  std::unique_ptr<kv::Run> run_;
};

// Tributary 1 reads its flow from "q1", which the test writes, and its
// temperature from "t1", a steady file written here.
inline void tributary_files(InputModel& m) {
  m.state().TRIBUTARY_FLOW_FILE_NAME(1) = "q1";
  m.state().TRIBUTARY_TEMPERATURE_FILE_NAME(1) = "t1";
  m.write("t1", steady_file("t1"));
}

// The full model of the fixture files in fixtures/full: one waterbody of two
// branches over 12 segments and 6 layers; branch 1 (segments 2-5) has an
// upstream inflow and two outlet structures, branch 2 (segments 8-11) external
// heads at both ends and a distributed tributary; precipitation on both
// branches; two tributaries (the second with a concentration file), two
// lateral withdrawals and two gates (gate 1 a sill gate); solar radiation and
// light extinction from files. Active constituents 1, 4 and 12 (of 14).
inline InputDims full_dims() {
  InputDims d;
  d.branches = 2;
  d.segments = 12;
  d.layers = 6;
  d.tributaries = 2;
  d.structures_max = 3;
  d.withdrawals = 2;
  d.gates = 2;
  return d;
}

inline void setup_full_model(InputModel& m) {
  kv::ModelState& s = m.state();
  m.copy_fixture_files("full");
  s.NEXT_FILE_UNIT = 50;
  s.JDAY = 10.0;
  s.BR_UPSTREAM_SEGMENT(1) = 2;
  s.BR_DOWNSTREAM_SEGMENT(1) = 5;
  s.BR_UPSTREAM_SEGMENT(2) = 8;
  s.BR_DOWNSTREAM_SEGMENT(2) = 11;
  for (int i = 1; i <= 12; ++i) s.BOTTOM_LAYER(i) = 5;
  s.BOTTOM_LAYER(8) = 4;
  s.BOTTOM_LAYER(11) = 2;
  s.UP_FLOW(1) = true;
  s.DN_FLOW(1) = true;
  s.BRANCH_STRUCTURE_COUNT(1) = 2;
  s.UP_HEAD_EXTERNAL(2) = true;
  s.DN_HEAD_EXTERNAL(2) = true;
  s.DISTRIBUTED_TRIBUTARY_ON(2) = true;
  s.PRECIPITATION_ON(1) = true;
  s.SOLAR_FROM_FILE(1) = true;
  s.LIGHT_EXTINCTION_FILE_ON(1) = true;
  s.WATER_LIGHT_EXTINCTION(1) = 0.45;  // the light card's value
  s.GATE_DYNAMIC_SILL(1) = true;

  s.CONSTITUENTS_ON = true;
  s.ACTIVE_CONSTITUENT_COUNT = 3;
  s.ACTIVE_CONSTITUENT_LIST(1) = 1;
  s.ACTIVE_CONSTITUENT_LIST(2) = 4;
  s.ACTIVE_CONSTITUENT_LIST(3) = 12;
  s.CONSTITUENT_NAME(1) = "     TDS";
  s.CONSTITUENT_NAME(4) = "     NO3";
  s.CONSTITUENT_NAME(12) = "      DO";
  s.TRIBUTARY_ACTIVE_CONSTITUENT_COUNT(2) = 2;
  s.TRIBUTARY_CONSTITUENT_TABLE(1, 2) = 4;
  s.TRIBUTARY_CONSTITUENT_TABLE(2, 2) = 12;
  s.BRANCH_INFLOW_ACTIVE_CONSTITUENT_COUNT(1) = 2;
  s.BRANCH_INFLOW_CONSTITUENT_LIST(1, 1) = 1;
  s.BRANCH_INFLOW_CONSTITUENT_LIST(2, 1) = 12;
  s.PRECIPITATION_ACTIVE_CONSTITUENT_COUNT(1) = 1;
  s.PRECIPITATION_CONSTITUENT_LIST(1, 1) = 4;
  s.DISTRIBUTED_TRIBUTARY_ACTIVE_CONSTITUENT_COUNT(2) = 1;
  s.DISTRIBUTED_CONSTITUENT_LIST(1, 2) = 12;

  s.WIND_SHELTER_FILE_NAME = "wsc.npt";
  s.SHADE_FILE_NAME = "shd.npt";
  s.METEOROLOGY_FILE_NAME(1) = "met.npt";
  s.LIGHT_EXTINCTION_FILE_NAME(1) = "ext.npt";
  s.WITHDRAWAL_FLOW_FILE_NAME = "qwd.npt";
  s.TRIBUTARY_FLOW_FILE_NAME(1) = "qtr1.npt";
  s.TRIBUTARY_TEMPERATURE_FILE_NAME(1) = "ttr1.npt";
  s.TRIBUTARY_CONCENTRATION_FILE_NAME(1) = "ctr1.npt";  // not opened: no constituent listed
  s.TRIBUTARY_FLOW_FILE_NAME(2) = "qtr2.npt";
  s.TRIBUTARY_TEMPERATURE_FILE_NAME(2) = "ttr2.npt";
  s.TRIBUTARY_CONCENTRATION_FILE_NAME(2) = "ctr2.npt";
  s.BRANCH_INFLOW_FILE_NAME(1) = "qin1.npt";
  s.BRANCH_INFLOW_TEMPERATURE_FILE_NAME(1) = "tin1.npt";
  s.BRANCH_INFLOW_CONCENTRATION_FILE_NAME(1) = "cin1.npt";
  s.STRUCTURE_OUTFLOW_FILE_NAME(1) = "qot1.npt";
  s.PRECIPITATION_FILE_NAME(1) = "pre1.npt";
  s.PRECIPITATION_TEMPERATURE_FILE_NAME(1) = "tpr1.npt";
  s.PRECIPITATION_CONCENTRATION_FILE_NAME(1) = "cpr1.npt";
  s.PRECIPITATION_FILE_NAME(2) = "pre2.npt";
  s.PRECIPITATION_TEMPERATURE_FILE_NAME(2) = "tpr2.npt";
  s.PRECIPITATION_CONCENTRATION_FILE_NAME(2) = "cpr2.npt";  // not opened: no constituent listed
  s.DISTRIBUTED_TRIBUTARY_FILE_NAME(2) = "dtr2.npt";
  s.DISTRIBUTED_TRIBUTARY_TEMPERATURE_FILE_NAME(2) = "tdt2.npt";
  s.DISTRIBUTED_TRIBUTARY_CONCENTRATION_FILE_NAME(2) = "cdt2.npt";
  s.UPSTREAM_HEAD_ELEVATION_FILE_NAME(2) = "euh2.npt";
  s.UPSTREAM_HEAD_TEMPERATURE_FILE_NAME(2) = "tuh2.npt";
  s.UPSTREAM_HEAD_CONCENTRATION_FILE_NAME(2) = "cuh2.npt";
  s.DOWNSTREAM_HEAD_ELEVATION_FILE_NAME(2) = "edh2.npt";
  s.DOWNSTREAM_HEAD_TEMPERATURE_FILE_NAME(2) = "tdh2.npt";
  s.DOWNSTREAM_HEAD_CONCENTRATION_FILE_NAME(2) = "cdh2.npt";
  s.GATE_OPENING_FILE_NAME = "gate.npt";
}

}  // namespace kvtest
