// Water-quality kinetics.
#pragma once

namespace kv {
struct Run;

void allocate_kinetics_arrays(Run& run);
// Kinetics per branch, transport of every active constituent, derived constituents.
void constituent_step(Run& run);
}  // namespace kv
