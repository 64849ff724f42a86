#!/usr/bin/env bash
# Builds the journeys' own Wayland tool (fake_input) into the folder given.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
out=${1:?build_tools.sh OUT_DIR}
mkdir -p "$out"
protocols=/usr/share/plasma-wayland-protocols
for p in fake-input keystate; do
  wayland-scanner client-header "$protocols/$p.xml" "$out/$p-client-protocol.h"
  wayland-scanner private-code "$protocols/$p.xml" "$out/$p-protocol.c"
done
cc -O1 -Wall -I"$out" -o "$out/fake_input" "$here/fake_input.c" "$out/fake-input-protocol.c" "$out/keystate-protocol.c" \
  $(pkg-config --cflags --libs wayland-client)
