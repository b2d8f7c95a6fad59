// What the opening of the output files and the time series share: the names
// of the time-series files, the waterbody of a listed point, the check of the
// listed output segments and the number of profile outputs of a run.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "io/text_stream.hpp"
#include "state/model_state.hpp"

namespace kv {
struct Run;
}

namespace kv::output {

// The per-waterbody output files in the order they are opened.
enum class WaterbodyFile { snapshot, vector, profile, spreadsheet, contour, grid };
struct WaterbodyFileEntry {
  WaterbodyFile kind;
  bool on;
  integer unit;
  std::string_view name;
};
// The six files of waterbody jw: whether each is switched on, its unit and
// its name as the file system takes it.
std::array<WaterbodyFileEntry, 6> waterbody_files(const ModelState& s, Index jw);

// The title lines and the column headings of the j-th time-series file.
void write_time_series_header(const ModelState& s, io::LineOutput& file, Index j);

// The file of the j-th listed time-series point: the stem's text before its
// first "." (nothing when it has none), "_", j and ".opt" ("out.dat" gives
// out_1.opt, "out" gives _1.opt).
std::string time_series_file_name(const ModelState& s, Index j);

// The first waterbody whose segments, from the first segment of its first
// branch to the last segment of its last branch, hold segment i; with
// `widened` the range takes one more segment at each end (the boundary
// segments). 0 when none does.
Index waterbody_holding(const ModelState& s, Index i, bool widened);

// The two waterbodies of a time-series point at segment i: the one whose
// widened range holds it (its surface layer selects the point's layer) and the
// one whose own range holds it (its derived outputs and solar radiation are
// written), the first one when no range holds the segment without widening
// (a boundary segment). The heading and every data line use the same pair, so
// columns and headings line up.
struct PointWaterbodies {
  Index layer_waterbody = 0;
  Index output_waterbody = 0;
};
PointWaterbodies point_waterbodies(const ModelState& s, Index i);

// Stops the run with a record in "kv.err" when a listed output segment lies
// outside the segments it may name: every segment of a switched-on
// waterbody's snapshot (also used by the grid file), profile and spreadsheet
// list within one of the waterbody's branches widened by one segment at each
// end; every time-series point within some waterbody's widened range, its
// layer (a negative position) one of the grid's layers; a text grid file with
// at most 200 snapshot segments. Every fault is recorded before the stop.
void check_output_segments(Run& run);

// The number of profile outputs waterbody jw writes from its schedule as it
// stands until the end day when the time step is small: the due rule stepped
// from one output to the next. Counting stops at an interval that is not
// positive (the output would then be written at every step).
integer profile_output_count(const ModelState& s, Index jw);

}  // namespace kv::output
