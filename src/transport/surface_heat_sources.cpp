// Heat sources of the surface heat step: the radiation of a waterbody, then
// for each segment of a branch the surface exchange, the short-wave radiation
// that penetrates the water column and the heat exchanged with the bed.
//
// Method: on open water the surface cell gains either the term-by-term net
// flux (short wave + atmospheric long wave - back radiation - evaporation -
// conduction, W/m^2) or CSHE (ET - T) (m/s times deg C). Short-wave radiation
// not absorbed at the surface decays exponentially (Beer's law) down the
// column; in each layer the part that meets the bed (the width lost to the
// layer below) is returned by the sediment's solar-heat fraction and the rest
// passes on; what leaves the bottom layer is lost. The bed exchanges heat with
// every cell it touches by a coefficient times the temperature difference.
//
// A flux F in W/m^2 becomes a cell source F / RHO_CP x surface width x length,
// deg C m^3/s. Reads the current position, TEMPERATURE (deg C), the geometry
// (WIDTH, LAYER_BOTTOM_DEPTH, LAYER_HEIGHT, SEGMENT_LENGTH, m), SRON, SHADE,
// LONG_WAVE_RADIATION (W/m^2), the light and bed coefficients. Adds to
// TEMPERATURE_SOURCE_SINK and books each term, times DLT, into the branch's
// HEAT_SURFACE_EXCHANGE (surface and radiation) or HEAT_SURFACE_TERM_B (bed).
#include <cmath>
#include <limits>

#include "properties/light_attenuation.hpp"
#include "properties/light_extinction.hpp"
#include "state/constants.hpp"
#include "transport/heat_source.hpp"
#include "transport/surface_heat.hpp"

namespace kv {

namespace {

using balance::Heat;

// The attenuations exp(exponent) down a column. A zero x (no radiation:
// night, full shade) times an attenuation of 0 to 1 is that very zero, sign
// and all, so the exponential is formed only where it can give anything
// else; a layer with the exponent of the last one formed (the same
// extinction and layer height) takes that one's exponential, and a cell with
// the exponent kept for it the kept one. Every cell's exponential is kept for
// the stages that attenuate by the same exponent later in the step.
class ColumnAttenuation {
 public:
  explicit ColumnAttenuation(const ColumnAttenuations& kept) : kept_(kept) {}

  // x times the attenuation exp(exponent) over layer k.
  double operator()(double x, Index k, double exponent) {
    if (x == 0.0 && exponent <= 0.0) return x;
    if (exponent != exponent_) {
      exponent_ = exponent;
      factor_ = kept_(k, exponent);
    } else {
      kept_.keep(k, exponent, factor_);
    }
    return x * factor_;
  }

 private:
  ColumnAttenuations kept_;
  // None formed yet: a not-a-number equals no exponent.
  double exponent_ = std::numeric_limits<double>::quiet_NaN();
  double factor_ = 0.0;
};

// Surface exchange of the open-water segment i.
void open_water_exchange(ModelState& s, Index i) {
  const Index jw = s.WATERBODY_INDEX;
  const Index kt = s.SURFACE_LAYER;
  const double bs = surface_width(s, i);
  double h = 0.0;
  if (s.TERM_BY_TERM_HEAT(jw)) {
    surface_heat_terms(s, s.TEMPERATURE(kt, i));
    s.SURFACE_HEAT_TERM_A(i) = s.SRON(jw) * s.SHADE(i);
    s.SURFACE_HEAT_TERM_B(i) = s.SURFACE_HEAT_TERM_A(i) + s.LONG_WAVE_RADIATION(jw) - s.BACK_RADIATION(i) -
                               s.EVAPORATION_HEAT(i) - s.CONDUCTION_HEAT(i);
    h = s.SURFACE_HEAT_TERM_B(i) / RHO_CP * bs * s.SEGMENT_LENGTH(i);
  } else {
    equilibrium_temperature(s);
    h = (s.ET(i) - s.TEMPERATURE(kt, i)) * s.CSHE(i) * bs * s.SEGMENT_LENGTH(i);
  }
  add_heat_source(s, Heat::SurfaceExchange, kt, i, h);
}

// Short-wave radiation of the open-water segment i below the surface: it
// leaves the surface cell, and each cell takes what it absorbs and what its
// share of the bed returns.
void penetrating_radiation(ModelState& s, const LightAttenuations& kept, Index i) {
  const Index jw = s.WATERBODY_INDEX;
  const Index kt = s.SURFACE_LAYER;
  const double bs = surface_width(s, i);
  const double bed_fraction = s.SEDIMENT_SOLAR_HEAT_FRACTION(jw);
  const ColumnLightExtinction extinction(s, jw, i);

  // The energy that passes the bottom of the surface cell. Without radiation
  // at the surface the product is a zero whose sign an attenuation of 0 to 1
  // leaves as 1 would: 1 stands in for it.
  const double sron = s.SRON(jw);
  const double exponent = -extinction(kt) * s.LAYER_BOTTOM_DEPTH(kt, i);
  const double surface_attenuation = sron == 0.0 && exponent <= 0.0 ? 1.0 : kept(kt, i, exponent);
  const double g = surface_attenuation * (1.0 - s.SURFACE_ABSORBED_SOLAR_FRACTION(jw)) * sron * s.SHADE(i) / RHO_CP *
                   bs * s.SEGMENT_LENGTH(i);
  ColumnHeatSources sources(s, Heat::SurfaceExchange);
  sources.add(kt, i, -g);
  const double returned =
      s.SEGMENT_SKIP_FLAG(i) ? g * bed_fraction : g * bed_fraction * (1.0 - s.WIDTH(kt + 1, i) / bs);
  sources.add(kt, i, returned);

  double entering = g * s.WIDTH(kt + 1, i) / bs;
  ColumnAttenuation attenuated(kept.column(i));
  for (Index k = kt + 1; k <= s.BOTTOM_LAYER(i); ++k) {
    const double b = s.WIDTH(k, i);
    const double b_below = s.WIDTH(k + 1, i);
    const double passed = attenuated(entering, k, -extinction(k) * s.LAYER_HEIGHT(k, jw));
    const double absorbed = entering - passed;
    const double from_bed = (1.0 - b_below / b) * passed * bed_fraction;
    sources.add(k, i, absorbed + from_bed);
    entering = passed * b_below / b;
  }
  sources.finish();
}

// Heat exchanged between segment i's cells and the bed they touch.
void bed_heat_exchange(ModelState& s, Index i) {
  const Index jw = s.WATERBODY_INDEX;
  const Index kt = s.SURFACE_LAYER;
  const Index kb = s.BOTTOM_LAYER(i);
  const double c = s.BOTTOM_HEAT_EXCHANGE_COEFFICIENT(jw) / RHO_CP;  // W/m^2/deg C to m/s
  const double ts = s.SEDIMENT_TEMPERATURE(jw);
  const double length = s.SEGMENT_LENGTH(i);
  const double bs = surface_width(s, i);
  const auto& t = s.TEMPERATURE;
  if (s.SEGMENT_SKIP_FLAG(i)) {
    add_heat_source(s, Heat::SurfaceTermB, kt, i, c * (ts - t(kt, i)) * bs * length);
    return;
  }
  ColumnHeatSources sources(s, Heat::SurfaceTermB);
  sources.add(kt, i, c * (ts - t(kt, i)) * (bs - s.WIDTH(kt + 1, i)) * length);
  for (Index k = kt + 1; k <= kb - 1; ++k)
    sources.add(k, i, c * (ts - t(k, i)) * (s.WIDTH(k, i) - s.WIDTH(k + 1, i)) * length);
  sources.add(kb, i, c * (ts - t(kb, i)) * s.WIDTH(kb, i) * length);
  sources.finish();
}

}  // namespace

void surface_radiation_of_waterbody(ModelState& s) {
  const Index jw = s.WATERBODY_INDEX;
  if (s.SURFACE_EXCHANGE_OFF(jw)) return;
  if (!s.SOLAR_FROM_FILE(jw)) compute_solar_radiation(s, s.JDAY);
  if (s.TERM_BY_TERM_HEAT(jw)) s.LONG_WAVE_RADIATION(jw) = long_wave_radiation(s.TAIR(jw), s.CLOUD(jw));
}

void surface_heat_of_branch(ModelState& s, const LightAttenuations& kept) {
  if (s.SURFACE_EXCHANGE_OFF(s.WATERBODY_INDEX)) return;
  for (Index i = s.BRANCH_FIRST_SEGMENT; i <= s.BRANCH_LAST_SEGMENT; ++i) {
    s.SEGMENT_INDEX = static_cast<integer>(i);
    if (s.DYNAMIC_SHADE(i)) shading(s);
    if (!s.ICE_COVERED(i)) {
      open_water_exchange(s, i);
      penetrating_radiation(s, kept, i);
    }
    bed_heat_exchange(s, i);
  }
}

}  // namespace kv
