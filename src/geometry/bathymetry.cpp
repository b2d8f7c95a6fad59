// The bathymetry file of every waterbody (segment lengths, initial water
// surface, orientation, bottom friction, layer heights and cell widths), then
// the unit numbers of the per-waterbody output, time-series and withdrawal
// output files.
#include <string>
#include <vector>

#include "run/stages.hpp"
#include "io/record.hpp"
#include "run/run.hpp"

namespace kv {

namespace {

// Each block: two lines skipped, then ten F8.0 values to a line.
constexpr const char* kBlockLayout = "(//(10F8.0))";

// Stops the run when waterbody jw's segments (one before its first branch's
// upstream segment to one after its last branch's downstream segment) do not
// lie in the grid: the six arrays are indexed by them.
void check_segment_range(Run& run, Index jw) {
  const ModelState& s = run.state;
  const integer first_branch = s.WB_FIRST_BRANCH(jw);
  const integer last_branch = s.WB_LAST_BRANCH(jw);
  std::string why;
  if (first_branch < 1 || first_branch > s.BRANCH_COUNT || last_branch < 1 || last_branch > s.BRANCH_COUNT) {
    why = "its branches " + std::to_string(first_branch) + " to " + std::to_string(last_branch) +
          " are not branches of the grid (1 to " + std::to_string(s.BRANCH_COUNT) + ")";
  } else {
    const long first = static_cast<long>(s.BR_UPSTREAM_SEGMENT(first_branch)) - 1;
    const long last = static_cast<long>(s.BR_DOWNSTREAM_SEGMENT(last_branch)) + 1;
    if (first >= 1 && first <= last && last <= s.SEGMENT_COUNT) return;
    why = "its segments " + std::to_string(first) + " to " + std::to_string(last) +
          " (boundary segments included) are not an ascending range of the grid's segments 1 to " +
          std::to_string(s.SEGMENT_COUNT);
  }
  io::write_record(run.diagnostics.error(), io::layout("(A)"),
                   {"Bathymetry file " + std::string(s.BATHYMETRY_FILE_NAME(jw).trimmed()) + " of waterbody " +
                    std::to_string(jw) + " cannot be read: " + why});
  run.diagnostics.fatal_stop("bathymetry segments outside the grid");
}

// Reads one block into the targets.
void read_block(io::LineInput& in, std::vector<io::Target>& targets) {
  io::read_record(in, io::layout(kBlockLayout), targets);
  targets.clear();
}

}  // namespace

void read_bathymetry_files(Run& run) {
  ModelState& s = run.state;
  std::vector<io::Target> targets;

  for (Index jw = 1; jw <= s.WATERBODY_COUNT; ++jw) {
    check_segment_range(run, jw);
    const Index first = s.BR_UPSTREAM_SEGMENT(s.WB_FIRST_BRANCH(jw)) - 1;
    const Index last = s.BR_DOWNSTREAM_SEGMENT(s.WB_LAST_BRANCH(jw)) + 1;

    const int unit = s.BATHYMETRY_FILE_UNIT(jw);
    io::TextFile& file = run.units.open_input(unit, s.BATHYMETRY_FILE_NAME(jw).trimmed());
    // The title line: a free-format record with no values, which consumes
    // its line unread.
    io::skip_lines(file, 1);

    using Segments = ArrayRef<real, 1>;
    for (const Segments& per_segment : {Segments(s.SEGMENT_LENGTH), Segments(s.ELWS),
                                        Segments(s.SEGMENT_ORIENTATION), Segments(s.BOTTOM_FRICTION)}) {
      for (Index i = first; i <= last; ++i) targets.emplace_back(&per_segment(i));
      read_block(file, targets);
    }
    for (Index k = 1; k <= s.LAYER_COUNT; ++k) targets.emplace_back(&s.LAYER_HEIGHT(k, jw));
    read_block(file, targets);
    for (Index i = first; i <= last; ++i) {
      for (Index k = 1; k <= s.LAYER_COUNT; ++k) targets.emplace_back(&s.WIDTH(k, i));
      read_block(file, targets);
    }
    run.units.close(unit);
  }

  // Unit numbers handed out in turn from the next free one, whether or not the
  // file is ever opened: the seven output files of every waterbody column by
  // column, then one per time-series segment, then four per withdrawal output
  // segment.
  integer next = s.NEXT_FILE_UNIT;
  for (Index c = 1; c <= 7; ++c)
    for (Index jw = 1; jw <= s.WATERBODY_COUNT; ++jw) s.OUTPUT_FILE_UNIT(jw, c) = next++;
  // The two arrays are sized here again, now that the control file has given
  // the number of listed segments (they were sized empty with the state).
  s.TIME_SERIES_FILE_UNIT.resize(s.TIME_SERIES_SEGMENT_COUNT);
  for (Index j = 1; j <= s.TIME_SERIES_SEGMENT_COUNT; ++j) s.TIME_SERIES_FILE_UNIT(j) = next++;
  s.WITHDRAWAL_OUTPUT_FILE_UNIT.resize(s.WITHDRAWAL_OUTPUT_SEGMENT_COUNT, 4);
  for (Index j = 1; j <= s.WITHDRAWAL_OUTPUT_SEGMENT_COUNT; ++j)
    for (Index f = 1; f <= 4; ++f) s.WITHDRAWAL_OUTPUT_FILE_UNIT(j, f) = next++;
  s.NEXT_FILE_UNIT = next;
}

}  // namespace kv
