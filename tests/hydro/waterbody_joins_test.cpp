// A branch end joined to a branch of another waterbody stops the run at
// start-up, naming the branch and the other waterbody; a join inside one
// waterbody does not. The flow grid (structures/flow_grid.hpp) with two
// waterbodies: branch 1 (segments 2..4) in waterbody 1, branch 2 (7..9) in
// waterbody 2; with one waterbody both branches lie in it.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "io/errors.hpp"
#include "run/stages.hpp"
#include "structures/flow_grid.hpp"

namespace {

using kv::ModelState;
using kvtest::FlowGrid;

TEST(WaterbodyJoins, AJoinToAnotherWaterbodyStopsAtStartUp) {
  struct Case {
    const char* name;
    int waterbodies;
    std::function<void(ModelState&)> join;
    const char* record;  // "" when the run goes on
  };
  const Case cases[] = {
      {"upstream internal head", 2,
       [](ModelState& s) {
         s.UP_HEAD_INTERNAL(2) = true;
         s.UP_END_INDEX(2) = 1;
       },
       "Branch 2 of waterbody 2: its upstream end is joined to branch 1 of waterbody 1; joins between two "
       "waterbodies are not computed\n"},
      {"upstream end to end", 2,
       [](ModelState& s) {
         s.UP_JOIN_END_TO_END(2) = true;
         s.UP_END_INDEX(2) = 1;
       },
       "Branch 2 of waterbody 2: its upstream end is joined to branch 1 of waterbody 1; joins between two "
       "waterbodies are not computed\n"},
      {"downstream internal head", 2,
       [](ModelState& s) {
         s.DN_HEAD_INTERNAL(1) = true;
         s.DN_END_INDEX(1) = 2;
       },
       "Branch 1 of waterbody 1: its downstream end is joined to branch 2 of waterbody 2; joins between two "
       "waterbodies are not computed\n"},
      {"internal heads in one waterbody", 1,
       [](ModelState& s) {
         s.UP_HEAD_INTERNAL(2) = true;
         s.UP_END_INDEX(2) = 1;
         s.DN_HEAD_INTERNAL(1) = true;
         s.DN_END_INDEX(1) = 2;
       },
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FlowGrid g("waterbody_joins", {.waterbodies = c.waterbodies, .branches = 2});
    c.join(g.state());
    if (std::string(c.record).empty()) {
      EXPECT_NO_THROW(kv::check_waterbody_joins(g.run()));
    } else {
      EXPECT_THROW(kv::check_waterbody_joins(g.run()), kv::ModelStop);
    }
    EXPECT_EQ(g.errors(), c.record);
  }
}

}  // namespace
