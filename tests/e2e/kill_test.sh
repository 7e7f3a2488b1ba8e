#!/usr/bin/env bash
# Kills the real program with SIGKILL at a random instant of a save, again and again, with
# eight 4000 by 4000 portraits, starts it again on what is left, and checks after each that
# the game as a set is wholly old or wholly new.
#   kill_test.sh VARNOTH DEMO TRIALS
set -uo pipefail
varnoth=$(realpath "$1")
demo=$(realpath "$2")
trials=${3:-3}
here=$(cd "$(dirname "$0")" && pwd)
. "$here/xsession.sh"
. "$here/places.sh"
sets=$(mktemp -d)
trap 'xs_cleanup; rm -rf "$sets" "${game:-}"' EXIT

# The old state: the demo roster with LF line ends (the editor writes CR LF, so the saved
# roster differs) and one set of portraits; the new state: other portraits put into the
# working copies, as the chooser would.
mkdir "$sets/old" "$sets/new"
convert=/usr/bin/convert # ImageMagick's own, whatever else is first on the PATH
[ -x "$convert" ] || convert=convert
tr -d '\r' <"$demo/players.dat" >"$sets/old/players.dat"
cp "$demo/players.dat" "$sets/new/players.dat"
for n in 1 2 3 4 5 6 7 8; do
  "$convert" -size 4000x4000 "gradient:rgb($((n * 30)),20,90)-rgb(10,$((n * 25)),200)" \
    -type TrueColor "BMP3:$sets/old/player$n.bmp"
  "$convert" -size 4000x4000 "gradient:rgb(200,$((n * 20)),10)-rgb(20,90,$((n * 30)))" \
    -type TrueColor "BMP3:$sets/new/player$n.bmp"
done

xs_start || exit 1

# One file is whole if it is exactly the old or exactly the new one.
judge() {
  local verdict=old file
  for file in players.dat player1.bmp player2.bmp player3.bmp player4.bmp player5.bmp \
    player6.bmp player7.bmp player8.bmp; do
    if cmp -s "$game/$file" "$sets/old/$file"; then
      [ $verdict = new ] && verdict=mixed
    elif cmp -s "$game/$file" "$sets/new/$file"; then
      [ $verdict = old ] && [ "$file" != players.dat ] && verdict=mixed
      [ "$file" = players.dat ] && verdict=new
    else
      echo "torn:$file"
      return
    fi
  done
  echo $verdict
}

start_game() {
  game=$(mktemp -d)
  cp "$sets/old/"* "$game/"
  (cd "$game" && exec "$varnoth") >/dev/null 2>&1 &
  app=$!
  main=$(xs_wait_window Varnoth 30) || return 1
  xdotool windowactivate --sync "$main" 2>/dev/null || true
  for n in 1 2 3 4 5 6 7 8; do cp "$sets/new/player$n.bmp" "$game/$n.bmp"; done
}

# How long a whole save takes here, to spread the kills over it.
start_game || exit 1
t0=$(date +%s%N)
xs_click "$main" $save_button
xs_wait_window Saved 60 >/dev/null
save_ms=$((($(date +%s%N) - t0) / 1000000))
kill -9 $app; wait $app 2>/dev/null
rm -rf "$game"
echo "a save takes about $save_ms ms"

declare -A outcomes=()
broken=0
for trial in $(seq "$trials"); do
  start_game || { broken=$((broken + 1)); continue; }
  xdotool mousemove --window "$main" $save_button click 1
  sleep "$(awk -v r=$RANDOM -v ms=$save_ms 'BEGIN { printf "%.3f", r / 32767 * ms / 1000 }')"
  kill -9 $app
  wait $app 2>/dev/null

  # A fresh start on what is left (it finishes a save the kill cut short), and a clean close.
  # The new pictures were put where the working copies are by this test, not by the editor,
  # so they are the user's to the editor: moved away first, as a user would.
  rm -f "$game"/[1-8].bmp
  (cd "$game" && exec "$varnoth") >/dev/null 2>&1 &
  app=$!
  if ! main=$(xs_wait_window Varnoth 30); then
    broken=$((broken + 1)); echo "trial $trial: no fresh start" >&2
  fi
  wmctrl -c Varnoth
  xs_wait_exit $app 30
  if [ "$xs_status" != 0 ] || ls -A "$game" | grep -q -E '^([1-8]\.bmp|\..*)$'; then
    broken=$((broken + 1)); echo "trial $trial: the fresh start did not end cleanly" >&2
  fi
  verdict=$(judge)
  outcomes[$verdict]=$((${outcomes[$verdict]:-0} + 1))
  case $verdict in torn:* | mixed) broken=$((broken + 1)); echo "trial $trial: $verdict" >&2 ;; esac
  rm -rf "$game"
done

for verdict in "${!outcomes[@]}"; do echo "$verdict: ${outcomes[$verdict]}"; done
echo "$((trials - broken)) passed, $broken failed"
[ $broken -eq 0 ]
