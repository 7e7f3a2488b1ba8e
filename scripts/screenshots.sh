#!/usr/bin/env bash
# Regenerates the screenshots in docs/ from the real program on the demo game folder:
# the main window on each page and the picture chooser. Run it whenever the look changes.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/build.sh"
build=${VARNOTH_BUILD:-$here/build}
. "$here/tests/e2e/xsession.sh"
. "$here/tests/e2e/places.sh"
trap xs_cleanup EXIT

game=$(mktemp -d)
cp "$here"/examples/demo/players.dat "$here"/examples/demo/player*.bmp "$game"/
mkdir -p "$here/docs"
xs_start
(cd "$game" && exec "$build/app/varnoth") >/dev/null 2>&1 &
app=$!
main=$(xs_wait_window Varnoth)
xdotool windowactivate --sync "$main" 2>/dev/null || true
sleep 0.5

shoot() { # shoot WINDOW NAME
  sleep 0.3
  import -frame -window "$(xdotool search --onlyvisible --name "^$1\$" | tail -n 1)" \
    "$here/docs/$2.png"
  echo "docs/$2.png"
}
xs_click "$main" $(player_button 1) # player 1, a strength and a disabled weakness to show
shoot Varnoth main-strength
xs_click "$main" $weakness_button
shoot Varnoth main-weakness
xs_click "$main" $power_button
shoot Varnoth main-power
xs_click "$main" $change_button
xs_wait_window "Load Picture" >/dev/null
shoot "Load Picture" chooser
wmctrl -c Varnoth
xs_wait_exit $app 10
rm -rf "$game"
