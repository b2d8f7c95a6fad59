// The switching rule of a pump: it runs while the day lies in its operating
// period and the water surface at its intake stands above its switch-off
// level and at or above its switch-on level, with no memory of the last step.
//
// Reads JDAY, the pump card (days, levels in m, flow in m^3/s) and the water
// surface of the intake segment (m; at the segment's downstream face for a
// pump set "    DOWN"). Changes no state.
#include "structures/device_levels.hpp"
#include "structures/structures.hpp"

namespace kv {

bool pump_runs(const ModelState& s, integer jp) {
  if (!(s.PUMP_PARAMETER_2(jp) <= s.JDAY && s.JDAY < s.PUMP_PARAMETER_3(jp))) return false;
  const integer seg = s.PUMP_UP_SEGMENT(jp);
  const integer jb = s.PUMP_UP_BRANCH(jp);
  real surface = structures::water_surface(s, seg, s.KT(s.PUMP_UP_WATERBODY(jp)), s.BRANCH_COS_ANGLE(jb));
  if (!s.PUMP_LATERAL(jp)) surface -= structures::half_segment_drop(s, seg, jb);
  return s.PUMP_PARAMETER_6(jp) > 0.0 && surface > s.PUMP_PARAMETER_5(jp) && surface >= s.PUMP_PARAMETER_4(jp);
}

}  // namespace kv
