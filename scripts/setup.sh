#!/usr/bin/env bash
# Installs what the build and the tests need, from Debian's archive, when it is missing.
#   scripts/setup.sh core      compiler, CMake, Ninja, GoogleTest, Google Benchmark, JSON
#   scripts/setup.sh windows   the mingw-w64 cross compilers
#   scripts/setup.sh wine      Wine (64- and 32-bit), Xvfb, xdotool
set -euo pipefail

core=(g++ cmake ninja-build libgtest-dev libbenchmark-dev nlohmann-json3-dev)
windows=(g++-mingw-w64-i686 g++-mingw-w64-x86-64)
wine=(wine wine64 xvfb xdotool python3 make)

missing() {
  local p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || echo "$p"
  done
}

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

updated=0
install() {
  local need
  need=$(missing "$@")
  [ -z "$need" ] && return 0
  if [ "$updated" -eq 0 ]; then
    as_root apt-get update -q
    updated=1
  fi
  # Recommended packages come too: Wine runs here with them, as measured.
  # shellcheck disable=SC2086
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q $need
}

for group in "$@"; do
  case "$group" in
    core) install "${core[@]}" ;;
    windows) install "${windows[@]}" ;;
    wine)
      if ! dpkg --print-foreign-architectures | grep -qx i386; then
        as_root dpkg --add-architecture i386
        updated=0
      fi
      install "${wine[@]}"
      install wine32:i386
      ;;
    *) echo "setup.sh: unknown group $group" >&2; exit 2 ;;
  esac
done
