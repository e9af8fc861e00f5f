#!/usr/bin/env bash
# scripts/check-layers.sh on a small tree: it must pass includes that look
# down and name each one that reaches up, sideways or into a folder it does
# not know.
set -euo pipefail
check="$1"
tree="$(mktemp -d)"
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree/common" "$tree/engine" "$tree/analyses"
printf '#include <vector>\n#include "common/a.h"\n' >"$tree/common/a.h"
printf '#include "common/a.h"\n#include "ams_records.h"\n' >"$tree/engine/b.h"
printf '#include "engine/b.h"\n' >"$tree/analyses/c.cpp"
"$check" "$tree" >/dev/null

printf '#include "analyses/c.h"\n' >>"$tree/engine/b.h"
mkdir -p "$tree/extras"
printf '\n' >"$tree/extras/d.h"
if out="$("$check" "$tree" 2>&1)"; then
  echo "an include up and an unknown folder passed" >&2
  exit 1
fi
grep -q 'engine/b.h:3: engine/ includes analyses/' <<<"$out"
grep -q 'sim/extras/ is in no layer' <<<"$out"
echo "check-layers: passes looking down, names what does not"
