#include "run/stages.hpp"

#include "run/run.hpp"

namespace kv {

void allocate_kinetics_arrays(Run&) {}
void constituent_kinetics(Run&) {}
void derived_constituents(Run&) {}

}  // namespace kv
