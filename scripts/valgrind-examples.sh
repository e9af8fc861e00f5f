#!/usr/bin/env bash
# valgrind memcheck over every bundled example: ams-host must run each with
# no memory error and no leak. The compiled model's example needs that model
# built and installed (the test suite's install fixture does it); those of
# examples/vhdl/ run with the models the build compiled from their sources.
#   scripts/valgrind-examples.sh [BUILD]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
models="$build/tests/installed/prefix/lib/ams-models"
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT

status=0
for deck in "$root"/examples/*.cir "$root"/examples/compiled_model/*.cir "$root"/examples/vhdl/*.cir; do
  echo "valgrind: $(basename "$deck")" >&2
  # The VHDL-AMS examples' models as the build compiled them.
  models="$build/tests/installed/prefix/lib/ams-models"
  [ "$(basename "$(dirname "$deck")")" = vhdl ] && models="$build/vhdl_models"
  # The trial load runs in a child process; only the host itself is judged.
  if ! valgrind --quiet --error-exitcode=99 --leak-check=full \
      --child-silent-after-fork=yes \
      "$build/ams-host" -q --models "$models" -o "$out/result.csv" -r "$out/result.raw" "$deck" >/dev/null; then
    echo "valgrind: errors in $deck" >&2
    status=1
  fi
done
exit $status
