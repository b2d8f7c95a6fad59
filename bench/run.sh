#!/usr/bin/env bash
# The whole-process benchmark: builds the release program and the model
# generator, generates a model directory, runs korvandela on it as a user
# does, and reports wall time, CPU time, peak memory, the steps taken and
# the cell-steps per CPU second (the active cells summed over the steps,
# counted by a separate run of bench/count_cell_steps on a copy of the
# model, before the timed runs).
#
#   bench/run.sh [PRESET] [generator options] [--runs N]
#
# PRESET is one of the generator's presets (hydro-small, hydro-medium,
# hydro-large, wq-small, wq-large, devices); the generator options
# (--segments N, --layers N, --days D, --water-quality on, ...; see
# `generate_model` without arguments) change its values or, without a
# preset, those of hydro-small. --runs N runs the model N times and reports
# every run and the fastest. The model and its results stay in
# build/bench/runs/<name>/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

preset=""
runs=1
generator_args=()
if [ $# -gt 0 ] && [ "${1#--}" = "$1" ]; then
  preset=$1
  shift
fi
while [ $# -gt 0 ]; do
  case "$1" in
    --runs) runs=$2; shift 2 ;;
    *) generator_args+=("$1"); shift ;;
  esac
done

"$root/tools/deps.sh"
if [ ! -x /usr/bin/time ]; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq time
fi

build="$root/build/bench"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DKV_BENCHMARK=ON >/dev/null
cmake --build "$build" --target korvandela generate_model count_cell_steps >/dev/null

name=${preset:-custom}
dir="$build/runs/$name"
rm -rf "$dir"
mkdir -p "$dir"
"$build/bench/generate_model" --out "$dir" ${preset:+--preset "$preset"} ${generator_args[@]+"${generator_args[@]}"}

# A value of the generator's summary (bench_model.txt).
model_value() { awk -F' = ' -v key="$1" '$1 == key { print $2 }' "$dir/bench_model.txt"; }
# A value of /usr/bin/time -v.
time_value() { awk -F': ' -v key="$1" '$1 ~ key { print $2 }' "$dir/time.txt"; }

# Steps taken: the run statistics at the end of the first snapshot file, or
# the console's last progress line.
steps_taken() {
  local n
  n=$(awk -F'= ' '/Total iterations/ { print $2 }' "$dir/snapshot_1.opt" 2>/dev/null || true)
  if [ -z "$n" ]; then
    n=$(grep -o 'NIT = *[0-9]*' "$dir/console.txt" | tail -1 | awk '{ print $3 }')
  fi
  echo "$n"
}

# Active cells summed over the steps: the run statistics have no row for
# them, so the counter (the same library, start-up and time loop, with
# ACTIVE_CELL_COUNT added up as each accepted step starts) runs the model
# once in a copy of its directory, apart from the timed runs.
count_dir="$build/runs/$name.count"
rm -rf "$count_dir"
cp -r "$dir" "$count_dir"
if ! (cd "$count_dir" && "$build/bench/count_cell_steps" >console.txt 2>stderr.txt); then
  echo "the cell-step counter failed; see $count_dir" >&2
  exit 1
fi
count_value() { awk -F' = ' -v key="$1" '$1 == key { print $2 }' "$count_dir/cell_steps.txt"; }
cell_steps=$(count_value cell_steps)
state_kb=$(awk -v b="$(count_value state_bytes)" 'BEGIN { printf "%.0f", b / 1024 }')
start_up_cpu=$(count_value start_up_cpu_seconds)

best_cpu=""
for run in $(seq "$runs"); do
  status=0
  (cd "$dir" && /usr/bin/time -v -o time.txt "$build/korvandela" >console.txt 2>stderr.txt) || status=$?
  if [ "$status" -ne 0 ]; then
    echo "korvandela ended with status $status; see $dir (kv.err, console.txt, stderr.txt)" >&2
    exit "$status"
  fi
  wall=$(time_value 'Elapsed \(wall clock\) time' | awk -F: '{ s = 0; for (i = 1; i <= NF; i++) s = s * 60 + $i; print s }')
  user=$(time_value 'User time \(seconds\)')
  system=$(time_value 'System time \(seconds\)')
  peak_kb=$(time_value 'Maximum resident set size \(kbytes\)')
  cpu=$(awk -v u="$user" -v s="$system" 'BEGIN { printf "%.2f", u + s }')
  nit=$(steps_taken)
  if [ "$nit" != "$(count_value steps)" ]; then
    echo "the timed run took $nit steps, the counter $(count_value steps)" >&2
    exit 1
  fi
  rate=$(awk -v c="$cell_steps" -v t="$cpu" 'BEGIN { if (t > 0) printf "%.3g", c / t; else print "-" }')
  echo "run $run: wall $wall s, CPU $cpu s (user $user, system $system), peak memory $peak_kb kB, NIT $nit, $rate cell-steps per CPU second"
  if [ -z "$best_cpu" ] || awk -v a="$cpu" -v b="$best_cpu" 'BEGIN { exit !(a < b) }'; then
    best_cpu=$cpu best_wall=$wall best_peak=$peak_kb best_rate=$rate
  fi
done

cells=$(model_value active_cells_at_start)
echo
echo "model         $name: waterbodies $(model_value waterbodies), branches $(model_value branches) of $(model_value segments_per_branch) segments, layers $(model_value layer_count), days $(model_value days), constituents $(model_value constituents)"
echo "machine       $(nproc) CPUs, $(lscpu 2>/dev/null | awk -F': *' '/^Model name/ { print $2; exit }')"
echo "wall time     $best_wall s"
echo "CPU time      $best_cpu s"
echo "peak memory   $best_peak kB"
echo "steps (NIT)   $nit"
echo "active cells  $cells at the start"
echo "cell-steps    $cell_steps (the running active-cell count summed over the steps)"
echo "state arrays  $state_kb kB (peak memory / state arrays: $(awk -v p="$best_peak" -v s="$state_kb" 'BEGIN { printf "%.2f", p / s }'))"
echo "start-up      $start_up_cpu CPU s"
echo "cell-steps/s  $best_rate per CPU second"
echo "model directory: $dir"
