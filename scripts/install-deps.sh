#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Varnoth need,
# only when one of them is missing. Works as root, and through sudo otherwise.
set -euo pipefail

packages=(
  build-essential cmake ninja-build clang-14 libclang-rt-14-dev clang-format git
  qt6-base-dev qt6-base-dev-tools qt6-l10n-tools libgl-dev
  fonts-dejavu-core fonts-liberation2 fontconfig
  xvfb xauth xdotool imagemagick x11-utils openbox wmctrl
  librsvg2-bin file dpkg-dev lintian desktop-file-utils appstream man-db qt6ct
  # Tests only: games on USB sticks and Windows partitions, through the FUSE drivers
  # desktops use; and the SVG image plugin, to show that a portrait is never given to it.
  exfat-fuse exfatprogs ntfs-3g libqt6svg6
  # Tests only: a game on a network folder, served by sshd on the loopback address and
  # mounted with sshfs.
  sshfs openssh-server openssh-client
  # Tests only: the accessibility bus a screen reader listens on, and a client of it.
  at-spi2-core python3-pyatspi dbus-bin dbus-daemon
  # The window-system plugins the package recommends; and, for tests only, a Wayland
  # compositor to run the editor natively under.
  qt6-wayland qt6-qpa-plugins weston
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q '^install ok installed$'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then sudo=(); else sudo=(sudo); fi
echo "Installing: ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
