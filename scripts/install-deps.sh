#!/usr/bin/env bash
# Installs the Debian packages Varnoth needs, only when one of them is missing. Works as
# root, and through sudo otherwise.
#   install-deps.sh editor   what building and running the editor needs (the demo)
#   install-deps.sh          that, and what the tests need besides
set -euo pipefail

editor=(
  build-essential cmake ninja-build
  qt6-base-dev qt6-base-dev-tools qt6-l10n-tools libgl-dev
  # Drawn or embedded at build time: the icons from their SVG, the dialog font.
  librsvg2-bin fonts-liberation2
  fonts-dejavu-core fontconfig
  # The demo without a display: the editor under Xvfb, and a screenshot of it.
  xvfb xauth openbox wmctrl xdotool imagemagick procps
)
tests=(
  clang-14 libclang-rt-14-dev clang-format git
  x11-utils file dpkg-dev lintian desktop-file-utils appstream man-db qt6ct
  # Games on USB sticks and Windows partitions, through the FUSE drivers desktops use; and
  # the SVG image plugin, to show that a portrait is never given to it.
  exfat-fuse exfatprogs ntfs-3g libqt6svg6
  # A game on a network folder, served by sshd on the loopback address and mounted with
  # sshfs.
  sshfs openssh-server openssh-client
  # The accessibility bus a screen reader listens on, and a client of it.
  at-spi2-core python3-pyatspi dbus-bin dbus-daemon
  # The window-system plugins the package recommends; and a Wayland compositor to run the
  # editor natively under.
  qt6-wayland qt6-qpa-plugins weston
)

case "${1:-all}" in
  editor) packages=("${editor[@]}") ;;
  all) packages=("${editor[@]}" "${tests[@]}") ;;
  *) echo "usage: $0 [editor]" >&2; exit 2 ;;
esac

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
