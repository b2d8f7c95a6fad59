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
#include <memory>
#include <optional>
#include <set>
#include <string>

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
// title line, the restart card of the continued run with what it decides,
// and the initial profiles, which a continued run does not read. The file
// units are the same numbers in both runs. Every scratch item here is shown
// to be rewritten before it is read by the comparison one step later.
inline std::set<std::string> continuation_excused() {
  return {
      // clocks and the run stamp
      "START_CPU_TIME", "END_CPU_TIME", "RUN_DATE_VALUES", "TITLE(11)",
      // the continued run's restart input and its initial profiles
      "RESTART_INPUT_SWITCH", "RESTART_INPUT_FILE_NAME", "RESTART_IN", "INITIAL_TEMPERATURE_PROFILE",
      "VERTICAL_PROFILE_FILE_USED",
      // the loop head: the time-varying inputs, read again up to the restored
      // day by the continued run's first head, and their current values
      "NEXT_INPUT_DAY", "SECONDS_TO_NEXT_INPUT", "TAIR", "TDEW", "WIND_SPEED", "PHI", "CLOUD", "SRON",
      "LONG_WAVE_RADIATION", "BRANCH_INFLOW_VALUE_A", "BRANCH_INFLOW_VALUE_B", "QIN", "TIN", "ELDH",
      // the devices and the inflow and outflow placement of a step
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
      // the surface heat exchange of a step
      "BACK_RADIATION", "CONDUCTION_HEAT", "EVAPORATION_HEAT", "SUN_ALTITUDE", "HOUR_ANGLE", "SUN_DECLINATION",
      "EQUATION_OF_TIME", "WIND_FUNCTION_UNIT_FACTOR",
      // the texts of the outputs, written before they are printed
      "CELL_PRINT_TEXT", "SPREADSHEET_CELL_TEXT", "GDAY_TEXT", "RESTART_DAY_TEXT", "RESTART_OUTPUT_FILE_NAME",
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

class ContinuedRun {
 public:
  // `model` is an example directory, `edits` the control-file edits both
  // runs share (a short end day, restart files on at `day`).
  ContinuedRun(const std::string& model, const Edits& edits, const std::string& day, const std::string& interval)
      : first_("restart_first"), second_("restart_second"), edits_(edits), day_(day), interval_(interval) {
    first_.copy_example(model);
    second_.copy_example(model);
    Edits first_edits = edits;
    for (auto& e : restart_card_edits(day, interval, false, "unused")) first_edits.push_back(e);
    first_.edit("kv_con.npt", first_edits);
  }

  ModelDir& first_dir() { return first_; }
  ModelDir& second_dir() { return second_; }

  // The uninterrupted run: to the step that writes the first restart file,
  // and one step further; to the end when `to_the_end`.
  void run_first(bool to_the_end = false) {
    QuietConsole console;
    auto run = std::make_unique<kv::Run>();
    const kv::ModelState& s = run->state;
    InDirectory here(first_.path());
    kvtest::start_up(*run);
    while (kv::time_step(*run)) {
      if (!at_dump_ && !s.RESTART_OUTPUT_FILE_NAME.trimmed().empty()) {
        at_dump_.emplace(s);
        file_name_ = std::string(s.RESTART_OUTPUT_FILE_NAME.trimmed());
        dump_step_ = s.NIT;
        continue;
      }
      if (at_dump_ && !after_dump_) {
        after_dump_.emplace(s);
        if (!to_the_end) return;
      }
    }
    kv::run_termination(*run);
  }

  // The continued run's directory: the uninterrupted run's restart file
  // copied in and the control file edited to read it.
  void prepare_second(const Edits& more_edits = {}) {
    ASSERT_FALSE(file_name_.empty()) << "the uninterrupted run wrote no restart file";
    std::filesystem::copy_file(first_.path() / file_name_, second_.path() / file_name_,
                               std::filesystem::copy_options::overwrite_existing);
    Edits edits = edits_;
    for (auto& e : restart_card_edits(day_, interval_, true, file_name_)) edits.push_back(e);
    for (auto& e : more_edits) edits.push_back(e);
    second_.edit("kv_con.npt", edits);
  }

  // The continued run from the uninterrupted run's restart file, in its
  // own directory: its start-up and one step; to the end when `to_the_end`.
  void run_second(bool to_the_end = false) {
    prepare_second();
    QuietConsole console;
    auto run = std::make_unique<kv::Run>();
    const kv::ModelState& s = run->state;
    InDirectory here(second_.path());
    kv::start_up(*run);
    ASSERT_TRUE(s.RESTART_IN);
    continued_start_.emplace(s);
    if (!kv::time_step(*run)) return;
    continued_next_.emplace(s);
    if (!to_the_end) return;
    while (kv::time_step(*run)) {
    }
    kv::run_termination(*run);
  }

  const std::string& file_name() const { return file_name_; }
  kv::integer dump_step() const { return dump_step_; }
  const std::optional<StateImage>& at_dump() const { return at_dump_; }
  const std::optional<StateImage>& after_dump() const { return after_dump_; }
  const std::optional<StateImage>& continued_start() const { return continued_start_; }
  const std::optional<StateImage>& continued_next() const { return continued_next_; }

 private:
  ModelDir first_;
  ModelDir second_;
  Edits edits_;
  std::string day_;
  std::string interval_;
  std::string file_name_;
  kv::integer dump_step_ = 0;
  std::optional<StateImage> at_dump_;
  std::optional<StateImage> after_dump_;
  std::optional<StateImage> continued_start_;
  std::optional<StateImage> continued_next_;
};

}  // namespace kvtest
