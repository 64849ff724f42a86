#!/usr/bin/env bash
# Runs one of ./run's commands on another Debian release: in a root of that release that
# debootstrap makes, with a copy of this source tree inside it.
#
#   scripts/in-root.sh RELEASE COMMAND [ARGS...]     (./run in-trixie COMMAND [ARGS...])
#
# RELEASE is a code name (trixie: Debian 13). The root is kept in build/roots/RELEASE and used
# again: made with debootstrap (--variant=minbase) when it is missing or was left half made,
# brought up to date with apt each run, and what COMMAND needs is installed into it by
# scripts/setup.sh, inside, as on any machine. The source is copied to /orvella in the root
# (the files git tracks, as they are in the work tree; the root's own build folders stay, so
# a second run builds only what changed), and `./run COMMAND ARGS` runs there as root.
#
# Each run goes into a mount namespace of its own where /proc and /dev are mounted into the
# root; nothing is mounted in the machine's own namespace. Where no mount namespace can be
# made private (inside a chroot, or a container whose / is no mount point), the root's /proc
# is mounted where the chroot's / is, for the run only, and the root keeps the device nodes
# debootstrap made. Whatever still runs inside the root at the end is ended by its id.
#
# Needs root, or sudo. Its output is the command's; its status the command's.
# Environment: ORVELLA_DEBIAN_MIRROR (http://deb.debian.org/debian).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
mirror=${ORVELLA_DEBIAN_MIRROR:-http://deb.debian.org/debian}
[ $# -ge 2 ] || { echo "in-root: usage: scripts/in-root.sh RELEASE COMMAND [ARGS...]" >&2; exit 2; }
release=$1
shift
case "$release" in
  bookworm | trixie) ;;
  *) echo "in-root: unknown release '$release' (bookworm or trixie)" >&2; exit 2 ;;
esac

if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null 2>&1 || { echo "in-root: needs root (debootstrap, chroot), and sudo is not installed: run it as root" >&2; exit 1; }
  exec sudo --preserve-env=ORVELLA_DEBIAN_MIRROR "$0" "$release" "$@"
fi
"$here/scripts/setup.sh" package

root=$here/build/roots/$release
made=$root/.orvella-root-made
logs=$here/build/logs
mkdir -p "$logs" "$(dirname "$root")"

# The mount points under a folder, as this process sees them.
mounts_under() {
  awk -v d="$1/" 'substr($5 "/", 1, length(d)) == d { print $5 }' /proc/self/mountinfo 2>/dev/null
}

if unshare --mount --propagation private true 2>/dev/null; then private=1; else private=0; fi

inside_root() {
  local p r
  for p in /proc/[0-9]*; do
    r=$(readlink "$p/root" 2>/dev/null) || continue
    [ "$r" = "$root" ] && echo "${p#/proc/}"
  done
  return 0
}

cleanup() {
  local rc=$? pids m
  set +e
  pids=$(inside_root)
  [ -n "$pids" ] && kill $pids 2>/dev/null && sleep 1 && kill -9 $(inside_root) 2>/dev/null
  for m in $(mounts_under "$root" | sort -r); do umount "$m" 2>/dev/null; done
  [ -z "$(mounts_under "$root")" ] || echo "in-root: still mounted under $root: $(mounts_under "$root" | tr '\n' ' ')" >&2
  exit "$rc"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# 1. The root: made again unless the last making finished.
if [ ! -f "$made" ]; then
  [ -z "$(mounts_under "$root")" ] || { echo "in-root: something is mounted under $root: not removing it" >&2; exit 1; }
  rm -rf --one-file-system "$root"
  # A root for tests needs no writes made safe against power cuts: dpkg skips its syncs.
  mkdir -p "$root/etc/dpkg/dpkg.cfg.d"
  echo force-unsafe-io >"$root/etc/dpkg/dpkg.cfg.d/orvella-unsafe-io"
  echo "in-root: making a Debian $release root in $root (debootstrap minbase) ..." >&2
  start=$SECONDS
  bootstrap=(debootstrap --variant=minbase "$release" "$root" "$mirror")
  [ "$private" = 1 ] && bootstrap=(unshare --mount --propagation private "${bootstrap[@]}")
  if ! "${bootstrap[@]}" >"$logs/root-$release.log" 2>&1; then
    echo "in-root: debootstrap failed; the end of $logs/root-$release.log:" >&2
    tail -n 5 "$logs/root-$release.log" | sed 's/^/  /' >&2
    if grep -qE 'Failed getting release file|Couldn.t download|Temporary failure resolving' "$logs/root-$release.log"; then
      echo "in-root: $mirror cannot be reached from here: set ORVELLA_DEBIAN_MIRROR to a Debian mirror this machine reaches" >&2
    fi
    exit 1
  fi
  # No service starts inside the root; its package lists as a user's machine has them.
  printf '#!/bin/sh\nexit 101\n' >"$root/usr/sbin/policy-rc.d"
  chmod 755 "$root/usr/sbin/policy-rc.d"
  rm -f "$root/etc/apt/sources.list.d/"*.sources
  cat >"$root/etc/apt/sources.list" <<EOF
deb $mirror $release main
deb $mirror $release-updates main
deb http://deb.debian.org/debian-security $release-security main
EOF
  echo "in-root: made in $((SECONDS - start)) s" >&2
  touch "$made"
fi
cp /etc/resolv.conf "$root/etc/resolv.conf"

# 2. The source, as the work tree has it.
mkdir -p "$root/orvella"
if git -C "$here" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  (cd "$here" && git ls-files -z --cached --others --exclude-standard | tar --null -T - -cf -) | tar -xf - -C "$root/orvella"
else
  (cd "$here" && tar --exclude=./build --exclude=./dist -cf - .) | tar -xf - -C "$root/orvella"
fi

# 3. The command, inside: in a private mount namespace, or by chroot alone.
script="cd /orvella && export HOME=/root LANG=C.UTF-8 && apt-get update -q >/dev/null &&
  DEBIAN_FRONTEND=noninteractive apt-get -y -q -o Dpkg::Use-Pty=0 dist-upgrade >/dev/null && exec ./run \"\$@\""
if [ "$private" = 1 ]; then
  unshare --mount --propagation private /bin/sh -ec '
    mount -t proc proc "$0/proc"
    mount --rbind /dev "$0/dev"
    r=$0; s=$1; shift
    exec chroot "$r" /bin/bash -c "$s" in-root "$@"' "$root" "$script" "$@"
else
  mount -t proc proc "$root/proc" || { echo "in-root: mount -t proc refused: root here may not mount (a container without CAP_SYS_ADMIN): start it with --privileged" >&2; exit 1; }
  chroot "$root" /bin/bash -c "$script" in-root "$@"
fi
