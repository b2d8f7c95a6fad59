// The kinetics entries of the processes still to be built, empty until then:
// each writes nothing, so its constituent keeps the kinetic source it has
// (zero from the start values). Each is replaced by the file of its process:
// dissolved oxygen, inorganic carbon and pH; the join routines by the joins
// between waterbodies.
#include "kinetics/kinetics.hpp"

namespace kv::kinetics {

void dissolved_oxygen_kinetics(Run&) {}
void inorganic_carbon_kinetics(Run&) {}
void ph_carbonate_equilibrium(Run&) {}
void upstream_join_concentration(Run&, integer) {}
void downstream_join_concentration(Run&, integer) {}

}  // namespace kv::kinetics
