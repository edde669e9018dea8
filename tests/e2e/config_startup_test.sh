#!/usr/bin/env bash
# A configuration that cannot be read ends the start-up: a message box
# titled "Moraplex", no game window, and exit code 1; a die-to element that
# does not exist ends it with exit code 13.
source "$(dirname "$0")/lib.sh"

# run_failing CONFIG EXPECTED-CODE WHAT [INCLUDED]: starts the game on CONFIG
# (INCLUDED, if given, as more.cfg beside it), waits for the message box,
# closes it with Return and checks the exit code.
run_failing() {
  local config="$1" expected="$2" what="$3"
  copy_world
  printf '%s' "$config" >"$WORK/world/config.cfg"
  [ $# -ge 4 ] && printf '%s' "$4" >"$WORK/world/more.cfg"
  (cd "$WORK/world" && exec "$GAME") >"$WORK/game.log" 2>&1 &
  GAME_PID=$!
  local msg=""
  for _ in $(seq 1 100); do
    msg=$(xdotool search --onlyvisible --name '^Moraplex$' 2>/dev/null | head -1)
    [ -n "$msg" ] && break
    kill -0 "$GAME_PID" 2>/dev/null || fail "$what: the game ended without a message box"
    sleep 0.1
  done
  [ -n "$msg" ] || fail "$what: no message box"
  xdotool search --name 'Moraplex v0.99b' >/dev/null 2>&1 && fail "$what: game window opened"
  # The box may not take keys the moment it is found: press Return until
  # the game has ended (it ends as soon as the box is closed).
  for _ in $(seq 1 30); do
    kill -0 "$GAME_PID" 2>/dev/null || break
    keys_to "$msg" 10 10 Return 2>/dev/null || true
    sleep 0.3
  done
  wait_game
  [ "$EXIT_CODE" = "$expected" ] || fail "$what: exit code $EXIT_CODE, expected $expected"
}

run_failing $'Element None Empty 0 0 0 0 0 0 1 0 Empty 0 Text Empty\nFoo\n' 1 "unknown keyword"
run_failing $'// nothing but a comment\n' 1 "no elements"
run_failing $'Element None Empty 0 0 0 0 0 0 1 0 Empty 0 Text Empty\nElement None Sand 1 1 1 1 0 1 1 0 Dust 1 Text Sand\n' \
  13 "die-to element that does not exist"

# A die-to name inside an included file ends the start-up the same way.
run_failing $'Element None Empty 0 0 0 0 0 0 1 0 Empty 0 Text Empty\nInclude more.cfg\nSet speed 5\n' \
  13 "die-to element in an included file" $'Element None Sand 1 1 1 1 0 1 1 0 Dust 1 Text Sand\n'
echo "config startup test passed"
