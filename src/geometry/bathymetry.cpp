// The bathymetry file of every waterbody (segment lengths, initial water
// surface, orientation, bottom friction, layer heights and cell widths), each
// checked for the values the grid cannot use, then the unit numbers of the
// per-waterbody output, time-series and withdrawal output files. Lengths,
// heights and widths in m, orientation in radians.
#include <string>
#include <vector>

#include "run/stages.hpp"
#include "io/files.hpp"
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

// Reads one block into the targets; gives the line of its first value.
long read_block(io::LineInput& in, std::vector<io::Target>& targets) {
  const long first_value_line = in.line_number() + 3;
  io::read_record(in, io::layout(kBlockLayout), targets);
  targets.clear();
  return first_value_line;
}

// The line of value n (from 0) of a block whose first value stands on `first`.
long value_line(long first, Index n) { return first + static_cast<long>(n / 10); }

// Stops the run on a value of waterbody jw's file that the grid cannot use.
[[noreturn]] void refuse_value(Run& run, Index jw, long line, const std::string& what, double value,
                               const char* rule) {
  io::write_record(run.diagnostics.error(), io::layout("(A)"),
                   {"Bathymetry file " + std::string(run.state.BATHYMETRY_FILE_NAME(jw).trimmed()) + " of waterbody " +
                    std::to_string(jw) + ", line " + std::to_string(line) + ": " + what + " is " +
                    io::real_text(value).str() + ", but " + rule});
  run.diagnostics.fatal_stop("bathymetry value the grid cannot use");
}

// The lines on which the blocks of one file begin.
struct BlockLines {
  long lengths = 0;
  long heights = 0;
  std::vector<long> widths;  // by segment from the first of the waterbody
};

// The values of waterbody jw that the grid divides by or builds on: the
// lengths of the segments of its branches and the heights of its layers down
// to the one above the bottom boundary layer (the values the grid extremes
// cover) must be above 0, and no width may be negative. The orientation
// needs no check: every value read is finite.
void check_values(Run& run, Index jw, Index first, Index last, const BlockLines& at) {
  const ModelState& s = run.state;
  for (Index jb = s.WB_FIRST_BRANCH(jw); jb <= s.WB_LAST_BRANCH(jw); ++jb)
    for (Index i = s.BR_UPSTREAM_SEGMENT(jb); i <= s.BR_DOWNSTREAM_SEGMENT(jb); ++i)
      if (!(s.SEGMENT_LENGTH(i) > 0.0))
        refuse_value(run, jw, value_line(at.lengths, i - first),
                     "the length of segment " + std::to_string(i) + " (branch " + std::to_string(jb) + ")",
                     s.SEGMENT_LENGTH(i), "a segment length must be greater than 0");
  for (Index k = 1; k <= s.LAYER_COUNT - 1; ++k)
    if (!(s.LAYER_HEIGHT(k, jw) > 0.0))
      refuse_value(run, jw, value_line(at.heights, k - 1), "the height of layer " + std::to_string(k),
                   s.LAYER_HEIGHT(k, jw), "a layer height must be greater than 0");
  for (Index i = first; i <= last; ++i)
    for (Index k = 1; k <= s.LAYER_COUNT; ++k)
      if (!(s.WIDTH(k, i) >= 0.0))
        refuse_value(run, jw, value_line(at.widths[static_cast<std::size_t>(i - first)], k - 1),
                     "the width of segment " + std::to_string(i) + " in layer " + std::to_string(k), s.WIDTH(k, i),
                     "a width must not be negative");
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

    BlockLines at;
    const ArrayRef<real, 1> per_segment[] = {s.SEGMENT_LENGTH, s.ELWS, s.SEGMENT_ORIENTATION, s.BOTTOM_FRICTION};
    long block_line[4] = {};
    for (int b = 0; b < 4; ++b) {
      for (Index i = first; i <= last; ++i) targets.emplace_back(&per_segment[b](i));
      block_line[b] = read_block(file, targets);
    }
    at.lengths = block_line[0];
    for (Index k = 1; k <= s.LAYER_COUNT; ++k) targets.emplace_back(&s.LAYER_HEIGHT(k, jw));
    at.heights = read_block(file, targets);
    for (Index i = first; i <= last; ++i) {
      for (Index k = 1; k <= s.LAYER_COUNT; ++k) targets.emplace_back(&s.WIDTH(k, i));
      at.widths.push_back(read_block(file, targets));
    }
    run.units.close(unit);
    check_values(run, jw, first, last, at);
  }

  // Unit numbers handed out in turn from the next free one, whether or not the
  // file is ever opened: the seven output files of every waterbody column by
  // column, then one per time-series segment, then four per withdrawal output
  // segment.
  integer& next = s.NEXT_FILE_UNIT;
  for (Index c = 1; c <= 7; ++c)
    for (Index jw = 1; jw <= s.WATERBODY_COUNT; ++jw) s.OUTPUT_FILE_UNIT(jw, c) = io::hand_out_unit(next);
  // The two arrays are sized here again, now that the control file has given
  // the number of listed segments (they were sized empty with the state).
  s.TIME_SERIES_FILE_UNIT.resize(s.TIME_SERIES_SEGMENT_COUNT);
  for (Index j = 1; j <= s.TIME_SERIES_SEGMENT_COUNT; ++j) s.TIME_SERIES_FILE_UNIT(j) = io::hand_out_unit(next);
  s.WITHDRAWAL_OUTPUT_FILE_UNIT.resize(s.WITHDRAWAL_OUTPUT_SEGMENT_COUNT, 4);
  for (Index j = 1; j <= s.WITHDRAWAL_OUTPUT_SEGMENT_COUNT; ++j)
    for (Index f = 1; f <= 4; ++f) s.WITHDRAWAL_OUTPUT_FILE_UNIT(j, f) = io::hand_out_unit(next);
}

}  // namespace kv
