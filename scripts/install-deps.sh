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
  libzip-dev libcurl4-openssl-dev libssl-dev libpulse-dev libxcb1-dev libxcb-damage0-dev libopusenc-dev
  # fonts (Tahoma falls back to DejaVu Sans)
  fonts-dejavu-core fonts-dejavu-extra
  # tests and the test rig
  googletest libgtest-dev
  pulseaudio pulseaudio-utils xvfb xauth x11-utils xdotool imagemagick
  espeak-ng sox libsox-fmt-mp3 lame openssl python3 tinyproxy zip unzip xdg-utils gstreamer1.0-plugins-base-apps
  chromium
  # desktop installation and the uninstaller's tests: desktop-entry launcher, window manager
  libglib2.0-bin xdg-user-dirs openbox
)

want=()
for p in "${PACKAGES[@]}"; do
  case "$p" in *-) continue ;; esac
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || want+=("$p")
done

if [ "${#want[@]}" -eq 0 ]; then
  echo "install-deps: all packages present"
  exit 0
fi

SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${want[@]}"
