#!/usr/bin/env bash
# What a screen reader hears over AT-SPI: the main window a frame, the chooser a dialog,
# the drive list "Drive" with the drives as its choices, folders by their plain names, an
# empty portrait why it is empty.
# Usage: accessibility_test.sh VARNOTH DEMO (inside dbus-run-session; exit 77 to skip)
set -uo pipefail
varnoth=$(realpath "$1")
demo=$(realpath "$2")
here=$(cd "$(dirname "$0")" && pwd)
launcher=/usr/libexec/at-spi-bus-launcher
if [ ! -x "$launcher" ] || ! env -u PYTHONPATH /usr/bin/python3 -c 'import pyatspi' 2>/dev/null; then
  echo "skipped: AT-SPI (at-spi2-core, python3-pyatspi) is not installed"
  exit 77
fi
. "$here/xsession.sh"
. "$here/places.sh"
. "$here/checks.sh"
game=$(mktemp -d)
trap 'xs_cleanup; rm -rf "$game"' EXIT
cp "$demo"/players.dat "$demo"/player*.bmp "$game"/
mkdir "$game/  spaced folder"
printf 'a note, not a picture' >"$game/player1.bmp" # the portrait shown first, empty

xs_start || exit 1
"$launcher" --launch-immediately >/dev/null 2>&1 &
xs_pids+=($!)
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
(cd "$game" && exec "$varnoth") >/dev/null 2>&1 &
app=$!
xs_pids+=($app)
main=$(xs_wait_window Varnoth) || exit 1
xs_click "$main" $change_button
xs_wait_window "Load Picture" >/dev/null || exit 1
sleep 0.5
tree=$(env -u PYTHONPATH /usr/bin/python3 "$here/atspi_tree.py")

has() { grep -qxF -- "$1" <<<"$tree"; }
check "the main window is a frame" has "  frame: Varnoth"
check "the chooser is a dialog" has "  dialog: Load Picture"
check "the player buttons have names" has "    push button: Player 3"
check "an empty portrait is still an image" has "      image: Portrait"
check "... and says why" has "        (description: player1.bmp is not shown: it is not a picture)"
check "the drive list is called Drive" has "    combo box: Drive"
check "the drive list offers the drives" has "        list item: /"
check "the folder list names the game folder plainly" has "      list item: $(basename "$game")"
check "a folder's own spaces are its name's" has "      list item:   spaced folder"
check "no folder is named with its indentation" \
  test -z "$(grep -E '^      list item:  +[^ ]' <<<"$tree" | grep -v 'spaced folder')"
checks_done || { echo "$tree"; exit 1; }
