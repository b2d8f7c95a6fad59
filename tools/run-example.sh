#!/usr/bin/env bash
# Builds the release program and runs the example model in a scratch copy of its directory.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
model=${1:-reservoir}
"$root/tools/deps.sh"
cmake -S "$root" -B "$root/build/release" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build "$root/build/release" --target korvandela
run="$root/build/runs/$model"
rm -rf "$run"; mkdir -p "$run"
cp -r "$root/examples/$model/." "$run/"
cd "$run"
status=0
"$root/build/release/korvandela" || status=$?
echo "model directory: $run"
ls "$run"
exit $status
