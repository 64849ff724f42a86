#!/usr/bin/env bash
# Makes the packages people install, in dist/, each with its SHA-256 sum beside it
# (NAME.sha256, as sha256sum -c reads it, after a comment line naming the release and the
# compiler that built it: another release's compilers make other bytes):
#   scripts/package.sh [KIND...]    windows: dist/Orvella-VERSION-windows.zip
#                                   deb: dist/orvella_VERSION-REVISION_amd64.deb (built on
#                                   Debian 12, it installs on Debian 12 and Debian 13)
#                                   (both when no kind is named)
# Each kind is a function package_KIND that builds what it needs, leaves one file in dist/,
# shows what it holds and names it in $made; the sums are shared. dist/ holds the packages of
# the last version made: older ones of the same kind are removed.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
dist=$root/dist
made=""

# The project's version, as CMake read it from the one place it is kept.
project_version() {
  sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$1/CMakeCache.txt"
}

# A text for Windows: carriage return + line feed at each line end (older Notepads show
# nothing else as line breaks).
windows_text() {
  sed -e 's/\r$//' -e 's/$/\r/'
}

package_windows() {
  scripts/setup.sh core windows package
  scripts/windows.sh >/dev/null
  local version name stage bits exe resources
  version=$(project_version build/win-x64)
  [ -n "$version" ] || { echo "package: no project version in build/win-x64" >&2; exit 1; }
  name=Orvella-$version-windows.zip
  stage=$root/build/package/windows
  rm -rf "$stage"
  mkdir -p "$stage" "$dist"

  for bits in 64 32; do
    exe=build/win-x64/Orvella.exe
    [ "$bits" = 32 ] && exe=build/win-i686/Orvella.exe
    # The executable must be the one this version built: its version resource says so.
    resources=$(x86_64-w64-mingw32-windres -i "$exe" -O rc)
    if ! grep -qF "VALUE \"ProductVersion\", \"$version\"" <<<"$resources"; then
      echo "package: $exe does not carry version $version" >&2
      exit 1
    fi
    cp "$exe" "$stage/Orvella$bits.exe"
  done
  sed "s/@VERSION@/$version/g" packaging/windows/README.txt | windows_text >"$stage/README.txt"
  windows_text <LICENSE >"$stage/LICENSE.txt"
  # The change log read as plain text: its headings without their marks.
  sed -E 's/^#+ //' CHANGELOG.md | windows_text >"$stage/CHANGELOG.txt"

  # The same inputs make the same zip: every file dated by the last commit, stored in this
  # order (the 64-bit program first), with no extra attributes.
  local stamp
  stamp=$(git log -1 --format=%ct 2>/dev/null || date +%s)
  touch -d "@$stamp" "$stage"/*
  rm -f "$dist"/Orvella-*-windows.zip "$dist"/Orvella-*-windows.zip.sha256
  (cd "$stage" && TZ=UTC zip -q -X -9 "$dist/$name" Orvella64.exe Orvella32.exe README.txt LICENSE.txt CHANGELOG.txt)
  TZ=UTC unzip -l "$dist/$name"
  made="$made $name"
  compiler_of[$name]="$(x86_64-w64-mingw32-g++ --version | head -n 1) and $(i686-w64-mingw32-g++ --version | head -n 1)"
}

# --- the Debian package -------------------------------------------------------------------
# Made the way Debian's own tools make one, from the release build (optimised, with Debian's
# hardening flags): `cmake --install` lays the files out, dpkg-shlibdeps finds the libraries
# the programs link, dpkg-gencontrol writes the control file, dpkg-deb builds, lintian checks.
# What a Debian package needs beyond the build lives in packaging/debian: the control file's
# template and the Debian change log. The package's version is the project's, with the
# revision from that change log ("-1" for the first package of a version). The package users
# take is built on Debian 12 and installs on Debian 12 and 13 (the libraries it links keep their
# names' promises there); one built on a later release needs that release's libraries
# (Debian 13's t64 names, its libc and libstdc++), so its revision says which: "-1+deb13".

# LICENSE as /usr/share/doc/orvella/copyright, in Debian's machine-readable format: the
# license's text (after its title and copyright line) indented, blank lines as " .".
deb_copyright() {
  local maintainer=$1 years=$2
  printf '%s\n' \
    "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" \
    "Upstream-Name: Orvella" \
    "Upstream-Contact: $maintainer" \
    "" \
    "Files: *" \
    "Copyright: $years the Orvella developers" \
    "License: Expat" \
    "Comment: The program is built with the header-only JSON library of Debian's" \
    " nlohmann-json3-dev (its log is written with it), under the same license:" \
    " Copyright 2013-2022 Niels Lohmann; its number conversion Copyright 2009 Florian" \
    " Loitsch; its UTF-8 decoder Copyright 2008-2009 Bjoern Hoehrmann." \
    "" \
    "License: Expat"
  sed -n '/^Permission is hereby granted/,$p' LICENSE | sed -e 's/^$/./' -e 's/^/ /'
}

package_deb() {
  scripts/setup.sh core linux package
  local build=build/release stage_log=$root/build/logs/build-release.log
  mkdir -p "$root/build/logs"
  # The same inputs make the same package: its files are dated by the last commit, and so is
  # the manual page (SOURCE_DATE_EPOCH at configuring).
  local stamp
  stamp=$(git log -1 --format=%ct 2>/dev/null || date +%s)
  # The Linux program is built wherever its libraries are (the group above installed them),
  # also in a release build first configured without them.
  SOURCE_DATE_EPOCH=$stamp cmake --preset release -DORVELLA_LINUX=ON >"$stage_log" 2>&1 &&
    cmake --build --preset release -j "$(nproc)" >>"$stage_log" 2>&1 || {
    echo "package: the release build failed; the end of $stage_log:" >&2
    tail -n 25 "$stage_log" | sed 's/^/  /' >&2
    exit 1
  }
  local version debversion revision email maintainer arch name stage tree src years
  version=$(project_version "$build")
  [ -n "$version" ] || { echo "package: no project version in $build" >&2; exit 1; }
  email=$(sed -n 's/^ORVELLA_SUPPORT_EMAIL:STRING=//p' "$build/CMakeCache.txt")
  maintainer="Orvella developers <$email>"
  # The address as sed's replacement text takes it, whatever characters it holds.
  local maintainer_sed
  maintainer_sed=$(printf '%s' "$maintainer" | sed 's/[&/\]/\\&/g')
  stage=$root/build/package/deb
  tree=$stage/tree
  src=$stage/source
  rm -rf "$stage"
  mkdir -p "$tree" "$src/debian" "$dist"
  sed "s/@MAINTAINER@/$maintainer_sed/" packaging/debian/changelog >"$src/debian/changelog"
  sed "s/@MAINTAINER@/$maintainer_sed/" packaging/debian/control >"$src/debian/control"
  debversion=$(dpkg-parsechangelog -l "$src/debian/changelog" -S Version)
  revision=${debversion##*-}
  if [ "$debversion" != "$version-$revision" ]; then
    echo "package: the newest entry of packaging/debian/changelog is $debversion, the program's version" \
      "is $version: add an entry for $version-1 at its top" >&2
    exit 1
  fi
  local release_number
  release_number=$(. /etc/os-release 2>/dev/null && echo "${VERSION_ID:-}")
  case "$release_number" in
    '' | 12) ;;
    *) debversion=$debversion+deb$release_number ;;
  esac
  arch=$(dpkg --print-architecture)
  name=orvella_${debversion}_$arch.deb

  # The files; the programs stripped as Debian ships them (no symbols, no compiler notes).
  DESTDIR=$tree cmake --install "$build" --prefix /usr >"$stage/install.log"
  strip --remove-section=.comment --remove-section=.note "$tree/usr/bin/orvella" "$tree/usr/lib/orvella/orvella-atspi"
  local doc=$tree/usr/share/doc/orvella
  mkdir -p "$doc" "$tree/usr/share/lintian/overrides"
  # The years of the copyright: from the first commit to the last.
  # Without git (a source tree that is no clone, a machine without it) the year is this one's.
  years=$(git log --reverse --format=%cd --date=format:%Y 2>/dev/null | sed -n '1p;$p' | uniq | paste -sd- || true)
  [ -n "$years" ] || years=$(date +%Y)
  deb_copyright "$maintainer" "$years" >"$doc/copyright"
  gzip -9n <"$src/debian/changelog" >"$doc/changelog.Debian.gz"
  # The program's own change log, written for its users.
  gzip -9n <CHANGELOG.md >"$doc/changelog.gz"
  find "$tree/usr/share/man" -type f -name '*.[0-9]' -exec gzip -9n {} +
  cp packaging/debian/lintian-overrides "$tree/usr/share/lintian/overrides/orvella"
  desktop-file-validate "$tree/usr/share/applications/orvella.desktop"

  # The control file: the libraries from the programs themselves, the rest from the template.
  mkdir -p "$tree/DEBIAN"
  (
    cd "$src"
    dpkg-shlibdeps -Tdebian/substvars "$tree/usr/bin/orvella" "$tree/usr/lib/orvella/orvella-atspi"
    dpkg-gencontrol -porvella -P"$tree" -Tdebian/substvars -v"$debversion"
  )
  (cd "$tree" && find usr -type f | LC_ALL=C sort | xargs md5sum >DEBIAN/md5sums)

  # Every file dated by the last commit, root-owned, with the usual permissions whatever the
  # umask.
  find "$tree" -type d -exec chmod 755 {} +
  find "$tree" -type f -exec chmod 644 {} +
  chmod 755 "$tree/usr/bin/orvella" "$tree/usr/lib/orvella/orvella-atspi"
  find "$tree" -exec touch -h -d "@$stamp" {} +
  rm -f "$dist"/orvella_*.deb "$dist"/orvella_*.deb.sha256
  SOURCE_DATE_EPOCH=$stamp dpkg-deb --root-owner-group -Zxz --build "$tree" "$dist/$name" >/dev/null
  dpkg-deb --info "$dist/$name" | sed -n '/^ Package:/,$p'
  dpkg-deb --contents "$dist/$name"

  # lintian's whole verdict, kept beside the package's files; an error fails the package.
  local rc=0
  lintian --display-info --pedantic --show-overrides --fail-on error "$dist/$name" >"$stage/lintian.txt" 2>&1 || rc=$?
  echo "lintian ($(lintian --version)):"
  if [ -s "$stage/lintian.txt" ]; then sed 's/^/  /' "$stage/lintian.txt"; else echo "  nothing to report"; fi
  [ "$rc" -eq 0 ] || { echo "package: lintian found errors in $name (see above)" >&2; exit 1; }
  made="$made $name"
  compiler_of[$name]=$(c++ --version | head -n 1)
}

declare -A compiler_of  # each package's compilers, as the first line of its sum names them
kinds=("$@")
[ ${#kinds[@]} -gt 0 ] || kinds=(windows deb)
for kind in "${kinds[@]}"; do
  case "$kind" in
    windows) package_windows ;;
    deb) package_deb ;;
    *) echo "package: unknown kind $kind (known: windows, deb)" >&2; exit 2 ;;
  esac
done

# The release this machine runs, as the sums name it: "Debian GNU/Linux 12 (bookworm)".
built_on=$(. /etc/os-release 2>/dev/null && echo "${PRETTY_NAME:-an unknown system}")
cd "$dist"
for name in $made; do
  {
    echo "# $name built on $built_on with ${compiler_of[$name]}"
    sha256sum "$name"
  } >"$name.sha256"
  echo "made dist/$name ($(stat -c %s "$name") bytes) on $built_on, SHA-256 $(sha256sum "$name" | cut -d' ' -f1)"
done
