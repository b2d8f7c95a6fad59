// The join entries of the constituent step, empty until the joins between
// waterbodies are built: each writes nothing.
#include "kinetics/kinetics.hpp"

namespace kv::kinetics {

void upstream_join_concentration(Run&, integer) {}
void downstream_join_concentration(Run&, integer) {}

}  // namespace kv::kinetics
