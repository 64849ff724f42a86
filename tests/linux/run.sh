#!/usr/bin/env bash
# Checks of the Linux program's components on a headless desktop session of its own.
#
#   tests/linux/run.sh [CHECK...]     every check, or only those whose names contain a word
#
# Starts, each by itself and each recorded by its process id: Xvfb on a free display, a
# D-Bus session bus, the accessibility bus, PulseAudio with a null sink (and a recording of
# it when a check asks), speech-dispatcher with the espeak-ng module behind a tap that logs
# every SSIP command with its time, openbox, and the GTK test program. Runs the checks
# (checks.py, one line each and "N passed, M failed" at the end) and tears down exactly
# what it started, with everything those processes started in turn.
# Environment: ORVELLA_LINUX_KEEP=1 keeps the run folder (logs, recordings) and says where;
# ORVELLA_LINUX_BIN names a folder with built programs to use instead of building them
# (./run test passes build/dev when the normal build made them); ORVELLA_LINUX_TMP names the
# /tmp of a root that programs run in by chroot alone (tests/deb with no mount namespace): the
# run folder is made there, /tmp/NAME leads to it, and the X server's socket is linked in, so
# that every socket has one path inside the root and out.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)

if [ -z "${ORVELLA_LINUX_BIN:-}" ]; then
  "$root/scripts/setup.sh" core linux
  echo "linux: building the components, the helper, the probe and the test program"
  (cd "$root" && cmake --preset linux >/dev/null && cmake --build --preset linux -j "$(nproc)" >/dev/null)
  bin="$root/build/linux"
else
  # The session's programs are needed all the same.
  "$root/scripts/setup.sh" linux
  bin=$(cd "$ORVELLA_LINUX_BIN" && pwd)
fi
for p in orvella orvella-linux-probe orvella-atspi orvella-linux-target; do
  [ -x "$bin/$p" ] || { echo "linux: $bin/$p is missing" >&2; exit 1; }
done

if [ -n "${ORVELLA_LINUX_TMP:-}" ]; then
  inner=$(mktemp -d "$ORVELLA_LINUX_TMP/orvella-linux.XXXXXX")
  chmod 755 "$inner"
  run=/tmp/${inner##*/}
  ln -s "$inner" "$run"
else
  run=$(mktemp -d /tmp/orvella-linux.XXXXXX)
fi
pids=()  # "pid:name", in the order started

descendants() {
  local c
  for c in $(ps -o pid= --ppid "$1" 2>/dev/null); do
    echo "$c"
    descendants "$c"
  done
}

alive() {
  local st
  st=$(awk '{print $3}' "/proc/$1/stat" 2>/dev/null) && [ "$st" != Z ]
}

cleanup() {
  local rc=$?
  set +e
  # Last started first; each with what it started (speech-dispatcher's modules, the
  # accessibility bus's daemons, D-Bus-activated services), found before anything ends.
  local all=() i e d
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    e=${pids[$i]}
    kill -CONT "${e%%:*}" 2>/dev/null
    for d in $(descendants "${e%%:*}"); do all+=("$d"); done
    all+=("${e%%:*}")
  done
  for d in "${all[@]}"; do kill "$d" 2>/dev/null; done
  for _ in $(seq 50); do
    local left=0
    for d in "${all[@]}"; do alive "$d" && left=1; done
    [ $left = 0 ] && break
    sleep 0.1
  done
  for d in "${all[@]}"; do alive "$d" && kill -9 "$d" 2>/dev/null; done
  if [ "${ORVELLA_LINUX_KEEP:-0}" = 1 ]; then
    echo "linux: run folder kept in $run"
  else
    if [ -L "$run" ]; then
      rm -rf "$inner"
      [ -n "${DISPLAY:-}" ] && rm -f "$ORVELLA_LINUX_TMP/.X11-unix/X${DISPLAY#:}"
      rm -f "$run"
    else
      rm -rf "$run"
    fi
  fi
  exit "$rc"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# Each process is recorded by its id; bash is told to leave its end to us (no job reports).
started() {
  pids+=("$1:$2")
  echo "$1 $2" >>"$run/pids"
  disown "$1" 2>/dev/null || true
}

wait_for() {  # wait_for TEST-ARGS... : up to 10 s
  for _ in $(seq 200); do
    if test "$@"; then return 0; fi
    sleep 0.05
  done
  echo "linux: gave up waiting for $*" >&2
  return 1
}

mkdir -p "$run/home/.config" "$run/home/.local/share" "$run/home/.local/state" "$run/home/.cache" "$run/xdg" "$run/logs"
chmod 700 "$run/xdg"
export HOME=$run/home XDG_RUNTIME_DIR=$run/xdg XDG_CONFIG_HOME=$run/home/.config
export XDG_DATA_HOME=$run/home/.local/share XDG_STATE_HOME=$run/home/.local/state XDG_CACHE_HOME=$run/home/.cache
unset NO_AT_BRIDGE SPEECHD_ADDRESS PULSE_SERVER SESSION_MANAGER WAYLAND_DISPLAY XDG_SESSION_TYPE ORVELLA_SESSION

# 1. A display no one else uses: Xvfb picks a free number and tells it on fd 3.
Xvfb -displayfd 3 -screen 0 1600x1200x24 -nolisten tcp -noreset 3>"$run/display" >"$run/logs/xvfb.log" 2>&1 &
started $! Xvfb
wait_for -s "$run/display"
export DISPLAY=":$(head -n1 "$run/display" | tr -d '[:space:]')"
if [ -n "${ORVELLA_LINUX_TMP:-}" ]; then
  mkdir -p -m 1777 "$ORVELLA_LINUX_TMP/.X11-unix"
  # The server also listens on an abstract socket of that name, which X clients try first.
  ln -f "/tmp/.X11-unix/X${DISPLAY#:}" "$ORVELLA_LINUX_TMP/.X11-unix/X${DISPLAY#:}" 2>/dev/null || true
fi

# 2. The session bus.
# Its socket in the run folder, where every program of the session finds it (also one in a root
# of its own, which sees no abstract socket of a newer D-Bus and no other folder).
dbus-daemon --session --address="unix:path=$run/bus" --fork --nosyslog --print-address=4 --print-pid=5 \
  4>"$run/dbus.addr" 5>"$run/dbus.pid"
started "$(cat "$run/dbus.pid")" dbus-daemon
DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$run/dbus.addr")
export DBUS_SESSION_BUS_ADDRESS

# 3. The accessibility bus, started here so that it is ours (GTK would otherwise have the
# session bus start it).
/usr/libexec/at-spi-bus-launcher --launch-immediately >"$run/logs/at-spi.log" 2>&1 &
started $! at-spi-bus-launcher

# 4. PulseAudio with a null sink: sound plays in real time, into nothing but a recording.
cat >"$run/pulse.pa" <<PA
load-module module-null-sink sink_name=nullsink
set-default-sink nullsink
load-module module-native-protocol-unix auth-anonymous=1 socket=$run/pulse.sock
PA
pulseaudio -n -F "$run/pulse.pa" --exit-idle-time=-1 --daemonize=no --use-pid-file=no \
  >"$run/logs/pulse.log" 2>&1 &
started $! pulseaudio
wait_for -S "$run/pulse.sock"
export PULSE_SERVER=unix:$run/pulse.sock

# 5. speech-dispatcher with a configuration of its own: espeak-ng into PulseAudio.
cp -r /etc/speech-dispatcher "$run/sd-conf"
mkdir -p "$run/sd-log"
sed -i -E '/^#? *(AudioOutputMethod|LogLevel|LogDir|DefaultModule|AddModule) /d' "$run/sd-conf/speechd.conf"
cat >>"$run/sd-conf/speechd.conf" <<SD
LogLevel 3
LogDir "$run/sd-log"
AudioOutputMethod "pulse"
AddModule "espeak-ng" "sd_espeak-ng" "espeak-ng.conf"
DefaultModule espeak-ng
SD
speech-dispatcher -s -t 0 -C "$run/sd-conf" -c unix_socket -S "$run/speechd.sock" \
  -P "$run/speechd.pid" >"$run/logs/speechd.log" 2>&1 &
started $! speech-dispatcher
wait_for -S "$run/speechd.sock"

# 6. The tap: programs speak to it, it logs each command and passes everything on.
/usr/bin/python3 "$here/ssip_tap.py" "$run/tap.sock" "$run/speechd.sock" "$run/ssip.jsonl" >"$run/logs/tap.log" 2>&1 &
started $! ssip-tap
wait_for -S "$run/tap.sock"
export SPEECHD_ADDRESS=unix_socket:$run/tap.sock

# 7. A window manager (frames, stacking, minimising, activation).
openbox --sm-disable >"$run/logs/openbox.log" 2>&1 &
started $! openbox

# 8. The test program, writing its layout.
"$bin/orvella-linux-target" "$run/layout.json" >"$run/logs/target.log" 2>&1 &
started $! target
wait_for -s "$run/layout.json"

echo "linux: session on $DISPLAY, run folder $run"
export ORVELLA_LINUX_RUN=$run ORVELLA_LINUX_BIN_DIR=$bin
/usr/bin/python3 "$here/checks.py" "$@"
