#!/usr/bin/env bash
# piuparts on the Debian package in build/ (made by scripts/package.sh when missing): installed in
# a clean Debian 12 chroot, checked by adequate, removed and purged with nothing left; and, when
# the previous release's package is in the cache, that one installed first and upgraded.
#
#   bash scripts/piuparts.sh --prepare [PREVIOUS.deb]   the base chroot (debootstrap from the Debian
#                                                         mirror, a few minutes), and the previous
#                                                         release's package for the upgrade test
#   bash scripts/piuparts.sh                            the test; exit 77 when not prepared
#
# The cache: ORVIK_PIUPARTS_CACHE, default /var/cache/orvik-piuparts (base.tgz; previous/ with the
# previous package and its Packages index, a local repository bound into the chroot). Needs root
# and the Debian mirror of /etc/apt (the package's dependencies are installed from it).
set -euo pipefail
cd "$(dirname "$0")/.."
cache="${ORVIK_PIUPARTS_CACHE:-/var/cache/orvik-piuparts}"
build="${ORVIK_BUILD_DIR:-build}"
mirror="${ORVIK_DEBIAN_MIRROR:-http://deb.debian.org/debian}"
[ "$(id -u)" -eq 0 ] || { echo "piuparts.sh: needs root (a chroot)"; exit 77; }
for tool in piuparts debootstrap dpkg-scanpackages; do
  command -v "$tool" >/dev/null || { echo "piuparts.sh: $tool is missing (scripts/install-deps.sh)"; exit 77; }
done

if [ "${1:-}" = --prepare ]; then
  mkdir -p "$cache/previous"
  if [ -n "${2:-}" ]; then
    rm -f "$cache/previous"/*.deb
    cp "$2" "$cache/previous/"
    (cd "$cache/previous" && dpkg-scanpackages --multiversion . > Packages 2>/dev/null)
  fi
  tmp="$(mktemp -d)"
  trap 'rm -rf "$tmp"' EXIT
  # A throw-away run whose chroot is kept as the base of the later ones.
  piuparts -d bookworm -m "$mirror" -s "$cache/base.tgz.new" --no-upgrade-test \
    "$(ls "$build"/orvik-oge_*.deb | head -n1)" > "$tmp/prepare.log" 2>&1 \
    || { tail -n 30 "$tmp/prepare.log"; exit 1; }
  mv "$cache/base.tgz.new" "$cache/base.tgz"
  echo "piuparts.sh: base chroot in $cache/base.tgz"
  exit 0
fi

[ -f "$cache/base.tgz" ] || { echo "SKIPPED: no base chroot; make it with: sudo bash scripts/piuparts.sh --prepare [PREVIOUS.deb]"; exit 77; }
deb="$(ls "$build"/orvik-oge_*.deb 2>/dev/null | head -n1 || true)"
if [ -z "$deb" ]; then
  bash scripts/package.sh
  deb="$(ls "$build"/orvik-oge_*.deb | head -n1)"
fi
upgrade=(--no-upgrade-test)
if [ -f "$cache/previous/Packages" ] && [ -s "$cache/previous/Packages" ]; then
  upgrade=(--bindmount="$cache/previous" --extra-repo="deb [trusted=yes] file://$cache/previous ./")
  echo "piuparts.sh: upgrade from $(sed -n 's/^Version: //p' "$cache/previous/Packages" | head -n1)"
fi
log="$build/test-output/piuparts.log"
mkdir -p "$(dirname "$log")"
if piuparts -d bookworm -m "$mirror" -b "$cache/base.tgz" --warn-on-leftovers-after-purge \
    "${upgrade[@]}" "$deb" > "$log" 2>&1; then
  grep -E 'INFO: (PASS|Installation|Can.t test)' "$log" | sed 's/^[0-9ms.]* INFO: /piuparts: /'
elif grep -qE 'Failed to fetch|Temporary failure resolving|Could not resolve|Unable to fetch' "$log"; then
  # The package's dependencies come from the mirror: without it nothing can be told.
  echo "SKIPPED: the Debian mirror $mirror could not be reached (the log: $log)"
  exit 77
else
  grep -E 'ERROR|FAIL' "$log" | head -n 40
  echo "FAILED: piuparts (the whole log: $log)" >&2
  exit 1
fi
