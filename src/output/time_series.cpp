// The time series: when its schedule is due, one line to the file of every
// listed point, with the surface and flow values of the point's segment and
// the temperature, constituents, epiphyton and derived outputs of its layer.
#include <cmath>
#include <string>
#include <vector>

#include "io/record.hpp"
#include "output/output_files.hpp"
#include "output/schedule.hpp"
#include "run/stages.hpp"
#include "run/run.hpp"

namespace kv {

namespace output {

Index waterbody_holding(const ModelState& s, Index i, bool widened) {
  const Index margin = widened ? 1 : 0;
  for (Index jw = 1; jw <= s.WATERBODY_COUNT; ++jw) {
    const Index first = s.BR_UPSTREAM_SEGMENT(s.WB_FIRST_BRANCH(jw)) - margin;
    const Index last = s.BR_DOWNSTREAM_SEGMENT(s.WB_LAST_BRANCH(jw)) + margin;
    if (first <= i && i <= last) return jw;
  }
  return 0;
}

PointWaterbodies point_waterbodies(const ModelState& s, Index i) {
  PointWaterbodies w;
  w.layer_waterbody = waterbody_holding(s, i, true);
  w.output_waterbody = waterbody_holding(s, i, false);
  if (w.output_waterbody == 0) w.output_waterbody = w.layer_waterbody;
  return w;
}

}  // namespace output

namespace {

// Stops the run: point j cannot be written at this output.
[[noreturn]] void point_fault(Run& run, Index j, Index i, const std::string& why) {
  io::write_record(run.diagnostics.error(), io::layout("(A,I0,A,I0,A,F0.3,A,A)"),
                   {"Time-series point ", static_cast<long long>(j), " at segment ", static_cast<long long>(i),
                    " cannot be written at day ", run.state.JDAY, ": ", why});
  run.diagnostics.fatal_stop("time-series point outside the grid");
}

// A layer the point's line reads must be one of the grid's layers.
void require_layer(Run& run, Index j, Index i, const char* what, Index k) {
  if (k >= 1 && k <= run.state.LAYER_COUNT) return;
  point_fault(run, j, i,
              std::string(what) + " " + std::to_string(k) + " is not one of the grid's layers 1 to " +
                  std::to_string(run.state.LAYER_COUNT));
}

// The layer of point j at segment i: a negative position names it by the
// whole part of its magnitude; a depth selects the first layer from the
// surface layer down whose bottom lies deeper, else the bottom layer.
Index point_layer(Run& run, Index j, Index i, Index surface_layer) {
  const ModelState& s = run.state;
  const real v = s.TIME_SERIES_POINT_VALUE(j);
  if (v < 0.0) {
    const real layer = std::trunc(-v);
    if (!(layer >= 1.0 && layer <= static_cast<real>(s.LAYER_COUNT)))
      point_fault(run, j, i,
                  "its position " + io::format_line(io::layout("(F0.3)"), {v}) +
                      " names no layer of the grid's layers 1 to " + std::to_string(s.LAYER_COUNT));
    return static_cast<Index>(layer);
  }
  const Index bottom = s.BOTTOM_LAYER(i);
  for (Index k = surface_layer; k <= bottom; ++k)
    if (s.LAYER_BOTTOM_DEPTH(k, i) > v) return k;
  return bottom;
}

void write_point_line(Run& run, Index j, std::vector<io::Value>& values) {
  ModelState& s = run.state;
  const Index i = s.TIME_SERIES_SEGMENT(j);
  const output::PointWaterbodies w = output::point_waterbodies(s, i);
  if (w.layer_waterbody == 0 || i < 1 || i > s.SEGMENT_COUNT)
    point_fault(run, j, i, "the segment lies in no waterbody, boundary segments included");
  const Index a = w.layer_waterbody;
  const Index b = w.output_waterbody;

  const Index surface_layer = s.KT(a);
  require_layer(run, j, i, "the surface layer", surface_layer);
  require_layer(run, j, i, "the segment's bottom layer", s.BOTTOM_LAYER(i));
  require_layer(run, j, i, "the segment's uppermost layer of nonzero width", s.SEGMENT_SURFACE_LAYER(i));
  const Index layer = point_layer(run, j, i, surface_layer);
  require_layer(run, j, i, "the point's layer", layer);

  static const io::Layout& f10_2 = io::layout("(F10.2)");
  for (Index n = 1; n <= s.ACTIVE_CONSTITUENT_COUNT; ++n) {
    const Index c = s.ACTIVE_CONSTITUENT_LIST(n);
    io::write_text(s.CONSTITUENT_LABEL_10(n), f10_2,
                   {s.CONSTITUENT_CONC(layer, i, c) * s.CONSTITUENT_OUTPUT_MULTIPLIER(c)});
  }
  for (Index n = 1; n <= s.WATERBODY_ACTIVE_OUTPUT_COUNT(b); ++n) {
    const Index d = s.DERIVED_OUTPUT_LIST(n, b);
    io::write_text(s.DERIVED_LABEL_10(n), f10_2, {s.DERIVED_CONC(layer, i, d) * s.DERIVED_OUTPUT_MULTIPLIER(d)});
  }
  for (Index e = 1; e <= s.EPIPHYTON_GROUP_COUNT; ++e)
    io::write_text(s.EPIPHYTON_LABEL_10(e), f10_2, {s.EPIPHYTON_BIOMASS(layer, i, e)});

  values.clear();
  values.emplace_back(s.JDAY);
  values.emplace_back(s.DLT);
  values.emplace_back(s.ELWS(i));
  values.emplace_back(s.T2(layer, i));
  values.emplace_back(s.Q(i));
  values.emplace_back(s.SRON(b) * 1.06);
  values.emplace_back(s.ET(i));
  values.emplace_back(s.LAYER_BOTTOM_DEPTH(s.BOTTOM_LAYER(i), i));
  values.emplace_back(s.WIDTH(s.SEGMENT_SURFACE_LAYER(i), i));
  values.emplace_back(s.SHADE(i));
  if (s.ICE_ON_ANY) values.emplace_back(s.ICETH(i));
  for (Index n = 1; n <= s.ACTIVE_CONSTITUENT_COUNT; ++n) values.emplace_back(s.CONSTITUENT_LABEL_10(n));
  for (Index e = 1; e <= s.EPIPHYTON_GROUP_COUNT; ++e) values.emplace_back(s.EPIPHYTON_LABEL_10(e));
  for (Index n = 1; n <= s.WATERBODY_ACTIVE_OUTPUT_COUNT(b); ++n) values.emplace_back(s.DERIVED_LABEL_10(n));

  static const io::Layout& with_ice = io::layout("(F10.3,10F10.2,1000A)");
  static const io::Layout& without_ice = io::layout("(F10.3,9F10.2,1000A)");
  io::write_record(run.units.get(s.TIME_SERIES_FILE_UNIT(j)), s.ICE_ON_ANY ? with_ice : without_ice, values);
}

}  // namespace

void time_series_output(Run& run) {
  ModelState& s = run.state;
  if (!output::due(output::time_series_schedule(s), s.JDAY)) return;
  // The values of a line; kept from output to output so that the steps of
  // the run do not allocate once it has reached its size.
  static std::vector<io::Value> values;
  for (Index j = 1; j <= s.TIME_SERIES_SEGMENT_COUNT; ++j) write_point_line(run, j, values);
}

}  // namespace kv
