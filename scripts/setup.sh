#!/usr/bin/env bash
# Installs every Debian package the build and the tests need. Idempotent:
# packages already present are skipped, and apt-get update runs at most once.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config git
  nlohmann-json3-dev libspdlog-dev libfmt-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libboost1.81-dev
  libglib2.0-dev libpng-dev libicu-dev libgdk-pixbuf-2.0-dev
  libx11-dev libx11-xcb-dev libxext-dev libxfixes-dev libxrandr-dev libxi-dev libxres-dev libxss-dev libxtst-dev libxdamage-dev
  xvfb openbox picom x11-utils
  ccache
  libgtk-3-dev dbus xdg-utils
  libwebkit2gtk-4.1-dev
  libsodium-dev libzip-dev
  libcurl4-openssl-dev
  nodejs chromium fonts-wqy-microhei
  clang-16 libclang-rt-16-dev clang-format-16 clang-tidy-16 llvm-16
  libayatana-appindicator3-dev
  xdotool
  xfce4-panel xfconf
  xterm x11-xserver-utils
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "setup: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
