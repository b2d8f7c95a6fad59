// Light extinction of a cell: water, particulate organic matter, inorganic
// suspended solids and algae, summed in that fixed order (see light_extinction.hpp).
#include "properties/light_extinction.hpp"

namespace kv {

double light_extinction(const ModelState& s, Index jw, Index k, Index i) { return ColumnLightExtinction(s, jw, i)(k); }

}  // namespace kv
