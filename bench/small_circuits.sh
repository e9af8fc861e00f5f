#!/usr/bin/env bash
# Small circuits, where what a time point costs beyond its tiny solve shows
# (the decks of bench/decks):
#   rc_pulse     an RC (1k, 1u) under a 1 ms pulse train, .tran 1u 1 0 1u
#                (about 1e6 points);
#   cauer_pulse  a five-stage Cauer ladder fed by the converter instance
#                under a 1 ms pulse train, .tran 1u 10 0 1u (about 1e7
#                points).
# Each deck runs through ams-host without output files (-q), with -o x.csv
# and with -r x.raw, and through ngspice -b with only .save and a control
# block that runs the analysis (its results kept in memory, nothing
# written) and with .print to a file; the rounds alternate, and the
# table gives the median wall time of each, microseconds per time point
# (each simulator's own count) and peak resident memory, with the targets
# of the RC deck, and whether the two simulators ended on the same value.
# With --baseline, another ams-host build runs each case right after this
# one, and its stdout, CSV and raw file (but for the raw file's Date: line)
# must be the same byte for byte.
#
#   bench/small_circuits.sh [--baseline HOST] [--repeat R] [--decks rc_pulse,cauer_pulse] [--no-ngspice] [BUILD]
#
# BUILD defaults to build. Needs GNU time (/usr/bin/time) and, unless
# --no-ngspice, ngspice. Takes about ten minutes with ngspice.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
baseline=""
repeat=3
decks="rc_pulse,cauer_pulse"
ngspice=1
build="$root/build"
while [ $# -gt 0 ]; do
  case "$1" in
    --baseline) baseline="$(realpath "$2")"; shift 2 ;;
    --repeat) repeat="$2"; shift 2 ;;
    --decks) decks="$2"; shift 2 ;;
    --no-ngspice) ngspice=0; shift ;;
    -*) echo "usage: $0 [--baseline HOST] [--repeat R] [--decks rc_pulse,cauer_pulse] [--no-ngspice] [BUILD]" >&2; exit 2 ;;
    *) build="$1"; shift ;;
  esac
done
host="$(cd "$build" && pwd)/ams-host"
[ -x "$host" ] || { echo "small_circuits: no $host (build first)" >&2; exit 2; }
[ -z "$baseline" ] || [ -x "$baseline" ] || { echo "small_circuits: no baseline $baseline" >&2; exit 2; }
[ -x /usr/bin/time ] || { echo "small_circuits: needs /usr/bin/time (Debian package time)" >&2; exit 2; }
[[ "$repeat" =~ ^[1-9][0-9]*$ ]] || { echo "small_circuits: --repeat takes a count" >&2; exit 2; }
work="$(mktemp -d "${TMPDIR:-/tmp}/ams_small_circuits.XXXXXX")"
trap 'rm -rf "$work"' EXIT
cd "$work"

# The probe of a deck: the node of its .print V(node) line.
probe_of() { sed -n 's/^\.print V(\([^)]*\)).*/\1/p' "$1"; }

# deck FILE FLAVOUR: the deck as it is (ams), or for ngspice with the
# converter as the equivalent G element and the .print line replaced by
# .save and a control block that runs it (ng; batch mode runs nothing
# without .print) or by .print tran (ngprint).
deck() {
  local probe
  probe="$(probe_of "$1")"
  awk -v flavour="$2" -v probe="$probe" '
    flavour == "ams" { print; next }
    $4 == "IDEAL-Q_TO_HEAT_FLOW" {
      k = 1; q = ""
      for (i = 5; i <= NF; i++) {
        if (toupper($i) ~ /^K=/) k = substr($i, 3)
        if (toupper($i) ~ /^Q=V\(/) q = substr($i, 5, length($i) - 5)
      }
      print "G" substr($1, 2) " " $2 " " $3 " " q " 0 " k; next
    }
    /^\.print/ {
      if (flavour == "ngprint") print ".print tran v(" probe ")"
      print ".save v(" probe ")"
      if (flavour == "ng") print ".control\nrun\nquit 0\n.endc"
      next
    }
    { print }' "$1"
}

# measure KEY STDOUT COMMAND...: appends the wall seconds and the peak
# resident KB of the command to $work/KEY.s and $work/KEY.kb.
measure() {
  local key=$1 out=$2
  shift 2
  local start end
  start=$(date +%s%N)
  if ! /usr/bin/time -f "%M" -o "$work/usage" "$@" >"$out" 2>"$work/stderr"; then
    echo "small_circuits: failed: $*" >&2
    tail -5 "$work/stderr" >&2
    exit 1
  fi
  end=$(date +%s%N)
  echo "$(((end - start) / 1000))" >>"$work/$key.s" # microseconds
  tail -1 "$work/usage" >>"$work/$key.kb"
}

median() { sort -n "$1" | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# Compares what the two ams-host builds wrote in one case; the raw files'
# Date: line holds the wall clock.
same_outputs() {
  local a=$1 b=$2
  if [ "${a##*.}" = raw ]; then
    cmp -s <(grep -v '^Date:' "$a") <(grep -v '^Date:' "$b")
  else
    cmp -s "$a" "$b"
  fi
}

modes=(q csv raw)
mode_args() { # the ams-host options of a mode, output files named after $1
  case "$2" in
    q) ;;
    csv) echo "-o $1.csv" ;;
    raw) echo "-r $1.raw" ;;
  esac
}

status=0
printf '%-11s %-24s %9s %10s %10s %8s %-16s\n' deck run points "time s" "us/point" "peak MB" target
for name in ${decks//,/ }; do
  file="$root/bench/decks/$name.cir"
  [ -f "$file" ] || { echo "small_circuits: no deck $file" >&2; exit 2; }
  probe="$(probe_of "$file")"
  deck "$file" ams >"$name.cir"
  deck "$file" ng >"$name.ng.cir"
  deck "$file" ngprint >"$name.ngprint.cir"
  rm -f "$work"/*.s "$work"/*.kb
  points="" ng_points="" differs=""
  for ((k = 0; k < repeat; k++)); do
    for mode in "${modes[@]}"; do
      # shellcheck disable=SC2046 # the options split into words on purpose
      measure "ams.$mode" new.out "$host" -q $(mode_args new "$mode") "$name.cir"
      if [ "$mode" = csv ]; then
        points=$(($(wc -l <new.csv) - 1))
        last=$(tail -1 new.csv | cut -d, -f2)
      fi
      if [ -n "$baseline" ]; then
        # shellcheck disable=SC2046
        measure "base.$mode" base.out "$baseline" -q $(mode_args base "$mode") "$name.cir"
        same_outputs new.out base.out || differs="$differs $mode:stdout"
        [ "$mode" = q ] || same_outputs "new.$mode" "base.$mode" || differs="$differs $mode:$mode"
      fi
      rm -f new.csv new.raw base.csv base.raw
    done
    if [ "$ngspice" = 1 ]; then
      measure ng.save /dev/null ngspice -b "$name.ng.cir"
      measure ng.print ng.out ngspice -b "$name.ngprint.cir"
      ng_points=$(awk '/^No. of Data Rows/ { print $NF; exit }' ng.out)
      ng_last=$(awk '$1 ~ /^[0-9]+$/ { v = $3 } END { print v }' ng.out)
      rm -f ng.out
    fi
  done
  # row KEY LABEL POINTS TARGET_US
  row() {
    local s kb
    s=$(median "$work/$1.s")
    kb=$(median "$work/$1.kb")
    awk -v d="$name" -v l="$2" -v n="$3" -v s="$s" -v kb="$kb" -v t="${4:-}" 'BEGIN {
      us = s / n; mark = ""
      if (t != "") mark = sprintf("<= %.1f %s", t, us <= t ? "met" : "NOT met")
      printf "%-11s %-24s %9d %10.3f %10.3f %8.1f %-16s\n", d, l, n, s / 1e6, us, kb / 1000, mark }'
  }
  rc_target() { if [ "$name" = rc_pulse ]; then echo "$1"; fi; }
  row ams.q "ams-host -q" "$points" "$(rc_target 0.3)"
  row ams.csv "ams-host -o x.csv" "$points" "$(rc_target 0.5)"
  row ams.raw "ams-host -r x.raw" "$points"
  if [ -n "$baseline" ]; then
    row base.q "baseline -q" "$points"
    row base.csv "baseline -o x.csv" "$points"
    row base.raw "baseline -r x.raw" "$points"
    for mode in "${modes[@]}"; do
      awk -v m="$mode" -v a="$(median "$work/ams.$mode.s")" -v b="$(median "$work/base.$mode.s")" \
        'BEGIN { printf "%-11s speed-up over the baseline, %s: %.2fx\n", "", m, b / a }'
    done
    if [ -n "$differs" ]; then
      echo "            outputs DIFFERENT from the baseline's:$differs"
      status=1
    else
      echo "            outputs identical to the baseline's"
    fi
  fi
  if [ "$ngspice" = 1 ]; then
    row ng.save "ngspice -b, no output" "$ng_points"
    row ng.print "ngspice -b, .print file" "$ng_points"
    # The last point's value, which ngspice prints to 7 digits.
    if awk -v a="$last" -v b="$ng_last" 'BEGIN { d = a - b; if (d < 0) d = -d; m = b < 0 ? -b : b;
        exit !(b != "" && d <= 1e-5 * m + 1e-12) }'; then
      echo "            last V($probe) $last, ngspice's $ng_last: the same"
    else
      echo "            last V($probe) $last, ngspice's $ng_last: DIFFERENT"
      status=1
    fi
  fi
done
exit $status
