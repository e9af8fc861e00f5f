#!/usr/bin/env bash
# A transient with 1,000 behavioural sources on a 10,000-node thermal mesh,
# ams-host against ngspice on the very same deck. The mesh is a square grid
# of thermal resistances with a heat capacity at every node, its edge tied to
# ambient; every third node of every third row from the sixth on (1,000 at
# most) takes a behavioural heat source whose power rises with its own
# temperature and follows a 50 Hz ripple:
#   I = p0*(1 + alpha*(T - 25))*(1 + 0.5*sin(2 pi 50 t)).
# Prints each simulator's wall time and peak memory, the ratio, and the peak
# temperature of the centre node from each (they must agree to 2e-3).
# Usage: bench/behavioural_mesh.sh [BUILD_DIR] [SIDE]   (defaults: build, 100)
# Needs GNU time (/usr/bin/time) and ngspice.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
side="${2:-100}"
host="$build/ams-host"
work="$(mktemp -d "${TMPDIR:-/tmp}/ams_behavioural_mesh.XXXXXX")"
trap 'rm -rf "$work"' EXIT
cd "$work"

measure() { /usr/bin/time -f "%e %M" -o "$work/usage" "$@" >"$work/stdout" 2>"$work/stderr"; cat "$work/usage"; }
meas_value() { awk -v n="$1" 'tolower($1) == n && $2 == "=" { print $3; exit }' "$2"; }

awk -v side="$side" 'BEGIN {
  print "thermal mesh with behavioural heat sources"
  print ".param p0=0.05 alpha=0.004"
  print "Vamb amb 0 25"
  for (i = 0; i < side; i++)
    for (j = 0; j < side; j++) {
      n = "n" i "_" j
      printf "C%s %s 0 1m\n", n, n
      if (j + 1 < side) printf "Rh%s %s n%d_%d 2\n", n, n, i, j + 1
      if (i + 1 < side) printf "Rv%s %s n%d_%d 2\n", n, n, i + 1, j
      if (i == 0 || j == 0 || i == side - 1 || j == side - 1) printf "Ra%s %s amb 20\n", n, n
    }
  sources = 0
  for (i = 5; i < side && sources < 1000; i += int(side / 32) > 0 ? int(side / 32) : 1)
    for (j = 1; j < side && sources < 1000; j += 3) {
      n = "n" i "_" j
      printf "B%d amb %s I={p0*(1 + alpha*(V(%s) - 25))*(1 + 0.5*sin(2*pi*50*time))}\n", sources, n, n
      sources++
    }
  c = "n" int(side / 2) "_" int(side / 2)
  print ".tran 0.5m 100m"
  printf ".meas tran peak MAX V(%s)\n", c
  print ".end"
}' >mesh.cir
sources=$(grep -c '^B' mesh.cir)
echo "mesh ${side}x${side} ($((side * side)) nodes), $sources behavioural sources, .tran 0.5m 100m"
read -r secs kb < <(measure "$host" -q mesh.cir)
peak="$(meas_value peak "$work/stdout")"
read -r ng_secs ng_kb < <(measure ngspice -b mesh.cir)
ng_peak="$(meas_value peak "$work/stdout")"
printf '%-10s %8s %8s %14s\n' "" time_s peak_MB peak_degC
printf '%-10s %8s %8s %14s\n' ams-host "$secs" "$((kb / 1000))" "$peak"
printf '%-10s %8s %8s %14s\n' ngspice "$ng_secs" "$((ng_kb / 1000))" "$ng_peak"
awk -v a="$secs" -v b="$ng_secs" 'BEGIN { printf "ngspice / ams-host time: %.2f\n", b / a }'
awk -v a="$peak" -v b="$ng_peak" 'BEGIN { d = a - b; if (d < 0) d = -d;
    printf "peak difference %.3g of the peak (limit 2e-3)\n", d / b; exit !(d <= 2e-3 * b) }'
