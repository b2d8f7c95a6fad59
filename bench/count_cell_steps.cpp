// The benchmark's cell-step counter: runs the model in the current directory
// as korvandela does (the same library, start-up, time loop and end of run)
// and, at the end, writes "cell_steps.txt" with the active cells summed over
// the accepted steps (ACTIVE_CELL_COUNT as each step starts, so a step
// computed on the cells that the moving surface left it), the steps, the
// bytes of the state's own arrays and the CPU seconds of the start-up.
// The run statistics of the program have no row for the summed count, so
// the driver runs this beside the timed program, whose figures it reports.
#include <cstdio>
#include <memory>

#include "io/clock.hpp"
#include "run/run.hpp"
#include "run/stages.hpp"

namespace {

long long cell_steps = 0;
long long state_bytes = 0;
double start_up_seconds = 0.0;

// The bytes of every array of the state's tables (views share their parent's
// storage and are not counted).
long long array_bytes(const kv::ModelState& s) {
  long long bytes = 0;
#define KV_SCALAR(TYPE, NAME, INITIAL, UNIT, MEANING)
#define KV_ARRAY(TYPE, NAME, RANK, EXTENTS, UNIT, MEANING) \
  bytes += static_cast<long long>(s.NAME.size()) * static_cast<long long>(sizeof(s.NAME.data()[0]));
#define KV_VIEW(TYPE, NAME, RANK, PARENT, SLICE, UNIT, MEANING)
#define KV_VIEW_GROUP(TYPE, NAME, RANK, PARENT, FIRST, LAST, UNIT, MEANING)
#include "state/tables/all_tables.def"
#undef KV_SCALAR
#undef KV_ARRAY
#undef KV_VIEW
#undef KV_VIEW_GROUP
  return bytes;
}

void counted_run(kv::Run& run) {
  const double start = kv::io::clock().cpu_seconds();
  kv::start_up(run);
  start_up_seconds = kv::io::clock().cpu_seconds() - start;
  state_bytes = array_bytes(run.state);
  for (;;) {
    const long long cells = run.state.ACTIVE_CELL_COUNT;
    if (!kv::time_step(run)) break;
    cell_steps += cells;
  }
  KV_STAGE(run_termination, run);
}

}  // namespace

int main() {
  auto run = std::make_unique<kv::Run>();
  const int status = kv::run_frame(*run, counted_run);
  if (status != 0) return status;
  std::FILE* out = std::fopen("cell_steps.txt", "w");
  if (out == nullptr) return 1;
  std::fprintf(out, "cell_steps = %lld\nsteps = %lld\nstate_bytes = %lld\nstart_up_cpu_seconds = %.4f\n",
               cell_steps, static_cast<long long>(run->state.NIT), state_bytes, start_up_seconds);
  return std::fclose(out) == 0 ? 0 : 1;
}
