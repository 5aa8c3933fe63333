#!/usr/bin/env bash
# Builds the Debian package build/orvik-oge_<version>_<arch>.deb with debhelper (debian/): the
# source is copied to build/package/src, where dpkg-buildpackage compiles the programs with
# Debian's hardening flags in a CMake build of their own (through ccache when it is installed)
# and makes the package; the version is that of debian/changelog. lintian checks the result when
# it is installed (ORVIK_PACKAGE_LINTIAN=0 leaves it out) and fails on an error or a warning not
# overridden. ORVIK_BUILD_DIR names another folder than build/ for the result.
set -euo pipefail
cd "$(dirname "$0")/.."
for tool in dpkg-buildpackage dpkg-parsechangelog dh tar; do
  command -v "$tool" >/dev/null || { echo "package.sh: $tool is missing (scripts/install-deps.sh)" >&2; exit 1; }
done

name=orvik-oge
version="$(dpkg-parsechangelog -S Version)"
upstream="$(sed -n 's/^project(OrvikOGE VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)"
if [ "${version%-*}" != "$upstream" ]; then
  echo "package.sh: debian/changelog is at $version, but CMakeLists.txt builds $upstream: add a changelog entry (dch -v $upstream-1)" >&2
  exit 1
fi
arch="$(dpkg --print-architecture)"
build="${ORVIK_BUILD_DIR:-build}"
mkdir -p "$build"
build="$(realpath "$build")"
work="$build/package"
deb="$build/${name}_${version}_${arch}.deb"

# A clean copy of the source (no build folders, no version control), so that debhelper's files
# and its build folder stay out of the working tree and the package lands in $work.
rm -rf "$work"
mkdir -p "$work/src"
tar -c --anchored --exclude=./.git --exclude='./build*' --exclude=./demo-output --exclude=./obj-* \
  --exclude="./${build#"$PWD"/}" -f - . | tar -x -C "$work/src" -f -

if [ -z "${CMAKE_CXX_COMPILER_LAUNCHER:-}" ] && command -v ccache >/dev/null; then
  export CMAKE_CXX_COMPILER_LAUNCHER=ccache
fi
export DEB_BUILD_OPTIONS="${DEB_BUILD_OPTIONS:-parallel=$(nproc)}"
if ! (cd "$work/src" && dpkg-buildpackage -b --no-sign) > "$work/build.log" 2>&1; then
  tail -n 60 "$work/build.log" >&2
  echo "package.sh: dpkg-buildpackage failed (the whole log: $work/build.log)" >&2
  exit 1
fi

rm -f "$build"/${name}_*.deb
mv "$work/${name}_${version}_${arch}.deb" "$deb"
echo "package.sh: $deb"

if command -v lintian >/dev/null && [ "${ORVIK_PACKAGE_LINTIAN:-1}" != 0 ]; then
  lintian --fail-on error,warning --info "$deb"
fi
