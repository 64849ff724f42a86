#!/usr/bin/env bash
# The Debian package as a user gets it: installed with apt on a clean Debian 12 or 13, then run.
#
#   tests/deb/run.sh [--release NAME] [--deb FILE] [JOURNEY...]
#
# NAME is the release's code name: bookworm (Debian 12, the default, or ORVELLA_DEB_RELEASE)
# or trixie (Debian 13); the same package is tried on each.
# Makes a minimal root of that release with debootstrap (--variant=minbase) in a new folder under
# /tmp, installs the package into it with apt (which fetches what its Depends name, and
# nothing it only recommends), and checks from the installed files alone: the package's
# state and files, `orvella --version`, and the Linux program's journeys on the headless
# session of tests/linux (by default the first start, and Shift spelling a button's name)
# with /usr/bin/orvella from the clean root standing in for the built program, and
# what the program's own logs say it loaded.
#
# The session (Xvfb, D-Bus, the accessibility bus, PulseAudio, speech-dispatcher, openbox,
# the test program) runs outside the root, as tests/linux starts it: the program meets it
# only through sockets under /tmp, so the root sees /tmp, /dev and /proc, and everything the
# program loads (itself, its helper, the libraries, GTK's modules, the sound font) comes
# from the root. Each run of the program goes into a mount namespace of its own, where those
# folders are bound into the root; nothing is mounted in the machine's own namespace, and the
# folder is removed at the end. Where no mount namespace can be made private (inside a chroot
# or a container, whose / is no mount point), nothing is mounted at all: the root keeps the
# device nodes debootstrap made, the session's run folder is made in the root's /tmp with
# /tmp/NAME leading to it, and each run is a plain chroot.
#
# Needs root (debootstrap and chroot), or sudo. Prints one line per check and closes with
# "N passed, M failed". Environment: ORVELLA_DEBIAN_MIRROR (http://deb.debian.org/debian),
# ORVELLA_DEB_KEEP=1 keeps the folder and says where, ORVELLA_LINUX_BIN names the build whose
# probe and test program the session uses (build/release, else build/linux is built).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root_dir=$(cd "$here/../.." && pwd)
mirror=${ORVELLA_DEBIAN_MIRROR:-http://deb.debian.org/debian}

release=${ORVELLA_DEB_RELEASE:-bookworm}
deb=""
while [ $# -gt 0 ]; do
  case "$1" in
    --release) release=$2; shift 2 ;;
    --deb) deb=$2; shift 2 ;;
    *) break ;;
  esac
done
case "$release" in
  bookworm) debian="Debian 12" ;;
  trixie) debian="Debian 13" ;;
  *) echo "deb: unknown release '$release' (bookworm or trixie)" >&2; exit 2 ;;
esac
if [ -z "$deb" ]; then
  shopt -s nullglob
  debs=("$root_dir"/dist/orvella_*_amd64.deb)
  shopt -u nullglob
  [ ${#debs[@]} -eq 1 ] || { echo "deb: expected one dist/orvella_*_amd64.deb (scripts/package.sh deb makes it), found ${#debs[@]}" >&2; exit 1; }
  deb=${debs[0]}
fi
[ -f "$deb" ] || { echo "deb: no file $deb" >&2; exit 1; }
deb=$(cd "$(dirname "$deb")" && pwd)/$(basename "$deb")
journeys=("$@")
# The first start, and the helper reading a button under the pointer with Shift held: neither
# hangs on a moment's timing, so two busy cores pass them as sixteen do.
[ ${#journeys[@]} -gt 0 ] || journeys=("orvella: first start" "orvella: Shift spelling")

if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null 2>&1 || { echo "deb: needs root (debootstrap, chroot), and sudo is not installed" >&2; exit 1; }
  exec sudo --preserve-env=ORVELLA_DEBIAN_MIRROR,ORVELLA_DEB_KEEP,ORVELLA_LINUX_BIN "$0" --release "$release" --deb "$deb" "${journeys[@]}"
fi
"$root_dir/scripts/setup.sh" package linux

work=$(mktemp -d /tmp/orvella-deb.XXXXXX)
chmod 755 "$work"
target=$work/root
passed=0
failed=0

# Anything still running from inside the root (a service a package's script started despite
# the policy below, a program a journey left): found by its root folder, ended by its id.
inside_root() {
  local p r
  for p in /proc/[0-9]*; do
    r=$(readlink "$p/root" 2>/dev/null) || continue
    [ "$r" = "$target" ] && echo "${p#/proc/}"
  done
  return 0
}

# The mount points under a folder, as this process sees them.
mounts_under() {
  awk -v d="$1/" 'substr($5 "/", 1, length(d)) == d { print $5 }' /proc/self/mountinfo 2>/dev/null
}

cleanup() {
  local rc=$? pids m
  set +e
  pids=$(inside_root)
  [ -n "$pids" ] && kill $pids 2>/dev/null && sleep 1 && kill -9 $(inside_root) 2>/dev/null
  # Without a private namespace, the root's /proc (and whatever debootstrap left mounted) is
  # mounted here: unmounted, innermost first, before anything is removed.
  if [ "${ORVELLA_DEB_KEEP:-0}" != 1 ]; then
    for m in $(mounts_under "$work" | sort -r); do umount "$m" 2>/dev/null; done
  fi
  if [ "${ORVELLA_DEB_KEEP:-0}" = 1 ]; then
    echo "deb: the root is kept in $target"
    [ -n "$(mounts_under "$work")" ] && echo "deb: mounted there: $(mounts_under "$work" | tr '\n' ' ')"
  elif [ -n "$(mounts_under "$work")" ]; then
    # Removing the folder would reach into what is still mounted there.
    echo "deb: something is mounted under $work: left in place" >&2
  else
    rm -rf --one-file-system "$work"
  fi
  exit "$rc"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

check() {  # check NAME SECONDS-SINCE OK NOTE
  local name=$1 since=$2 ok=$3 note=$4
  if [ "$ok" = 1 ]; then
    passed=$((passed + 1))
    printf 'PASS  %-46s %5d s  %s\n' "$name" $((SECONDS - since)) "$note"
  else
    failed=$((failed + 1))
    printf 'FAIL  %-46s %5d s  %s\n' "$name" $((SECONDS - since)) "$note"
  fi
}

# Says why the check cannot go on, and how to get what it needs; closes the count.
cannot() {  # cannot NAME SECONDS-SINCE NOTE
  check "$1" "$2" 0 "$3"
  echo "$passed passed, $failed failed"
  exit 1
}

# A mount namespace of our own whose mounts stay in it: made private, which needs / to be a
# mount point (it is not inside a chroot, nor in some containers).
if unshare --mount --propagation private true 2>/dev/null; then
  private=1
else
  private=0
fi
# Runs a command inside the root. In a mount namespace of its own with /proc, /dev and the
# machine's /tmp bound in (the session's sockets, the run folder, the X server's socket); or,
# with no private namespace, by chroot alone: the root's own device nodes, no /proc, and the
# session's run folder inside the root's /tmp (ORVELLA_LINUX_TMP below).
if [ "$private" = 1 ]; then
  cat >"$work/in-root" <<EOF
#!/bin/sh
exec unshare --mount --propagation private /bin/sh -ec '
  mount -t proc proc "\$0/proc"
  mount --rbind /dev "\$0/dev"
  mount --bind /tmp "\$0/tmp"
  exec chroot "\$0" "\$@"' "$target" "\$@"
EOF
else
  printf '#!/bin/sh\nexec chroot "%s" "$@"\n' "$target" >"$work/in-root"
fi
chmod 755 "$work/in-root"
# The program as the session's journeys start it; each start is noted.
printf '#!/bin/sh\necho "$$ $*" >>"%s"\nexec "%s" /usr/bin/orvella "$@"\n' "$work/program-starts" "$work/in-root" >"$work/orvella"
chmod 755 "$work/orvella"

# 1. A clean root of the release, the smallest there is.
start=$SECONDS
for tool in debootstrap chroot dpkg-deb; do
  command -v "$tool" >/dev/null 2>&1 ||
    cannot "a clean $debian root (debootstrap minbase)" $start "$tool is not installed: scripts/setup.sh package installs it (as root)"
done
[ -f "/usr/share/debootstrap/scripts/$release" ] ||
  cannot "a clean $debian root (debootstrap minbase)" $start "this debootstrap ($(dpkg-query -W -f='${Version}' debootstrap 2>/dev/null)) knows no $release: install a newer one from the archive (apt-get install debootstrap)"
# A root that is thrown away after the run needs no writes made safe against power cuts:
# dpkg skips its syncs (a third of the time here).
mkdir -p "$target/etc/dpkg/dpkg.cfg.d"
echo force-unsafe-io >"$target/etc/dpkg/dpkg.cfg.d/orvella-unsafe-io"
# debootstrap mounts /proc and /sys into the root while it works: in a namespace of its own,
# those mounts end with it however it ends.
# Without one, debootstrap unmounts them as it ends (and the end of this script finds any
# it left).
bootstrap=(debootstrap --variant=minbase "$release" "$target" "$mirror")
[ "$private" = 1 ] && bootstrap=(unshare --mount --propagation private "${bootstrap[@]}")
if "${bootstrap[@]}" >"$work/debootstrap.log" 2>&1; then
  how="in a mount namespace of its own"
  [ "$private" = 1 ] || how="by chroot alone (no private mount namespace here)"
  check "a clean $debian root (debootstrap minbase)" $start 1 "$(du -sh "$target" | cut -f1) in $target; programs run in it $how"
else
  why=$(grep -E '^(E|W): ' "$work/debootstrap.log" | tail -n 2 | tr '\n' ' ')
  [ -n "$why" ] || why=$(tail -n 3 "$work/debootstrap.log" | tr '\n' ' ')
  hint="the whole log: ORVELLA_DEB_KEEP=1 keeps $work/debootstrap.log"
  if grep -qE 'Failed getting release file|Couldn.t download|Temporary failure resolving|Could not resolve' "$work/debootstrap.log"; then
    hint="$mirror cannot be reached from here: set ORVELLA_DEBIAN_MIRROR to a Debian mirror this machine reaches"
  elif grep -qE 'mknod|Operation not permitted|Permission denied' "$work/debootstrap.log"; then
    hint="root here may not make device nodes or mounts (a container without CAP_MKNOD or CAP_SYS_ADMIN): run it on the machine, in a chroot, or in a container started with --privileged"
  fi
  cannot "a clean $debian root (debootstrap minbase)" $start "debootstrap failed: $why; $hint"
fi
# By chroot alone, the root needs its /proc all the same (the program finds its helper beside
# itself through /proc/self/exe): mounted here, where a chroot's / is, and unmounted at the end.
if [ "$private" = 0 ]; then
  start=$SECONDS
  mount -t proc proc "$target/proc" 2>"$work/mount.log" ||
    cannot "the root's /proc" $start "mount -t proc refused ($(tr '\n' ' ' <"$work/mount.log")): root here may not mount (a container without CAP_SYS_ADMIN): start the container with --privileged, or run the check on the machine"
fi
# No service starts inside the root; its package lists as a user's machine has them.
printf '#!/bin/sh\nexit 101\n' >"$target/usr/sbin/policy-rc.d"
chmod 755 "$target/usr/sbin/policy-rc.d"
rm -f "$target/etc/apt/sources.list.d/"*.sources
cat >"$target/etc/apt/sources.list" <<EOF
deb $mirror $release main
deb $mirror $release-updates main
deb http://deb.debian.org/debian-security $release-security main
EOF
cp /etc/resolv.conf "$target/etc/resolv.conf"

# 2. The package, installed with apt: its Depends come from the archive.
start=$SECONDS
name=$(basename "$deb")
# The root's /tmp may be the machine's while anything runs inside it: the package goes to its
# /var/tmp, its own either way.
cp "$deb" "$target/var/tmp/$name"
chmod 644 "$target/var/tmp/$name"
if "$work/in-root" /bin/sh -c "apt-get update -q && DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends /var/tmp/$name" \
  >"$work/apt.log" 2>&1 </dev/null; then
  count=$(grep -oE '[0-9]+ newly installed' "$work/apt.log" | cut -d' ' -f1)
  check "installed with apt" $start 1 "$name: $count packages newly installed, the package and what it depends on"
else
  check "installed with apt" $start 0 "apt failed: $(grep -E '^(E:| )' "$work/apt.log" | tail -n 4 | tr '\n' ' ')"
fi

# 3. What dpkg says it installed, where the program and its users look for it.
start=$SECONDS
status=$("$work/in-root" dpkg-query -W -f='${Status} ${Version}' orvella 2>&1 || true)
debversion=$(dpkg-deb -f "$deb" Version)
missing=""
for f in /usr/bin/orvella /usr/lib/orvella/orvella-atspi; do
  [ -x "$target$f" ] || missing="$missing $f"
done
for f in /usr/share/man/man1/orvella.1.gz /usr/share/applications/orvella.desktop \
  /usr/share/icons/hicolor/scalable/apps/orvella.svg /usr/share/doc/orvella/copyright \
  /usr/share/doc/orvella/changelog.Debian.gz /usr/share/sounds/sf2/default-GM.sf2; do
  [ -e "$target$f" ] || missing="$missing $f"
done
if [ "$status" = "install ok installed $debversion" ] && [ -z "$missing" ]; then
  check "the installed files" $start 1 "dpkg: $status; the program, its helper, the manual page, the desktop entry, the sound font"
else
  check "the installed files" $start 0 "dpkg: '$status'; missing:${missing:- nothing}"
fi

# 4. The version, from the installed program.
start=$SECONDS
version=$("$work/orvella" --version 2>&1 || true)
if [ "$version" = "orvella ${debversion%-*}" ] && "$work/orvella" --help 2>&1 | grep -q '^Usage: orvella'; then
  check "orvella --version" $start 1 "'$version'; --help shows its usage"
else
  check "orvella --version" $start 0 "said '$version', not 'orvella ${debversion%-*}'"
fi

# 5. The journeys, with the installed program on the headless session.
start=$SECONDS
rm -f "$work/program-starts"
# The session's own programs (the probe, the test program) come from a build; the program
# the journeys start from that folder is the installed one.
built=${ORVELLA_LINUX_BIN:-$root_dir/build/release}
if [ ! -x "$built/orvella-linux-probe" ]; then
  "$root_dir/scripts/setup.sh" core linux
  (cd "$root_dir" && cmake --preset linux >/dev/null && cmake --build --preset linux -j "$(nproc)" >/dev/null)
  built=$root_dir/build/linux
fi
built=$(cd "$built" && pwd)
mkdir -p "$work/bin"
for p in orvella-linux-probe orvella-atspi orvella-linux-target; do ln -s "$built/$p" "$work/bin/$p"; done
cp "$work/orvella" "$work/bin/orvella"
inner_tmp=""
[ "$private" = 1 ] || inner_tmp=$target/tmp
ORVELLA_LINUX_KEEP=1 ORVELLA_LINUX_BIN=$work/bin ORVELLA_LINUX_TMP=$inner_tmp "$root_dir/tests/linux/run.sh" "${journeys[@]}" 2>&1 | tee "$work/journeys.log" |
  grep -E '^(PASS|FAIL) ' || true
counts=$(grep -E '^[0-9]+ passed, [0-9]+ failed' "$work/journeys.log" | tail -n 1 || true)
starts=$(wc -l <"$work/program-starts" 2>/dev/null || echo 0)
if [ -n "$counts" ]; then
  passed=$((passed + ${counts%% passed*}))
  failed=$((failed + $(echo "$counts" | sed -E 's/.* ([0-9]+) failed.*/\1/')))
else
  check "the journeys" $start 0 "the session did not come up: $(tail -n 3 "$work/journeys.log" | tr '\n' ' ')"
fi
# What the program's own logs say it loaded: the helper beside /usr/bin, a sound font of the
# root's (the session's run folder was kept for this, and goes now).
run=$(sed -n 's/^linux: run folder kept in //p' "$work/journeys.log" | tail -n 1)
loaded=""
if [ -n "$run" ] && [ -d "$run" ]; then
  loaded=$(/usr/bin/python3 - "$run" <<'PY'
import glob, json, sys
helpers, fonts = set(), set()
for path in glob.glob(sys.argv[1] + "/orvella-*.jsonl"):
    for line in open(path):
        e = json.loads(line) if line.endswith("\n") else {}
        if e.get("ev") == "start":
            helpers.add(e.get("helper", ""))
        if e.get("ev") == "synthesizer":
            fonts.add(e.get("sound_font", ""))
print("helper %s; sound font %s" % (",".join(sorted(helpers)) or "none", ",".join(sorted(fonts)) or "none"))
PY
  )
  rm -rf "$run"
fi
if [ "$starts" -ge 1 ] && [[ "$loaded" == "helper /usr/bin/../lib/orvella/orvella-atspi; sound font /usr/share/sounds/sf2/"* ]]; then
  check "the journeys ran the installed program" $start 1 "/usr/bin/orvella of the clean root, started $starts time(s): $loaded"
else
  check "the journeys ran the installed program" $start 0 "started $starts time(s); its logs: ${loaded:-none}"
fi

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
