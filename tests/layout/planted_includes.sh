#!/usr/bin/env bash
# Shows that scripts/check-layout.sh sees each kind of include that runs upwards or
# sideways: a copy of the source tree gets one such include in each checked folder, and the
# check must name every one of them and fail. Ends with "planted: N of N found".
#   tests/layout/planted_includes.sh SOURCE_ROOT
set -euo pipefail
root=$(cd "${1:?SOURCE_ROOT}" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cp -r "$root/src" "$tmp/src"

# The file that gets the include, and the include.
plants=(
  'src/platform/linux/pure/planted.h|#include "core/command_table.h"'
  'src/platform/linux/planted.cpp|#include "platform/win32/pure/panel_plan.h"'
  'src/platform/win32/planted.cpp|#include "platform/linux/pure/panel_plan.h"'
  'src/platform/windows/planted.h|  #  include <platform/sim/sim_desktop.h>'
  'src/platform/sim/planted.h|#include "scenario/runner.h"'
  'src/platform/common/planted.cpp|#include "speech/text_preparation.h"'
  'src/explore/planted.cpp|#include "platform/windows/windows_reading.h"'
)
for plant in "${plants[@]}"; do
  file=${plant%%|*}
  printf '// planted\n%s\n' "${plant#*|}" >"$tmp/$file"
done

rc=0
out=$("$root/scripts/check-layout.sh" "$tmp" 2>&1) || rc=$?
found=0
for plant in "${plants[@]}"; do
  file=${plant%%|*}
  if grep -qF "  $file:2:${plant#*|}" <<<"$out"; then
    found=$((found + 1))
  else
    echo "not named: $file: ${plant#*|}"
  fi
done
if [ "$rc" -ne 1 ]; then echo "the check exited $rc, not 1"; fi
echo "planted: $found of ${#plants[@]} found"
[ "$rc" -eq 1 ] && [ "$found" -eq "${#plants[@]}" ]
