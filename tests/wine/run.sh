#!/usr/bin/env bash
# End-to-end journeys of the real Orvella.exe under Wine on a headless X server.
#
#   tests/wine/run.sh [JOURNEY...]     all journeys, or only those named
#   tests/wine/run.sh --zip FILE [--bits 32|64] [JOURNEY...]
#                                      the programs of a Windows zip package, unpacked into
#                                      the fresh prefix and started there under their own names
#
# Installs what it needs, builds the test doubles and both executables, makes a fresh
# Wine prefix, starts Xvfb on a free display, runs the journeys and tears everything down
# again (only its own processes, by PID, and wineserver -k for its own prefix).
# Environment: ORVELLA_WINE_KEEP=1 keeps the run folder (logs, prefix) for a look afterwards;
# ORVELLA_EXE32 and ORVELLA_EXE64 name executables to test instead of building them;
# ORVELLA_KILLS (30) and ORVELLA_SOAK_MINUTES (2, whole minutes) size the kill journey and
# the soak.
# The cost journey (run only when named: tests/wine/run.sh cost) measures beside it the
# 64-bit executable of ORVELLA_BASELINE (a git revision, built here) or ORVELLA_BASELINE_EXE64.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
zip=""
if [ "${1:-}" = --zip ]; then
  [ -f "${2:-}" ] || { echo "wine: --zip needs a zip file" >&2; exit 2; }
  zip=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
  shift 2
fi
jobs=$(nproc 2>/dev/null || echo 2)
[ "$jobs" -gt 6 ] && jobs=6

"$root/scripts/setup.sh" windows wine

bin="$root/build/wine-e2e/bin"
echo "wine: building the test doubles, the target program and the probe"
make -s -C "$here" OUT="$bin" -j"$jobs"
exe32=${ORVELLA_EXE32:-}
exe64=${ORVELLA_EXE64:-}
if [ -z "$zip" ] && { [ -z "$exe32" ] || [ -z "$exe64" ]; }; then
  echo "wine: building Orvella.exe (32-bit and 64-bit)"
  if [ -x "$root/scripts/windows.sh" ]; then
    "$root/scripts/windows.sh" >/dev/null
  else
    for preset in win-i686 win-x64; do
      (cd "$root" && cmake --preset "$preset" >/dev/null && cmake --build --preset "$preset" -j"$jobs" >/dev/null)
    done
  fi
  exe32="$root/build/win-i686/Orvella.exe"
  exe64="$root/build/win-x64/Orvella.exe"
fi
if [ -n "${ORVELLA_BASELINE:-}" ] && [ -z "${ORVELLA_BASELINE_EXE64:-}" ]; then
  echo "wine: building Orvella.exe (64-bit) of $ORVELLA_BASELINE to compare with"
  base="$root/build/baseline"
  rm -rf "$base"
  mkdir -p "$base"
  git -C "$root" archive "$ORVELLA_BASELINE" | tar -x -C "$base"
  (cd "$base" && cmake --preset win-x64 >/dev/null && cmake --build --preset win-x64 -j"$jobs" >/dev/null)
  export ORVELLA_BASELINE_EXE64="$base/build/win-x64/Orvella.exe"
fi

run=$(mktemp -d /tmp/orvella-wine.XXXXXX)
export WINEPREFIX="$run/prefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;midimap=n"
export WINEARCH=win64
xvfb_pid=""

cleanup() {
  local rc=$?
  set +e
  wineserver -k 2>/dev/null
  wineserver -w 2>/dev/null
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null; wait "$xvfb_pid" 2>/dev/null; fi
  if [ "${ORVELLA_WINE_KEEP:-0}" = 1 ]; then
    echo "wine: run folder kept in $run"
  else
    rm -rf "$run"
  fi
  exit "$rc"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# A display no one else uses: Xvfb picks a free number itself and tells it on fd 3.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$run/display" 2>"$run/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$run/display" ] && break; sleep 0.1; done
[ -s "$run/display" ] || { echo "wine: Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$run/display")"
echo "wine: Xvfb on $DISPLAY, prefix $WINEPREFIX"

wineboot -i >"$run/wineboot.log" 2>&1
wineserver -w

# The programs the tests install into the prefix.
tools="$WINEPREFIX/drive_c/orvtest"
mkdir -p "$tools/i686" "$tools/x64" "$run/logs"
cp "$bin"/x64/* "$tools/x64/"
cp "$bin"/i686/* "$tools/i686/"
# The MIDI mapper of each bitness is ours (the override makes Wine load these files).
cp "$bin/x64/midimap.dll" "$WINEPREFIX/drive_c/windows/system32/midimap.dll"
cp "$bin/i686/midimap.dll" "$WINEPREFIX/drive_c/windows/syswow64/midimap.dll"

cat >"$run/setup.reg" <<'EOF'
REGEDIT4

[HKEY_CURRENT_USER\Software\Wine\Explorer]
"Desktop"="shell"

[HKEY_CURRENT_USER\Software\Wine\Explorer\Desktops]
"shell"="1280x1024"

[HKEY_CLASSES_ROOT\mailto\shell\open\command]
@="\"C:\\orvtest\\x64\\mailrec.exe\" \"%1\""
EOF
wine reg import "$run/setup.reg" /reg:64 >/dev/null 2>&1
wine reg import "$run/setup.reg" /reg:32 >/dev/null 2>&1
# The SAPI 5 voice of each bitness; each regsvr32 writes its own view of the registry.
wine 'C:\windows\system32\regsvr32.exe' /s 'C:\orvtest\x64\sapi5.dll'
wine 'C:\windows\syswow64\regsvr32.exe' /s 'C:\orvtest\i686\sapi5.dll'
wineserver -w

unpacked=()
if [ -n "$zip" ]; then
  # Unpacked as a user would, into a folder named after the zip in a place of their own.
  folder="$WINEPREFIX/drive_c/users/Public/$(basename "$zip" .zip)"
  mkdir -p "$folder"
  python3 -m zipfile -e "$zip" "$folder"
  exe32="$folder/Orvella32.exe"
  exe64="$folder/Orvella64.exe"
  unpacked=(--unpacked "$folder")
  echo "wine: $(basename "$zip") unpacked into C:\\users\\Public\\$(basename "$folder")"
fi

export ORVELLA_DOUBLES_LOG='Z:'"${run//\//\\}"'\logs'
# The journeys' time: about five minutes, the kills (a few seconds each) and the soak.
limit=$((540 + ${ORVELLA_KILLS:-30} * 10 + ${ORVELLA_SOAK_MINUTES:-2} * 60))
# The cost journey measures for about ten minutes more.
for a in "$@"; do case "$a" in *cost*) limit=$((limit + 1260)) ;; esac; done
timeout --kill-after=10 "$limit" python3 "$here/journeys.py" --run "$run" --tools "$tools" --exe32 "$exe32" \
  --exe64 "$exe64" "${unpacked[@]}" "$@"
