#!/usr/bin/env bash
# What the writers cost a transient's point: bench/decks/rc_pulse.cir (an RC
# under a pulse train, 1,012,009 time points) run without output files,
# with the CSV, with the raw file and with both, by one build or by two side
# by side, runs alternating, and each output compared byte for byte between
# the two (the raw file but for its date). Prints the wall time per point,
# the processor time (user and system) per point and the peak resident
# memory of every run, then the medians. Other work on the machine shows in
# the wall time first: the processor time is the steadier figure.
#   [RUNS=3] [CPUS=0,1] bench/writers.sh [BUILD] [REFERENCE_BUILD]   (build)
# CPUS pins both to those cores (taskset), e.g. for a 2-core machine.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
reference="${2:+$(cd "$2" && pwd)}"
runs="${RUNS:-3}"
deck="$root/bench/decks/rc_pulse.cir"
[ -x /usr/bin/time ] || { echo "writers: needs /usr/bin/time (Debian package time)" >&2; exit 2; }
pin=()
[ -n "${CPUS:-}" ] && pin=(taskset -c "$CPUS")
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"
export SOURCE_DATE_EPOCH=1700000000 # the same raw file from both builds

points=$("$build/ams-host" -q -o count.csv "$deck" >/dev/null && echo $(($(wc -l <count.csv) - 1)))
rm -f count.csv
echo "$points points; $(uptime)"
sides=(new)
[ -n "$reference" ] && sides=(old new)
modes=("none" "csv" "raw" "csv+raw")
options() {
  case "$1" in
  none) ;;
  csv) echo "-o $2.csv" ;;
  raw) echo "-r $2.raw" ;;
  csv+raw) echo "-o $2.csv -r $2.raw" ;;
  esac
}
printf '%-8s %-4s %s\n' output side "per run: wall us/point, cpu us/point, peak KB"
for mode in "${modes[@]}"; do
  for side in "${sides[@]}"; do : >"$work/$mode.$side"; done
  for ((run = 0; run < runs; ++run)); do
    for side in "${sides[@]}"; do
      host="$build/ams-host"
      [ "$side" = old ] && host="$reference/ams-host"
      # shellcheck disable=SC2046
      "${pin[@]}" /usr/bin/time -f "%e %U %S %M" -o usage "$host" -q $(options "$mode" "$side") "$deck" >"$side.stdout"
      read -r secs user sys kb <usage
      awk -v s="$secs" -v u="$user" -v y="$sys" -v n="$points" -v kb="$kb" \
        'BEGIN { printf "%.3f %.3f %s\n", s / n * 1e6, (u + y) / n * 1e6, kb }' >>"$work/$mode.$side"
    done
  done
  for side in "${sides[@]}"; do
    printf '%-8s %-4s %s\n' "$mode" "$side" "$(awk '{ printf "%s %s %s   ", $1, $2, $3 }' "$work/$mode.$side")"
  done
  if [ -n "$reference" ]; then
    for f in old.stdout $( [ "$mode" = none ] || options "$mode" old | tr ' ' '\n' | grep old); do
      cmp -s "$f" "${f/old/new}" || { echo "writers: $f differs between the builds" >&2; exit 1; }
    done
  fi
  rm -f old.csv new.csv old.raw new.raw
done
echo
echo "medians: wall us/point, cpu us/point, peak KB"
median() { sort -n -k"$1" "$2" | awk -v k="$1" '{ a[NR] = $k } END { print a[int((NR + 1) / 2)] }'; }
for mode in "${modes[@]}"; do
  line="$(printf '%-8s' "$mode")"
  for side in "${sides[@]}"; do
    line="$line  $side $(median 1 "$work/$mode.$side") $(median 2 "$work/$mode.$side") $(median 3 "$work/$mode.$side")"
  done
  echo "$line"
done
