#!/usr/bin/env bash
# Runs the bundled examples (the study among them, whole, sharded and merged)
# through two builds of ams-host and compares every file they write, stdout
# and the exit status included, byte for byte; raw files but for their
# "Date:" line, which holds the wall clock. For a change that must not
# change behaviour: build the commit before it in a folder of its own and
# name both builds.
#
#   scripts/compare-outputs.sh REFERENCE_BUILD [BUILD]     (BUILD: build)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
if [ $# -lt 1 ]; then
  echo "usage: $0 REFERENCE_BUILD [BUILD]" >&2
  exit 2
fi
reference="$(cd "$1" && pwd)"
build="$(cd "${2:-$root/build}" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# run SIDE NAME DECK [OPTIONS...]: writes into $work/SIDE/NAME/, from there,
# so that file names in the outputs are the same on both sides.
run() {
  local side=$1 name=$2 deck=$3
  shift 3
  local host="$reference/ams-host"
  [ "$side" = new ] && host="$build/ams-host"
  local dir="$work/$side/$name"
  mkdir -p "$dir"
  (cd "$dir" && "$host" "$@" "$deck" >stdout 2>stderr; echo $? >status) || true
}

grey=""
if [ -f "$build/tests/installed/build/GREY-RADIATION_EXCHANGE.so" ]; then
  grey="$build/tests/installed/build"
else
  echo "examples/compiled_model skipped: build its model first (ctest -R install)" >&2
fi

for side in ref new; do
  for deck in "$root"/examples/*.cir; do
    name="$(basename "$deck" .cir)"
    run $side "$name" "$deck" -q -o out.csv -r out.raw --plot out.png
    run $side "$name.stdout" "$deck" -q
  done
  # The compiled-model example, with the model the install test built.
  if [ -n "$grey" ]; then
    run $side radiation "$root/examples/compiled_model/radiation.cir" -q --models "$grey" -o out.csv -r out.raw \
      --plot out.png
  fi
  run $side study-j1 "$root/examples/tolerance_study.cir" -q -j 1 -o out.csv -r out.raw --plot out.png
  for k in 1 2 3; do
    run $side study-shard "$root/examples/tolerance_study.cir" -q --shard $k/3 --part part-$k-of-3
  done
  dir="$work/$side/study-shard"
  host="$reference/ams-host"
  [ $side = new ] && host="$build/ams-host"
  (cd "$dir" && "$host" merge -o merged.csv -r merged.raw --plot merged.png part-1-of-3 part-2-of-3 \
    part-3-of-3 >merge.stdout 2>merge.stderr; echo $? >merge.status) || true
done

mask() {
  case "$1" in
  *.raw) sed 's/^Date: .*/Date:/' "$1" ;;
  *) cat "$1" ;;
  esac
}

files=0
differ=0
while IFS= read -r f; do
  files=$((files + 1))
  if [ ! -f "$work/new/$f" ]; then
    echo "missing: $f" >&2
    differ=$((differ + 1))
  elif ! cmp -s <(mask "$work/ref/$f") <(mask "$work/new/$f"); then
    echo "differs: $f" >&2
    differ=$((differ + 1))
  fi
done < <(cd "$work/ref" && find . -type f | sort)
extra=$(comm -13 <(cd "$work/ref" && find . -type f | sort) <(cd "$work/new" && find . -type f | sort))
if [ -n "$extra" ]; then
  echo "only in $build:" >&2
  echo "$extra" >&2
  differ=$((differ + 1))
fi
echo "$files files compared, $differ differ"
[ $differ -eq 0 ]
