#!/usr/bin/env bash
# Checks that every include runs down the layers (docs/architecture.md, "Which folder may
# include which"): no backend includes the program's logic or another backend, the
# simulated desktop includes nothing of the scenario runner above it, and the program's
# logic includes no backend. Prints every include that breaks a rule and exits 1, or
# prints "layout: N rules kept" and exits 0.
#   scripts/check-layout.sh [SOURCE_ROOT]   (the checkout this script lies in by default)
set -euo pipefail
root=${1:-"$(dirname "$0")/.."}
cd "$root"

# An include line naming a header under one of the folders: #include "FOLDER/...
include_of() { echo "^[[:space:]]*#[[:space:]]*include[[:space:]]*[\"<]($1)/"; }

logic='core|tones|speech|settings|explore|safety'
above='scenario|render'
# Each rule: the folders searched, then the folders they must not include.
rules=(
  "src/platform/linux|$logic|$above|platform/win32|platform/windows|platform/sim"
  "src/platform/win32|$logic|$above|platform/linux|platform/sim"
  "src/platform/windows|$logic|$above|platform/linux|platform/win32|platform/sim|platform/common"
  "src/platform/sim|$logic|$above|platform/linux|platform/win32"
  "src/platform/common|$logic|$above|platform/linux|platform/win32|platform/windows|platform/sim"
  "src/platform/platform.h src/platform/reading.h|$logic|$above|platform/linux|platform/win32|platform/windows|platform/sim|platform/common"
  "src/core src/tones src/speech src/settings src/explore src/safety src/text|$above|platform/linux|platform/win32|platform/windows|platform/sim|platform/common"
)

broken=0
for rule in "${rules[@]}"; do
  where=${rule%%|*}
  banned=${rule#*|}
  rc=0
  # shellcheck disable=SC2086  # the folders are words
  found=$(grep -rnE "$(include_of "$banned")" $where) || rc=$?
  if [ "$rc" -eq 0 ]; then
    echo "includes that run upwards or sideways (in $where, of $banned):"
    echo "$found" | sed 's/^/  /'
    broken=1
  elif [ "$rc" -ne 1 ]; then
    echo "cannot search $where (a folder moved? this script names it)" >&2
    broken=1
  fi
done
if [ "$broken" -ne 0 ]; then exit 1; fi
echo "layout: ${#rules[@]} rules kept"
