// Transport and heat budget.
#pragma once

namespace kv {
struct Run;

void allocate_transport_arrays(Run& run);
// Third-order interpolation multipliers of the non-uniform grid.
void interpolation_multipliers(Run& run);
void surface_heat_and_ice(Run& run);
void temperature_sources_and_transport(Run& run);
}  // namespace kv
