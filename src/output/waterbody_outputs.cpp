// The per-waterbody outputs of a completed step: for each waterbody in turn,
// the due test of each of its files and of its console line, each part
// written when its own schedule is due.
#include "output/schedule.hpp"
#include "run/stages.hpp"
#include "output/waterbody_outputs.hpp"
#include "run/run.hpp"

namespace kv {

void waterbody_outputs(Run& run) {
  ModelState& s = run.state;
  for (Index jw = 1; jw <= s.WATERBODY_COUNT; ++jw) {
    s.WATERBODY_INDEX = static_cast<integer>(jw);
    if (output::due(output::profile_schedule(s, jw), s.JDAY)) output::profile_file_output(run, jw);
    if (output::due(output::spreadsheet_schedule(s, jw), s.JDAY)) output::spreadsheet_file_output(run, jw);
    if (output::due(output::vector_schedule(s, jw), s.JDAY)) output::vector_file_output(run, jw);
    if (output::due(output::contour_schedule(s, jw), s.JDAY)) output::contour_file_output(run, jw);
    if (output::due(output::grid_schedule(s, jw), s.JDAY)) output::grid_file_output(run, jw);
    if (output::due(output::screen_schedule(s, jw), s.JDAY)) {
      s.SURFACE_LAYER = s.KT(jw);
      output::write_screen_progress(s);
    }
  }
}

}  // namespace kv
