#!/usr/bin/env bash
# Installs what the build and the tests need, from Debian's archive, when it is missing.
#   scripts/setup.sh core      compiler, CMake, Ninja, GoogleTest, Google Benchmark, JSON
#   scripts/setup.sh clang     clang with its sanitizer and libFuzzer runtimes (the sanitizer build;
#                              libclang-rt-dev is the runtime of the release's default clang:
#                              clang 14 on Debian 12, clang 19 on Debian 13)
#   scripts/setup.sh sound     the demo's sound track and picture: FluidSynth and a General
#                              MIDI sound font, espeak-ng, cairo and a font
#   scripts/setup.sh windows   the mingw-w64 cross compilers
#   scripts/setup.sh wine      Wine (64- and 32-bit), Xvfb, xdotool
#   scripts/setup.sh linux     the native Linux program's libraries, and the headless session
#                              its checks run on (Xvfb, D-Bus, AT-SPI, PulseAudio,
#                              speech-dispatcher with espeak-ng, openbox, xdotool, Orca),
#                              and the programs of others that its checks read
#                              (gtk3-widget-factory, FeatherPad (Qt 5 on Debian 12, Qt 6 on
#                              Debian 13), PCManFM's desktop icons (GTK 2 on Debian 12, GTK 3 on
#                              Debian 13; on Debian 13 also Caja, whose desktop icons AT-SPI
#                              shows), without their recommended file system services)
#   scripts/setup.sh linux-programs  the programs people use that ./run linux-programs reads:
#                              GTK 4's widget factory, Mousepad, xfce4-terminal (also in the
#                              linux group), LibreOffice Writer and Calc, Chromium, Firefox
#   scripts/setup.sh wayland   the headless KDE Plasma (KWin) Wayland session the Wayland journeys run
#                              on (Debian 13): kwin_wayland with its Breeze decorations (as Plasma
#                              draws windows' frames: Qt then draws none of its own), qdbus6, Qt 6's Wayland platform, the
#                              Wayland client library and KDE's protocols (the journeys' pointer
#                              tool), GTK 4's widget factory and FeatherPad (Qt 6), without their
#                              recommended packages
#   scripts/setup.sh package   what the packages are made and checked with (zip; dpkg-dev, lintian,
#                              desktop-file-utils; debootstrap for the clean root the .deb is tried in)
# It prints one line per group it installs; apt's own output goes to build/logs/setup.log.
# The same names serve Debian 12 (bookworm) and Debian 13 (trixie); where the two releases
# name a package differently, the release's own list below adds it.
set -euo pipefail

core=(g++ cmake ninja-build libgtest-dev libbenchmark-dev nlohmann-json3-dev)
clang=(clang libclang-rt-dev)
sound=(pkg-config libfluidsynth-dev timgm6mb-soundfont libespeak-ng-dev libcairo2-dev fonts-dejavu-core)
windows=(g++-mingw-w64-i686 g++-mingw-w64-x86-64)
wine=(wine wine64 xvfb xdotool python3 make)
linux=(pkg-config libx11-dev libxi-dev libxtst-dev libgtk-3-dev libatspi2.0-dev at-spi2-core libfluidsynth-dev
       timgm6mb-soundfont libspeechd-dev speech-dispatcher speech-dispatcher-espeak-ng espeak-ng
       xvfb xdotool dbus pulseaudio pulseaudio-utils openbox python3 python3-gi gir1.2-gtk-3.0
       gir1.2-atspi-2.0 orca gtk-3-examples featherpad libxtst6 nlohmann-json3-dev)
linux_lean=(pcmanfm libatk-adaptor)
# The programs people use that the Linux checks read (without their recommended extras): the
# quick ones every test run reads, and the large ones read on request (./run linux-programs).
linux_programs=(x11-utils gtk-4-examples mousepad xfce4-terminal)
linux_large_programs=(libreoffice-writer libreoffice-calc libreoffice-gtk3 chromium firefox-esr)
wayland=(kwin-wayland kwin-style-breeze qdbus-qt6 qt6-wayland featherpad gtk-4-examples libwayland-dev libwayland-bin
         plasma-wayland-protocols gcc libc6-dev pkg-config)
package=(zip unzip dpkg-dev lintian desktop-file-utils debootstrap)

# The release this machine runs (its code name), and the names only that release has.
release=$(. /etc/os-release 2>/dev/null && echo "${VERSION_CODENAME:-}")
case "$release" in
  bookworm)
    # GTK 2's accessibility module, through which PCManFM 1.3 shows its desktop icons.
    linux_lean+=(libgail-common)
    ;;
  trixie)
    # PCManFM 1.4 (GTK 3) shows its desktop to AT-SPI as one frame with no children: Caja
    # (MATE's file manager, GTK 3) draws the desktop whose icons the checks read.
    linux_lean+=(caja)
    ;;
esac

logs="$(cd "$(dirname "$0")/.." && pwd)/build/logs"
log="$logs/setup.log"

missing() {
  local p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || echo "$p"
  done
}

# What each group is for, said before sudo asks for a password.
purpose() {
  case "$1" in
    core) echo "to build Orvella and its tests" ;;
    clang) echo "for the sanitizer build of the tests" ;;
    sound) echo "to make the demo's sound track and picture" ;;
    "Windows cross-compiler") echo "to build the Windows program" ;;
    Wine) echo "to run the Windows program's journeys under Wine" ;;
    "Linux program" | "Linux desktop icons") echo "to build the Linux program and run its checks on a headless desktop" ;;
    "Wayland session") echo "to run the Linux program's journeys on a headless KDE Plasma Wayland desktop" ;;
    package) echo "to make and check the packages" ;;
    *) echo "for $1" ;;
  esac
}

# Commands that change the system run as root: directly, or through sudo.
as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

# Before sudo first asks for a password, one line on the terminal says what is installed
# and why (`reason`, set by the caller).
reason=
told=0
before_sudo() {
  [ "$(id -u)" -eq 0 ] && return 0
  [ "$told" -eq 0 ] || return 0
  sudo -n true 2>/dev/null && return 0
  echo "setup.sh: $reason. This needs root, so sudo asks for your password." >&2
  told=1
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
    # Ends the group's "installing ..." line when one is open.
    [ "${line_open:-0}" -eq 1 ] && echo " failed" >&2
    echo "setup.sh: '$*' failed; the end of $log:" >&2
    tail -n 15 "$log" | sed 's/^/  /' >&2
    exit 1
  fi
}

updated=0
update() {
  if [ "$updated" -eq 0 ]; then
    before_sudo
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
  # shellcheck disable=SC2086
  reason="installing the $label group, $(purpose "$label"): $(echo $need)"
  start=$SECONDS
  update
  # shellcheck disable=SC2086
  count=$(apt-get install -s $extra $need 2>/dev/null | grep -c '^Inst ' || true)
  printf 'installing the %s group: %s packages ...' "$label" "$count" >&2
  line_open=1
  # Recommended packages come too: Wine runs here with them, as measured.
  before_sudo
  # shellcheck disable=SC2086
  logged as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y $extra $need
  echo " done in $((SECONDS - start)) s" >&2
  line_open=0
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
    linux-programs)
      recommends=0 install "programs people use" "${linux_programs[@]}"
      recommends=0 install "office and web programs" "${linux_large_programs[@]}"
      ;;
    package) install package "${package[@]}" ;;
    wayland) recommends=0 install "Wayland session" "${wayland[@]}" ;;
    wine)
      if [ -n "$(missing "${wine[@]}" wine32:i386)" ] && ! dpkg --print-foreign-architectures | grep -qx i386; then
        need_root "the Wine group"
        reason="adding the i386 architecture to apt, for Wine's 32-bit part, $(purpose Wine)"
        before_sudo
        logged as_root dpkg --add-architecture i386
        updated=0
      fi
      install Wine "${wine[@]}" wine32:i386
      ;;
    *) echo "setup.sh: unknown group $group" >&2; exit 2 ;;
  esac
done
