#!/usr/bin/env bash
# The editor on a real Wayland compositor, as today's desktops run it: weston with its
# headless back-end and desktop shell, started and ended here in a private runtime folder,
# and the toolkit's Wayland plugin (qt6-wayland). The editor starts natively (the window
# system it reports), the compositor shows its main window with its title and size,
# "Change" pressed over the accessibility bus opens the chooser, and SIGTERM ends it
# cleanly. No position is read: Wayland lets no program place its windows, so the
# compositor puts them where it likes. Without the plugin, the message names it and the
# package that brings it.
# Usage: wayland_test.sh VARNOTH DEMO (inside dbus-run-session; exit 77 to skip)
set -uo pipefail
varnoth=$(realpath "$1")
demo=$(realpath "$2")
here=$(cd "$(dirname "$0")" && pwd)
launcher=/usr/libexec/at-spi-bus-launcher
plugins=$(qtpaths6 --query QT_INSTALL_PLUGINS 2>/dev/null)
if ! command -v weston >/dev/null || ! command -v weston-debug >/dev/null; then
  echo "skipped: the Wayland compositor weston is not installed"
  exit 77
fi
if [ ! -e "$plugins/platforms/libqwayland-generic.so" ]; then
  echo "skipped: the toolkit's Wayland plugin (qt6-wayland) is not installed"
  exit 77
fi
if [ ! -x "$launcher" ] || ! env -u PYTHONPATH /usr/bin/python3 -c 'import pyatspi' 2>/dev/null; then
  echo "skipped: AT-SPI (at-spi2-core, python3-pyatspi) is not installed"
  exit 77
fi
. "$here/xsession.sh" # waits, and the end of what is started here
. "$here/checks.sh"
scratch=$(mktemp -d)
trap 'xs_cleanup; rm -rf "$scratch"' EXIT

new_game() {
  game=$(mktemp -d "$scratch/game.XXXXXX")
  cp "$demo"/players.dat "$demo"/player*.bmp "$game"/
}

# A Wayland session and nothing else: no X display to fall back to, no platform forced.
xs_runtime=$(mktemp -d) # private, as a desktop session has; xs_cleanup removes it
chmod 700 "$xs_runtime"
export XDG_RUNTIME_DIR=$xs_runtime XDG_SESSION_TYPE=wayland WAYLAND_DISPLAY=varnoth-test
unset DISPLAY QT_QPA_PLATFORM QT_QPA_PLATFORMTHEME
# --debug lets weston-debug read the scene graph; --use-pixman gives the screen pixels.
weston --no-config --backend=headless-backend.so --use-pixman --debug --idle-time=0 \
  --width=1024 --height=768 --socket="$WAYLAND_DISPLAY" >"$scratch/weston.log" 2>&1 &
xs_pids+=($!)
xs_wait_for 10 "weston" test -S "$XDG_RUNTIME_DIR/$WAYLAND_DISPLAY" ||
  { cat "$scratch/weston.log" >&2; exit 1; }

# wl_window TITLE: "WIDTHxHEIGHT PID" of the top-level window of that title and the editor's
# desktop id, as the compositor's scene graph has it. The size is that of its opaque part,
# the client area: the toolkit's title bar and border around it are not opaque.
wl_window() {
  weston-debug scene-graph 2>/dev/null | awk -v want="top-level window '$1' of org.varnoth.varnoth," '
    /^\t*View [0-9]+ / { found = 0 } # each view has its own lines
    /role xdg_toplevel/ && index($0, want) {
      match($0, /PID [0-9]+/)
      pid = substr($0, RSTART + 4, RLENGTH - 4)
      found = 1
      next
    }
    found && /\[opaque: / {
      gsub(/[^-0-9]+/, " ") # "(x1, y1) -> (x2, y2)": x1 y1 - x2 y2
      print ($4 - $1) "x" ($5 - $2), pid
      exit
    }'
}
wl_has_window() { [ -n "$(wl_window "$1")" ]; }

# 1. The editor on Wayland, from start to SIGTERM.
"$launcher" --launch-immediately >/dev/null 2>&1 &
xs_pids+=($!)
new_game
# The toolkit's own messages marked, to tell them from the start-up trace.
(cd "$game" && QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 VARNOTH_STARTUP_TRACE=1 \
  QT_MESSAGE_PATTERN='toolkit: %{if-category}%{category}: %{endif}%{message}' \
  exec "$varnoth") >"$game.out" 2>"$game.err" &
app=$!
xs_pids+=($app)
xs_wait_for 10 "the first paint" grep -q '^window system: ' "$game.err"
check "the editor runs natively on Wayland" grep -qx 'window system: wayland' "$game.err"
xs_wait_for 5 "the main window" wl_has_window Varnoth
check "the compositor shows the main window, 578 by 297 (was $(wl_window Varnoth))" \
  test "$(wl_window Varnoth)" = "578x297 $app"

tree=$(env -u PYTHONPATH /usr/bin/python3 "$here/atspi_tree.py" --press Change)
check "Change, pressed over the accessibility bus, opens the chooser" \
  grep -qxF "  dialog: Load Picture" <<<"$tree"
xs_wait_for 5 "the chooser" wl_has_window "Load Picture"
check "the compositor shows the chooser, 424 by 219 (was $(wl_window "Load Picture"))" \
  test "$(wl_window "Load Picture")" = "424x219 $app"
check "the working copies are made" test -e "$game/1.bmp" -a -e "$game/.varnoth.lock"

kill -TERM $app
xs_wait_exit $app 10
check "SIGTERM ends the editor normally (status $xs_status)" test "$xs_status" = 0
check "no working copy is left" no_working_copies
check "the lock is gone" test ! -e "$game/.varnoth.lock"
check "players.dat is as it was" cmp -s "$demo/players.dat" "$game/players.dat"
check "the toolkit warned of nothing" test -z "$(grep '^toolkit: ' "$game.err")"
grep '^toolkit: ' "$game.err" >&2

# 2. Without the plugin, in a Wayland session with no X and when asked for by name: a copy
# of the program whose qt.conf points the toolkit at a plugin folder without Wayland.
bare=$scratch/bare
mkdir -p "$bare/bin" "$bare/plugins/platforms"
for plugin in "$plugins"/platforms/*.so; do
  case $plugin in *wayland*) ;; *) ln -s "$plugin" "$bare/plugins/platforms/" ;; esac
done
cp "$varnoth" "$bare/bin/varnoth"
printf '[Paths]\nPlugins=%s\n' "$bare/plugins" >"$bare/bin/qt.conf"
said="varnoth: no display to show the editor on (the toolkit's window-system plugin \"wayland\" is missing: install the package qt6-wayland)"
while IFS='|' read -r what platform; do
  new_game
  (cd "$game" && exec env -u QT_PLUGIN_PATH -u QT_QPA_PLATFORM_PLUGIN_PATH \
    ${platform:+QT_QPA_PLATFORM=$platform} "$bare/bin/varnoth") >"$game.out" 2>"$game.err"
  status=$?
  check "$what: status 1 (was $status)" test $status = 1
  check "$what: the plugin and its package named" grep -qxF "$said" "$game.err"
  check "$what: nothing touched" test ! -e "$game/1.bmp" -a ! -e "$game/.varnoth.lock"
done <<'EOF'
a Wayland session without the plugin|
the plugin asked for by name|wayland
EOF

checks_done
