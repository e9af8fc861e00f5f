#!/usr/bin/env bash
# Full set-up from a fresh clone, then the bundled thermal example through
# ams-host: prints its operating point, writes CSV, raw and plot files to out/.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
jobs="$(nproc 2>/dev/null || echo 2)"

"$root/scripts/install-deps.sh"

cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$root/build" -j"$jobs" --target ams-host ideal_q_to_heat_flow >/dev/null

mkdir -p "$root/out"
"$root/build/ams-host" "$root/examples/thermal_network.cir" \
  -o "$root/out/thermal.csv" -r "$root/out/thermal.raw" --plot "$root/out/thermal.png"
echo "results written to $root/out/" >&2
