// The fatal stops of the time step: an unstable water surface at the minimum
// step and a branch left with too few active segments. Each writes its record
// to "kv.err" and stops the run; the program entry then prints the
// abnormal-termination line, closes every file (deleting none) and exits 1.
#include "run/stages.hpp"
#include "io/record.hpp"
#include "run/run.hpp"

namespace kv {

void unstable_surface_stop(Run& run) {
  ModelState& s = run.state;
  io::LineOutput& err = run.diagnostics.error();
  const integer jw = s.WATERBODY_INDEX;
  const integer jb = s.BRANCH_INDEX;
  const integer kt = s.KT(jw);
  const real cos_angle = s.BRANCH_COS_ANGLE(jb);

  io::write_record(err, io::layout("(A,F0.3,/A,I0)"),
                   {"Unstable water surface elevation on day ", s.JDAY,
                    ", negative surface layer thickness using minimum timestep at iteration ", s.NIT});
  io::write_record(err, io::layout("(A)"),
                   {"Segment, Water surface elevation, m  Bottom elevation, m  Elevation difference, m"});
  // The branch's active segments and the boundary segment beyond each end.
  const io::Layout& row = io::layout("(T6,I3,T21,F8.3,T47,F8.3,T69,F8.3)");
  for (integer i = s.CUS(jb) - 1; i <= s.BR_DOWNSTREAM_SEGMENT(jb) + 1; ++i) {
    const real surface = s.LAYER_ELEVATION(kt, i) - s.Z(i) * cos_angle;
    const real bottom = s.LAYER_ELEVATION(s.BOTTOM_LAYER(i), i);
    io::write_record(err, row, {i, surface, bottom, surface - bottom});
  }
  run.diagnostics.fatal_stop("unstable water surface at the minimum time step");
}

void insufficient_segments_stop(Run& run) {
  ModelState& s = run.state;
  io::LineOutput& err = run.diagnostics.error();
  const integer segment = s.WB_LOWEST_SURFACE_SEGMENT(s.WATERBODY_INDEX);
  // The surface test of the step names a segment of the grid; 0 stands for a
  // segment it never found, so that the record is still written.
  const integer bottom = segment >= 1 && segment <= s.SEGMENT_COUNT ? s.BOTTOM_LAYER(segment) : 0;

  io::write_record(err, io::layout("(A,I0,/A,F0.2,A,I0)"),
                   {"Fatal error - insufficient segments in branch ", s.BRANCH_INDEX, "Julian day = ", s.JDAY,
                    " water surface layer = ", s.SURFACE_LAYER});
  io::write_record(err, io::layout("(2(A,I0))"),
                   {"Minimum water surface located at segment ", segment, " with a bottom layer at ", bottom});
  run.diagnostics.fatal_stop("insufficient segments in a branch");
}

}  // namespace kv
