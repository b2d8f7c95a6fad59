// The restart file of a continued run, read back into the state item for
// item as restart_records.hpp lists it. Before any value is taken, the file's
// shape is checked against the dimensions of this run: every record must end
// on the line where its last value stands, the file must not end inside a
// record and nothing may follow the last record. A file one value short or
// written for other dimensions stops the run with a record in "kv.err"
// instead of filling the state with values shifted out of place.
//
// Records 1 to 12 go into the state at once: the start-up builds the grid
// around the restored surface. Every record is put back once more by
// restore_restart_state at the end of the start-up, because the start values,
// the flags, the initial geometry and the initial profiles between here and
// there clear or recompute part of what the file holds (the ice cover, the
// fallback copies of a rejected step, the densities, the surface cells): a
// continued run starts from exactly the values of its file.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "io/record.hpp"
#include "output/restart_records.hpp"
#include "run/run.hpp"
#include "run/stages.hpp"

namespace kv {

namespace {

// Every value of the file as read, in record and storage order, until the
// end of the start-up.
struct HeldRestartValues final : FamilyData {
  std::vector<real> reals;
  std::vector<integer> integers;
  std::vector<unsigned char> logicals;
};

// The number of values of every record for the dimensions of this run.
class RecordSizes final : public output::ElementVisitor<RecordSizes> {
 public:
  void begin_record(int) { sizes.push_back(0); }
  void end_record() {}
  template <class T>
  void value(const T&) {
    sizes.back() += 1;
  }
  std::vector<std::size_t> sizes;
};

// Reads every value into the held values, in the types of the state items.
class RecordReader final : public output::ElementVisitor<RecordReader> {
 public:
  RecordReader(io::LineInput& in, HeldRestartValues& held) : in_(in), held_(held) {}
  void begin_record(int) { in_.begin_record(); }
  void end_record() {}
  void value(real&) { held_.reals.push_back(in_.get_real()); }
  void value(integer&) { held_.integers.push_back(in_.get_integer()); }
  void value(logical&) { held_.logicals.push_back(in_.get_logical() ? 1 : 0); }

 private:
  io::FreeReader in_;
  HeldRestartValues& held_;
};

// Puts the held values of records 1 to last_record into the state.
class HeldValuesRestorer final : public output::ElementVisitor<HeldValuesRestorer> {
 public:
  HeldValuesRestorer(const HeldRestartValues& held, int last_record) : held_(held), last_(last_record) {}
  void begin_record(int n) { active_ = n <= last_; }
  void end_record() {}
  void value(real& x) {
    if (active_) x = held_.reals[reals_++];
  }
  void value(integer& x) {
    if (active_) x = held_.integers[integers_++];
  }
  void value(logical& x) {
    if (active_) x = held_.logicals[logicals_++] != 0;
  }

 private:
  const HeldRestartValues& held_;
  int last_;
  bool active_ = false;
  std::size_t reals_ = 0;
  std::size_t integers_ = 0;
  std::size_t logicals_ = 0;
};

void restore(ModelState& s, const HeldRestartValues& held, int last_record) {
  HeldValuesRestorer restorer(held, last_record);
  output::visit_restart_records(s, restorer);
}

// Stops the run: the file does not fit the dimensions of this run.
[[noreturn]] void shape_fault(Run& run, const std::string& name, const std::string& why) {
  io::write_record(run.diagnostics.error(), io::layout("(5A)"),
                   {"The restart file ", name, " does not fit the dimensions of this model: ", why,
                    "; it was written for other dimensions or is damaged"});
  run.diagnostics.fatal_stop("restart file of other dimensions");
}

// Every record holds exactly the values these dimensions give it, each
// ending on a line of its own, and nothing follows the last one.
void check_shape(Run& run, io::LineInput& in, const std::vector<std::size_t>& sizes) {
  const std::string name(run.state.RESTART_INPUT_FILE_NAME.trimmed());
  io::FreeReader reader(in);
  for (std::size_t r = 0; r < sizes.size(); ++r) {
    reader.begin_record();
    const std::size_t found = reader.skip_values(sizes[r]);
    const std::string record = "record " + std::to_string(r + 1) + " ";
    if (found < sizes[r])
      shape_fault(run, name,
                  "the file ends in " + record + "after " + std::to_string(found) + " of its " +
                      std::to_string(sizes[r]) + " values");
    if (reader.line_has_more_values())
      shape_fault(run, name, record + "goes on past its " + std::to_string(sizes[r]) + " values");
  }
  if (!reader.at_end())
    shape_fault(run, name, "values follow its last record, record " + std::to_string(sizes.size()));
}

}  // namespace

void read_restart_file(Run& run) {
  ModelState& s = run.state;
  io::TextFile& file = run.units.open_input(io::RESTART_INPUT_FILE_UNIT, s.RESTART_INPUT_FILE_NAME.trimmed());

  RecordSizes sizes;
  output::visit_restart_records(s, sizes);
  check_shape(run, file, sizes.sizes);
  file.rewind();

  auto held = std::make_unique<HeldRestartValues>();
  RecordReader reader(file, *held);
  output::visit_restart_records(s, reader);
  run.units.close(io::RESTART_INPUT_FILE_UNIT);
  restore(s, *held, output::RESTART_FIRST_PART_RECORDS);
  run.restart_values = std::move(held);
}

void restore_restart_state(Run& run) {
  const auto* held = dynamic_cast<const HeldRestartValues*>(run.restart_values.get());
  if (held == nullptr) return;
  restore(run.state, *held, output::RESTART_LAST_RECORD);
  run.restart_values.reset();
}

}  // namespace kv
