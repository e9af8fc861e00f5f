#!/usr/bin/env bash
# Installs the Debian packages the build, the tests (64- and 32-bit, under
# the sanitizers, fuzzing, valgrind), the examples and the Python module need,
# only those missing, so a machine that has them all needs no root.
set -euo pipefail

packages=(
  build-essential cmake g++-multilib
  libgtest-dev googletest libbenchmark-dev
  libsuitesparse-dev nlohmann-json3-dev libmpfr-dev libcli11-dev libmuparser-dev
  ngspice gnuplot-nox parallel time
  clang-14 libclang-rt-14-dev valgrind
  python3-dev pybind11-dev python3-numpy python3-pytest python3-matplotlib
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "installing: ${missing[*]}" >&2
sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
"${sudo_cmd[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
