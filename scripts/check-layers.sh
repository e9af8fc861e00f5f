#!/usr/bin/env bash
# sim/'s folders form layers: a file includes only its own folder and the
# folders below it. Lists every include that reaches up or sideways to a
# folder not below its own, and fails if there is one. The CMake libraries
# enforce the same at build time; this names the offending line.
#
#   scripts/check-layers.sh [SIM_FOLDER]     (default: sim/ of this tree)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
sim="${1:-$root/sim}"

# Bottom first; the same order as the libraries in sim/CMakeLists.txt.
layers=(common thermal netlist results measure output plugins linear engine solver integration analyses run check thermal_run study api cli)
# Top-level libraries that sim/ builds on and that include nothing of it:
# below every layer.
foundations=(symbolic)

rank() {
  local k
  for k in "${!layers[@]}"; do
    if [ "${layers[$k]}" = "$1" ]; then
      echo "$k"
      return
    fi
  done
  echo -1
}

bad=0
for dir in "$sim"/*/; do
  folder="$(basename "$dir")"
  own=$(rank "$folder")
  if [ "$own" -lt 0 ]; then
    echo "sim/$folder/ is in no layer: add it to scripts/check-layers.sh" >&2
    bad=$((bad + 1))
    continue
  fi
  while IFS=: read -r file line text; do
    target="$(sed -E 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"([^"/]+)\/.*/\1/' <<<"$text")"
    [ "$target" = "$folder" ] && continue
    [[ " ${foundations[*]} " == *" $target "* ]] && continue
    other=$(rank "$target")
    # Includes of other top-level folders (host/, model/, ac_runtime/) have
    # no folder part and never match.
    if [ "$other" -lt 0 ] || [ "$other" -ge "$own" ]; then
      echo "${file#"$root"/}:$line: $folder/ includes $target/, which is not below it" >&2
      bad=$((bad + 1))
    fi
  done < <(grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^"/]+/' "$dir"*.h "$dir"*.cpp 2>/dev/null |
    sed -E 's/^([^:]+):([0-9]+):/\1:\2:/')
done
if [ $bad -ne 0 ]; then
  echo "$bad include(s) against the layers" >&2
  exit 1
fi
echo "sim/ layers: every include looks down"
