// The start-up of the kinetics family: its fifteen work arrays, sized once
// from the dimensions (an extent below 0 counts as 0) in the order of the
// family and cleared to 0, and the table of its entries, one per constituent
// number of the axis. Only the entries read the arrays, and they run only in
// a run that computes constituents: the program sizes them once the control
// file has said so, and leaves them empty in a run without. Reads the
// dimensions, the constituent axis and CONSTITUENTS_ON; writes only the
// family data of the run.
#include <algorithm>
#include <memory>
#include <stdexcept>

#include "kinetics/kinetics.hpp"
#include "run/stages.hpp"

namespace kv {

namespace kinetics {

namespace {

// The entry of constituent n: the single constituents by their numbers, the
// generic constituents and the groups by their ranges on the axis. The ranges
// and numbers do not overlap, so each number has at most one entry.
ConstituentEntry entry_of(const ModelState& s, integer n) {
  auto in = [n](integer first, integer last) { return first <= n && n <= last; };
  if (n == s.PO4_INDEX) return {phosphate_kinetics};
  if (n == s.NH4_INDEX) return {ammonium_kinetics};
  if (n == s.NO3_INDEX) return {nitrate_kinetics};
  if (n == s.DSI_INDEX) return {dissolved_silica_kinetics};
  if (n == s.PBSI_INDEX) return {particulate_silica_kinetics};
  if (n == s.FE_INDEX) return {iron_kinetics};
  if (n == s.LDOM_INDEX) return {labile_dom_kinetics};
  if (n == s.RDOM_INDEX) return {refractory_dom_kinetics};
  if (n == s.LPOM_INDEX) return {labile_pom_kinetics};
  if (n == s.RPOM_INDEX) return {refractory_pom_kinetics};
  if (n == s.DO_INDEX) return {dissolved_oxygen_kinetics};
  if (in(2, s.GENERIC_LAST_INDEX)) return {nullptr, generic_constituent_kinetics, n - 1};
  if (in(s.SUSPENDED_SOLIDS_FIRST_INDEX, s.SUSPENDED_SOLIDS_LAST_INDEX))
    return {nullptr, suspended_solids_kinetics, n - s.SUSPENDED_SOLIDS_FIRST_INDEX + 1};
  if (in(s.ALGAE_FIRST_INDEX, s.ALGAE_LAST_INDEX)) return {nullptr, algae_kinetics, n - s.ALGAE_FIRST_INDEX + 1};
  if (in(s.CBOD_FIRST_INDEX, s.CBOD_LAST_INDEX)) return {nullptr, cbod_kinetics, n - s.CBOD_FIRST_INDEX + 1};
  return {};
}

}  // namespace

KineticsFamily& family(Run& run) {
  if (!run.kinetics) throw std::logic_error("the kinetics arrays of this run have not been allocated");
  return static_cast<KineticsFamily&>(*run.kinetics);
}

}  // namespace kinetics

namespace {

// The family with its entry table; its work arrays sized when `work_arrays`,
// left empty otherwise.
void create_kinetics_family(Run& run, bool work_arrays) {
  const ModelState& s = run.state;
  auto k = std::make_unique<kinetics::KineticsFamily>();
  const Index nl = work_arrays ? s.LAYER_COUNT : 0;
  const Index ns = s.SEGMENT_COUNT;
  k->OM_TEMPERATURE_MULTIPLIER.resize(nl, ns);
  k->SEDIMENT_TEMPERATURE_MULTIPLIER.resize(nl, ns);
  k->NH4_TEMPERATURE_MULTIPLIER.resize(nl, ns);
  k->NO3_TEMPERATURE_MULTIPLIER.resize(nl, ns);
  k->DISSOLVED_ORGANIC_MATTER_WORK.resize(nl, ns);
  k->PARTICULATE_ORGANIC_MATTER_WORK.resize(nl, ns);
  k->PO4_CBOD_DECAY_SOURCE.resize(nl, ns);
  k->NH4_CBOD_DECAY_SOURCE.resize(nl, ns);
  k->TIC_CBOD_DECAY_SOURCE.resize(nl, ns);
  k->ALGAL_TEMPERATURE_MULTIPLIER.resize(nl, ns, s.ALGAL_GROUP_COUNT);
  k->ALGAL_RISING_LIMB_MULTIPLIER.resize(nl, ns, s.ALGAL_GROUP_COUNT);
  k->ALGAL_FALLING_LIMB_MULTIPLIER.resize(nl, ns, s.ALGAL_GROUP_COUNT);
  k->EPIPHYTON_TEMPERATURE_MULTIPLIER.resize(nl, ns, s.EPIPHYTON_GROUP_COUNT);
  k->EPIPHYTON_RISING_LIMB_MULTIPLIER.resize(nl, ns, s.EPIPHYTON_GROUP_COUNT);
  k->EPIPHYTON_FALLING_LIMB_MULTIPLIER.resize(nl, ns, s.EPIPHYTON_GROUP_COUNT);

  kinetics::Entries& e = k->entries;
  e.constituent.assign(static_cast<std::size_t>(std::max<integer>(s.CONSTITUENT_COUNT, 0)) + 1, {});
  for (integer n = 1; n <= s.CONSTITUENT_COUNT; ++n)
    e.constituent[static_cast<std::size_t>(n)] = kinetics::entry_of(s, n);
  e.inorganic_carbon = kinetics::inorganic_carbon_kinetics;
  e.ph_carbonate = kinetics::ph_carbonate_equilibrium;
  e.sediment = kinetics::sediment_kinetics;
  e.epiphyton = kinetics::epiphyton_kinetics;
  e.upstream_join = kinetics::upstream_join_concentration;
  e.downstream_join = kinetics::downstream_join_concentration;

  run.kinetics = std::move(k);
}

}  // namespace

void allocate_kinetics_arrays(Run& run) { create_kinetics_family(run, true); }

void allocate_switched_kinetics_arrays(Run& run) { create_kinetics_family(run, run.state.CONSTITUENTS_ON); }

}  // namespace kv
