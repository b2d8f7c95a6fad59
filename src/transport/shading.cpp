// Shade of one segment: the fraction of the short-wave radiation that reaches
// its water surface.
//
// Method: the sun's azimuth from its altitude, hour angle and declination; the
// topographic horizon at that azimuth interpolated between the 18 sector
// angles of the shade table (sun behind it: 90 % shaded); otherwise the shadow
// that the tree tops on the bank facing the sun cast across the surface width,
// from their height over the water surface, their distance from the centre
// line and the angle between the sun and the stream, thinned by the canopy
// density in or out of the leaf season.
//
// Reads SUN_ALTITUDE (deg), HOUR_ANGLE, SUN_DECLINATION (rad) and
// WATERBODY_LATITUDE (deg) of the current waterbody, BRANCH_ANGLE (rad) of the
// current branch, the segment's SEGMENT_ORIENTATION (rad from north through
// east), Z, LAYER_ELEVATION, WIDTH (m), shade-table values and DAY_NUMBER.
// Writes SHADE (0 to 1) and HORIZON_SECTOR_ANGLES; carries SHADE_HORIZON_ANGLE
// and SHADE_BANK_SIDE from call to call for the sun positions that no sector
// or bank case covers.
#include <algorithm>
#include <cmath>

#include "state/constants.hpp"
#include "transport/surface_heat.hpp"

namespace kv {

namespace {

constexpr Index kSectors = 18;
// Shaded fraction of the surface while the sun is behind the topography.
constexpr double kBehindTopographyShaded = 0.9;

// Azimuth of the sun (rad from north through east) of the current waterbody;
// alpha is its altitude in radians.
double sun_azimuth(const ModelState& s, Index jw, double alpha) {
  const double h = s.HOUR_ANGLE(jw);
  const double delta = s.SUN_DECLINATION(jw);
  const double phi = s.WATERBODY_LATITUDE(jw) * 0.017453;
  double x = (std::cos(phi) * std::sin(delta) - std::sin(phi) * std::cos(delta) * std::cos(h)) / std::cos(alpha);
  x = std::clamp(x, -1.0, 1.0);
  const double az = std::acos(x);
  return h >= 0.0 ? 2.0 * PI - az : az;  // afternoon: the sun is west of south
}

// The topographic horizon angle of segment i at azimuth az, interpolated
// between the sector start angles; kept as it was when no sector holds az.
void horizon_angle(ModelState& s, Index i, double az) {
  for (Index j = 1; j <= kSectors; ++j)
    s.HORIZON_SECTOR_ANGLES(j) = PI * static_cast<double>(j - 1) * 0.11111111111111112;
  const double width = 2.0 * PI * 0.05555555555555555;
  const auto& start = s.HORIZON_SECTOR_ANGLES;
  for (Index j = 1; j < kSectors; ++j)
    if (start(j) < az && az <= start(j + 1))
      s.SHADE_HORIZON_ANGLE =
          (s.HORIZON_ANGLES(i, j + 1) - s.HORIZON_ANGLES(i, j)) / width * (az - start(j)) + s.HORIZON_ANGLES(i, j);
  if (az <= 2.0 * PI && az > start(kSectors))
    s.SHADE_HORIZON_ANGLE = (s.HORIZON_ANGLES(i, 1) - s.HORIZON_ANGLES(i, kSectors)) / width * (az - start(kSectors)) +
                            s.HORIZON_ANGLES(i, kSectors);
}

// The bank facing the sun, L or R, for stream orientation o and sun azimuth
// az; kept as it was when o lies outside (0, 2 pi].
void bank_facing_sun(ModelState& s, double o, double az) {
  if (0.0 < o && o <= PI) {
    if (o < az && az <= o + PI) s.SHADE_BANK_SIDE = "L";
    if (0.0 < az && az <= o) s.SHADE_BANK_SIDE = "R";
    if (o + PI < az && az < 2.0 * PI) s.SHADE_BANK_SIDE = "R";
  } else if (PI < o && o <= 2.0 * PI) {
    if (o <= az && az < 2.0 * PI) s.SHADE_BANK_SIDE = "L";
    if (0.0 <= az && az < o - PI) s.SHADE_BANK_SIDE = "L";
    if (o - PI <= az && az < o) s.SHADE_BANK_SIDE = "R";
  }
}

// Shaded fraction of segment i's surface by the vegetation of the bank facing
// the sun at altitude alpha (rad) and azimuth az.
double vegetation_shaded_fraction(const ModelState& s, Index i, double alpha, double az) {
  const Index kt = s.SURFACE_LAYER;
  const double o = s.SEGMENT_ORIENTATION(i);
  const double wse = s.LAYER_ELEVATION(kt, i) - std::cos(s.BRANCH_ANGLE(s.BRANCH_INDEX)) * s.Z(i);
  const bool left = s.SHADE_BANK_SIDE == "L";
  const bool leaf_season = s.VEGETATION_DAY_A(i) < s.DAY_NUMBER && s.DAY_NUMBER <= s.VEGETATION_DAY_B(i);
  const double tree_tops = left ? s.VEGETATION_PARAMETER_1(i) : s.VEGETATION_PARAMETER_2(i);
  const double distance = left ? s.VEGETATION_PARAMETER_3(i) : s.VEGETATION_PARAMETER_4(i);
  const double density = left ? (leaf_season ? s.VEGETATION_PARAMETER_5(i) : s.VEGETATION_PARAMETER_6(i))
                              : (leaf_season ? s.VEGETATION_PARAMETER_7(i) : s.VEGETATION_PARAMETER_8(i));
  if (tree_tops < wse) return 0.0;

  const double height = tree_tops - wse;
  const double shadow_length = height * (1.0 / std::tan(alpha));
  const double b = s.WIDTH(s.SEGMENT_SURFACE_LAYER(i), i);
  const double to_water = std::max(0.0, distance - b * 0.5);  // vegetation to the near water edge
  const double across = std::fabs(std::sin(o - az));          // the shadow's share across the stream
  if (to_water / across >= shadow_length) return 0.0;
  const double shaded_width = std::min(b, across * height * (1.0 / std::tan(alpha)) - to_water);
  return shaded_width * density / b;
}

}  // namespace

void shading(ModelState& s) {
  const Index jw = s.WATERBODY_INDEX;
  const Index i = s.SEGMENT_INDEX;
  if (s.SOLAR_FROM_FILE(jw)) sun_position(s, s.JDAY);
  if (s.SUN_ALTITUDE(jw) < 0.0) {
    s.SHADE(i) = 0.0;
    return;
  }
  const double alpha = s.SUN_ALTITUDE(jw) * 0.0174532925239284;
  const double az = sun_azimuth(s, jw, alpha);

  double shaded = 0.0;
  horizon_angle(s, i, az);
  if (s.SHADE_HORIZON_ANGLE >= alpha) {
    shaded = kBehindTopographyShaded;
  } else {
    const double o = s.SEGMENT_ORIENTATION(i);
    const bool along_stream = az == o || az + PI == o || az == o + PI;
    if (!along_stream) {
      bank_facing_sun(s, o, az);
      shaded = vegetation_shaded_fraction(s, i, alpha, az);
    }
  }
  s.SHADE(i) = std::max(0.0, 1.0 - shaded);
}

}  // namespace kv
