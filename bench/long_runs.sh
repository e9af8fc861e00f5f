#!/usr/bin/env bash
# Long transients, measured end to end with the built ams-host (and ngspice
# where it is the reference):
#   1. a Cauer ladder under a 1 ms pulse train for 1e3 s and 1e4 s: time,
#      peak memory (which must not grow with tstop), points, and the peak
#      junction temperature against ngspice's;
#   2. a PWL power profile of 10,000 and 100,000 points: the cost ratio;
#   3. the plot of the 1e4 s run (over 1e7 points): its extra time.
# Usage: bench/long_runs.sh [BUILD_DIR]   (default: build)
# Needs GNU time (/usr/bin/time), ngspice and gnuplot. Takes a few minutes.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
host="$build/ams-host"
work="$(mktemp -d "${TMPDIR:-/tmp}/ams_long_runs.XXXXXX")"
trap 'rm -rf "$work"' EXIT
cd "$work"

# seconds and peak resident KB of a command, as "S KB"
measure() { /usr/bin/time -f "%e %M" -o "$work/usage" "$@" >"$work/stdout" 2>"$work/stderr"; cat "$work/usage"; }
# The value a measurement line "name = value ..." gives.
meas_value() { awk -v n="$1" '$1 == n && $2 == "=" { print $3; exit }' "$2"; }

cauer_deck() { # $1 tstop, $2: "ngspice" for the twin with the converter as a G source
  local converter="N1 amb j IDEAL-Q_TO_HEAT_FLOW K=0.9 q=V(p)"
  [ "${2:-}" = ngspice ] && converter="GN1 amb j p 0 0.9"
  cat <<EOF
Cauer ladder under a 1 ms pulse train
Vp p 0 PULSE(0 10 0 0.1m 0.1m 1m 100m)
Vamb amb 0 25
$converter
Cj j 0 1m
Rjc j c 0.5
Cc c 0 20m
Rcs c hs 1
Chs hs 0 50
Rsa hs amb 2
.print V(j) V(hs)
.tran 1m $1
.meas tran peak MAX V(j)
.end
EOF
}

echo "1. Cauer ladder, 1 ms pulses every 100 ms, .tran 1m TSTOP (no tmax)"
printf '%-8s %10s %8s %8s %8s %14s %14s %10s %8s\n' tstop points time_s peak_MB CSV_MB peak ngspice_peak ng_time_s ng_MB
for tstop in 1e3 1e4; do
  cauer_deck "$tstop" >"cauer.cir"
  cauer_deck "$tstop" ngspice >"cauer_ng.cir"
  read -r secs kb < <(measure "$host" -q -o "$work/cauer.csv" cauer.cir)
  peak="$(meas_value peak "$work/stdout")"
  points=$(($(wc -l <"$work/cauer.csv") - 1))
  csv_mb=$(($(stat -c %s "$work/cauer.csv") / 1000000))
  rm -f "$work/cauer.csv"
  read -r ng_secs ng_kb < <(measure ngspice -b cauer_ng.cir)
  ng_peak="$(meas_value peak "$work/stdout")"
  printf '%-8s %10s %8s %8s %8s %14s %14s %10s %8s\n' "$tstop" "$points" "$secs" "$((kb / 1000))" "$csv_mb" \
    "$peak" "$ng_peak" "$ng_secs" "$((ng_kb / 1000))"
  awk -v a="$peak" -v b="$ng_peak" 'BEGIN { d = a - b; if (d < 0) d = -d;
      printf "   peak difference %.3g of the peak (limit 2e-3)\n", d / b; exit !(d <= 2e-3 * b) }'
done

echo
echo "2. PWL power profile read from a file, one point per millisecond"
printf '%-8s %8s %10s\n' points time_s points_out
for n in 10000 100000; do
  awk -v n="$n" 'BEGIN { srand(1); print "time,watts"; for (i = 0; i < n; i++) printf "%.6g,%.4g\n", i * 1e-3, 10 * rand() }' >"pwl$n.csv"
  cat >"pwl$n.cir" <<EOF
PWL power profile of $n points
Vp p 0 PWL FILE=pwl$n.csv
Vamb amb 0 25
N1 amb j IDEAL-Q_TO_HEAT_FLOW K=1 q=V(p)
Cj j 0 1m
Rj j c 0.5
Cc c 0 10m
Rc c amb 1
.print V(j)
.tran 1m $((n / 1000))
.end
EOF
  read -r secs _ < <(measure "$host" -q -o "$work/pwl.csv" "pwl$n.cir")
  printf '%-8s %8s %10s\n' "$n" "$secs" "$(($(wc -l <"$work/pwl.csv") - 1))"
  eval "pwl_$n=$secs"
done
awk -v a="$pwl_10000" -v b="$pwl_100000" 'BEGIN { printf "   ratio 100,000 / 10,000: %.1f\n", b / a }'

echo
echo "3. Plot of the 1e4 s run"
cauer_deck 1e4 >"cauer.cir"
read -r plain _ < <(measure "$host" -q cauer.cir)
read -r plotted kb < <(measure "$host" -q --plot "$work/cauer.png" cauer.cir)
awk -v a="$plain" -v b="$plotted" -v kb="$kb" 'BEGIN { printf "   run %.2f s, run and plot %.2f s: the plot takes %.2f s (peak %d MB)\n", a, b, b - a, kb / 1000 }'
