// The shared part of the joins between waterbodies: their private work
// arrays, sized once at start-up from the dimensions (an extent below 0 counts
// as 0) and zeroed; the search for the branch and waterbody that hold a head
// segment; and the face elevations of a column (m) that the layer-matching
// walk compares. Reads the dimensions, the branch and waterbody ranges and
// LAYER_ELEVATION; writes the family data and JOIN_BRANCH_INDEX, and hands
// the transport family the two join sources of temperature.
#include <memory>
#include <stdexcept>

#include "hydro/branch_range.hpp"
#include "hydro/join_walk.hpp"
#include "run/stages.hpp"
#include "transport/transport.hpp"

namespace kv {

void allocate_join_arrays(Run& run) {
  const ModelState& s = run.state;
  auto f = std::make_unique<hydro::JoinFamily>();
  f->JOIN_FACE_ELEVATION_A.resize(s.LAYER_COUNT);
  f->JOIN_FACE_ELEVATION_B.resize(s.LAYER_COUNT);
  f->JOIN_CONSTITUENT_SUM.resize(s.CONSTITUENT_COUNT);
  f->JOIN_UPSTREAM_FLOW.resize(s.LAYER_COUNT, s.BRANCH_COUNT);
  f->JOIN_DOWNSTREAM_FLOW.resize(s.LAYER_COUNT, s.BRANCH_COUNT);
  run.joins = std::move(f);
  // The temperature step adds the heat that crosses a join through these.
  transport::TransportArrays& t = transport::transport_arrays(run);
  t.upstream_join_source = hydro::interpolate_upstream_join_concentration;
  t.downstream_join_source = hydro::interpolate_downstream_join_concentration;
}

namespace hydro {

JoinFamily& join_family(Run& run) {
  if (!run.joins) throw std::logic_error("the join arrays of this run have not been allocated");
  return static_cast<JoinFamily&>(*run.joins);
}

namespace join {

Joined of_branch(const ModelState& s, integer jb) {
  Joined j;
  j.branch = jb;
  j.waterbody = waterbody_of(s, jb);
  if (j.waterbody != 0) j.kt = s.KT(j.waterbody);
  return j;
}

Joined locate(ModelState& s, integer h) {
  integer found = 0;
  for (integer jb = 1; jb <= s.BRANCH_COUNT && found == 0; ++jb)
    if (s.CUS(jb) <= h && h <= s.BR_DOWNSTREAM_SEGMENT(jb)) found = jb;
  for (integer jb = 1; jb <= s.BRANCH_COUNT && found == 0; ++jb)
    if (s.BR_UPSTREAM_SEGMENT(jb) <= h && h <= s.BR_DOWNSTREAM_SEGMENT(jb)) found = jb;
  s.JOIN_BRANCH_INDEX = found;
  if (found == 0) return {};
  const Joined j = of_branch(s, found);
  return j.waterbody == 0 ? Joined{} : j;
}

Column column(const ArrayRef<real, 1>& faces, const ModelState& s, integer i, integer kt, real shift) {
  Column c{faces, kt, std::min(s.BOTTOM_LAYER(i), s.LAYER_COUNT - 1)};
  for (integer k = kt; k <= c.bottom + 1; ++k) faces(k) = s.LAYER_ELEVATION(k, i) + shift;
  return c;
}

}  // namespace join
}  // namespace hydro
}  // namespace kv
