#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the programs need.
# Idempotent: only missing packages are installed.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-multimedia-dev libqt6opengl6-dev qt6-translations-l10n
  libgl-dev libvulkan-dev
  libsqlite3-dev sqlite3
  libusb-1.0-0-dev umockdev libumockdev-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  fonts-ipafont-gothic fonts-ipafont-mincho fonts-liberation2
  poppler-utils
  python3 dbus python3-dbusmock
  xauth xvfb xdotool
  desktop-file-utils appstream
  sox
  # a folder that ignores letter case for the folder tests: exFAT through FUSE on a loop device
  exfat-fuse exfatprogs fuse3 mount
  # a print server of the tests' own, with a raw queue and one with a driver
  cups cups-client cups-filters ghostscript
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
echo "Installing: ${missing[*]}"
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
