#include "kinetics/stages.hpp"

#include "state/run.hpp"

namespace kv {

void allocate_kinetics_arrays(Run&) {}
void constituent_step(Run&) {}

}  // namespace kv
