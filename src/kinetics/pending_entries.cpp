// The kinetics entries of the processes still to be built, empty until then:
// each writes nothing, so its constituent keeps the kinetic source it has
// (zero from the start values). Each is replaced by the file of its process:
// the nutrients (phosphate, ammonium, nitrate, silica, iron), organic matter
// and CBOD, algae and epiphyton, the sediment compartment, dissolved oxygen,
// inorganic carbon and pH.
#include "kinetics/kinetics.hpp"

namespace kv::kinetics {

void phosphate_kinetics(Run&) {}
void ammonium_kinetics(Run&) {}
void nitrate_kinetics(Run&) {}
void dissolved_silica_kinetics(Run&) {}
void particulate_silica_kinetics(Run&) {}
void iron_kinetics(Run&) {}
void labile_dom_kinetics(Run&) {}
void refractory_dom_kinetics(Run&) {}
void labile_pom_kinetics(Run&) {}
void refractory_pom_kinetics(Run&) {}
void cbod_kinetics(Run&, integer) {}
void algae_kinetics(Run&, integer) {}
void epiphyton_kinetics(Run&, integer) {}
void sediment_kinetics(Run&) {}
void dissolved_oxygen_kinetics(Run&) {}
void inorganic_carbon_kinetics(Run&) {}
void ph_carbonate_equilibrium(Run&) {}

}  // namespace kv::kinetics
