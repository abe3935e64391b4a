#!/usr/bin/env bash
# Installs the Debian packages the program and its tests need. Quick when all
# are present: it only asks dpkg, and runs apt-get for what is missing.
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache pkg-config mold clang
  zlib1g-dev libpng-dev libjpeg-dev libtiff-dev libgif-dev libopenjp2-7-dev
  liblcms2-dev libsqlite3-dev libpugixml-dev nettle-dev libzip-dev libcurl4-openssl-dev
  libzint-dev libxlsxwriter-dev
  qt6-base-dev qt6-base-dev-tools libqt6opengl6-dev qt6-serialport-dev qt6-svg-dev
  libgl-dev libglu1-mesa-dev libgl1-mesa-dri
  python3-openpyxl python3-pyftpdlib
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth x11-apps imagemagick fonts-liberation fonts-noto-cjk libxml2-utils
  poppler-utils qt6-translations-l10n locales
  libtiff-tools
  libvips-dev
  libsane-dev sane-utils argyll
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  SUDO=""
  if [[ $(id -u) -ne 0 ]]; then SUDO="sudo"; fi
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
