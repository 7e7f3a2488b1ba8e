#!/usr/bin/env bash
# Builds Varnoth and runs it on a fresh copy of the demo game folder, so the demo itself
# never changes. Without a display it runs under Xvfb, saves a screenshot, closes the
# editor and prints where the screenshot is.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/build.sh" --editor
build=${VARNOTH_BUILD:-$here/build}

game=$(mktemp -d "${TMPDIR:-/tmp}/varnoth-demo.XXXXXX")
cp "$here"/examples/demo/players.dat "$here"/examples/demo/player*.bmp "$game"/
echo "Game folder: $game"
cd "$game"

if [ -n "${DISPLAY:-}" ]; then
  exec "$build/app/varnoth"
fi

. "$here/tests/e2e/xsession.sh"
trap xs_cleanup EXIT
xs_start
"$build/app/varnoth" &
app=$!
xs_wait_window Varnoth 20 >/dev/null
sleep 0.5
shot="$game/varnoth-screenshot.png"
import -window root "$shot"
wmctrl -c Varnoth
xs_wait_exit $app 10
echo "Screenshot: $shot"
