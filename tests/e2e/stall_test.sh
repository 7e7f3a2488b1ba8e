#!/usr/bin/env bash
# Nothing a game folder holds stalls the real program: whatever is where the lock, a
# portrait or a working copy belongs, it answers within 2 s and ends within 1 s of
# SIGTERM; without a display it says so and ends with status 1.
# Usage: stall_test.sh VARNOTH DEMO
set -uo pipefail
varnoth=$(realpath "$1")
demo=$(realpath "$2")
here=$(cd "$(dirname "$0")" && pwd)
. "$here/xsession.sh"
. "$here/checks.sh"
scratch=$(mktemp -d)
holder=""
immutable=""
trap '[ -n "$holder" ] && kill $holder 2>/dev/null; [ -n "$immutable" ] && chattr -i "$immutable"
      xs_cleanup; rm -rf "$scratch"' EXIT

now_ms() { echo $(($(date +%s%N) / 1000000)); }

new_game() {
  game=$(mktemp -d "$scratch/game.XXXXXX")
  cp "$demo"/players.dat "$demo"/player*.bmp "$game"/
}

start() { # start: the editor in $game, its output in $game.log
  (cd "$game" && md5sum players.dat player*.bmp >"$game.sums")
  (cd "$game" && exec "$varnoth") >"$game.log" 2>&1 &
  app=$!
  started=$(now_ms)
}

# Some window of the editor (its own, or a message) is on the screen within 2 s.
answers() {
  xs_wait_for 3 "an answer" xs_has_window Varnoth && [ $(($(now_ms) - started)) -le 2000 ]
}

# SIGTERM to $app ends it within 1 s; $status is then its exit status.
ends_on_sigterm() {
  local t0
  t0=$(now_ms)
  kill -TERM "$app"
  while [ "$(ps -o stat= -p "$app" 2>/dev/null | cut -c1)" ] &&
    [ "$(ps -o stat= -p "$app" | cut -c1)" != Z ]; do
    if [ $(($(now_ms) - t0)) -gt 1000 ]; then
      kill -9 "$app"
      wait "$app" 2>/dev/null
      status=killed
      return 1
    fi
    sleep 0.02
  done
  wait "$app"
  status=$?
}

opened() { [ -e "$game/1.bmp" ]; }
game_unchanged() { (cd "$game" && md5sum --check --quiet "$game.sums"); }
left_clean() { # no working copy and no lock left
  for n in 1 2 3 4 5 6 7 8; do [ ! -e "$game/$n.bmp" ] || return 1; done
  [ ! -e "$game/.varnoth.lock" ]
}

xs_start || exit 1

# 1. Whatever is planted where the lock belongs.
for plant in pipe "link to /dev/zero" folder empty "another host's"; do
  new_game
  case $plant in
  pipe) mkfifo "$game/.varnoth.lock" ;;
  "link to /dev/zero") ln -s /dev/zero "$game/.varnoth.lock" ;;
  folder) mkdir -p "$game/.varnoth.lock/inside" ;;
  empty) : >"$game/.varnoth.lock" ;;
  "another host's") printf '4242\nfaraway\n' >"$game/.varnoth.lock" ;;
  esac
  start
  check "a lock file that is $plant: an answer within 2 s" answers
  sleep 0.3 # the start-up has finished, or its message is up
  case $plant in
  empty | "another host's")
    check "a lock file that is $plant: the game opens" opened
    check "a lock file that is $plant: SIGTERM ends it within 1 s" ends_on_sigterm
    check "a lock file that is $plant: nothing left behind" left_clean
    ;;
  *)
    check "a lock file that is $plant: the game is refused" test ! -e "$game/1.bmp"
    check "a lock file that is $plant: SIGTERM ends it within 1 s" ends_on_sigterm
    check "a lock file that is $plant: left as it was" test -e "$game/.varnoth.lock" -o -L "$game/.varnoth.lock"
    ;;
  esac
  check "a lock file that is $plant: no game file changed" game_unchanged
done

# 2. A lock held by a running editor: the second answers, and ends without the first's lock.
new_game
start
check "the first editor opens" answers
holder=$app
sleep 0.3
start
two_windows() { [ "$(xdotool search --onlyvisible --name '^Varnoth$' | wc -l)" -ge 2 ]; }
xs_wait_for 3 "the second answer" two_windows
check "a game open in another editor: an answer within 2 s" test $(($(now_ms) - started)) -le 2000
check "the second editor ends within 1 s of SIGTERM" ends_on_sigterm
check "the first editor keeps its lock" test -e "$game/.varnoth.lock"
app=$holder
holder=""
check "the first editor ends within 1 s of SIGTERM" ends_on_sigterm
check "and leaves nothing behind" left_clean
check "no game file changed" game_unchanged

# 3. A portrait that is a drawing of 4,000 large shapes.
new_game
awk 'BEGIN {
  print "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"4000\" height=\"4000\">"
  for (i = 0; i < 4000; i++)
    printf "<circle cx=\"%d\" cy=\"%d\" r=\"2000\" fill=\"rgb(%d,%d,90)\" fill-opacity=\"0.5\"/>\n", i % 4000, i % 3700, i % 256, (i * 7) % 256
  print "</svg>" }' >"$game/player1.bmp"
start
check "a portrait that is a heavy drawing: the window within 2 s" answers
check "a portrait that is a heavy drawing: SIGTERM ends it within 1 s" ends_on_sigterm
check "a portrait that is a heavy drawing: nothing left behind" left_clean
check "a portrait that is a heavy drawing: no game file changed" game_unchanged

# 4. SIGTERM when a working copy cannot be deleted (immutable: not even root may delete
#    it): said on standard error, and the end.
new_game
start
check "the editor opens" answers
sleep 0.3
if chattr +i "$game/4.bmp" 2>/dev/null; then
  immutable="$game/4.bmp"
  check "an undeletable working copy: SIGTERM ends it within 1 s" ends_on_sigterm
  check "an undeletable working copy: the end is normal (status $status)" test "$status" = 0
  check "an undeletable working copy: said on standard error" grep -q "4.bmp: could not be deleted" "$game.log"
  check "an undeletable working copy: the others are gone" test ! -e "$game/3.bmp" -a ! -e "$game/.varnoth.lock"
  check "an undeletable working copy: no game file changed" game_unchanged
  chattr -i "$immutable"
  immutable=""
else
  echo "skipped: an undeletable working copy (this file system has no immutable files)"
  kill -TERM $app; wait $app 2>/dev/null
fi

# 5. No display at all, and one that cannot be reached.
new_game
(cd "$game" && exec env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$varnoth") >"$game.out" 2>"$game.err"
status=$?
check "no display: status 1 (was $status)" test $status = 1
check "no display: said in plain words" grep -qx "varnoth: no display to show the editor on (DISPLAY or WAYLAND_DISPLAY is not set)" "$game.err"
check "no display: nothing touched" test ! -e "$game/1.bmp" -a ! -e "$game/.varnoth.lock"
(cd "$game" && exec env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM DISPLAY=:4711 "$varnoth") >"$game.out" 2>"$game.err"
status=$?
check "an unreachable display: status 1 (was $status)" test $status = 1
check "an unreachable display: said in plain words" grep -q "^varnoth: no display to show the editor on" "$game.err"

checks_done
