// Selective withdrawal: the withdrawal zone of one outlet and the split of its
// flow over the zone's layers.
//
// Method: the zone grows from the outlet layer up and down while the zone
// half-height d exceeds the distance to the next layer face. d follows from
// the outlet flow Q and the buoyancy frequency N between the outlet layer and
// the layer tested, N = sqrt(g |rho - rho0| / (rho0 dz)):
// - a point sink, d = (f Q / N)^0.333333 (that exponent, not one third);
// - a line sink of width W, d = sqrt(2 f Q / (W N));
// f = 2 when the outlet lies in the lowest or highest tenth of the height
// between the zone's lowest possible layer and the surface, else 1. Each layer
// of the zone gets the weight |1 - ((rho - rho0) / D)^2| x its face area, D
// being the density difference at the zone's edge, and the flow in proportion
// to its weight. A zone whose weights are all 0 (its outlet layer has no face
// area) takes its flow in proportion to the face areas of its layers instead;
// a zone without any face area stops the run through "kv.err".
//
// A structure stands at the downstream face of its segment: its elevations are
// taken at that face (half the bed drop of the segment below the centre) and
// its surface is the water surface there. A lateral withdrawal is taken at the
// segment centre, with the top of the surface layer as its surface, and is
// always a point sink.
//
// Reads LAYER_ELEVATION (m), DENSITY (kg/m^3), CELL_FACE_AREA and, for the
// surface layer, SEGMENT_WORK_G (m^2), BOTTOM_LAYER, and for a structure Z,
// the branch's bed angle and SEGMENT_LENGTH (m). Flows m^3/s.
#include "structures/selective_withdrawal.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "io/record.hpp"
#include "run/run.hpp"
#include "state/constants.hpp"

namespace kv::structures {

namespace {

// The zone half-height of a point sink: the flow over N to this power.
constexpr real kPointSinkExponent = 0.333333;
// An outlet within this fraction of the height from the zone's lowest layer
// to the surface, at either end, doubles the flow the zone height is found for.
constexpr real kBoundaryFraction = 0.1;
constexpr real kBoundaryFactor = 2.0;
// Floors of the buoyancy frequency (1/s) and of the density differences
// (kg/m^3), so that uniform water gives a finite, huge zone.
constexpr real kMinimumFrequency = 1.0e-20;
constexpr real kMinimumDifference = 1.0e-20;
// A structure's reference density difference is at least this, kg/m^3.
constexpr real kStructureReferenceFloor = 1.0e-10;

// One outlet in its column.
struct Outlet {
  integer segment;
  integer kt;
  integer kb;
  real face_drop;  // elevations of the column are taken this much lower, m
  real surface;    // the surface the zone may reach, m
  real flow;
  real elevation;
  real width;
  bool point_sink;
  integer top_limit;
  integer bottom_limit;
  bool structure;
};

// The zone found: its top and bottom layer and the sum of its layer weights.
struct Zone {
  integer top;
  integer bottom;
  real total;
};

Zone find_zone(ModelState& s, const Outlet& o) {
  const integer i = o.segment;
  const integer kt = o.kt;
  const integer kb = o.kb;
  auto el = [&](integer k) { return s.LAYER_ELEVATION(k, i) - o.face_drop; };
  auto rho = [&](integer k) { return s.DENSITY(k, i); };

  integer kstr = outlet_layer(s, i, kt, kb, o.face_drop, o.elevation);

  const integer ktop = std::min(kstr, std::max(kt, o.top_limit));
  integer kbot = std::min(kb, std::max(kt + 1, std::min(o.bottom_limit, kb)));

  // The outlet elevation the zone is found for.
  real e = o.elevation;
  if (o.elevation <= el(kb + 1)) {
    e = el(kb);
    kstr = kb;
  }
  if (o.elevation > el(kt)) e = o.surface;
  if (o.bottom_limit < kstr) {
    kstr = kt;
    e = o.surface;
  }

  real f = 1.0;
  const real lowest = el(kbot);
  const bool factor_tested = o.structure ? o.surface - lowest != 0.0 : kbot != kt;
  if (factor_tested) {
    const real r = (e - lowest) / (o.surface - lowest);
    if (r < kBoundaryFraction || r > 1.0 - kBoundaryFraction) f = kBoundaryFactor;
  }

  const real rho0 = rho(kstr);
  auto half_height = [&](integer k, real dz) {
    const real n =
        std::max(kMinimumFrequency, std::sqrt(GRAVITY * std::fabs(rho(k) - rho0) / (rho0 * dz + DIVISION_GUARD)));
    return o.point_sink ? std::pow(f * o.flow / n, kPointSinkExponent) : std::sqrt(2.0 * f * o.flow / (o.width * n));
  };

  integer top = ktop;
  real d_up = 0.0;
  for (integer k = kstr - 1; k >= ktop; --k) {
    const real dz = el(k) - e;
    d_up = half_height(k, dz);
    if (d_up <= dz) {
      top = k;
      break;
    }
  }
  real up_difference;
  if (o.surface <= e + d_up) {
    up_difference = e == o.surface ? kMinimumDifference : std::fabs(rho0 - rho(kt)) * d_up / (o.surface - e);
  } else {
    up_difference = std::fabs(rho0 - rho(top));
  }
  up_difference = std::max(kMinimumDifference, up_difference);

  real d_dn = 0.0;
  for (integer k = kstr + 1; k <= kbot; ++k) {
    const real dz = e - el(k);
    d_dn = half_height(k, dz);
    if (d_dn <= dz) {
      kbot = k;
      break;
    }
  }
  const real zone_floor = el(kbot + 1);
  real dn_difference = std::fabs(rho0 - rho(kbot));
  if (e - d_dn <= zone_floor) dn_difference = dn_difference * d_dn / (e - zone_floor);
  dn_difference = std::max(kMinimumDifference, dn_difference);

  const real reference = o.structure ? std::max(up_difference, std::max(kStructureReferenceFloor, dn_difference))
                                     : std::max(up_difference, dn_difference);

  auto face_area = [&](integer k) { return k == kt ? s.SEGMENT_WORK_G(i) : s.CELL_FACE_AREA(k, i); };
  real total = 0.0;
  for (integer k = top; k <= kbot; ++k) {
    const real x = (rho(k) - rho0) / reference;
    const real w = std::fabs(1.0 - x * x) * face_area(k);
    s.WITHDRAWAL_LAYER_WEIGHT(k) = w;
    total += w;
  }
  // Only a zone whose outlet layer has no face area can weigh nothing: its
  // layers with a face take the flow in proportion to their areas.
  if (total == 0.0) {
    for (integer k = top; k <= kbot; ++k) {
      const real w = std::max(0.0, face_area(k));
      s.WITHDRAWAL_LAYER_WEIGHT(k) = w;
      total += w;
    }
  }
  return {top, kbot, total};
}

// A zone with flow but no face area at all has nowhere to take it from: the
// outlet, named by `outlet`, stops the run.
[[noreturn]] void refuse_zone_without_area(Run& run, const Outlet& o, const Zone& z, const std::string& outlet) {
  io::write_record(run.diagnostics.error(), io::layout("(2A,I0,A,I0,A,I0,A,F0.3,A)"),
                   {outlet, " at segment ", o.segment, ": no layer of its withdrawal zone, layers ", z.top, " to ",
                    z.bottom, ", has a flow area, so its flow of ", o.flow, " m^3/s has nowhere to leave"});
  run.diagnostics.fatal_stop("withdrawal zone without a flow area");
}

// The flow of a layer of weight w: Q w / T (none from a zone without weight,
// which carries no flow).
real layer_flow(const Outlet& o, const Zone& z, real w) { return z.total > 0.0 ? o.flow * w / z.total : 0.0; }

}  // namespace

integer outlet_layer(const ModelState& s, integer i, integer kt, integer kb, real face_drop, real elevation) {
  // The layer above the first top below the outlet.
  integer kstr = kb;
  for (integer k = kt; k <= kb; ++k) {
    if (s.LAYER_ELEVATION(k, i) - face_drop < elevation) {
      kstr = k - 1;
      break;
    }
  }
  return std::min(std::max(kstr, kt), kb);
}

void structure_withdrawal_zone(Run& run, integer js) {
  ModelState& s = run.state;
  const integer jb = s.BRANCH_INDEX;
  const integer id = s.BRANCH_LAST_SEGMENT;
  const integer kt = s.SURFACE_LAYER;
  const real drop = s.BRANCH_SIN_ANGLE(jb) * s.SEGMENT_LENGTH(id) * 0.5;
  const Outlet o{id,
                 kt,
                 s.BOTTOM_LAYER(id),
                 drop,
                 s.LAYER_ELEVATION(kt, id) - s.Z(id) * s.BRANCH_COS_ANGLE(jb) - drop,
                 s.QSTR(js, jb),
                 s.STRUCTURE_ELEVATION(js, jb),
                 s.STRUCTURE_WIDTH(js, jb),
                 s.STRUCTURE_POINT_SINK(js, jb),
                 s.STRUCTURE_TOP_LIMIT_LAYER(js, jb),
                 s.STRUCTURE_BOTTOM_LIMIT_LAYER(js, jb),
                 true};

  s.WITHDRAWAL_LAYER_WEIGHT.fill(0.0);
  s.STRUCTURE_LAYER_WEIGHT.fill(0.0);
  const Zone z = find_zone(s, o);
  if (z.total == 0.0 && o.flow != 0.0)
    refuse_zone_without_area(run, o, z, "Branch " + std::to_string(jb) + ", outlet structure " + std::to_string(js));
  for (integer k = z.top; k <= z.bottom; ++k) {
    const real q = layer_flow(o, z, s.WITHDRAWAL_LAYER_WEIGHT(k));
    s.STRUCTURE_LAYER_WEIGHT(k) = q;
    s.QOUT_LAYER(k, jb) += q;
  }

  if (js == s.BRANCH_STRUCTURE_MAX) {
    for (integer k = 1; k <= s.LAYER_COUNT; ++k)
      if (s.QOUT_LAYER(k, jb) == 0.0) s.HORIZONTAL_VELOCITY(k, id) = 0.0;
  }
}

void lateral_withdrawal_zone(Run& run, integer e) {
  ModelState& s = run.state;
  const integer i = s.SEGMENT_INDEX;
  const integer kt = s.SURFACE_LAYER;
  const Outlet o{i,
                 kt,
                 s.BOTTOM_LAYER(i),
                 0.0,
                 s.LAYER_ELEVATION(kt, i),
                 s.QWD(e),
                 s.WITHDRAWAL_ELEVATION(e),
                 0.0,
                 true,
                 s.WITHDRAWAL_TOP_LAYER_LIMIT(e),
                 s.WITHDRAWAL_BOTTOM_LAYER_LIMIT(e),
                 false};

  s.WITHDRAWAL_LAYER_WEIGHT.fill(0.0);
  for (integer k = 1; k <= s.LAYER_COUNT; ++k) s.QSW(k, e) = 0.0;
  const Zone z = find_zone(s, o);
  if (z.total == 0.0 && o.flow != 0.0)
    refuse_zone_without_area(run, o, z,
                             (e <= s.WITHDRAWAL_COUNT ? "Withdrawal " : "Outflow entry ") + std::to_string(e));
  for (integer k = z.top; k <= z.bottom; ++k) s.QSW(k, e) += layer_flow(o, z, s.WITHDRAWAL_LAYER_WEIGHT(k));
  s.WITHDRAWAL_TOP_LAYER(e) = z.top;
  s.WITHDRAWAL_BOTTOM_LAYER(e) = z.bottom;
}

}  // namespace kv::structures
