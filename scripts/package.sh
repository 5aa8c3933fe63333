#!/usr/bin/env bash
# Builds the Debian package build/orvik-oge_<version>_<arch>.deb from the build in build/ (made
# first when missing): the install rules into a staging tree under /usr, the programs stripped,
# the documents Debian asks for, dependencies from dpkg-shlibdeps plus the plugins and fonts
# that are loaded at run time, then dpkg-deb; lintian checks the result when it is installed
# (ORVIK_PACKAGE_LINTIAN=0 leaves it out) and fails on an error or a warning not overridden.
set -euo pipefail
cd "$(dirname "$0")/.."
for tool in dpkg-deb dpkg-shlibdeps strip; do
  command -v "$tool" >/dev/null || { echo "package.sh: $tool is missing (scripts/install-deps.sh)" >&2; exit 1; }
done

# The build folder: build/ (ORVIK_BUILD_DIR names another one).
build="${ORVIK_BUILD_DIR:-build}"
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVIK_WERROR=ON >/dev/null
fi
cmake --build "$build" --target OrvikOGE_Eng Uninstall Tolmira orvik_audio_backend orvik_net_backend orvik-check orvik_speech \
  orvik-oge-teacher orvik_pack0

name=orvik-oge
upstream="$(sed -n 's/^project(OrvikOGE VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)"
version="$upstream-1"
arch="$(dpkg --print-architecture)"
work="$build/package"
root="$work/root"
deb="$build/${name}_${version}_${arch}.deb"
rm -rf "$work"
mkdir -p "$root/DEBIAN" "$work/debian"
umask 022

DESTDIR="$(realpath "$root")" cmake --install "$build" --prefix /usr >/dev/null

# Programs and libraries without their debugging sections (as dh_strip does).
private="$root/usr/lib/$name"
strip --remove-section=.comment --remove-section=.note "$private/OrvikOGE_Eng" "$private/Uninstall" \
  "$private/orvik-oge-teacher" "$private/orvik-check"
strip --remove-section=.comment --remove-section=.note --strip-unneeded "$private"/*.so
chmod 0644 "$private"/*.so

# Documents: copyright, the Debian changelog and the manual page, compressed as Debian keeps them.
doc="$root/usr/share/doc/$name"
mkdir -p "$doc" "$root/usr/share/lintian/overrides"
install -m 0644 packaging/copyright "$doc/copyright"
gzip -9n -c packaging/changelog > "$doc/changelog.Debian.gz"
gzip -9n "$root/usr/share/man/man1/orvik-oge.1" "$root/usr/share/man/man1/orvik-oge-teacher.1"
install -m 0644 packaging/lintian-overrides "$root/usr/share/lintian/overrides/$name"

# Dependencies of the linked libraries, from the programs and the sound and network modules.
printf 'Source: %s\n\nPackage: %s\nArchitecture: any\n' "$name" "$name" > "$work/debian/control"
shlibs="$(cd "$work" && dpkg-shlibdeps -O -S"$PWD/root" -l"$PWD/root/usr/lib/$name" \
  "root/usr/lib/$name/OrvikOGE_Eng" "root/usr/lib/$name/Uninstall" "root/usr/lib/$name/orvik-check" \
  "root/usr/lib/$name/orvik-oge-teacher" \
  "root/usr/lib/$name"/*.so \
  2> >(grep -v "can't extract name and version from library name 'libTolmira.so'" >&2 || true))"
shlibs="${shlibs#shlibs:Depends=}"
# What the linker cannot see: Qt's FFmpeg media plugin and platform and image-format plugins,
# and the fonts the forms are drawn in. (The modules are in the package and read above.)
owner() { dpkg-query -S "$1" 2>/dev/null | head -n1 | cut -d: -f1; }
runtime=()
for plugin in multimedia/libffmpegmediaplugin.so platforms/libqxcb.so imageformats/libqjpeg.so; do
  pkg="$(owner "*/qt6/plugins/$plugin")"
  [ -n "$pkg" ] || { echo "package.sh: no package holds the Qt plugin $plugin" >&2; exit 1; }
  runtime+=("$pkg")
done
runtime+=(fonts-dejavu-core)
depends="$shlibs"
for pkg in "${runtime[@]}"; do
  grep -qE "(^|, )$pkg( |,|\$)" <<<"$depends" || depends="$depends, $pkg"
done

cat > "$root/DEBIAN/control" <<CONTROL
Package: $name
Version: $version
Architecture: $arch
Maintainer: Orvik Soft <support@orvik-soft.ru>
Installed-Size: $(du -sk --exclude=DEBIAN "$root" | cut -f1)
Depends: $depends
Recommends: pulseaudio | pipewire-pulse, gstreamer1.0-plugins-base, gstreamer1.0-plugins-good, xdg-utils, pocketsphinx-en-us
Section: education
Priority: optional
Homepage: https://www.orvik-soft.ru/
Description: trainer for the oral part of the grade-9 English examination
 An answer recording station for the oral part of the Russian grade-9 state
 examination in English (OGE). A student enters surname, first name and
 class, picks a variant, checks the microphone and the speakers and sits a
 timed mock examination of three spoken tasks: reading aloud, a telephone
 survey by an electronic assistant and a monologue from a plan. Every answer
 is recorded into a folder per student and can be heard back at the end.
 .
 The answers, settings and variant packs stay in the data folder of the
 account (or of the machine, with ALLUSERSPROFILE); removing the package
 leaves them in place.
CONTROL
(cd "$root" && find . -path ./DEBIAN -prune -o -type f -printf '%P\0' | LC_ALL=C sort -z | xargs -0 md5sum) \
  > "$root/DEBIAN/md5sums"
chmod 0644 "$root/DEBIAN/control" "$root/DEBIAN/md5sums"

rm -f "$build"/${name}_*.deb
dpkg-deb --root-owner-group -Zxz --build "$root" "$deb" >/dev/null
echo "package.sh: $deb"

if command -v lintian >/dev/null && [ "${ORVIK_PACKAGE_LINTIAN:-1}" != 0 ]; then
  lintian --fail-on error,warning --info "$deb"
fi
