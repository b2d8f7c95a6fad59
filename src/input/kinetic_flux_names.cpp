// The names of the kinetic fluxes, and the kinetic rates of the coefficient
// cards turned from per day into per second.
#include <array>
#include <string>
#include <string_view>

#include "run/stages.hpp"
#include "io/record.hpp"
#include "run/run.hpp"
#include "state/constants.hpp"

namespace kv {

namespace {

// Flux k names slice k of KINETIC_FLUX and KINETIC_FLUX_SUM (the view in the
// comment) and fixes the flux numbers of the output selection. The texts are
// kept exactly, odd spacing and spelling included.
constexpr std::array<std::string_view, 73> kKineticFluxNames = {
      "TISS settling in - source, kg/day",  //  1 TISS_SETTLING_IN_FLUX
      "TISS settling out - sink, kg/day",  //  2 TISS_SETTLING_OUT_FLUX
      "PO4 algal respiration - source, kg/day",  //  3 PO4_ALGAL_RESPIRATION_FLUX
      "PO4 algal growth - sink, kg/day",  //  4 PO4_ALGAL_GROWTH_FLUX
      "PO4 algal net- source/sink, kg/day",  //  5 PO4_ALGAL_NET_FLUX
      "PO4 epiphyton respiration - source, kg/day",  //  6 PO4_EPIPHYTON_RESPIRATION_FLUX
      "PO4 epiphyton growth - sink, kg/day",  //  7 PO4_EPIPHYTON_GROWTH_FLUX
      "PO4 epiphyton net- source/sink, kg/day",  //  8 PO4_EPIPHYTON_NET_FLUX
      "PO4 POM decay - source, kg/day",  //  9 PO4_POM_DECAY_FLUX
      "PO4 DOM decay - source, kg/day",  // 10 PO4_DOM_DECAY_FLUX
      "PO4 OM decay - source, kg/day",  // 11 PO4_OM_DECAY_FLUX
      "PO4 sediment decay - source, kg/day",  // 12 PO4_SEDIMENT_DECAY_FLUX
      "PO4 SOD release - source, kg/day",  // 13 PO4_SOD_RELEASE_FLUX
      "PO4 net settling  - source/sink, kg/day",  // 14 PO4_NET_SETTLING_FLUX
      "NH4 nitrification - sink, kg/day",  // 15 NH4_NITRIFICATION_FLUX
      "NH4 algal respiration - source, kg/day",  // 16 NH4_ALGAL_RESPIRATION_FLUX
      "NH4 algal growth - sink, kg/day",  // 17 NH4_ALGAL_GROWTH_FLUX
      "NH4 algal net - source/sink, kg/day",  // 18 NH4_ALGAL_NET_FLUX
      "NH4 epiphyton respiration - source, kg/day",  // 19 NH4_EPIPHYTON_RESPIRATION_FLUX
      "NH4 epiphyton growth - sink, kg/day",  // 20 NH4_EPIPHYTON_GROWTH_FLUX
      "NH4 epiphyton net - source/sink, kg/day",  // 21 NH4_EPIPHYTON_NET_FLUX
      "NH4 POM decay - source, kg/day",  // 22 NH4_POM_DECAY_FLUX
      "NH4 DOM decay  - source, kg/day",  // 23 NH4_DOM_DECAY_FLUX
      "NH4 OM decay - source, kg/day",  // 24 NH4_OM_DECAY_FLUX
      "NH4 sediment decay - source, kg/day",  // 25 NH4_SEDIMENT_DECAY_FLUX
      "NH4 SOD release - source, kg/day",  // 26 NH4_SOD_RELEASE_FLUX
      "NO3 denitrification - sink, kg/day",  // 27 NO3_DENITRIFICATION_FLUX
      "NO3 algal growth - sink, kg/day",  // 28 NO3_ALGAL_GROWTH_FLUX
      "NO3 epiphyton growth - sink, kg/day",  // 29 NO3_EPIPHYTON_GROWTH_FLUX
      "NO3 sediment uptake - sink, kg/day",  // 30 NO3_SEDIMENT_UPTAKE_FLUX
      "DSi algal growth - sink, kg/day",  // 31 DSI_ALGAL_GROWTH_FLUX
      "DSi epiphyton growth - sink, kg/day",  // 32 DSI_EPIPHYTON_GROWTH_FLUX
      "DSi PBSi decay - source, kg/day",  // 33 DSI_PBSI_DECAY_FLUX
      "DSi sediment decay - source, kg/day",  // 34 DSI_SEDIMENT_DECAY_FLUX
      "DSi SOD release  - source, kg/day",  // 35 DSI_SOD_RELEASE_FLUX
      "DSi net settling - source/sink, kg/day",  // 36 DSI_NET_SETTLING_FLUX
      "PBSi algal mortality  - source, kg/day",  // 37 PBSI_ALGAL_MORTALITY_FLUX
      "PBSi net settling - source/sink, kg/day",  // 38 PBSI_NET_SETTLING_FLUX
      "PBSi decay - sink, kg/day",  // 39 PBSI_DECAY_FLUX
      "Fe net settling - source/sink, kg/day",  // 40 FE_NET_SETTLING_FLUX
      "Fe sediment release - source, kg/day",  // 41 FE_SEDIMENT_RELEASE_FLUX
      "LDOM decay - sink, kg/day",  // 42 LDOM_DECAY_FLUX
      "LDOM decay to RDOM - sink, kg/day",  // 43 LDOM_TO_RDOM_DECAY_FLUX
      "RDOM decay - sink, kg/day",  // 44 RDOM_DECAY_FLUX
      "LDOM algal mortality - source, kg/day",  // 45 LDOM_ALGAL_MORTALITY_FLUX
      "LDOM epiphyton mortality - source, kg/day",  // 46 LDOM_EPIPHYTON_MORTALITY_FLUX
      "LPOM decay - sink, kg/day",  // 47 LPOM_DECAY_FLUX
      "LPOM decay to RPOM - sink, kg/day",  // 48 LPOM_TO_RPOM_DECAY_FLUX
      "RPOM decay - sink, kg/day",  // 49 RPOM_DECAY_FLUX
      "LPOM algal production - source, kg/day",  // 50 LPOM_ALGAL_PRODUCTION_FLUX
      "LPOM epiphyton production - source, kg/day",  // 51 LPOM_EPIPHYTON_PRODUCTION_FLUX
      "LPOM net settling - source/sink, kg/day",  // 52 LPOM_NET_SETTLING_FLUX
      "RPOM net settling - source/sink, kg/day",  // 53 RPOM_NET_SETTLING_FLUX
      "CBOD decay - sink, kg/day",  // 54 CBOD_DECAY_FLUX
      "DO algal production  - source, kg/day",  // 55 DO_ALGAL_PRODUCTION_FLUX
      "DO epiphyton production  - source, kg/day",  // 56 DO_EPIPHYTON_PRODUCTION_FLUX
      "DO algal respiration - sink, kg/day",  // 57 DO_ALGAL_RESPIRATION_FLUX
      "DO epiphyton respiration - sink, kg/day",  // 58 DO_EPIPHYTON_RESPIRATION_FLUX
      "DO POM decay - sink, kg/day",  // 59 DO_POM_DECAY_FLUX
      "DO DOM decay - sink, kg/day",  // 60 DO_DOM_DECAY_FLUX
      "DO OM decay - sink, kg/day",  // 61 DO_OM_DECAY_FLUX
      "DO nitrification - sink, kg/day",  // 62 DO_NITRIFICATION_FLUX
      "DO CBOD uptake - sink, kg/day",  // 63 DO_CBOD_UPTAKE_FLUX
      "DO rearation - source, kg/day",  // 64 DO_REAERATION_FLUX
      "DO sediment uptake - sink, kg/day",  // 65 DO_SEDIMENT_UPTAKE_FLUX
      "DO SOD uptake - sink, kg/day",  // 66 DO_SOD_UPTAKE_FLUX
      "TIC algal uptake - sink, kg/day",  // 67 TIC_ALGAL_UPTAKE_FLUX
      "TIC epiphyton uptake - sink, kg/day",  // 68 TIC_EPIPHYTON_UPTAKE_FLUX
      "Sediment decay - sink, kg/day",  // 69 SEDIMENT_DECAY_FLUX
      "Sediment algal settling - sink, kg/day",  // 70 SEDIMENT_ALGAL_SETTLING_FLUX
      "Sediment LPOM settling - source,kg/day",  // 71 SEDIMENT_LPOM_SETTLING_FLUX
      "Sediment net settling - source/sink, kg/day",  // 72 SEDIMENT_NET_SETTLING_FLUX
      "SOD decay - sink, kg/day",  // 73 SOD_DECAY_FLUX
};

// Rates are read per day and used per second.
constexpr double kPerDayToPerSecond = 1.0 / SECONDS_PER_DAY;

void to_per_second(ArrayRef<real, 1> a) {
  for (real& v : a) v *= kPerDayToPerSecond;
}

[[noreturn]] void refuse_waterbody_range(Run& run, Index w, const std::string& what) {
  io::write_record(run.diagnostics.error(), io::layout("(A,I0,2A)"),
                   {"Waterbody ", static_cast<long long>(w), ": ", what});
  run.diagnostics.fatal_stop("waterbody range outside the grid");
}

// The sediment oxygen demand of each waterbody's segments, its boundary
// segment at each end included, scaled by the waterbody's factor and held per
// second. The branch and segment numbers come from the control file, so a
// range outside the grid stops the run instead of reaching past the arrays.
void convert_sediment_oxygen_demand(Run& run) {
  ModelState& s = run.state;
  for (Index w = 1; w <= s.WATERBODY_COUNT; ++w) {
    const integer first_branch = s.WB_FIRST_BRANCH(w);
    const integer last_branch = s.WB_LAST_BRANCH(w);
    if (first_branch < 1 || first_branch > s.BRANCH_COUNT || last_branch < 1 || last_branch > s.BRANCH_COUNT)
      refuse_waterbody_range(run, w,
                             "its branches " + std::to_string(first_branch) + " to " + std::to_string(last_branch) +
                                 " do not lie within branches 1 to " + std::to_string(s.BRANCH_COUNT));
    const Index first = Index{s.BR_UPSTREAM_SEGMENT(first_branch)} - 1;
    const Index last = Index{s.BR_DOWNSTREAM_SEGMENT(last_branch)} + 1;
    if (first <= last && (first < 1 || last > s.SEGMENT_COUNT))
      refuse_waterbody_range(run, w,
                             "its segments " + std::to_string(first) + " to " + std::to_string(last) +
                                 " with the boundary segments do not lie within segments 1 to " +
                                 std::to_string(s.SEGMENT_COUNT));
    const real scale = s.SOD_SCALE_FACTOR(w);
    for (Index i = first; i <= last; ++i)
      s.SEDIMENT_OXYGEN_DEMAND(i) = s.SEDIMENT_OXYGEN_DEMAND(i) * scale * kPerDayToPerSecond;
  }
}

}  // namespace

void set_kinetic_flux_names(Run& run) {
  ModelState& s = run.state;
  for (Index k = 1; k <= static_cast<Index>(kKineticFluxNames.size()); ++k)
    s.KINETIC_FLUX_NAME(k) = kKineticFluxNames[static_cast<std::size_t>(k - 1)];
}

void convert_rates_to_seconds(Run& run) {
  ModelState& s = run.state;
  if (!s.CONSTITUENTS_ON) return;

  // Every element of each array, in this order.
  const ArrayRef<real, 1> rates[] = {
      // per algal group
      s.ALGAE_EXCRETION_RATE, s.ALGAE_MORTALITY_RATE, s.ALGAE_RESPIRATION_RATE, s.ALGAE_GROWTH_RATE,
      s.ALGAE_SETTLING_VELOCITY,
      // per epiphyton group, the single entry of a model without groups too
      s.EPIPHYTON_EXCRETION_RATE, s.EPIPHYTON_MORTALITY_RATE, s.EPIPHYTON_RESPIRATION_RATE,
      s.EPIPHYTON_GROWTH_RATE, s.EPIPHYTON_LOSS_RATE,
      // per generic constituent, per suspended-solids group
      s.GENERIC_SETTLING_VELOCITY, s.GENERIC_ZERO_ORDER_DECAY, s.GENERIC_FIRST_ORDER_DECAY,
      s.SUSPENDED_SOLIDS_SETTLING_VELOCITY,
      // per waterbody
      s.FE_SETTLING_VELOCITY, s.PBSI_SETTLING_VELOCITY, s.POM_SETTLING_VELOCITY, s.SEDIMENT_DECAY_RATE,
      s.NITRIFICATION_RATE, s.DENITRIFICATION_RATE, s.NO3_SEDIMENT_UPTAKE_RATE, s.PBSI_DECAY_RATE,
      s.LDOM_TO_RDOM_RATE, s.LPOM_TO_RPOM_RATE, s.LDOM_DECAY_RATE, s.LPOM_DECAY_RATE, s.RDOM_DECAY_RATE,
      s.RPOM_DECAY_RATE,
      // per CBOD group
      s.CBOD_REFERENCE_DECAY_RATE,
  };
  for (const ArrayRef<real, 1>& a : rates) to_per_second(a);

  convert_sediment_oxygen_demand(run);
}

}  // namespace kv
