// Light extinction of a cell: water, particulate organic matter, inorganic
// suspended solids and algae, summed in that fixed order (see light_extinction.hpp).
#include "properties/light_extinction.hpp"

namespace kv {

double light_extinction(const ModelState& s, Index jw, Index k, Index i) {
  double g = s.WATER_LIGHT_EXTINCTION(jw);
  if (!s.CONSTITUENTS_ON) return g;
  g += s.POM_LIGHT_EXTINCTION(jw) * (s.LPOM(k, i) + s.RPOM(k, i));
  if (s.LIGHT_EXTINCTION_FILE_ON(jw)) return g;
  double solids = 0.0;
  for (Index j = 1; j <= s.SUSPENDED_SOLIDS_GROUP_COUNT; ++j) solids += s.SUSPENDED_SOLIDS(k, i, j);
  double algae = 0.0;
  for (Index j = 1; j <= s.ALGAL_GROUP_COUNT; ++j) algae += s.ALGAE_LIGHT_EXTINCTION(j) * s.ALGAE(k, i, j);
  return g + s.INORGANIC_SS_LIGHT_EXTINCTION(jw) * solids + algae;
}

}  // namespace kv
