#!/usr/bin/env bash
# Installs what the build and the tests need, from Debian's archive, when it is missing.
#   scripts/setup.sh core      compiler, CMake, Ninja, GoogleTest, Google Benchmark, JSON
#   scripts/setup.sh clang     clang with its sanitizer and libFuzzer runtimes (the sanitizer build)
#   scripts/setup.sh sound     the demo's sound track and picture: FluidSynth and a General
#                              MIDI sound font, espeak-ng, cairo and a font
#   scripts/setup.sh windows   the mingw-w64 cross compilers
#   scripts/setup.sh wine      Wine (64- and 32-bit), Xvfb, xdotool
#   scripts/setup.sh linux     the native Linux program's libraries, and the headless session
#                              its checks run on (Xvfb, D-Bus, AT-SPI, PulseAudio,
#                              speech-dispatcher with espeak-ng, openbox, xdotool, Orca),
#                              and the programs of others that its checks read
#                              (gtk3-widget-factory, FeatherPad for Qt 5, PCManFM's desktop
#                              icons for GTK 2, without its recommended file system services)
#   scripts/setup.sh package   what the packages are made and checked with (zip; dpkg-dev, lintian,
#                              desktop-file-utils; debootstrap for the clean root the .deb is tried in)
# It prints one line per group it installs; apt's own output goes to build/logs/setup.log.
set -euo pipefail

core=(g++ cmake ninja-build libgtest-dev libbenchmark-dev nlohmann-json3-dev)
clang=(clang libclang-rt-14-dev)
sound=(pkg-config libfluidsynth-dev timgm6mb-soundfont libespeak-ng-dev libcairo2-dev fonts-dejavu-core)
windows=(g++-mingw-w64-i686 g++-mingw-w64-x86-64)
wine=(wine wine64 xvfb xdotool python3 make)
linux=(pkg-config libx11-dev libxi-dev libgtk-3-dev libatspi2.0-dev at-spi2-core libfluidsynth-dev
       timgm6mb-soundfont libspeechd-dev speech-dispatcher speech-dispatcher-espeak-ng espeak-ng
       xvfb xdotool dbus pulseaudio pulseaudio-utils openbox python3 python3-gi gir1.2-gtk-3.0
       gir1.2-atspi-2.0 orca gtk-3-examples featherpad libxtst6 nlohmann-json3-dev)
linux_lean=(pcmanfm libgail-common libatk-adaptor)
# The programs people use that the journeys read (without their recommended extras).
linux_programs=(x11-utils gtk-4-examples mousepad xfce4-terminal libreoffice-writer libreoffice-calc libreoffice-gtk3 chromium firefox-esr)
package=(zip unzip dpkg-dev lintian desktop-file-utils debootstrap)

logs="$(cd "$(dirname "$0")/.." && pwd)/build/logs"
log="$logs/setup.log"

missing() {
  local p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || echo "$p"
  done
}

# Commands that change the system run as root: directly, or through sudo.
as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

need_root() {
  [ "$(id -u)" -eq 0 ] && return 0
  command -v sudo >/dev/null 2>&1 && return 0
  echo "setup.sh: $1 needs packages installed as root, and sudo is not installed: run this command as root once," \
    "or (as root) install sudo and add your user to the sudo group." >&2
  exit 1
}

# Runs a command with its output in the log; on failure shows the log's end and stops.
logged() {
  mkdir -p "$logs"
  if ! "$@" >>"$log" 2>&1; then
    echo " failed" >&2
    echo "setup.sh: '$*' failed; the end of $log:" >&2
    tail -n 15 "$log" | sed 's/^/  /' >&2
    exit 1
  fi
}

updated=0
update() {
  if [ "$updated" -eq 0 ]; then
    logged as_root apt-get update
    updated=1
  fi
}

# install LABEL PACKAGE...   (with recommends=0 before it: without recommended packages)
install() {
  local label=$1 need count start extra=
  shift
  [ "${recommends:-1}" = 0 ] && extra=--no-install-recommends
  need=$(missing "$@")
  [ -z "$need" ] && return 0
  need_root "the $label group"
  start=$SECONDS
  update
  # shellcheck disable=SC2086
  count=$(apt-get install -s $extra $need 2>/dev/null | grep -c '^Inst ' || true)
  printf 'installing the %s group: %s packages ...' "$label" "$count" >&2
  # Recommended packages come too: Wine runs here with them, as measured.
  # shellcheck disable=SC2086
  logged as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y $extra $need
  echo " done in $((SECONDS - start)) s" >&2
}

for group in "$@"; do
  case "$group" in
    core) install core "${core[@]}" ;;
    clang) install clang "${clang[@]}" ;;
    sound) install sound "${sound[@]}" ;;
    windows) install "Windows cross-compiler" "${windows[@]}" ;;
    linux)
      install "Linux program" "${linux[@]}"
      recommends=0 install "Linux desktop icons" "${linux_lean[@]}"
      recommends=0 install "programs people use" "${linux_programs[@]}"
      ;;
    package) install package "${package[@]}" ;;
    wine)
      if [ -n "$(missing "${wine[@]}" wine32:i386)" ] && ! dpkg --print-foreign-architectures | grep -qx i386; then
        need_root "the Wine group"
        logged as_root dpkg --add-architecture i386
        updated=0
      fi
      install Wine "${wine[@]}" wine32:i386
      ;;
    *) echo "setup.sh: unknown group $group" >&2; exit 2 ;;
  esac
done
