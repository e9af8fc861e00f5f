#!/usr/bin/env bash
# Bounded libFuzzer runs: each target a fixed number of inputs with a fixed
# seed, starting from its corpus in fuzz/corpus/ (and, for the netlist
# reader, the bundled examples; for the loader, the plug-in of a normal
# build). Anything found is kept in BUILD/fuzz-findings/ and fails the run.
#   scripts/fuzz.sh [FUZZ_BUILD] [PLUGIN]
# FUZZ_BUILD: a build configured with -DAMS_BUILD_FUZZ=ON (default
# build-asan); PLUGIN: the seed for the loader (default the plug-in of
# build/, built without sanitizers, as users' plug-ins are).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build-asan}"
plugin="${2:-$root/build/models/IDEAL-Q_TO_HEAT_FLOW.so}"
# Inputs per target: a few minutes in all on two cores.
scale="${AMS_FUZZ_SCALE:-1}"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# libFuzzer ends a run without the targets' exit handlers: their scratch
# folders go with this one.
export TMPDIR="$work"
findings="$build/fuzz-findings"
mkdir -p "$findings"

run() {
  local target="$1" runs="$2"
  shift 2
  mkdir -p "$work/$target"
  echo "fuzz: $target, $((runs * scale)) inputs" >&2
  local start=$SECONDS
  if ! "$build/fuzz/$target" -runs=$((runs * scale)) -seed=1 -print_final_stats=0 \
      -artifact_prefix="$findings/$target-" "$work/$target" "$@" >"$work/$target.log" 2>&1; then
    tail -n 60 "$work/$target.log" >&2
    echo "fuzz: $target found a problem; the input is in $findings/" >&2
    return 1
  fi
  grep -E '^#[0-9]+[[:space:]]+DONE' "$work/$target.log" | tail -n 1 >&2 || true
  echo "fuzz: $target took $((SECONDS - start)) s" >&2
}

mkdir -p "$work/examples" "$work/plugin"
cp "$root"/examples/*.cir "$root"/examples/compiled_model/*.cir "$work/examples/"
cp "$plugin" "$work/plugin/"

run runtime_fuzzer 2000000 "$root/fuzz/corpus/runtime"
run netlist_fuzzer 40000 "$root/fuzz/corpus/netlist" "$work/examples"
run interface_fuzzer 20000 "$root/fuzz/corpus/interface"
run loader_fuzzer 4000 "$root/fuzz/corpus/loader" "$work/plugin"
run vhdl_fuzzer 100000 "$root/fuzz/corpus/vhdl" -max_len=4096
