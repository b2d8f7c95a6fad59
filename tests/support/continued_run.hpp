// A model run twice: once without a stop, writing a restart file on its way,
// and once continued from that file, both by the real start-up and time loop
// in this process, each in a model directory of its own. The state of both
// is kept as whole-state images where a test compares them: the uninterrupted
// run at the end of the step that wrote the file and after the step that
// follows; the continued run right after its start-up and after its first
// step.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "io/clock.hpp"
#include "run/run.hpp"
#include "run/stages.hpp"
#include "support/control_fixture.hpp"
#include "support/example_models.hpp"
#include "support/model_dir.hpp"
#include "support/state_image.hpp"

namespace kvtest {

// The restart card of a control file with restart files written from `day`
// every `interval` days (one date), restart input off or on, and the name
// of the restart file a continued run reads.
inline Edits restart_card_edits(const std::string& day, const std::string& interval, bool input,
                                const std::string& input_name) {
  auto field = [](const std::string& text) { return std::string(8 - text.size(), ' ') + text; };
  return {{"RST          OFF       0     OFF", std::string("RST           ON       1") + (input ? "      ON" : "     OFF")},
          {"Restart dates\nDATES", "Restart dates\nDATES   " + field(day)},
          {"Restart frequencies (days)\nFREQ", "Restart frequencies (days)\nFREQ    " + field(interval)},
          {"RSI     unused", "RSI     " + input_name}};
}

// Items that may differ between the two runs' states: the scratch of a step
// that every step rewrites before it reads it, the clocks, the run-stamp
// title line, the restart card of the continued run with what it decides
// and the days its repositioning read back from the output files, and the
// initial profiles, which a continued run does not read. The file
// units are the same numbers in both runs. Every scratch item here is shown
// to be rewritten before it is read by the comparison one step later.
inline std::set<std::string> continuation_excused() {
  return {
      // the flag of the run's own warning file
      "WARNING_WRITTEN",
      // clocks and the run stamp
      "START_CPU_TIME", "END_CPU_TIME", "RUN_DATE_VALUES", "TITLE(11)",
      // the continued run's restart input and its initial profiles
      "RESTART_INPUT_SWITCH", "RESTART_INPUT_FILE_NAME", "RESTART_IN", "INITIAL_TEMPERATURE_PROFILE",
      "VERTICAL_PROFILE_FILE_USED", "OUTPUT_FILE_LAST_DAY", "SPREADSHEET_FILE_LAST_DAY", "PROFILE_FILE_LAST_DAY",
      // the loop head: the time-varying inputs, read again up to the restored
      // day by the continued run's first head, and their current values
      "NEXT_INPUT_DAY", "SECONDS_TO_NEXT_INPUT", "TAIR", "TDEW", "WIND_SPEED", "PHI", "CLOUD", "SRON",
      "LONG_WAVE_RADIATION", "BRANCH_INFLOW_VALUE_A", "BRANCH_INFLOW_VALUE_B", "QIN", "TIN", "ELDH",
      // the devices and the inflow and outflow entries of a step
      "QSTR", "STRUCTURE_ELEVATION", "STRUCTURE_TOP_LIMIT_LAYER", "STRUCTURE_BOTTOM_LIMIT_LAYER",
      "STRUCTURE_POINT_SINK", "SPILLWAY_FLOW_RATE", "GATE_FLOW_RATE", "WITHDRAWAL_ENTRY_COUNT", "IWD",
      "WITHDRAWAL_ELEVATION", "WITHDRAWAL_TOP_LAYER", "WITHDRAWAL_TOP_LAYER_LIMIT", "WITHDRAWAL_BOTTOM_LAYER_LIMIT",
      "WITHDRAWAL_ENTRY_BRANCH", "TRIBUTARY_ENTRY_COUNT", "TRIBUTARY_SEGMENT", "TRIBUTARY_TOP_ELEVATION",
      "TRIBUTARY_BOTTOM_ELEVATION", "INFLOW_ENTRY_BRANCH", "INFLOW_ENTRY_TOP_LAYER", "INFLOW_LAYER_FRACTION",
      "INFLOW_PLACED_SPECIFIED", "QTR", "TTR", "CTR", "KTWB", "CIN", "BRANCH_FLAG_TIME_LOOP_HEAD",
      "QOUT", "QOUT_LAYER", "KQIN", "KQIN_BOTTOM", "STRUCTURE_LAYER_WEIGHT", "WITHDRAWAL_LAYER_WEIGHT",
      "BRANCH_INFLOW_LAYER_FRACTION", "SEGMENT_SOURCE_FLOW", "CELL_INFLOW", "CELL_INFLOW_MOMENTUM",
      "INFLOW_SHEAR_STRESS", "DOWNSTREAM_LAYER_FLOW", "DOWNSTREAM_HEAD_TEMPERATURE", "DOWNSTREAM_LAYER_HEAT_FLUX",
      "JUNCTION_ANGLE",
      // the forcing, the water-surface solution and the new velocities
      "WIND_STRESS_ALONG", "WIND_STRESS_ACROSS", "WIND_SPEED_10M", "WIND_DRAG_COEFFICIENT", "WIND_FETCH",
      "WAVE_DECAY_FACTOR", "HYDROSTATIC_PRESSURE", "FACE_AREA_OVER_DENSITY", "FACE_MOMENTUM_SUM",
      "WATER_SURFACE_LOWER", "WATER_SURFACE_UPPER", "WATER_SURFACE_DIAGONAL", "WATER_SURFACE_RHS",
      "WATER_SURFACE_PIVOT", "WATER_SURFACE_REDUCED_RHS", "FACE_FLOW_UNCORRECTED", "Q", "VELOCITY_TRIDIAG_LOWER",
      "VELOCITY_TRIDIAG_UPPER", "VELOCITY_TRIDIAG_DIAGONAL", "VELOCITY_TRIDIAG_RHS", "VELOCITY_TRIDIAG_PIVOT",
      "VELOCITY_TRIDIAG_REDUCED_RHS", "TRANSPORT_VERTICAL_DIFFUSIVITY", "TRANSPORT_VERTICAL_DIFFUSIVITY_CAPPED",
      "HORIZONTAL_TRANSPORT_FLUX",
      // the position of the current cell and constituent, and the sums of a
      // branch's terms in the temperature and constituent steps
      "BRANCH_FIRST_SEGMENT", "SEGMENT_INDEX", "CONSTITUENT_INDEX", "BRANCH_STEP_VALUE_A", "BRANCH_STEP_VALUE_B",
      "BRANCH_CONSTITUENT_VALUE", "CONSTITUENT_STEP_VALUE",
      // the surface heat exchange of a step
      "BACK_RADIATION", "CONDUCTION_HEAT", "EVAPORATION_HEAT", "SUN_ALTITUDE", "HOUR_ANGLE", "SUN_DECLINATION",
      "EQUATION_OF_TIME", "WIND_FUNCTION_UNIT_FACTOR",
      // the texts of the outputs, written before they are printed
      "CELL_PRINT_TEXT", "SPREADSHEET_CELL_TEXT", "CONSTITUENT_LABEL_10", "OUTFLOW_CONC_TEXT", "GDAY_TEXT",
      "RESTART_DAY_TEXT", "RESTART_OUTPUT_FILE_NAME",
  };
}

// A clock that stands still, so that two runs stamp the same title line and
// the same end-of-run lines.
class FixedClock final : public kv::io::Clock {
 public:
  FixedClock() { kv::io::set_clock(this); }
  ~FixedClock() override { kv::io::set_clock(nullptr); }
  FixedClock(const FixedClock&) = delete;
  FixedClock& operator=(const FixedClock&) = delete;
  double cpu_seconds() override { return 12.5; }
  kv::io::WallTime now() override { return {2026, 5, 4, 9, 30, 15, 125}; }
};

// A model run three ways, each by the real start-up and time loop in this
// process: without a stop to its end day ("uninterrupted"); in a second
// directory, stopped and ended right after the step that writes the first
// restart file ("stopped"), as a run that is cut short; and continued from
// that file in the same directory, on the stopped run's output files, to
// the same end day ("continued").
struct ContinuedRunModel {
  std::string model;      // an example directory
  Edits edits;            // control-file edits all three runs share
  std::string time_card;  // the time card's values line as it stands
  std::string end_card;   // ... with the end day of the runs
  std::string day;        // the restart day (the first restart date)
  std::string interval;   // the restart interval, days
};

class ContinuedRun {
 public:
  explicit ContinuedRun(ContinuedRunModel m) : m_(std::move(m)), uninterrupted_("restart_whole"), continued_("restart_continued") {
    uninterrupted_.copy_example(m_.model);
    continued_.copy_example(m_.model);
  }

  const ModelDir& uninterrupted_dir() const { return uninterrupted_; }
  const ModelDir& continued_dir() const { return continued_; }
  const std::string& file_name() const { return file_name_; }
  // The size of each appended file when the stopped run came to its end,
  // before its end-of-run block.
  std::size_t stopped_size(const std::string& name) const { return stopped_sizes_.at(name); }

  // The uninterrupted run, keeping its state at the end of the step that
  // writes the first restart file and after the step that follows.
  void run_uninterrupted() {
    uninterrupted_.edit("kv_con.npt", edits());
    QuietConsole console;
    auto run = std::make_unique<kv::Run>();
    const kv::ModelState& s = run->state;
    InDirectory here(uninterrupted_.path());
    kvtest::start_up(*run);
    while (kv::time_step(*run)) {
      if (!at_dump_ && !s.RESTART_OUTPUT_FILE_NAME.trimmed().empty()) {
        at_dump_.emplace(s);
        first_dump_ = std::string(s.RESTART_OUTPUT_FILE_NAME.trimmed());
      }
      else if (at_dump_ && !after_dump_)
        after_dump_.emplace(s);
    }
    kv::run_termination(*run);
  }

  // The stopped run, ended after the step that writes the first restart
  // file; `appended` names the files whose size before the end-of-run block
  // is kept.
  void run_stopped(const std::vector<std::string>& appended = {}) {
    continued_.edit("kv_con.npt", edits());
    QuietConsole console;
    auto run = std::make_unique<kv::Run>();
    const kv::ModelState& s = run->state;
    InDirectory here(continued_.path());
    kvtest::start_up(*run);
    while (s.RESTART_OUTPUT_FILE_NAME.trimmed().empty() && kv::time_step(*run)) {
    }
    file_name_ = std::string(s.RESTART_OUTPUT_FILE_NAME.trimmed());
    run->units.flush_all();
    for (const std::string& name : appended) stopped_sizes_[name] = continued_.read(name).size();
    kv::run_termination(*run);
  }

  // The continued run's control file: the model's own with the end day and
  // the restart input from the stopped run's file.
  void prepare_continued() {
    ASSERT_FALSE(file_name_.empty()) << "the stopped run wrote no restart file";
    read_restart_file_in(continued_, file_name_);
  }

  // The continued run, keeping its state right after its start-up and after
  // its first step; to its end day.
  void run_continued() {
    prepare_continued();
    continue_in(continued_, true);
  }

  // A run continued instead in the uninterrupted run's directory, from the
  // restart file of its first dump, on its output files that run to its end
  // day: to the same end day.
  void run_continued_over_the_uninterrupted_run() {
    ASSERT_FALSE(first_dump_.empty()) << "the uninterrupted run wrote no restart file";
    read_restart_file_in(uninterrupted_, first_dump_);
    continue_in(uninterrupted_, false);
  }

  const std::optional<StateImage>& at_dump() const { return at_dump_; }
  const std::optional<StateImage>& after_dump() const { return after_dump_; }
  const std::optional<StateImage>& continued_start() const { return continued_start_; }
  const std::optional<StateImage>& continued_next() const { return continued_next_; }

 private:
  // The shared edits with the end day and the restart card; the restart
  // input from `input_file` unless it is empty.
  Edits edits(const std::string& input_file = "") const {
    Edits e = m_.edits;
    e.emplace_back(m_.time_card, m_.end_card);
    for (auto& x : restart_card_edits(m_.day, m_.interval, !input_file.empty(),
                                      input_file.empty() ? "unused" : input_file))
      e.push_back(x);
    return e;
  }

  void read_restart_file_in(const ModelDir& dir, const std::string& file) {
    std::filesystem::copy_file(std::filesystem::path(KV_EXAMPLES_DIR) / m_.model / "kv_con.npt",
                               dir.path() / "kv_con.npt", std::filesystem::copy_options::overwrite_existing);
    dir.edit("kv_con.npt", edits(file));
  }

  void continue_in(const ModelDir& dir, bool keep_images) {
    QuietConsole console;
    auto run = std::make_unique<kv::Run>();
    const kv::ModelState& s = run->state;
    InDirectory here(dir.path());
    kv::start_up(*run);
    ASSERT_TRUE(s.RESTART_IN);
    if (keep_images) continued_start_.emplace(s);
    if (kv::time_step(*run) && keep_images) continued_next_.emplace(s);
    while (kv::time_step(*run)) {
    }
    kv::run_termination(*run);
  }

  ContinuedRunModel m_;
  ModelDir uninterrupted_;
  ModelDir continued_;
  std::string file_name_;
  std::string first_dump_;
  std::map<std::string, std::size_t> stopped_sizes_;
  std::optional<StateImage> at_dump_;
  std::optional<StateImage> after_dump_;
  std::optional<StateImage> continued_start_;
  std::optional<StateImage> continued_next_;
};

// A model of two waterbodies (tests/structures/fixtures/dam): a stratified
// reservoir whose outlet withdraws selectively, with a spillway and a gate to
// the river below it and a pipe out of the model; here with ice on (0.2 m of
// it at the start in both waterbodies) and water quality on (dissolved
// solids, ammonium, nitrate, labile dissolved organic matter and oxygen),
// its rates updated every second step; days 100 to 101, restart files from
// 100.5; `more` are further control-file edits.
inline ContinuedRunModel dam_with_ice_and_water_quality(const Edits& more = {}) {
  ContinuedRunModel m{std::filesystem::absolute(std::filesystem::path(KV_FIXTURES_DIR) / ".." / ".." / "structures" / "fixtures" /
                                    "dam")
              .lexically_normal()
              .string(),
          {{"WB1          OFF  SIMPLE", "WB1           ON  SIMPLE"},
           {"WB2          OFF  SIMPLE", "WB2           ON  SIMPLE"},
           {"WB1         -1.0     0.0   FRESH", "WB1         -1.0     0.2   FRESH"},
           {"WB2         12.0     0.0   FRESH", "WB2         12.0     0.2   FRESH"},
           {"CST          OFF     OFF       1", "CST           ON     OFF       2"},
           {"     TDS     OFF", "     TDS      ON"},
           {"     NH4     OFF", "     NH4      ON"},
           {"     NO3     OFF", "     NO3      ON"},
           {"    LDOM     OFF", "    LDOM      ON"},
           {"      DO     OFF", "      DO      ON"}},
          "           100.0   102.0    2021",
          "           100.0   101.0    2021",
          "100.5",
          "10.0"};
  for (const auto& e : more) m.edits.push_back(e);
  return m;
}

}  // namespace kvtest
