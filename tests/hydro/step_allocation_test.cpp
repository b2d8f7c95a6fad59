// The hydrodynamic part of a step allocates nothing: every work array is
// sized at start-up. Counted (support/allocation_counter.hpp) while the
// boundary-flow stage, the two hydrodynamic passes and the time-step control
// run three times over for a step of each example model, after its start-up
// and first step.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "run/run.hpp"
#include "run/stages.hpp"
#include "support/allocation_counter.hpp"
#include "support/control_fixture.hpp"
#include "support/example_models.hpp"
#include "support/model_dir.hpp"

namespace {

class StepAllocation : public ::testing::TestWithParam<const char*> {};

TEST_P(StepAllocation, TheHydrodynamicPartOfAStepAllocatesNothing) {
  kvtest::ModelDir dir(std::string("step_allocation_") + GetParam());
  dir.copy_example(GetParam());
  kvtest::QuietConsole console;
  auto run = std::make_unique<kv::Run>();
  long during = -1;
  {
    kvtest::InDirectory here(dir.path());
    kvtest::start_up(*run);
    ASSERT_TRUE(kv::time_step(*run));
    ASSERT_FALSE(kv::time_loop_head(*run));
    const long before = kvtest::allocations_so_far();
    for (int attempt = 0; attempt < 3; ++attempt) {
      kv::hydraulic_devices(*run);
      kv::hydrodynamic_passes(*run);
      kv::timestep_control(*run);
    }
    during = kvtest::allocations_so_far() - before;
  }
  EXPECT_EQ(during, 0);
  // The count does see an allocation.
  const long before = kvtest::allocations_so_far();
  const auto probe = std::make_unique<double>(1.0);
  EXPECT_EQ(kvtest::allocations_so_far() - before, 1);
}

INSTANTIATE_TEST_SUITE_P(Examples, StepAllocation, ::testing::Values("river", "reservoir"),
                         [](const auto& param_info) { return std::string(param_info.param); });

}  // namespace
