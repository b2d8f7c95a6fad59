#!/usr/bin/env bash
# Builds the release and the sanitizer configurations and runs every test in both.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/tools/deps.sh"
jobs=$(nproc 2>/dev/null || echo 4)
for config in release sanitize; do
  dir="$root/build/test-$config"
  if [ "$config" = release ]; then
    cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
  else
    cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKV_SANITIZE=ON >/dev/null
  fi
  cmake --build "$dir" -j "$jobs"
  echo "== tests: $config"
  ctest --test-dir "$dir" --output-on-failure -j "$jobs"
done
