#!/usr/bin/env bash
# Builds Orvella.exe for 32-bit and 64-bit Windows with mingw-w64:
#   build/win-i686/Orvella.exe and build/win-x64/Orvella.exe
# Warnings are errors; both are statically linked and need nothing else on Windows.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc 2>/dev/null || echo 2)

scripts/setup.sh core windows
for preset in win-i686 win-x64; do
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  echo "built build/$preset/Orvella.exe"
done
