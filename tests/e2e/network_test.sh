#!/usr/bin/env bash
# A game on a network folder, reached from two computers: sshd on the loopback address
# serves one share, and two sshfs mounts of it, each with its own connection to the server,
# stand for two computers. The second computer's editor runs under a host name of its own
# and installation identity (a UTS and a mount namespace), as another machine's would. The
# real program, under Xvfb.
# Usage: network_test.sh VARNOTH DEMO
set -uo pipefail
varnoth=$(realpath "$1")
demo=$(realpath "$2")
here=$(cd "$(dirname "$0")" && pwd)
. "$here/xsession.sh"
. "$here/checks.sh"
. "$here/places.sh"

skip() {
  echo "SKIP: $*"
  exit 77
}
[ "$(id -u)" -eq 0 ] || skip "a second computer's host name (unshare --uts) needs root"
[ -c /dev/fuse ] || skip "no FUSE (/dev/fuse) for sshfs"
command -v sshfs >/dev/null && [ -x /usr/sbin/sshd ] || skip "sshfs or sshd is not installed"

lab=$(mktemp -d)
apps=()
cleanup() {
  for pid in "${apps[@]}"; do kill -9 "$pid" 2>/dev/null; done
  xs_cleanup
  for mount in "$lab/one" "$lab/two"; do fusermount -u -z "$mount" 2>/dev/null; done
  [ -f "$lab/sshd.pid" ] && kill "$(cat "$lab/sshd.pid")" 2>/dev/null
  rm -rf "$lab"
}
trap cleanup EXIT

# The server: its own keys and configuration, on a free port of 127.0.0.1 only.
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
ssh-keygen -q -t ed25519 -N '' -f "$lab/host_key"
ssh-keygen -q -t ed25519 -N '' -f "$lab/user_key"
cp "$lab/user_key.pub" "$lab/authorized_keys"
cat >"$lab/sshd_config" <<EOF
ListenAddress 127.0.0.1
Port $port
HostKey $lab/host_key
AuthorizedKeysFile $lab/authorized_keys
PasswordAuthentication no
KbdInteractiveAuthentication no
PermitRootLogin prohibit-password
StrictModes no
UsePAM no
PidFile $lab/sshd.pid
Subsystem sftp internal-sftp
EOF
mkdir -p /run/sshd "$lab/share/game" "$lab/one" "$lab/two"
echo 7e5b0c1d9a3f48e6b2c4d6f8a0b1c3e5 >"$lab/other-machine-id"
cp "$demo"/players.dat "$demo"/player*.bmp "$lab/share/game/"
/usr/sbin/sshd -f "$lab/sshd_config" -E "$lab/sshd.log" || skip "sshd did not start"
for mount in one two; do
  sshfs -p "$port" -o IdentityFile="$lab/user_key" -o StrictHostKeyChecking=no \
    -o UserKnownHostsFile=/dev/null -o BatchMode=yes \
    "$(id -un)@127.0.0.1:$lab/share" "$lab/$mount" || skip "sshfs could not mount the share"
done
share=$lab/share/game
xs_start || exit 1

sums() { (cd "$share" && md5sum players.dat player*.bmp) 2>/dev/null; }
everything() { (cd "$share" && md5sum -- * .varnoth.lock) 2>/dev/null; }
lock_says() { grep -qx "$1" "$share/.varnoth.lock" 2>/dev/null; }

# start NAME MOUNT [HOST]: an editor on the game through that mount; with HOST, on a
# computer of that name and an installation of its own.
start() {
  local name=$1 mount=$2 host=${3:-}
  if [ -n "$host" ]; then
    unshare --uts --mount --propagation private sh -c \
      'hostname "$1"; mount --bind "$2" /etc/machine-id; shift 2; exec "$@"' - \
      "$host" "$lab/other-machine-id" "$varnoth" "$lab/$mount/game" >"$lab/$name.log" 2>&1 &
  else
    "$varnoth" "$lab/$mount/game" >"$lab/$name.log" 2>&1 &
  fi
  eval "$name=$!"
  apps+=($!)
}
window_of() { xdotool search --onlyvisible --pid "$1" 2>/dev/null | tail -n 1; }
has_window() { [ -n "$(window_of "$1")" ]; }
says() { grep -q "$2" "$lab/$1.log"; }
# answer PID KEYS...: keys to the box the editor shows
answer() {
  local pid=$1
  shift
  xs_wait_for 10 "a box of $pid" has_window "$pid" || return 1
  xs_key "$(window_of "$pid")" "$@"
}
ended() { ! kill -0 "$1" 2>/dev/null || [ "$(ps -o stat= -p "$1" | cut -c1)" = Z ]; }

me=$(hostname)
before=$(sums)

# A opens the game through the first mount.
start a one
xs_wait_for 15 "editor A" has_window "$a"
check "A holds the lock, naming this computer" lock_says "host=$me"
with_a=$(everything)

# The same computer through another mount of the share, which keeps file locks of its own
# (a second user's): refused, naming A's process.
start b two
xs_wait_for 10 "B's message" says b "already open in another Varnoth (process $a on $me)"
check "a second editor of this computer is refused, naming A" says b "process $a on $me"
answer "$b" Return
xs_wait_for 5 "B's end" ended "$b"
check "... and changes nothing" test "$(everything)" = "$with_a"

# Another computer: refused, naming the computer, the user and since when; Cancel.
start b two other-computer
xs_wait_for 10 "B's question" says b "open in Varnoth on another computer, $me (user $(id -un)), since"
check "another computer is told who holds the game" says b "another computer, $me (user $(id -un))"
answer "$b" Escape
xs_wait_for 5 "B's end" ended "$b"
check "... and nothing changes unless the user says so" test "$(everything)" = "$with_a"

# Another computer opens it anyway while A still runs.
start b two other-computer
xs_wait_for 10 "B's question" says b "open in Varnoth on another computer"
answer "$b" alt+o
xs_wait_for 15 "B's lock" lock_says "host=other-computer"
xs_wait_for 15 "B's working copies" test -e "$share/8.bmp"
sleep 1
with_b=$(everything)

# A loads a picture through its chooser: nothing is written, and A says so.
main=$(window_of "$a")
xdotool windowactivate --sync "$main" # B's window is over it
xs_click "$main" $change_button
chooser=$(xs_wait_window "Load Picture")
xs_type "$chooser" "player6"
xs_click "$chooser" $load_button
two_choosers() { [ "$(xdotool search --onlyvisible --name '^Load Picture$' | wc -l)" -ge 2 ]; }
xs_wait_for 10 "A's message over its chooser" two_choosers
check "a Load after the game was taken over says so" two_choosers
check "... and writes nothing" test "$(everything)" = "$with_b"
xs_key "$(xs_window "Load Picture")" Return
xs_wait_for 5 "A's chooser to close" xs_has_no_window "Load Picture"

# A saves: nothing changes, and A says so.
xs_key "$(window_of "$a")" ctrl+s
xs_wait_for 10 "A's message" xs_has_window "Not saved"
check "a save after the game was taken over changes nothing" test "$(everything)" = "$with_b"
xs_key "$(xs_window "Not saved")" Return

# A ends: B's working copies and lock stay, and a third editor is still refused.
kill -TERM "$a"
xs_wait_for 5 "A's end" ended "$a"
check "A's end says who holds the game now" says a "held by Varnoth on other-computer"
check "A's end leaves B's working copies and lock" test "$(everything)" = "$with_b"
start c one
xs_wait_for 10 "C's question" says c "open in Varnoth on another computer, other-computer"
check "a third editor is not let in silently" says c "other-computer"
answer "$c" Escape
xs_wait_for 5 "C's end" ended "$c"

# B's computer goes away without closing; this one opens the game anyway.
kill -9 "$b"
start c one
xs_wait_for 10 "C's question" says c "other-computer"
answer "$c" alt+o
xs_wait_for 15 "C's lock" lock_says "host=$me"
check "opened anyway, the lock is this computer's" lock_says "pid=$c"
xs_wait_for 15 "C's working copies" test -e "$share/8.bmp"
sleep 1
kill -TERM "$c"
xs_wait_for 5 "C's end" ended "$c"
check "C's close removes its working copies and lock" \
  test ! -e "$share/.varnoth.lock" -a ! -e "$share/1.bmp"
check "the game files never changed" test "$(sums)" = "$before"

# An editor of this computer killed: its lock costs the next one nothing.
start a one
xs_wait_for 15 "editor A" has_window "$a"
kill -9 "$a"
start b two
xs_wait_for 15 "editor B" has_window "$b"
check "a dead editor's lock of this computer is taken over at once" lock_says "pid=$b"
xs_wait_for 10 "B's working copies" test -e "$share/8.bmp"
sleep 1
check "... and its working copies too: the game opens" bash -c "! grep -q 'cannot open' '$lab/b.log'"
kill -TERM "$b"
xs_wait_for 5 "B's end" ended "$b"

# Another computer closes the game and this one starts at once, while its mount still
# lists the lock removed: no lock is there, and the game opens.
start b two other-computer
xs_wait_for 15 "editor B" has_window "$b"
xs_wait_for 10 "B's lock" lock_says "host=other-computer"
stat "$lab/one/game/.varnoth.lock" >/dev/null # seen through this computer's mount
kill -TERM "$b"
xs_wait_for 5 "B's end" ended "$b"
start a one
xs_wait_for 15 "editor A" has_window "$a"
check "a lock another computer removed a moment ago is no lock" lock_says "pid=$a"
kill -TERM "$a"
xs_wait_for 5 "A's end" ended "$a"

# The server stops answering (its processes stopped): during a save, and at the start. The
# editor answers, shows what it waits for, and a SIGTERM ends it within a second; once the
# server goes on, the next start finds the game wholly as it was or wholly saved.
server_processes() {
  local listener
  listener=$(cat "$lab/sshd.pid")
  pgrep -P "$listener"
  for child in $(pgrep -P "$listener"); do pgrep -P "$child"; done
}
stop_server() { server_processes | xargs -r kill -STOP; }
go_on_server() { server_processes | xargs -r kill -CONT; }
ends_within_a_second() { # PID: SIGTERM, then ended within 1 s
  local t0=$SECONDS
  kill -TERM "$1"
  for _ in $(seq 20); do
    ended "$1" && return 0
    sleep 0.05
  done
  return 1
}
progress_window() { # PID: a second window of the editor (the wait's box)
  [ "$(xdotool search --onlyvisible --pid "$1" 2>/dev/null | wc -l)" -ge 2 ] ||
    [ -n "$(xdotool search --onlyvisible --pid "$1" --name '^Varnoth$' 2>/dev/null)" ]
}
old_roster=$(md5sum <"$share/players.dat")
start a one
xs_wait_for 15 "editor A" has_window "$a"
main=$(window_of "$a")
xs_click "$main" 72 69 # the name box
xs_key "$main" ctrl+a
xs_type "$main" "Held up"
stop_server
xs_key "$main" ctrl+s
sleep 1.5
check "a save on a server that stopped: the window still answers" \
  xdotool getwindowname "$main"
check "... and shows what it waits for" progress_window "$a"
check "... and a SIGTERM ends it within a second" ends_within_a_second "$a"
go_on_server
sleep 1
start b one
xs_wait_for 15 "editor B" has_window "$b"
kill -TERM "$b"
xs_wait_for 5 "B's end" ended "$b"
new_roster=$(md5sum <"$share/players.dat")
check "the next start finds players.dat wholly old or wholly saved" \
  bash -c "[ '$new_roster' = '$old_roster' ] || grep -q 'Held up' '$share/players.dat'"
check "and no hidden leftover of the save stays" \
  bash -c "! ls -A '$share' | grep -q '^\\..*varnoth-.*\\.tmp$'"

stop_server
start c one
sleep 2
check "a start on a server that stopped shows what it waits for" progress_window "$c"
check "... and a SIGTERM ends it within a second" ends_within_a_second "$c"
go_on_server

checks_done
