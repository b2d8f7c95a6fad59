// Start-up checks of the output stages: each case edits a model, runs one
// opening stage in a scratch directory and expects either no stop and no
// "kv.err", or the stop with exactly the given records in "kv.err" and no
// file opened but that one.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "io/errors.hpp"
#include "run/run.hpp"
#include "support/control_fixture.hpp"
#include "support/model_dir.hpp"

namespace kvtest {

struct StopCase {
  const char* name;
  std::function<void(kv::ModelState&)> edit;
  std::string record;  // "" when the run goes on
};

inline void run_stop_cases(const std::vector<StopCase>& cases, const std::function<std::unique_ptr<kv::Run>()>& model,
                           void (*stage)(kv::Run&)) {
  for (const StopCase& c : cases) {
    SCOPED_TRACE(c.name);
    ModelDir dir("segcheck");
    auto run = model();
    c.edit(run->state);
    bool stopped = false;
    {
      InDirectory cd(dir.path());
      try {
        stage(*run);
      } catch (const kv::ModelStop&) {
        stopped = true;
      }
      run->units.close_all();
    }
    if (c.record.empty()) {
      EXPECT_FALSE(stopped);
      EXPECT_FALSE(dir.exists("kv.err"));
      continue;
    }
    ASSERT_TRUE(stopped);
    EXPECT_EQ(dir.read("kv.err"), c.record);
    // Nothing but the error file was opened.
    for (const auto& entry : run->units.open_log()) EXPECT_EQ(entry.second, "kv.err");
  }
}

}  // namespace kvtest
