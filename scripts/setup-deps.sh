#!/usr/bin/env bash
# Installs every Debian 12 package that building, running and testing Quarvel needs (run as root).
set -euo pipefail
packages=(
  build-essential cmake ninja-build ccache pkg-config zlib1g-dev libzstd-dev
  qt6-base-dev qt6-charts-dev qt6-svg-dev libqt6svg6-dev libqt6opengl6-dev qt6-qpa-plugins
  libgtest-dev clang libclang-rt-14-dev clang-format clang-tidy
  xvfb xauth fonts-liberation2 fonts-dejavu-core
  python3
  ncdu gdu zstd
  lintian desktop-file-utils appstream man-db file qt6-translations-l10n
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y --no-install-recommends "${missing[@]}"
fi
