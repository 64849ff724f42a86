#!/usr/bin/env bash
# The Linux program on KDE Plasma's Wayland desktop: a headless KWin session (kwin_wayland
# --virtual) with its own D-Bus session bus, the accessibility bus, PulseAudio with a null sink
# and speech-dispatcher, a GTK 4 and a Qt 6 program (see journey.py). Debian 13 (KWin 6.3);
# ./run in-trixie wayland-journeys runs it in a Debian 13 root from any machine.
# Ends with "N passed, M failed".
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
release=$(. /etc/os-release 2>/dev/null && echo "${VERSION_CODENAME:-}")
if [ "$release" = bookworm ]; then
  # KWin 5.27 has no windowAt for scripts: the Wayland side needs KWin 6.
  echo "wayland: Debian 12's KWin 5.27 cannot name the window under the pointer: run ./run in-trixie wayland-journeys"
  echo "0 passed, 1 failed"
  exit 1
fi
"$top/scripts/setup.sh" core linux wayland
cd "$top"
bin=${ORVELLA_LINUX_BIN:-build/linux}
if [ -z "${ORVELLA_LINUX_BIN:-}" ]; then
  cmake --preset linux >build/logs/wayland-build.log 2>&1 && cmake --build --preset linux -j "$(nproc)" \
    --target orvella orvella-atspi >>build/logs/wayland-build.log 2>&1 ||
    { echo "wayland: the Linux program did not build; the end of build/logs/wayland-build.log:"; tail -n 20 build/logs/wayland-build.log; echo "0 passed, 1 failed"; exit 1; }
fi
run=$(mktemp -d /tmp/orvella-wayland.XXXXXX)
"$here/build_tools.sh" "$run/tools" >"$run/tools.log" 2>&1 ||
  { echo "wayland: the pointer tool did not build:"; tail -n 20 "$run/tools.log"; echo "0 passed, 1 failed"; exit 1; }
echo "wayland: run folder $run"
exec dbus-run-session -- python3 "$here/journey.py" "$(cd "$bin" && pwd)" "$run/tools" "$run"
