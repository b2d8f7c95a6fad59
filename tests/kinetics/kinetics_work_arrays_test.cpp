// The kinetics family's work arrays as the program's start-up sizes them:
// a cell of every layer and segment in a run that computes constituents,
// nothing in a run that does not (only the kinetics entries read them).
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "kinetics/kinetics.hpp"
#include "run/run.hpp"
#include "run/stages.hpp"
#include "support/control_fixture.hpp"
#include "support/example_models.hpp"
#include "support/model_dir.hpp"

namespace {

// The cells of the family's (layer, segment) arrays, all of which must agree.
kv::Index cells(const kv::kinetics::KineticsFamily& f) {
  const kv::Index n = f.OM_TEMPERATURE_MULTIPLIER.size();
  for (const auto* a : {&f.SEDIMENT_TEMPERATURE_MULTIPLIER, &f.NH4_TEMPERATURE_MULTIPLIER,
                        &f.NO3_TEMPERATURE_MULTIPLIER, &f.DISSOLVED_ORGANIC_MATTER_WORK,
                        &f.PARTICULATE_ORGANIC_MATTER_WORK, &f.PO4_CBOD_DECAY_SOURCE, &f.NH4_CBOD_DECAY_SOURCE,
                        &f.TIC_CBOD_DECAY_SOURCE})
    EXPECT_EQ(a->size(), n);
  return n;
}

TEST(KineticsWorkArrays, TheProgramSizesThemOnlyForARunWithConstituents) {
  for (const char* constituents : {"OFF", " ON"}) {
    SCOPED_TRACE(constituents);
    kvtest::ModelDir dir(std::string("kinetics_work_arrays_") + (constituents[0] == 'O' ? "off" : "on"));
    dir.copy_example("reservoir");
    dir.edit("kv_con.npt", {{"CST          OFF     OFF       1",
                             std::string("CST          ") + constituents + "     OFF       1"}});
    kvtest::QuietConsole console;
    auto run = std::make_unique<kv::Run>();
    kvtest::InDirectory here(dir.path());
    kvtest::start_up(*run);
    const kv::ModelState& s = run->state;
    ASSERT_EQ(s.CONSTITUENTS_ON, constituents[0] != 'O');
    EXPECT_EQ(cells(kv::kinetics::family(*run)), s.CONSTITUENTS_ON ? s.LAYER_COUNT * s.SEGMENT_COUNT : 0);
  }
}

}  // namespace
