#include "run/stages.hpp"

#include "run/run.hpp"

namespace kv {

// Stages whose work is still to come run as empty steps, so the frame keeps
// its order while the subsystems land one by one.

}  // namespace kv
