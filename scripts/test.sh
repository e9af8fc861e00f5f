#!/usr/bin/env bash
# Full set-up from a fresh clone: dependencies, build, every test, then the
# runtime tests again under UndefinedBehaviorSanitizer.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
jobs="$(nproc 2>/dev/null || echo 2)"

"$root/scripts/install-deps.sh"

cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=Release -DAMS_BUILD_BENCH=ON
cmake --build "$root/build" -j"$jobs"
ctest --test-dir "$root/build" --output-on-failure -j"$jobs"

cmake -S "$root" -B "$root/build-ubsan" -DAMS_SANITIZE=ON -DAMS_BUILD_HOST=OFF
cmake --build "$root/build-ubsan" -j"$jobs"
ctest --test-dir "$root/build-ubsan" --output-on-failure -j"$jobs"
