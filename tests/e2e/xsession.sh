# Sourced by the end-to-end tests and the screenshot script: a private X display with a
# window manager, and helpers to drive the real program as a user does. Every wait has a
# limit; everything started here is stopped on exit.

xs_pids=()
xs_runtime=""

xs_cleanup() {
  xdotool keyup Return Escape alt 2>/dev/null || true
  for pid in "${xs_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  [ -n "$xs_runtime" ] && rm -rf "$xs_runtime"
}

# Starts Xvfb on a free display, and openbox so that windows get focus and close requests.
xs_start() {
  local fifo
  fifo=$(mktemp -u)
  mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
  xs_pids+=($!)
  local number
  read -r -t 10 number <"$fifo" || { echo "Xvfb did not start" >&2; rm -f "$fifo"; return 1; }
  rm -f "$fifo"
  export DISPLAY=":$number"
  # X and nothing else: the toolkit prefers a Wayland display it is given, and the windows
  # would open on a desktop's compositor, where nothing here can see or click them.
  unset QT_QPA_PLATFORM WAYLAND_DISPLAY XDG_SESSION_TYPE
  if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
    xs_runtime=$(mktemp -d) # private, as a desktop session has
    export XDG_RUNTIME_DIR=$xs_runtime
  fi
  openbox >/dev/null 2>&1 &
  xs_pids+=($!)
  xs_wait_for 10 "openbox" wmctrl -m
}

# xs_wait_for SECONDS WHAT COMMAND...: runs COMMAND until it succeeds.
xs_wait_for() {
  local seconds=$1 what=$2
  shift 2
  local end=$((SECONDS + seconds))
  until "$@" >/dev/null 2>&1; do
    if [ $SECONDS -ge $end ]; then
      echo "timed out after ${seconds}s waiting for $what" >&2
      return 1
    fi
    sleep 0.1
  done
}

# The visible window whose title is exactly TITLE.
xs_window() {
  xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | tail -n 1
}

xs_has_window() { [ -n "$(xs_window "$1")" ]; }
xs_has_no_window() { [ -z "$(xs_window "$1")" ]; }

xs_wait_window() {
  xs_wait_for "${2:-10}" "the window \"$1\"" xs_has_window "$1" || return 1
  xs_window "$1"
}

# xs_click WINDOW X Y: a left click at X,Y of the window's client area.
xs_click() {
  xdotool mousemove --window "$1" "$2" "$3" click 1
  sleep 0.15
}

# xs_type WINDOW TEXT: types into the focused control of the window.
xs_type() {
  xdotool windowactivate --sync "$1" 2>/dev/null || true
  xdotool type --delay 20 "$2"
  sleep 0.1
}

# xs_key WINDOW KEY...: presses keys in the window, once it has the focus.
xs_key() {
  local window=$1
  shift
  xdotool windowactivate --sync "$window" 2>/dev/null || true
  xdotool key --clearmodifiers "$@"
  sleep 0.15
}

# xs_wait_exit PID SECONDS: waits for the program to end and sets xs_status to its exit
# status ("timeout" if it had to be killed). Not in a subshell: only the parent can wait.
xs_wait_exit() {
  local pid=$1 end=$((SECONDS + ${2:-10}))
  while kill -0 "$pid" 2>/dev/null && [ "$(ps -o stat= -p "$pid" | cut -c1)" != Z ]; do
    if [ $SECONDS -ge $end ]; then
      kill -9 "$pid" 2>/dev/null
      wait "$pid" 2>/dev/null
      xs_status=timeout
      return
    fi
    sleep 0.1
  done
  xs_status=0
  wait "$pid" || xs_status=$?
}

# xs_above A B: window A is stacked above window B, as the window manager says.
xs_above() {
  local id n=0 a=0 b=0
  # Bottom first.
  for id in $(xprop -root _NET_CLIENT_LIST_STACKING | sed 's/.*# //; s/,//g'); do
    n=$((n + 1))
    [ $((id)) -eq "$1" ] && a=$n
    [ $((id)) -eq "$2" ] && b=$n
  done
  [ $a -gt 0 ] && [ $b -gt 0 ] && [ $a -gt $b ]
}

# xs_owner_of WINDOW: the window it names as its owner (WM_TRANSIENT_FOR), if any.
xs_owner_of() {
  xprop -id "$1" WM_TRANSIENT_FOR 2>/dev/null | grep -o '0x[0-9a-f]*'
}
