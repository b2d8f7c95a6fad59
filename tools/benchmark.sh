#!/usr/bin/env bash
# Times whole runs of an example model with the release program (the speed
# measure of the project: a real model run, as a user runs it).
#   tools/benchmark.sh [model] [runs]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
model=${1:-reservoir}
runs=${2:-5}
"$root/tools/deps.sh"
cmake -S "$root" -B "$root/build/release" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build "$root/build/release" --target korvandela >/dev/null
dir="$root/build/bench/$model"
rm -rf "$dir"; mkdir -p "$dir"
cp -r "$root/examples/$model/." "$dir/"
cd "$dir"
if command -v hyperfine >/dev/null 2>&1; then
  hyperfine --warmup 1 --runs "$runs" "$root/build/release/korvandela"
else
  for i in $(seq "$runs"); do
    start=$(date +%s.%N)
    "$root/build/release/korvandela" >/dev/null
    end=$(date +%s.%N)
    echo "run $i: $(echo "$end - $start" | bc) s"
  done
fi
