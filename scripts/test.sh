#!/usr/bin/env bash
# Full set-up from a fresh clone, then every check, each stage timed:
#   build     64-bit build with warnings as errors, every test; the tests
#             include installing into a private prefix, building
#             examples/compiled_model against it alone and checking the
#             installed ams-host on it against ngspice
#   m32       the runtime, the plug-in and their tests built and run with
#             -m32 -msse2 -mfpmath=sse (GoogleTest built from its source)
#   sanitize  everything built with clang under AddressSanitizer and
#             UndefinedBehaviorSanitizer, with the fuzz targets; every test
#   fuzz      bounded libFuzzer runs of each target (after sanitize)
#   valgrind  memcheck over the bundled examples (after build)
#   scripts/test.sh [STAGE...]     (all stages when none is named)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
jobs="$(nproc 2>/dev/null || echo 2)"
stages=("$@")
[ ${#stages[@]} -gt 0 ] || stages=(build m32 sanitize fuzz valgrind)

"$root/scripts/install-deps.sh"

stage_build() {
  cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=Release -DAMS_BUILD_BENCH=ON -DAMS_WERROR=ON
  cmake --build "$root/build" -j"$jobs"
  ctest --test-dir "$root/build" --output-on-failure -j"$jobs"
}

stage_m32() {
  cmake -S "$root" -B "$root/build-m32" -DCMAKE_C_FLAGS=-m32 -DCMAKE_CXX_FLAGS=-m32 -DAMS_BUILD_HOST=OFF \
    -DAMS_GTEST_SOURCE_DIR=/usr/src/googletest -DAMS_WERROR=ON
  cmake --build "$root/build-m32" -j"$jobs"
  ctest --test-dir "$root/build-m32" --output-on-failure -j"$jobs"
}

stage_sanitize() {
  CC=clang-14 CXX=clang++-14 cmake -S "$root" -B "$root/build-asan" \
    -DAMS_SANITIZE=address,undefined -DAMS_BUILD_FUZZ=ON -DAMS_WERROR=ON
  cmake --build "$root/build-asan" -j"$jobs"
  ctest --test-dir "$root/build-asan" --output-on-failure -j"$jobs"
}

stage_fuzz() {
  [ -x "$root/build/models/IDEAL-Q_TO_HEAT_FLOW.so" ] || cmake --build "$root/build" -j"$jobs" --target ideal_q_to_heat_flow
  "$root/scripts/fuzz.sh" "$root/build-asan" "$root/build/models/IDEAL-Q_TO_HEAT_FLOW.so"
}

stage_valgrind() {
  "$root/scripts/valgrind-examples.sh" "$root/build"
}

summary=()
for stage in "${stages[@]}"; do
  if ! declare -F "stage_$stage" >/dev/null; then
    echo "test.sh: unknown stage '$stage' (build, m32, sanitize, fuzz, valgrind)" >&2
    exit 2
  fi
  echo "== $stage" >&2
  start=$SECONDS
  "stage_$stage"
  summary+=("$(printf '%-9s %4d s' "$stage" $((SECONDS - start)))")
done
echo "== all passed" >&2
printf '%s\n' "${summary[@]}" >&2
