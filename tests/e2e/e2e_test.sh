#!/usr/bin/env bash
# End-to-end tests: the real program in a real X session, driven from outside with the
# mouse and the keyboard, judged by the files it leaves. Usage: e2e_test.sh VARNOTH DEMO
set -uo pipefail
varnoth=$(realpath "$1")
demo=$(realpath "$2")
here=$(cd "$(dirname "$0")" && pwd)
. "$here/xsession.sh"
. "$here/places.sh"
. "$here/checks.sh"
scratch=$(mktemp -d)
trap 'xs_cleanup; rm -rf "$scratch"' EXIT

new_game() {
  game=$(mktemp -d "$scratch/game.XXXXXX")
  cp "$demo"/players.dat "$demo"/player*.bmp "$game"/
}

start_editor() {
  (cd "$game" && exec "$varnoth") >"$game.log" 2>&1 &
  app=$!
  main=$(xs_wait_window Varnoth) || return 1
  xdotool windowactivate --sync "$main" 2>/dev/null || true
  sleep 0.2
}

xs_start || exit 1
start=$SECONDS

# 1. The typical road: player 3, a new name, Weakness "Air Units", save, close.
new_game
expected=$scratch/expected.dat
awk 'BEGIN { RS = "\r\n"; ORS = "\r\n" }
     NR == 13 { print "Captain Three"; next }
     NR == 16 { print "3"; next }
     { print }' "$game/players.dat" >"$expected"
start_editor
xs_click "$main" $(player_button 3)
xs_click "$main" $name_box
xs_key "$main" ctrl+a
xs_type "$main" "Captain Three"
xs_click "$main" $weakness_button
xs_click "$main" $(option 3)
xs_click "$main" $save_button
saved=$(xs_wait_window Saved)
check "the Saved message appears" test -n "$saved"
xs_key "$saved" Return
wmctrl -c Varnoth
xs_wait_exit $app 10
check "the editor ends normally (status $xs_status)" test "$xs_status" = 0
check "players.dat holds the new name and weakness, byte for byte" cmp -s "$expected" "$game/players.dat"
check "no working copy is left" no_working_copies
for n in 1 2 3 4 5 6 7 8; do
  check "player$n.bmp is unchanged" cmp -s "$demo/player$n.bmp" "$game/player$n.bmp"
done

# 2. A new picture through the chooser becomes the portrait on save.
new_game
start_editor
xs_click "$main" $(player_button 2)
xs_click "$main" $change_button
chooser=$(xs_wait_window "Load Picture")
check "the chooser opens" test -n "$chooser"
xs_key "$chooser" alt+F4 # the desktop's close: a Cancel
xs_wait_for 5 "the chooser to close on Alt+F4" xs_has_no_window "Load Picture"
check "Alt+F4 closes the chooser" xs_has_no_window "Load Picture"
check "and leaves the editor open" xs_has_window Varnoth
check "and the working copy as it was" cmp -s "$game/player2.bmp" "$game/2.bmp"
xs_click "$main" $change_button
chooser=$(xs_wait_window "Load Picture")
xs_type "$chooser" "player6" # the file list selects as you type
xs_click "$chooser" $load_button
xs_wait_for 5 "the chooser to close" xs_has_no_window "Load Picture"
check "2.bmp holds the chosen picture" cmp -s "$game/player6.bmp" "$game/2.bmp"
check "player2.bmp waits for the save" cmp -s "$demo/player2.bmp" "$game/player2.bmp"
# With the chooser open over the player buttons, a click on the main window brings them
# above it: another player is picked there, and the chooser's Load is for that player.
xs_click "$main" $change_button
chooser=$(xs_wait_window "Load Picture")
check "the chooser names no owner" test -z "$(xs_owner_of "$chooser")"
check "the chooser opens above the main window" xs_above "$chooser" "$main"
xs_click "$main" $name_box
xs_wait_for 3 "the main window to come up" xs_above "$main" "$chooser"
check "a click on the main window brings it above the chooser" xs_above "$main" "$chooser"
xs_click "$main" $(player_button 3)
xs_type "$chooser" "player7"
xs_click "$chooser" $load_button
xs_wait_for 5 "the chooser to close" xs_has_no_window "Load Picture"
check "3.bmp holds the picture chosen after the switch" cmp -s "$game/player7.bmp" "$game/3.bmp"
check "2.bmp still holds the first one" cmp -s "$game/player6.bmp" "$game/2.bmp"
xs_click "$main" $save_button
saved=$(xs_wait_window Saved)
xs_key "$saved" Return
wmctrl -c Varnoth
xs_wait_exit $app 10
check "the editor ends normally (status $xs_status)" test "$xs_status" = 0
check "player2.bmp is the chosen picture after the save" cmp -s "$game/player6.bmp" "$game/player2.bmp"
check "player3.bmp is the picture chosen for player 3" cmp -s "$game/player7.bmp" "$game/player3.bmp"
check "players.dat is unchanged" cmp -s "$demo/players.dat" "$game/players.dat"
check "no working copy is left" no_working_copies

# 3. No players.dat: a message, then the program ends with a failure status.
new_game
rm "$game/players.dat"
(cd "$game" && exec "$varnoth") >"$game.log" 2>&1 &
app=$!
box=$(xs_wait_window Varnoth)
check "a message box appears" test -n "$box"
check "the program waits for the user" kill -0 $app
xs_key "$box" Return
xs_wait_exit $app 10
check "the program ends with status 1 (was $xs_status)" test "$xs_status" = 1
check "no working copy is made" no_working_copies
check "the portraits are untouched" cmp -s "$demo/player1.bmp" "$game/player1.bmp"

# 4. A second editor on an open game: refused, with nothing of the first's touched.
two_varnoth_windows() { [ "$(xdotool search --onlyvisible --name '^Varnoth$' | wc -l)" -ge 2 ]; }
new_game
start_editor
xs_click "$main" $(player_button 2) # a picture loaded for player 2
xs_click "$main" $change_button
chooser=$(xs_wait_window "Load Picture")
xs_type "$chooser" "player6"
xs_click "$chooser" $load_button
xs_wait_for 5 "the chooser to close" xs_has_no_window "Load Picture"
before=$(cd "$game" && md5sum [1-8].bmp)
(cd "$game" && exec "$varnoth") >"$game.second.log" 2>&1 &
second=$!
xs_wait_for 10 "the second editor's message" two_varnoth_windows
box=$(xdotool search --onlyvisible --name '^Varnoth$' | grep -v "^$main\$" | tail -n 1)
check "the second editor says the game is open" test -n "$box"
xs_key "$box" Return
xs_wait_exit $second 10
check "the second editor ends with status 1 (was $xs_status)" test "$xs_status" = 1
check "the first's working copies are untouched" test "$before" = "$(cd "$game" && md5sum [1-8].bmp)"
xs_click "$main" $save_button
saved=$(xs_wait_window Saved)
check "the first still saves" test -n "$saved"
xs_key "$saved" Return
check "with the picture loaded before the second start" cmp -s "$game/player6.bmp" "$game/player2.bmp"
wmctrl -c Varnoth
xs_wait_exit $app 10
check "the first ends normally (status $xs_status)" test "$xs_status" = 0
check "no working copy is left" no_working_copies
check "the lock is released" test ! -e "$game/.varnoth.lock"

# 5. A lock left by a killed editor is taken over.
new_game
start_editor
kill -9 $app
wait $app 2>/dev/null
check "a killed editor leaves its lock" test -e "$game/.varnoth.lock"
start_editor
check "a new editor opens the game all the same" test -n "$main"
wmctrl -c Varnoth
xs_wait_exit $app 10
check "and ends normally (status $xs_status)" test "$xs_status" = 0
check "no working copy is left" no_working_copies

# 6. Ended from outside (a logout, a closed terminal, Ctrl+C): as a close of the window,
#    also with the chooser open.
for signal in TERM HUP INT; do
  new_game
  start_editor
  xs_click "$main" $change_button
  xs_wait_window "Load Picture" >/dev/null
  kill -$signal $app
  xs_wait_exit $app 10
  check "SIG$signal ends the editor normally (status $xs_status)" test "$xs_status" = 0
  check "SIG$signal leaves no working copy" no_working_copies
  check "SIG$signal leaves no lock" test ! -e "$game/.varnoth.lock"
  check "SIG$signal leaves players.dat as it was" cmp -s "$demo/players.dat" "$game/players.dat"
done

# 7. Nothing unsaved is lost: a close, a logout's SIGTERM and a kill each leave the work in a
#    draft, in a drafts folder of this test's own; the next start offers it, Restore puts it
#    back, and a save writes exactly what was typed and picked.
export XDG_STATE_HOME=$scratch/state
restore_offered() { # restore_offered: the offer is there; Restore is pressed
  local box
  box=$(xs_wait_window "Unsaved changes") || return 1
  xs_key "$box" alt+r
  sleep 0.3
}
for ending in close TERM KILL; do
  new_game
  expected=$scratch/expected.dat
  awk 'BEGIN { RS = "\r\n"; ORS = "\r\n" }
       NR == 13 { print "Kept Three"; next }
       { print }' "$game/players.dat" >"$expected"
  start_editor
  xs_click "$main" $(player_button 3)
  xs_click "$main" $name_box
  xs_key "$main" ctrl+a
  xs_type "$main" "Kept Three"
  xs_click "$main" $change_button
  chooser=$(xs_wait_window "Load Picture")
  xs_type "$chooser" "player6"
  xs_click "$chooser" $load_button
  xs_wait_for 5 "the chooser to close" xs_has_no_window "Load Picture"
  case $ending in
    close) wmctrl -c Varnoth ;;
    TERM) kill -TERM $app ;;
    KILL) sleep 1.5; kill -KILL $app ;; # the draft is kept within about a second
  esac
  xs_wait_exit $app 10
  check "$ending: players.dat is as it was" cmp -s "$demo/players.dat" "$game/players.dat"
  check "$ending: a draft is kept" test -n "$(ls "$XDG_STATE_HOME/varnoth/" 2>/dev/null)"
  start_editor
  if restore_offered; then
    check "$ending: the draft is offered" true
  else
    check "$ending: the draft is offered" false
  fi
  xs_click "$main" $save_button
  saved=$(xs_wait_window Saved)
  xs_key "$saved" Return
  check "$ending: Restore and a save write the name typed" cmp -s "$expected" "$game/players.dat"
  check "$ending: ... and the picture picked" cmp -s "$game/player6.bmp" "$game/player3.bmp"
  wmctrl -c Varnoth
  xs_wait_exit $app 10
  check "$ending: the save took the draft away" test -z "$(ls "$XDG_STATE_HOME/varnoth/" 2>/dev/null)"
done
unset XDG_STATE_HOME

echo "end-to-end tests took $((SECONDS - start)) s"
checks_done
