// The restart file of a step: when its schedule is due, every record of
// restart_records.hpp written in free format to "rso" + the whole model day +
// ".opt" (the name cut to 12 characters), a file complete in itself that a
// later run reads to go on from this model day. The schedule is moved on
// first, so the file holds the next restart day and a run continued from it
// does not write the file of its own start day again. Reals are written in
// their shortest text that reads back as the same 8-byte value; logicals as
// T and F. Values in the units of the state (m, s, days, deg C, g/m^3).
#include <cmath>

#include "io/record.hpp"
#include "output/restart_records.hpp"
#include "output/schedule.hpp"
#include "run/run.hpp"
#include "run/stages.hpp"

namespace kv {

namespace {

// Writes every item of a record, element by element in storage order, as one
// free-format record.
class RecordWriter final : public output::ElementVisitor<RecordWriter> {
 public:
  explicit RecordWriter(io::LineOutput& out) : out_(out) {}
  void begin_record(int) {}
  void end_record() { out_.end_record(); }
  template <class T>
  void value(const T& x) {
    out_.put(x);
  }

 private:
  io::FreeWriter out_;
};

}  // namespace

void restart_output(Run& run) {
  ModelState& s = run.state;
  if (!output::due(output::restart_schedule(s), s.JDAY)) return;

  // The whole model day, truncated toward zero, as digits.
  io::write_text(TextRef(s.RESTART_DAY_TEXT), io::layout("(I0)"),
                 {static_cast<long long>(std::trunc(s.JDAY))});
  io::write_text(TextRef(s.RESTART_OUTPUT_FILE_NAME), io::layout("(3A)"),
                 {"rso", s.RESTART_DAY_TEXT.trimmed(), ".opt"});

  io::TextFile& file = run.units.open_output(io::RESTART_OUTPUT_FILE_UNIT, s.RESTART_OUTPUT_FILE_NAME.trimmed());
  RecordWriter writer(file);
  output::visit_restart_records(s, writer);
  run.units.close(io::RESTART_OUTPUT_FILE_UNIT);
}

}  // namespace kv
