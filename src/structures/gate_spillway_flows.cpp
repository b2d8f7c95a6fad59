// Flows over spillways and through gates: power laws of the head over the
// crest (free flow) or of the head difference across the device (submerged
// flow), and for a gate the orifice laws of the flow under its leaf, which
// also take the opening to a power; a gate opened to at least 0.8 of the head
// over its sill acts as a weir when it has weir laws.
//
// Reads the levels of the two segments (LAYER_ELEVATION at the surface layer,
// Z, the bed angle and SEGMENT_LENGTH, m), the top of their bottom layers and
// the surface velocity upstream (HORIZONTAL_VELOCITY, m/s), the crest or sill
// (m), the gate opening in force (GATE_OPENING, m) and the law coefficients of
// the structure cards. Writes SPILLWAY_FLOW_RATE and GATE_FLOW_RATE, m^3/s,
// positive downstream; a negative flow runs back upstream.
#include <algorithm>
#include <cmath>

#include "structures/device_levels.hpp"
#include "structures/structures.hpp"

namespace kv {

namespace {

// Tailwater of a device that leaves the model, m: below any crest or sill of
// a real model, so the flow is free.
constexpr real kSpillwayOutfallTailwater = -1.0;
constexpr real kGateOutfallTailwater = -100.0;
// The device is submerged above this ratio of tailwater depth to headwater
// energy depth over the higher bottom.
constexpr real kSubmergenceLimit = 0.67;
// 1 / (2 g), s^2/m: the velocity head U^2 / (2 g).
constexpr real kVelocityHeadFactor = 0.0509683995922528;
// A gate is a weir when its opening is at least this fraction of the head
// over its sill.
constexpr real kWeirOpeningFraction = 0.8;

// The two ends of one device as the structure cards and the device placement
// give them.
struct DeviceEnds {
  integer up_segment, dn_segment;  // dn_segment 0: the device leaves the model
  integer up_branch, dn_branch;
  integer up_waterbody, dn_waterbody;
  bool lateral;  // takes water at the centre of its segment, not at the face
};

struct Levels {
  real head;  // headwater, m
  real tail;  // tailwater, m
};

// The headwater at the upstream segment (at its downstream face for a device
// set "    DOWN") and the tailwater at the downstream segment (at its upstream
// face when it heads its branch). The surface uses the cosine of the
// waterbody's first branch.
Levels device_levels(const ModelState& s, const DeviceEnds& d, real outfall_tailwater) {
  using structures::half_segment_drop;
  using structures::water_surface;
  const integer wu = d.up_waterbody;
  Levels lv{};
  lv.head = water_surface(s, d.up_segment, s.KT(wu), s.BRANCH_COS_ANGLE(s.WB_FIRST_BRANCH(wu)));
  if (!d.lateral) lv.head -= half_segment_drop(s, d.up_segment, d.up_branch);
  if (d.dn_segment == 0) {
    lv.tail = outfall_tailwater;
  } else {
    const integer wd = d.dn_waterbody;
    lv.tail = water_surface(s, d.dn_segment, s.KT(wd), s.BRANCH_COS_ANGLE(s.WB_FIRST_BRANCH(wd)));
    if (s.BR_UPSTREAM_SEGMENT(d.dn_branch) == d.dn_segment) lv.tail += half_segment_drop(s, d.dn_segment, d.dn_branch);
  }
  return lv;
}

// Submerged flow: a downstream segment, a submerged law (coefficient not 0),
// water above the higher of the two bottom-layer tops downstream, and a
// tailwater depth above the limit ratio of the upstream energy depth (the
// velocity head of the upstream surface layer included).
bool submerged(const ModelState& s, const DeviceEnds& d, const Levels& lv, real submerged_coefficient) {
  if (d.dn_segment == 0 || submerged_coefficient == 0.0) return false;
  const integer iu = d.up_segment;
  const integer id = d.dn_segment;
  const real bottom = std::max(s.LAYER_ELEVATION(s.BOTTOM_LAYER(iu), iu), s.LAYER_ELEVATION(s.BOTTOM_LAYER(id), id));
  const real tail_depth = lv.tail - bottom;
  if (!(tail_depth > 0.0)) return false;
  const real u = s.HORIZONTAL_VELOCITY(s.KT(d.up_waterbody), iu);
  return tail_depth / (lv.head + u * u * kVelocityHeadFactor - bottom) > kSubmergenceLimit;
}

// coefficient x difference^exponent, with the sign of the difference (the
// power is taken of its magnitude).
real signed_power_law(real coefficient, real difference, real exponent) {
  return difference >= 0.0 ? coefficient * std::pow(difference, exponent)
                           : -coefficient * std::pow(-difference, exponent);
}

// The free head: over the crest, or over the tailwater when that stands above
// the crest.
real free_head(const Levels& lv, real crest) { return lv.tail > crest ? lv.head - lv.tail : lv.head - crest; }

}  // namespace

void spillway_flow(ModelState& s) {
  for (integer js = 1; js <= s.SPILLWAY_COUNT; ++js) {
    const DeviceEnds d{s.SPILLWAY_UP_SEGMENT(js),   s.SPILLWAY_DN_SEGMENT(js),   s.SPILLWAY_UP_BRANCH(js),
                       s.SPILLWAY_DN_BRANCH(js),    s.SPILLWAY_UP_WATERBODY(js), s.SPILLWAY_DN_WATERBODY(js),
                       s.SPILLWAY_LATERAL(js)};
    const Levels lv = device_levels(s, d, kSpillwayOutfallTailwater);
    const real crest = s.SPILLWAY_CREST(js);
    real& q = s.SPILLWAY_FLOW_RATE(js);
    // A level exactly at the crest flows.
    if (!(lv.tail >= crest || lv.head >= crest)) {
      q = 0.0;
      continue;
    }
    const real submerged_coefficient = s.SPILLWAY_FLOW_PARAMETER_3(js);
    if (submerged(s, d, lv, submerged_coefficient))
      q = signed_power_law(submerged_coefficient, lv.head - lv.tail, s.SPILLWAY_FLOW_PARAMETER_4(js));
    else
      q = signed_power_law(s.SPILLWAY_FLOW_PARAMETER_1(js), free_head(lv, crest), s.SPILLWAY_FLOW_PARAMETER_2(js));
  }
}

void gate_flow(ModelState& s) {
  for (integer jg = 1; jg <= s.GATE_COUNT; ++jg) {
    const DeviceEnds d{s.GATE_UP_SEGMENT(jg), s.GATE_DN_SEGMENT(jg),   s.GATE_UP_BRANCH(jg),   s.GATE_DN_BRANCH(jg),
                       s.GATE_UP_WATERBODY(jg), s.GATE_DN_WATERBODY(jg), s.GATE_LATERAL(jg)};
    real& q = s.GATE_FLOW_RATE(jg);
    // The opening and sill of the gate-opening record in force.
    const real opening = s.GATE_OPENING(jg);
    const real sill = s.GATE_SILL(jg);
    if (opening == 0.0) {
      q = 0.0;
      continue;
    }
    const Levels lv = device_levels(s, d, kGateOutfallTailwater);
    // A level exactly at the sill does not flow.
    if (!(lv.tail > sill || lv.head > sill)) {
      q = 0.0;
      continue;
    }
    // The submerged orifice coefficient decides submergence for the weir laws too.
    const real orifice_submerged = s.GATE_FLOW_PARAMETER_4(jg);
    const bool is_submerged = submerged(s, d, lv, orifice_submerged);
    const real weir_free = s.GATE_OPENING_PARAMETER_1(jg);
    const bool weir = weir_free != 0.0 && (lv.head - sill) * kWeirOpeningFraction <= opening;

    if (weir) {
      q = is_submerged ? signed_power_law(s.GATE_OPENING_PARAMETER_3(jg), lv.head - lv.tail, s.GATE_OPENING_PARAMETER_4(jg))
                       : signed_power_law(weir_free, free_head(lv, sill), s.GATE_OPENING_PARAMETER_2(jg));
    } else if (is_submerged) {
      q = signed_power_law(orifice_submerged, lv.head - lv.tail, s.GATE_FLOW_PARAMETER_5(jg)) *
          std::pow(opening, s.GATE_FLOW_PARAMETER_6(jg));
    } else {
      // Without a submerged law, a nonzero sixth parameter is the elevation
      // the free head is measured from.
      const real datum = s.GATE_FLOW_PARAMETER_6(jg);
      const real head = orifice_submerged == 0.0 && datum != 0.0 ? lv.head - datum : free_head(lv, sill);
      q = signed_power_law(s.GATE_FLOW_PARAMETER_1(jg), head, s.GATE_FLOW_PARAMETER_2(jg)) *
          std::pow(opening, s.GATE_FLOW_PARAMETER_3(jg));
    }
  }
}

}  // namespace kv
