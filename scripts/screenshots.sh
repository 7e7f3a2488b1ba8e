#!/usr/bin/env bash
# Regenerates the screenshots in docs/ from the real program on the demo game folder:
# the main window on each page, the picture chooser (also under a dark desktop theme) and
# the folder dialog of the desktop menu. Run it whenever the look changes.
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
# The greyed option (player 1's strength, Direct Attacks) says why, under the pointer.
xdotool mousemove --window "$main" $(option 0)
sleep 1.5
eval "$(xdotool getwindowgeometry --shell "$main")"
import -window root -crop "$((WIDTH + 20))x$((HEIGHT + 50))+$((X - 10))+$((Y - 40))" \
  "$here/docs/main-weakness-why.png"
echo "docs/main-weakness-why.png"
xdotool mousemove --window "$main" 1 1
xs_click "$main" $power_button
shoot Varnoth main-power
xs_click "$main" $change_button
chooser=$(xs_wait_window "Load Picture")
shoot "Load Picture" chooser
# A photo too large to take: the message says its size, the largest taken, and what to do.
# Only its header is real: the size is refused before anything is decoded.
python3 - "$game/photo.bmp" <<'PY'
import struct, sys, zlib
def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
header = struct.pack(">IIBBBBB", 9000, 6000, 8, 2, 0, 0, 0)
open(sys.argv[1], "wb").write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
                              chunk(b"IDAT", zlib.compress(b"")) + chunk(b"IEND", b""))
PY
xs_click "$chooser" $cancel_button
xs_wait_for 10 "the chooser to close" xs_has_no_window "Load Picture"
xs_click "$main" $change_button # the list again, with the photo in it
chooser=$(xs_wait_window "Load Picture")
sleep 0.5
xs_click "$chooser" $first_file
for _ in 1 2 3 4 5 6 7 8; do xdotool key Down; done # 1.bmp … 8.bmp, then photo.bmp
xs_click "$chooser" $load_button
xs_wait_for 10 "the message" sh -c "[ \$(xdotool search --onlyvisible --name '^Load Picture\$' | wc -l) -ge 2 ]"
sleep 0.3
box=$(xdotool search --onlyvisible --name '^Load Picture$' | grep -vx "$chooser" | tail -n 1)
import -frame -window "$box" "$here/docs/chooser-too-large.png"
echo "docs/chooser-too-large.png"
xdotool key Return
rm -f "$game/photo.bmp"
wmctrl -c Varnoth
xs_wait_exit $app 10

# Under a dark desktop theme with a large font of its own (qt6ct's "darker" scheme).
theme=$(mktemp -d)
mkdir -p "$theme/qt6ct"
cat >"$theme/qt6ct/qt6ct.conf" <<'CONF'
[Appearance]
color_scheme_path=/usr/share/qt6ct/colors/darker.conf
custom_palette=true
style=Fusion

[Fonts]
fixed="DejaVu Sans Mono,11,-1,5,400,0,0,0,0,0,0,0,0,0,0,1"
general="DejaVu Sans,11,-1,5,400,0,0,0,0,0,0,0,0,0,0,1"
CONF
(cd "$game" && XDG_CONFIG_HOME=$theme QT_QPA_PLATFORMTHEME=qt6ct exec "$build/app/varnoth") \
  >/dev/null 2>&1 &
app=$!
main=$(xs_wait_window Varnoth)
xdotool windowactivate --sync "$main" 2>/dev/null || true
sleep 0.5
xs_click "$main" $change_button
xs_wait_window "Load Picture" >/dev/null
shoot "Load Picture" chooser-dark
sleep 0.2
import -window root -crop 700x460+162+154 "$here/docs/chooser-dark-over-main.png"
echo "docs/chooser-dark-over-main.png"
wmctrl -c Varnoth
xs_wait_exit $app 10

# The desktop menu's way in: the folder dialog, opening at the game opened last.
(cd "$game" && XDG_CONFIG_HOME=$theme HOME=$game exec "$build/app/varnoth" --ask-for-folder) \
  >/dev/null 2>&1 &
app=$!
xs_wait_window "Open a Game Folder" >/dev/null
shoot "Open a Game Folder" folder-dialog
xdotool key Escape
xs_wait_exit $app 10
rm -rf "$game" "$theme"
