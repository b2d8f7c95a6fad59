// The option flags of the start-up. The stages of the time loop test these
// flags and never the switch texts. A switch is on only when its whole
// 8-character field reads "      ON"; the other keywords are compared the same
// way, as whole right-justified fields.
#include "input/option_flags.hpp"

#include "input/graph_file.hpp"
#include "run/stages.hpp"
#include "run/run.hpp"
#include "state/constants.hpp"

namespace kv {

namespace {

// The three choices an initial value codes: one value for the whole
// waterbody (0 or more), the vertical-profile file (exactly -1) or the
// longitudinal-profile file (below -1). A value between -1 and 0 is none of
// them. The comparisons are exact.
bool uniform_code(double v) { return v >= 0.0; }
bool vertical_profile_code(double v) { return v == -1.0; }
bool longitudinal_profile_code(double v) { return v < -1.0; }

template <class T, int R>
void set_all(const ArrayRef<T, R>& a, const T& v) {
  a.fill(v);
}

}  // namespace

void derive_option_flags_from_switches(Run& run) {
  ModelState& s = run.state;
  set_all(s.VERTICAL_PROFILE_FILE_USED, false);
  set_all(s.LONGITUDINAL_PROFILE_FILE_USED, false);

  s.RESTART_IN = switch_on(s.RESTART_INPUT_SWITCH);
  s.CONSTITUENTS_ON = switch_on(s.CONSTITUENTS_SWITCH);

  for (Index w = 1; w <= s.WATERBODY_COUNT; ++w) {
    const double t = s.INITIAL_TEMPERATURE(w);
    s.TEMPERATURE_INITIAL_UNIFORM(w) = uniform_code(t);
    s.TEMPERATURE_INITIAL_VERTICAL_PROFILE(w) = vertical_profile_code(t);
    s.TEMPERATURE_INITIAL_LONGITUDINAL_PROFILE(w) = longitudinal_profile_code(t);

    const bool sediment = switch_on(s.SEDIMENT_COMPUTE_SWITCH(w));
    const double sed = s.SEDIMENT_INITIAL_CONCENTRATION(w);
    s.SEDIMENT_INITIAL_UNIFORM(w) = sediment && uniform_code(sed);
    s.SEDIMENT_INITIAL_VERTICAL_PROFILE(w) = sediment && vertical_profile_code(sed);
    s.SEDIMENT_INITIAL_LONGITUDINAL_PROFILE(w) = sediment && longitudinal_profile_code(sed);

    bool vertical = s.TEMPERATURE_INITIAL_VERTICAL_PROFILE(w) || s.SEDIMENT_INITIAL_VERTICAL_PROFILE(w);
    bool longitudinal =
        s.TEMPERATURE_INITIAL_LONGITUDINAL_PROFILE(w) || s.SEDIMENT_INITIAL_LONGITUDINAL_PROFILE(w);

    // The uniform choice of a constituent does not depend on its switch; the
    // profile choices need the constituent computed. CONSTITUENTS_ON is not
    // consulted: a computed constituent coded -1 asks for the profile file
    // also in a run without constituents.
    s.CONSTITUENT_INDEX = 1;
    for (Index c = 1; c <= s.CONSTITUENT_COUNT; ++c) {
      const double v = s.INITIAL_CONCENTRATION(c, w);
      const bool computed = switch_on(s.CONSTITUENT_SWITCH(c));
      s.CONSTITUENT_INITIAL_UNIFORM(c, w) = uniform_code(v);
      s.CONSTITUENT_INITIAL_VERTICAL_PROFILE(c, w) = computed && vertical_profile_code(v);
      s.CONSTITUENT_INITIAL_LONGITUDINAL_PROFILE(c, w) = computed && longitudinal_profile_code(v);
      vertical = vertical || s.CONSTITUENT_INITIAL_VERTICAL_PROFILE(c, w);
      longitudinal = longitudinal || s.CONSTITUENT_INITIAL_LONGITUDINAL_PROFILE(c, w);
      s.CONSTITUENT_INDEX = static_cast<integer>(c + 1);
    }

    for (Index e = 1; e <= s.EPIPHYTON_GROUP_EXTENT; ++e) {
      const bool group = switch_on(s.EPIPHYTON_SWITCH(w, e));
      const double v = s.EPIPHYTON_INITIAL_VALUE(w, e);
      s.EPIPHYTON_INITIAL_UNIFORM(w, e) = group && uniform_code(v);
      s.EPIPHYTON_INITIAL_VERTICAL_PROFILE(w, e) = group && vertical_profile_code(v);
      s.EPIPHYTON_INITIAL_LONGITUDINAL_PROFILE(w, e) = group && longitudinal_profile_code(v);
      vertical = vertical || s.EPIPHYTON_INITIAL_VERTICAL_PROFILE(w, e);
      longitudinal = longitudinal || s.EPIPHYTON_INITIAL_LONGITUDINAL_PROFILE(w, e);
    }

    s.VERTICAL_PROFILE_FILE_USED(w) = vertical;
    s.LONGITUDINAL_PROFILE_FILE_USED(w) = longitudinal;
  }

  // A continued run takes its state from the restart file and reads no
  // initial-profile file, so none of them has to exist.
  if (s.RESTART_IN) {
    set_all(s.VERTICAL_PROFILE_FILE_USED, false);
    set_all(s.LONGITUDINAL_PROFILE_FILE_USED, false);
  }
}

namespace {

// One flag per switch, each over its whole index range.
void convert_switches(Run& run) {
  ModelState& s = run.state;
  const bool constituents = s.CONSTITUENTS_ON;
  const Index nw = s.WATERBODY_COUNT;
  const Index nb = s.BRANCH_COUNT;

  for (Index w = 1; w <= nw; ++w) s.BRANCH_INFLOW_BY_DENSITY(w) = switch_on(s.BRANCH_INFLOW_BY_DENSITY_SWITCH(w));
  for (Index w = 1; w <= nw; ++w) s.EVAPORATION_ON(w) = switch_on(s.EVAPORATION_SWITCH(w));
  for (Index w = 1; w <= nw; ++w) s.ENERGY_BALANCE_ON(w) = switch_on(s.ENERGY_BALANCE_SWITCH(w));
  for (Index w = 1; w <= nw; ++w) s.WIND_FUNCTION_SWITCH(w) = switch_on(s.EVAPORATION_FORMULA_SWITCH(w));
  for (Index w = 1; w <= nw; ++w) s.PRECIPITATION_ON(w) = switch_on(s.PRECIPITATION_SWITCH(w));
  s.RESTART_ON = switch_on(s.RESTART_OUTPUT_SWITCH);
  for (Index t = 1; t <= s.TRIBUTARY_COUNT; ++t)
    s.TRIBUTARY_INTERPOLATE(t) = switch_on(s.TRIBUTARY_INTERPOLATE_SWITCH(t));
  for (Index b = 1; b <= nb; ++b)
    s.DISTRIBUTED_TRIBUTARY_INTERPOLATE(b) = switch_on(s.DISTRIBUTED_TRIBUTARY_INTERPOLATE_SWITCH(b));
  for (Index b = 1; b <= nb; ++b) s.HEAD_BOUNDARY_INTERPOLATE(b) = switch_on(s.HEAD_BOUNDARY_INTERPOLATE_SWITCH(b));
  for (Index b = 1; b <= nb; ++b) s.BRANCH_INFLOW_INTERPOLATE(b) = switch_on(s.BRANCH_INFLOW_INTERPOLATE_SWITCH(b));
  for (Index b = 1; b <= nb; ++b)
    for (Index j = 1; j <= s.STRUCTURE_INTERPOLATE.extent(0); ++j)
      s.STRUCTURE_INTERPOLATE(j, b) = switch_on(s.BRANCH_STRUCTURE_SWITCH_B(j, b));
  for (Index j = 1; j <= s.WITHDRAWAL_COUNT; ++j)
    s.WITHDRAWAL_INTERPOLATE(j) = switch_on(s.WITHDRAWAL_INTERPOLATE_SWITCH(j));
  for (Index w = 1; w <= nw; ++w) s.METEOROLOGY_INTERPOLATE(w) = switch_on(s.METEOROLOGY_INTERPOLATE_SWITCH(w));
  s.WITHDRAWAL_OUTPUT_ON = switch_on(s.WITHDRAWAL_OUTPUT_SWITCH);
  for (Index w = 1; w <= nw; ++w) s.TIMESTEP_SWITCH_B(w) = switch_on(s.CELERITY_LIMIT_SWITCH(w));
  for (Index w = 1; w <= nw; ++w) s.TIMESTEP_SWITCH_A(w) = switch_on(s.VISCOSITY_LIMIT_SWITCH(w));
  for (Index w = 1; w <= nw; ++w)
    for (Index f = 1; f <= s.HYDRO_FIELD_COUNT; ++f)
      s.HYDRO_FIELD_OUTPUT_ON(f, w) = switch_on(s.HYDRO_FIELD_OUTPUT_SWITCH(f, w));
  for (Index w = 1; w <= nw; ++w)
    s.TIMESTEP_SWITCH_C(w) = switch_on(s.HYDRO_FIELD_OUTPUT_SWITCH(LIMITING_CELL_COUNT_FIELD, w));
  for (Index w = 1; w <= nw; ++w) s.FETCH_ON(w) = switch_on(s.FETCH_SWITCH(w));
  for (Index w = 1; w <= nw; ++w) s.SCREEN_OUTPUT_ON(w) = switch_on(s.SCREEN_SWITCH(w));
  for (Index w = 1; w <= nw; ++w) s.SNAPSHOT_ON(w) = switch_on(s.SNAPSHOT_SWITCH(w));
  // The number formats of the hydrodynamic fields the snapshot prints: both
  // flags that select them are known from here on.
  check_hydro_field_formats(run);
  for (Index w = 1; w <= nw; ++w) s.CONTOUR_ON(w) = switch_on(s.CONTOUR_SWITCH(w));
  for (Index w = 1; w <= nw; ++w) s.VECTOR_ON(w) = switch_on(s.VECTOR_SWITCH(w));
  for (Index w = 1; w <= nw; ++w) s.PROFILE_ON(w) = switch_on(s.PROFILE_SWITCH(w));
  for (Index w = 1; w <= nw; ++w) s.SPREADSHEET_ON(w) = switch_on(s.SPREADSHEET_SWITCH(w));
  s.TIME_SERIES_ON = switch_on(s.TIME_SERIES_SWITCH);
  for (Index w = 1; w <= nw; ++w) s.SOLAR_FROM_FILE(w) = switch_on(s.SOLAR_FROM_FILE_SWITCH(w));
  for (Index w = 1; w <= nw; ++w) s.ICE_ON(w) = switch_on(s.ICE_SWITCH(w));
  for (Index b = 1; b <= nb; ++b) s.DISTRIBUTED_TRIBUTARY_ON(b) = switch_on(s.DISTRIBUTED_TRIBUTARY_SWITCH(b));
  for (Index w = 1; w <= nw; ++w)
    s.LIGHT_EXTINCTION_INTERPOLATE(w) = switch_on(s.LIGHT_EXTINCTION_INTERPOLATE_SWITCH(w));
  for (Index w = 1; w <= nw; ++w) s.LIGHT_EXTINCTION_FILE_ON(w) = switch_on(s.LIGHT_EXTINCTION_FILE_SWITCH(w));
  for (Index w = 1; w <= nw; ++w) s.INFLOW_OFF(w) = s.INFLOW_OFF_SWITCH(w) == "     OFF";
  for (Index w = 1; w <= nw; ++w) s.OUTFLOW_OFF(w) = s.OUTFLOW_OFF_SWITCH(w) == "     OFF";
  for (Index w = 1; w <= nw; ++w) s.SURFACE_EXCHANGE_OFF(w) = s.SURFACE_EXCHANGE_OFF_SWITCH(w) == "     OFF";
  for (Index w = 1; w <= nw; ++w) s.WIND_OFF(w) = s.WIND_OFF_SWITCH(w) == "     OFF";
  s.PRINTER_TYPE_II = s.PRINTER_TYPE == "      II";
  s.PRINTER_TYPE_III = s.PRINTER_TYPE == "     III";
  s.PRINTER_TYPE_IV = s.PRINTER_TYPE == "      IV";
  for (Index t = 1; t <= s.TRIBUTARY_COUNT; ++t) s.INFLOW_PLACED_SPECIFIED(t) = s.TRIBUTARY_PLACEMENT(t) == " SPECIFY";
  for (Index w = 1; w <= nw; ++w) s.VISCOSITY_IMPLICIT(w) = s.VERTICAL_VISCOSITY_IMPLICIT_SWITCH(w) == "     IMP";
  for (Index w = 1; w <= nw; ++w) s.UPWIND_SCHEME(w) = s.TRANSPORT_SCHEME(w) == "  UPWIND";
  for (Index w = 1; w <= nw; ++w) s.ULTIMATE_LIMITER(w) = s.TRANSPORT_SCHEME(w) == "ULTIMATE";
  for (Index w = 1; w <= nw; ++w) s.TERM_BY_TERM_HEAT(w) = s.TERM_BY_TERM_HEAT_OPTION(w) == "    TERM";
  for (Index w = 1; w <= nw; ++w) s.MANNING_FRICTION(w) = s.FRICTION_TYPE(w) == "    MANN";
  for (Index t = 1; t <= s.TRIBUTARY_COUNT; ++t)
    s.INFLOW_PLACED_BY_DENSITY(t) = s.TRIBUTARY_PLACEMENT(t) == " DENSITY";
  // A device stands at the downstream face of its segment only with "    DOWN".
  for (Index j = 1; j <= s.SPILLWAY_COUNT; ++j) s.SPILLWAY_LATERAL(j) = !(s.SPILLWAY_DOWN_SWITCH(j) == "    DOWN");
  for (Index j = 1; j <= s.PUMP_COUNT; ++j) s.PUMP_LATERAL(j) = !(s.PUMP_DOWN_SWITCH(j) == "    DOWN");
  for (Index j = 1; j <= s.GATE_COUNT; ++j) s.GATE_LATERAL(j) = !(s.GATE_DOWN_SWITCH(j) == "    DOWN");
  for (Index j = 1; j <= s.PIPE_COUNT; ++j) s.PIPE_LATERAL(j) = !(s.PIPE_DOWN_SWITCH(j) == "    DOWN");
  for (Index j = 1; j <= s.GATE_COUNT; ++j) s.GATE_DYNAMIC_SILL(j) = s.GATE_DYNAMIC_SILL_SWITCH(j) == "     ZGT";
  s.KINETICS_UPDATE = constituents;
  for (Index w = 1; w <= nw; ++w) s.VOLUME_BALANCE_ON(w) = switch_on(s.VOLUME_BALANCE_SWITCH(w));
  for (Index e = 1; e <= s.EPIPHYTON_GROUP_EXTENT; ++e)
    for (Index w = 1; w <= nw; ++w) s.EPIPHYTON_GROUP_FLAG(w, e) = switch_on(s.EPIPHYTON_SWITCH(w, e)) && constituents;
  for (Index e = 1; e <= s.EPIPHYTON_GROUP_EXTENT; ++e)
    for (Index w = 1; w <= nw; ++w)
      s.EPIPHYTON_OUTPUT_ON(w, e) = switch_on(s.EPIPHYTON_OUTPUT_SWITCH(w, e)) && constituents;
  for (Index w = 1; w <= nw; ++w) s.MASS_BALANCE_ON(w) = switch_on(s.MASS_BALANCE_SWITCH(w)) && constituents;
  const bool oxygen = switch_on(s.CONSTITUENT_SWITCH(s.DO_INDEX));
  s.DISSOLVED_OXYGEN_ON = oxygen && constituents;
  for (Index w = 1; w <= nw; ++w) s.SEDIMENT_ON(w) = switch_on(s.SEDIMENT_COMPUTE_SWITCH(w)) && constituents;
  bool derived = false;
  for (Index w = 1; w <= nw; ++w)
    for (Index d = 1; d <= s.DERIVED_CONSTITUENT_COUNT; ++d) derived = derived || switch_on(s.DERIVED_WATERBODY_SWITCH(d, w));
  s.DERIVED_ON = constituents && derived;
  for (Index w = 1; w <= nw; ++w)
    s.CARBON_EQUILIBRIUM_ON(w) = switch_on(s.DERIVED_WATERBODY_SWITCH(PH_DERIVED_INDEX, w)) && constituents;
  for (Index w = 1; w <= nw; ++w) s.GRID_FILE_ASCII(w) = s.GRID_TEXT_SWITCH(w) == "   ASCII" && constituents;
  for (Index w = 1; w <= nw; ++w) s.GRID_FILE_BINARY(w) = s.GRID_TEXT_SWITCH(w) == "  BINARY" && constituents;
  for (Index w = 1; w <= nw; ++w) s.ICE_METHOD_DETAIL(w) = s.ICE_METHOD_SWITCH(w) == "  DETAIL" && s.ICE_ON(w);
  const bool dissolved_solids = constituents && switch_on(s.CONSTITUENT_SWITCH(DISSOLVED_SOLIDS_INDEX));
  for (Index w = 1; w <= nw; ++w) s.FRESH_WATER(w) = s.WATER_TYPE(w) == "   FRESH" && dissolved_solids;
  for (Index w = 1; w <= nw; ++w) s.SALT_WATER(w) = s.WATER_TYPE(w) == "    SALT" && dissolved_solids;
  for (Index w = 1; w <= nw; ++w)
    s.SEDIMENT_OUTPUT_ON(w) = switch_on(s.SEDIMENT_OUTPUT_SWITCH(w)) && constituents && oxygen;
}

// Cells blocked by internal barriers: from one layer above the barrier's top
// layer down to its bottom layer, at its segment. Layer 1, the last layer and
// the boundary segments are never marked.
void mark_internal_barriers(ModelState& s) {
  for (Index j = 1; j <= s.INTERNAL_BARRIER_COUNT; ++j) {
    const Index segment = s.INTERNAL_BARRIER_SEGMENT(j);
    const Index top = Index{s.INTERNAL_BARRIER_TOP_LAYER(j)} - 1;
    const Index bottom = s.INTERNAL_BARRIER_BOTTOM_LAYER(j);
    for (Index i = 2; i <= s.SEGMENT_COUNT - 2; ++i) {
      if (i != segment) continue;
      for (Index k = 2; k <= s.LAYER_COUNT - 1; ++k)
        if (top <= k && k <= bottom) s.INTERNAL_BARRIER_CELL(k, i) = true;
    }
  }
}

// The output and density flags that exist only with constituents.
void constituent_flags(ModelState& s) {
  const Index nw = s.WATERBODY_COUNT;
  for (Index w = 1; w <= nw; ++w) s.GRID_TEXT_ON(w) = s.GRID_FILE_ASCII(w) || s.GRID_FILE_BINARY(w);
  for (Index w = 1; w <= nw; ++w)
    for (Index c = 1; c <= s.CONSTITUENT_COUNT; ++c)
      s.CONSTITUENT_OUTPUT_ON(c, w) = switch_on(s.CONSTITUENT_WATERBODY_SWITCH(c, w));
  for (Index w = 1; w <= nw; ++w)
    for (Index d = 1; d <= s.DERIVED_CONSTITUENT_COUNT; ++d)
      s.DERIVED_OUTPUT_ON(d, w) = switch_on(s.DERIVED_WATERBODY_SWITCH(d, w));

  bool solids = false;
  for (Index c = s.SUSPENDED_SOLIDS_FIRST_INDEX; c <= s.SUSPENDED_SOLIDS_LAST_INDEX; ++c)
    solids = solids || switch_on(s.CONSTITUENT_SWITCH(c));
  s.SUSPENDED_SOLIDS_IN_DENSITY = solids;

  // Any constituent beyond dissolved solids and the generic constituents
  // needs the kinetic rates.
  bool rates = false;
  for (Index c = s.SUSPENDED_SOLIDS_FIRST_INDEX; c <= s.CONSTITUENT_COUNT; ++c)
    rates = rates || switch_on(s.CONSTITUENT_SWITCH(c));
  s.RATES_NEEDED = rates;

  const bool limiting = switch_on(s.LIMITING_FACTOR_SWITCH);
  for (Index g = 1; g <= s.ALGAL_GROUP_COUNT; ++g)
    s.ALGAL_GROUP_OUTPUT_ON(g) = switch_on(s.CONSTITUENT_SWITCH(s.ALGAE_FIRST_INDEX + g - 1)) && limiting;

  // The kinetic fluxes of a waterbody are summed when at least one of them is
  // listed for its output. The list itself is built later in the start-up
  // from the same switches, so the flag is taken from them.
  for (Index w = 1; w <= nw; ++w) {
    bool listed = false;
    for (Index f = 1; f <= s.KINETIC_FLUX_COUNT; ++f)
      listed = listed || switch_on(s.KINETIC_FLUX_WATERBODY_SWITCH(f, w));
    s.FLUX_OUTPUT_ON(w) = listed;
  }
}

}  // namespace

void derive_option_flags_and_counts(Run& run) {
  ModelState& s = run.state;

  // Names are right-justified from here on: the output headers rely on it.
  for (Index c = 1; c <= s.CONSTITUENT_COUNT; ++c) right_justify(s.CONSTITUENT_NAME(c));
  for (Index d = 1; d <= s.DERIVED_CONSTITUENT_COUNT; ++d) right_justify(s.DERIVED_SHORT_NAME(d));
  // Title line 11 receives the run stamp later.
  s.TITLE(11).clear();

  // Without constituents every loop over the groups does nothing; the
  // constituent numbers and the array extents stay as they are.
  if (!s.CONSTITUENTS_ON) {
    s.ALGAL_GROUP_COUNT = 0;
    s.EPIPHYTON_GROUP_COUNT = 0;
    s.SUSPENDED_SOLIDS_GROUP_COUNT = 0;
    s.CBOD_GROUP_COUNT = 0;
  }

  s.FIRST_OUTPUT_PENDING = true;
  s.FIRST_BALANCE_PENDING = true;

  // Flags that later stages set, and the ice cover a restart file may have
  // restored: the ice step sets it again in the first step.
  set_all(s.ICE_COVERED, false);
  set_all(s.GRID_TEXT_ON, false);
  s.WINTER_PERIOD = false;
  s.END_OF_RUN = false;
  set_all(s.GATE_WITHDRAWAL_FLAG, false);
  set_all(s.SPILLWAY_WITHDRAWAL_FLAG, false);
  set_all(s.INTERNAL_BARRIER_CELL, false);
  set_all(s.FLUX_OUTPUT_ON, false);
  set_all(s.CONSTITUENT_OUTPUT_ON, false);
  set_all(s.DERIVED_OUTPUT_ON, false);
  s.RATES_NEEDED = false;
  set_all(s.DN_HEAD_FLAG_B, false);
  set_all(s.DN_JOINED, false);
  set_all(s.DN_HEAD_FLAG_C, false);
  set_all(s.EXTERNAL_HEAD_IN_WATERBODY, false);
  set_all(s.HYDRO_FIELD_OUTPUT_ON, false);
  set_all(s.SEGMENT_SKIP_FLAG, false);
  set_all(s.LEVEL_WATERBODY, true);
  set_all(s.UP_JOINED, false);
  set_all(s.UP_FED_BY_BRANCH, false);
  set_all(s.UP_JOIN_END_TO_END, false);
  set_all(s.ALGAL_GROUP_OUTPUT_ON, false);

  s.LAYER2_WARNING_GIVEN = false;
  s.GATES_PRESENT = s.GATE_COUNT > 0;
  s.PIPES_PRESENT = s.PIPE_COUNT > 0;
  s.PUMPS_PRESENT = s.PUMP_COUNT > 0;
  s.SPILLWAYS_PRESENT = s.SPILLWAY_COUNT > 0;
  s.TRIBUTARIES_PRESENT = s.TRIBUTARY_COUNT > 0;
  s.WITHDRAWALS_PRESENT = s.WITHDRAWAL_COUNT > 0;

  convert_switches(run);

  // Divisibility by 4 alone.
  s.LEAP_YEAR = s.YEAR % 4 == 0;
  s.ICE_ON_ANY = false;
  for (Index w = 1; w <= s.WATERBODY_COUNT; ++w) s.ICE_ON_ANY = s.ICE_ON_ANY || s.ICE_ON(w);

  if (s.INTERNAL_BARRIER_COUNT > 0) mark_internal_barriers(s);

  // A continued run starts from the model day the restart file restored.
  const double day = s.RESTART_IN ? s.JDAY : s.START_TIME_DAYS;
  s.WINTER_PERIOD = day > 300.0 || day < 40.0;

  // The extinction read from a waterbody's light-extinction file stands for
  // all of its extinction.
  for (Index w = 1; w <= s.WATERBODY_COUNT; ++w) {
    if (!s.LIGHT_EXTINCTION_FILE_ON(w)) continue;
    s.POM_LIGHT_EXTINCTION(w) = 0.0;
    s.INORGANIC_SS_LIGHT_EXTINCTION(w) = 0.0;
  }

  if (s.CONSTITUENTS_ON) constituent_flags(s);

  classify_branch_ends(run);

  // A waterbody is level when every one of its branches has a slope of
  // exactly 0.
  for (Index w = 1; w <= s.WATERBODY_COUNT; ++w)
    for (Index b = s.WB_FIRST_BRANCH(w); b <= s.WB_LAST_BRANCH(w); ++b)
      if (s.BRANCH_SLOPE(b) != 0.0) s.LEVEL_WATERBODY(w) = false;
}

}  // namespace kv
