// The output description file "graph.npt": printed names, units and output
// multipliers of the constituents, hydrodynamic fields and derived
// constituents. read_graph_file (input/stages.hpp) reads it; the check below
// runs once the output flags are known.
#pragma once

#include <string_view>

namespace kv {
struct Run;

inline constexpr std::string_view GRAPH_FILE_NAME = "graph.npt";

// Stops the run through "kv.err" when a hydrodynamic field that the snapshot
// will print (HYDRO_FIELD_OUTPUT_ON of a waterbody whose SNAPSHOT_ON is set)
// has a number format that is not a single Fw.d, Ew.d or Gw.d field of 1 to 10
// columns. Fields that are never printed are not checked.
void check_hydro_field_formats(Run& run);
}  // namespace kv
