# Sourced by the end-to-end tests: checks that count and go on rather than stop, and what
# they judge a game folder by.

passed=0
failed=0

check() { # check DESCRIPTION COMMAND...
  local what=$1
  shift
  if "$@"; then passed=$((passed + 1)); else failed=$((failed + 1)); echo "FAIL: $what" >&2; fi
}

# The summary line, and the test's status.
checks_done() {
  echo "$passed passed, $failed failed"
  [ $failed -eq 0 ]
}

# No working copy (1.bmp to 8.bmp) is left in the game folder $game.
no_working_copies() {
  for n in 1 2 3 4 5 6 7 8; do [ ! -e "$game/$n.bmp" ] || return 1; done
}
