#!/usr/bin/env bash
# Installs the Debian packages Strandkeep builds and tests with, when any is missing.
set -euo pipefail
packages=(cmake ninja-build g++ pkg-config libsqlite3-dev libgtest-dev libgmock-dev libbenchmark-dev
          util-linux rsync time
          # A drive as users plug it in, for the copy tests: exFAT on a loop device through FUSE.
          exfat-fuse exfatprogs
          # The windows: Qt 6 Widgets and Network, Qt Test, the SVG module with its image and
          # icon plugins (libqt6svg6), and the platform plugins (xcb for a desktop, offscreen for tests).
          qt6-base-dev qt6-svg-dev libqt6svg6 qt6-qpa-plugins libgl-dev
          # The manual's renderer (build time): rcc for the big payload resources, a font to set it in.
          qt6-base-dev-tools fonts-dejavu-core
          # The notification tests start a private session bus of their own.
          dbus-daemon)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing: ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then sudo=(); else sudo=(sudo); fi
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
