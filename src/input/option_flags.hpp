// The option flags that the start-up derives from the switch texts and codes
// of the control file. The two stages are declared in input/stages.hpp:
// derive_option_flags_from_switches (continued-run flag, constituents flag,
// initial-value choices and profile-file flags) and
// derive_option_flags_and_counts (every other switch flag, the run-state
// flags, the internal-barrier cells, the branch ends and the level
// waterbodies).
#pragma once

#include <string_view>

#include "io/text.hpp"

namespace kv {
struct Run;

// The keyword a switch must hold, in all eight columns, to be on.
inline constexpr std::string_view SWITCH_ON = "      ON";

inline bool switch_on(const Text<8>& t) { return t == SWITCH_ON; }

// Trailing blanks moved to the front: "DO      " becomes "      DO".
template <std::size_t N>
void right_justify(Text<N>& t) {
  const std::size_t n = t.trimmed().size();
  if (n == N) return;
  char moved[N];
  for (std::size_t i = 0; i < N - n; ++i) moved[i] = ' ';
  for (std::size_t i = 0; i < n; ++i) moved[N - n + i] = t.c[i];
  for (std::size_t i = 0; i < N; ++i) t.c[i] = moved[i];
}

// Classifies both ends of every branch from the branch-end codes: the per-branch
// end flags, the rewritten code of an upstream end fed by another branch, the
// branch each branch feeds, the downstream connection segments, and the
// waterbodies that hold an external head. Part of
// derive_option_flags_and_counts.
void classify_branch_ends(Run& run);

}  // namespace kv
