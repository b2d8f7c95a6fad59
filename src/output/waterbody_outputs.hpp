// The parts of the per-waterbody output stage. waterbody_outputs() runs, for
// each waterbody in turn, the due test of each output and calls the part when
// it is due (the schedule has then already moved on): profile, spreadsheet,
// velocity-vector, contour and grid file, then the console line. Each part
// writes the block of waterbody jw, which is also the current waterbody
// (WATERBODY_INDEX), from the state at the end of the step.
#pragma once

#include "state/model_state.hpp"

namespace kv {
struct Run;
}

namespace kv::output {

void profile_file_output(Run& run, Index jw);
void spreadsheet_file_output(Run& run, Index jw);
void vector_file_output(Run& run, Index jw);
void contour_file_output(Run& run, Index jw);
void grid_file_output(Run& run, Index jw);

// The console progress line: the model day, the step and the mean step (whole
// seconds, truncated), the number of steps and of repeated steps.
void write_screen_progress(const ModelState& s);

}  // namespace kv::output
