#!/usr/bin/env bash
# End-to-end: opening a game as users do, with the real program in a real X session: the
# command line (also with no display at all), a folder given from elsewhere, the folder
# dialog of the desktop menu, and how the desktop sees the windows.
# Usage: open_game_test.sh VARNOTH DEMO DESKTOP_ENTRY
set -uo pipefail
varnoth=$(realpath "$1")
demo=$(realpath "$2")
entry=$(realpath "$3")
here=$(cd "$(dirname "$0")" && pwd)
. "$here/xsession.sh"
. "$here/places.sh"
. "$here/checks.sh"
scratch=$(mktemp -d)
trap 'xs_cleanup; rm -rf "$scratch"' EXIT
# Settings and the home folder of this test alone.
export XDG_CONFIG_HOME=$scratch/config HOME=$scratch/home
mkdir -p "$HOME"

new_game() { # new_game NAME: a copy of the demo under scratch, its path in $game
  game=$scratch/$1
  mkdir -p "$game"
  cp "$demo"/players.dat "$demo"/player*.bmp "$game"/
}

# 1. Help, version and a refusal: no window, not even a display.
out=$(env -u DISPLAY -u QT_QPA_PLATFORM "$varnoth" --help 2>"$scratch/err")
status=$?
check "--help ends with status 0 without a display (was $status)" test $status = 0
check "--help shows the usage" grep -q '^Usage: varnoth \[options\] \[GAME_FOLDER\]$' <<<"$out"
check "--help writes nothing on standard error" test ! -s "$scratch/err"
out=$(env -u DISPLAY -u QT_QPA_PLATFORM "$varnoth" --version)
check "--version shows the version ($out)" grep -qx 'Varnoth [0-9]*\.[0-9]*\.[0-9]*' <<<"$out"
out=$(env -u DISPLAY -u QT_QPA_PLATFORM "$varnoth" --bogus 2>&1 >/dev/null)
status=$?
check "an unknown option ends with status 2 (was $status)" test $status = 2
check "and is named on standard error" grep -q "Unknown option 'bogus'" <<<"$out"

xs_start || exit 1
start=$SECONDS

# 2. A folder given from elsewhere, relative to where the editor is started.
new_game "war one"
mkdir -p "$scratch/elsewhere"
(cd "$scratch/elsewhere" && exec "$varnoth" "../war one") >"$scratch/2.log" 2>&1 &
app=$!
main=$(xs_wait_window Varnoth)
check "the editor opens on a folder given as ../war one" test -n "$main"
check "its working copies are in the game folder" test -e "$game/1.bmp"
check "its lock too" test -e "$game/.varnoth.lock"
check "nothing is made where it was started" test -z "$(ls -A "$scratch/elsewhere")"
has_icon() { xprop -id "$main" _NET_WM_ICON | grep -q 'Icon (16 x 16)'; }
xs_wait_for 3 "the window's icon" has_icon
check "the window has the program's icon" has_icon
check "the window names its program" \
  bash -c "xprop -id $main WM_CLASS | grep -q '\"varnoth\", \"Varnoth\"'"
xs_click "$main" $(player_button 2)
xs_click "$main" $change_button
chooser=$(xs_wait_window "Load Picture")
check "the chooser opens" test -n "$chooser"
check "the chooser names no owner" test -z "$(xs_owner_of "$chooser")"
xs_click "$main" $(player_button 1) # the main window, where the chooser leaves it free
xs_wait_for 3 "the main window to come up" xs_above "$main" "$chooser"
check "a click on the main window brings it above the chooser" xs_above "$main" "$chooser"
# "Change" always ends with the chooser shown, normal and active, wherever it was.
chooser_up() {
  ! xprop -id "$chooser" _NET_WM_STATE | grep -q _NET_WM_STATE_HIDDEN &&
    [ "$(xdotool getactivewindow)" = "$chooser" ] && xs_above "$chooser" "$main"
}
for where in "behind the main window" "minimised"; do
  [ "$where" = minimised ] && xdotool windowminimize --sync "$chooser"
  xs_click "$main" $change_button
  xs_wait_for 3 "the chooser to come up" chooser_up
  check "Change brings up the chooser $where" chooser_up
done
xs_type "$chooser" "player6"
xs_click "$chooser" $load_button
xs_wait_for 5 "the chooser to close" xs_has_no_window "Load Picture"
# The click went to the main window (the chooser is modeless): the picture is player 1's.
check "a picture from the game folder goes to the player clicked meanwhile" \
  cmp -s "$game/player6.bmp" "$game/1.bmp"
check "and not to the player shown when the chooser opened" cmp -s "$game/player2.bmp" "$game/2.bmp"
wmctrl -c Varnoth
xs_wait_exit $app 10
check "the editor ends normally (status $xs_status)" test "$xs_status" = 0
check "no working copy is left" no_working_copies
check "the game is remembered as the last one" \
  grep -qx "lastGame=$game" "$XDG_CONFIG_HOME/Varnoth/Varnoth.conf"

# 3. A folder that is not there: a message naming it in full, status 1.
(cd "$scratch" && exec "$varnoth" "lost game") >"$scratch/3.log" 2>&1 &
app=$!
box=$(xs_wait_window Varnoth)
check "a message box says the folder is not there" test -n "$box"
check "the same words are on standard error" grep -q "There is no such folder" "$scratch/3.log"
check "the box has the program's icon" bash -c "xprop -id $box _NET_WM_ICON | grep -q 'Icon (16 x 16)'"
xs_key "$box" Return
xs_wait_exit $app 10
check "the program ends with status 1 (was $xs_status)" test "$xs_status" = 1
check "and makes no folder" test ! -e "$scratch/lost game"

# A logout while a start-up message is shown ends the program at once, as a logout does.
(cd "$scratch" && exec "$varnoth" "lost game") >"$scratch/3b.log" 2>&1 &
app=$!
xs_wait_window Varnoth >/dev/null
kill -TERM $app
xs_wait_exit $app 2
check "a logout during a start-up message ends it normally (status $xs_status)" \
  test "$xs_status" = 0

# 4. The desktop menu: its entry asks for the folder, opening at the last game.
exec_line=$(sed -n 's/^Exec=//p' "$entry")
menu_command() { # menu_command [FOLDER]: the entry's command, as a launcher runs it
  local words=()
  for word in $exec_line; do
    case $word in
      %f) [ $# -gt 0 ] && words+=("$1") ;;
      varnoth) words+=("$varnoth") ;;
      *) words+=("$word") ;;
    esac
  done
  (cd "$HOME" && exec "${words[@]}") >"$scratch/menu.log" 2>&1 &
  app=$!
}
new_game "war two"
mkdir -p "$scratch/not a game"
menu_command
dialog=$(xs_wait_window "Open a Game Folder")
check "the menu entry asks for the game folder" test -n "$dialog"
check "while no editor window is open" xs_has_no_window Varnoth
xs_key "$dialog" ctrl+a
xs_type "$dialog" "$scratch/not a game"
xs_key "$dialog" Return
box=$(xs_wait_window Varnoth)
check "a folder without a game is reported" test -n "$box"
xs_key "$box" Return
dialog=$(xs_wait_window "Open a Game Folder")
check "and the folder is asked for again" test -n "$dialog"
check "with nothing made in the folder that was not a game" test -z "$(ls -A "$scratch/not a game")"
xs_key "$dialog" ctrl+a
xs_type "$dialog" "$game"
xs_key "$dialog" Return
main=$(xs_wait_window Varnoth)
check "the chosen game opens" test -n "$main"
check "its working copies are there" test -e "$game/1.bmp"
wmctrl -c Varnoth
xs_wait_exit $app 10
check "the editor ends normally (status $xs_status)" test "$xs_status" = 0
check "the chosen game is now the last one" \
  grep -qx "lastGame=$game" "$XDG_CONFIG_HOME/Varnoth/Varnoth.conf"

menu_command
dialog=$(xs_wait_window "Open a Game Folder")
xs_key "$dialog" Escape
xs_wait_exit $app 10
check "Cancel ends quietly (status $xs_status)" test "$xs_status" = 0
check "with no window left" xs_has_no_window Varnoth
check "and nothing on standard error" bash -c "! grep -qv '^QStandardPaths' '$scratch/menu.log'"

menu_command
xs_wait_window "Open a Game Folder" >/dev/null
kill -TERM $app
xs_wait_exit $app 10
check "a logout while the folder dialog is open ends it normally (status $xs_status)" \
  test "$xs_status" = 0

# 5. A folder from a file manager opens directly, without the dialog.
new_game "war three"
menu_command "$game"
main=$(xs_wait_window Varnoth)
check "a folder handed over by a file manager opens at once" test -n "$main"
check "without asking" xs_has_no_window "Open a Game Folder"
# No key closes the window: it would not ask about unsaved changes.
xs_key "$main" ctrl+q
xs_key "$main" ctrl+w
sleep 0.3
check "Ctrl+Q and Ctrl+W leave the window open" xs_has_window Varnoth
wmctrl -c Varnoth
xs_wait_exit $app 10
check "the editor ends normally (status $xs_status)" test "$xs_status" = 0

# A game's own file handed over ("Open With" on players.dat) opens its game.
menu_command "$game/players.dat"
main=$(xs_wait_window Varnoth)
check "players.dat handed over opens its game" test -n "$main"
check "its working copies are in the game folder" test -e "$game/1.bmp"
wmctrl -c Varnoth
xs_wait_exit $app 10
check "the editor ends normally (status $xs_status)" test "$xs_status" = 0

echo "opening games took $((SECONDS - start)) s"
checks_done
