#!/usr/bin/env bash
# Builds Varnoth and runs it on a fresh copy of the demo game folder, so the demo itself
# never changes. Without a display it runs under Xvfb, saves a screenshot, closes the
# editor and prints where the screenshot is.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/build.sh"
build=${VARNOTH_BUILD:-$here/build}

game=$(mktemp -d "${TMPDIR:-/tmp}/varnoth-demo.XXXXXX")
cp "$here"/examples/demo/players.dat "$here"/examples/demo/player*.bmp "$game"/
echo "Game folder: $game"
cd "$game"

if [ -n "${DISPLAY:-}" ]; then
  exec "$build/app/varnoth"
fi

shot="$game/varnoth-screenshot.png"
display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $(jobs -p) 2>/dev/null || true' EXIT
export DISPLAY=$display
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
openbox >/dev/null 2>&1 &
sleep 0.5

"$build/app/varnoth" &
app=$!
for _ in $(seq 100); do
  xdotool search --name '^Varnoth$' >/dev/null 2>&1 && break
  kill -0 $app 2>/dev/null || break
  sleep 0.1
done
sleep 0.5
import -window root "$shot"
wmctrl -c Varnoth 2>/dev/null || true
for _ in $(seq 50); do kill -0 $app 2>/dev/null || break; sleep 0.1; done
kill $app 2>/dev/null || true
wait $app 2>/dev/null || true
echo "Screenshot: $shot"
