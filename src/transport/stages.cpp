#include "transport/stages.hpp"

#include "state/run.hpp"

namespace kv {

void allocate_transport_arrays(Run&) {}
void interpolation_multipliers(Run&) {}
void surface_heat_and_ice(Run&) {}
void temperature_sources_and_transport(Run&) {}

}  // namespace kv
