/*
 * Defines three stages with empty bodies, so calling them leaves the run unchanged.
 */
#include "run/stages.hpp"

#include "run/run.hpp"

namespace kv {

void surface_heat_and_ice(Run&) {}
void temperature_sources_and_transport(Run&) {}
void constituent_transport(Run&) {}

}  // namespace kv
