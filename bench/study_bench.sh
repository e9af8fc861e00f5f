#!/usr/bin/env bash
# A study's speed: POINTS transients of a NODES-node thermal ladder (a power
# pulse into an RC chain) run three ways, with the wall time and the peak
# memory of each:
#   separate   one ams-host process per point, one after another, each deck
#              with its value written in (what a shell loop does)
#   -j 1       the study on one worker process
#   -j N       the study on N worker processes, for N in $JOBS (default:
#              half the cores, then every core this process may use)
# It checks that the studies wrote the same CSV and that it is, row for
# row, what the separate runs wrote, then prints the speed-ups and the
# parallel efficiency per core (speed-up over -j 1, divided by N).
#   [JOBS="4 8 15"] bench/study_bench.sh [BUILD] [POINTS] [NODES]   (build 200 1000)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
points="${2:-200}"
nodes="${3:-1000}"
host="$build/ams-host"
cores="$(nproc)"
[ -x "$host" ] || { echo "study_bench: no $host (build first)" >&2; exit 2; }
[ -x /usr/bin/time ] || { echo "study_bench: needs /usr/bin/time (Debian package time)" >&2; exit 2; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"

# The ladder with the stage resistance as {rs}; the study steps rs through
# POINTS values from 0.5 to 1.5 and each separate deck has one written in.
ladder() {
  echo "thermal ladder of $nodes nodes"
  echo "Vpw pw 0 DC 0 PULSE(0 10 1m 1u 1u 5m 20m)"
  echo "Vamb amb 0 DC 25"
  echo "N1 amb n1 IDEAL-Q_TO_HEAT_FLOW K=0.8 q=V(pw)"
  for ((i = 1; i < nodes; i++)); do
    echo "R$i n$i n$((i + 1)) {rs}"
    echo "C$i n$i 0 1m"
  done
  echo "R$nodes n$nodes amb 1"
  echo "C$nodes n$nodes 0 1m"
  echo ".print V(n1) V(n10) V(n100)"
  echo ".tran 0.1m 50m 0 0.1m"
}
values=()
for ((k = 0; k < points; k++)); do
  values+=("$(awk -v k="$k" -v n="$points" 'BEGIN { printf "%.17g", 0.5 + (n > 1 ? k / (n - 1) : 0) }')")
done
{ ladder; echo ".step param rs list ${values[*]}"; } >study.cir
for ((k = 0; k < points; k++)); do
  { ladder; echo ".param rs=${values[k]}"; } >"point$k.cir"
done

# Wall seconds and peak resident kilobytes (the largest process) of a command.
measure() {
  /usr/bin/time -f "%e %M" -o measured "$@" >/dev/null
  cat measured
}

echo "study_bench: $points points, $nodes-node ladder, $cores cores" >&2
read -r t_one mem_one < <(measure "$host" -q -o one.csv point0.cir)
start=$(date +%s.%N)
peak=0
for ((k = 0; k < points; k++)); do
  read -r _ mem < <(measure "$host" -q -o "separate$k.csv" "point$k.cir")
  ((mem > peak)) && peak=$mem
done
t_separate=$(awk -v a="$start" -v b="$(date +%s.%N)" 'BEGIN { printf "%.2f", b - a }')
mem_separate=$peak
read -r t_serial mem_serial < <(measure "$host" -q -j 1 -o serial.csv study.cir)
rows=""
for j in ${JOBS:-$(( (cores + 1) / 2 )) $cores}; do
  read -r t mem < <(measure "$host" -q -j "$j" -o "parallel$j.csv" study.cir)
  cmp -s serial.csv "parallel$j.csv" || { echo "study_bench: -j 1 and -j $j wrote different CSVs" >&2; exit 1; }
  rows="$rows $j $t $mem"
  t_parallel=$t
  j_last=$j
done
for ((k = 0; k < points; k++)); do
  tail -n +2 "separate$k.csv" | sed "s/^/${values[k]},/"
done >separate_rows.csv
tail -n +2 serial.csv | cmp -s - separate_rows.csv ||
  { echo "study_bench: the study's rows differ from the separate runs'" >&2; exit 1; }

awk -v n="$points" -v one="$t_one" -v m1="$mem_one" -v ts="$t_separate" -v ms="$mem_separate" \
    -v t1="$t_serial" -v mj1="$mem_serial" -v rows="$rows" -v jl="$j_last" -v tp="$t_parallel" 'BEGIN {
  printf "| run | wall s | peak memory MB | speed-up over -j 1 | parallel efficiency per core |\n"
  printf "|---|---|---|---|---|\n"
  printf "| one point alone | %.2f | %.1f | - | - |\n", one, m1 / 1024
  printf "| %d separate processes | %.2f | %.1f | %.2f | - |\n", n, ts, ms / 1024, t1 / ts
  printf "| study, -j 1 | %.2f | %.1f | 1.00 | 1.00 |\n", t1, mj1 / 1024
  k = split(rows, f, " ")
  for (i = 1; i + 2 <= k; i += 3)
    printf "| study, -j %d | %.2f | %.1f | %.2f | %.2f |\n", f[i], f[i + 1], f[i + 2] / 1024, t1 / f[i + 1],
           t1 / f[i + 1] / f[i]
  printf "\n-j %d against the separate processes: %.2f times as fast\n", jl, ts / tp
}'
echo "study_bench: the studies' CSVs are identical and match the separate runs row for row" >&2
