#!/usr/bin/env bash
# Installs every Debian package that the build, the programs and the tests need.
# Non-interactive and idempotent; run as root (or through sudo).
set -euo pipefail

PACKAGES=(
  # build
  build-essential cmake ninja-build pkg-config git
  # Qt 6 widgets and multimedia (FFmpeg back end ships in libqt6multimedia6)
  qt6-base-dev qt6-base-dev-tools qt6-multimedia-dev qt6-tools-dev qt6-tools-dev-tools
  libqt6multimedia6 gstreamer1.0-plugins-base gstreamer1.0-plugins-good
  # platform libraries
  libzip-dev libcurl4-openssl-dev libssl-dev libpulse-dev libxcb1-dev libxcb-damage0-dev libfontconfig-dev libopusenc-dev
  # speech recognition of the answers (the module liborvik_speech.so) and its English model
  libpocketsphinx-dev libsphinxbase-dev pocketsphinx-en-us
  # fonts (Tahoma falls back to DejaVu Sans)
  fonts-dejavu-core fonts-dejavu-extra
  # tests and the test rig; the fuzz targets (clang with libFuzzer and the sanitizers' runtime)
  googletest libgtest-dev clang-14 libclang-rt-14-dev
  pulseaudio pulseaudio-utils xvfb xauth x11-utils xdotool imagemagick
  espeak-ng sox libsox-fmt-mp3 lame openssl python3 tinyproxy zip unzip xdg-utils gstreamer1.0-plugins-base-apps
  chromium
  # the Debian package (scripts/package.sh: debhelper, ccache for its build) and its checks: lintian, the
  # desktop entry's and the metainfo's validators, piuparts in a chroot (scripts/piuparts.sh), the
  # accounts of the classroom test (setpriv, getfacl)
  dpkg-dev debhelper ccache binutils lintian desktop-file-utils appstream piuparts debootstrap util-linux acl
  # desktop installation and the uninstaller's tests: desktop-entry launcher, window manager
  libglib2.0-bin xdg-user-dirs openbox
  # the accessibility tests: a private session bus, the AT-SPI bus and registry, the client
  dbus dbus-bin at-spi2-core python3-pyatspi gir1.2-atspi-2.0
  # Windows back ends: cross compiler and Wine to run their tests; ru_RU.UTF-8 gives Wine the
  # Windows-1251 ANSI code page
  g++-mingw-w64-x86-64-posix wine64 wine locales
)

want=()
for p in "${PACKAGES[@]}"; do
  case "$p" in *-) continue ;; esac
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || want+=("$p")
done

SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"

ensure_locale() {
  locale -a 2>/dev/null | grep -qi '^ru_RU\.utf-\?8$' && return 0
  $SUDO sed -i 's/^# *\(ru_RU.UTF-8 UTF-8\)/\1/' /etc/locale.gen
  grep -q '^ru_RU.UTF-8 UTF-8' /etc/locale.gen || echo 'ru_RU.UTF-8 UTF-8' | $SUDO tee -a /etc/locale.gen >/dev/null
  $SUDO locale-gen >/dev/null
}

if [ "${#want[@]}" -eq 0 ]; then
  ensure_locale
  echo "install-deps: all packages present"
  exit 0
fi

export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${want[@]}"
ensure_locale
