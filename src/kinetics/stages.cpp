/*
 * Defines the derived-constituents stage as a no-op that leaves the run unchanged.
 */
#include "run/stages.hpp"

#include "run/run.hpp"

namespace kv {

void derived_constituents(Run&) {}

}  // namespace kv
