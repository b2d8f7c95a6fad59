// The kept light attenuations of a run (see light_attenuation.hpp), sized
// once at start-up for every cell (layer, segment) of the grid.
#include "properties/light_attenuation.hpp"

#include <memory>
#include <stdexcept>

#include "run/stages.hpp"

namespace kv {

void allocate_light_attenuations(Run& run) {
  run.light_attenuations = std::make_unique<LightAttenuations>(run.state.LAYER_COUNT, run.state.SEGMENT_COUNT);
}

LightAttenuations& light_attenuations(Run& run) {
  if (!run.light_attenuations) throw std::logic_error("the light attenuations of this run have not been allocated");
  return static_cast<LightAttenuations&>(*run.light_attenuations);
}

}  // namespace kv
