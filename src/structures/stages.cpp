#include "run/stages.hpp"

#include "run/run.hpp"

namespace kv {

void hydraulic_devices(Run&) {}

}  // namespace kv
