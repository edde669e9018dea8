#!/usr/bin/env bash
# The game starts on the shipped world with a 499 x 514 window and its
# caption, and closing the window ends it with exit code 0.
source "$(dirname "$0")/lib.sh"

copy_world
start_game
[ "$(window_size)" = "499x514" ] || fail "window size $(window_size), expected 499x514"
xdotool getwindowname "$WIN" | grep -qx 'Moraplex v0.99b (Beta 7) by Quillon' || fail "caption"
close_game
[ "$EXIT_CODE" = "0" ] || fail "exit code $EXIT_CODE after closing"

# Without font.ttf: one message and exit code 1, no game window.
copy_world
rm "$WORK/world/font.ttf"
(cd "$WORK/world" && exec "$GAME") >"$WORK/nofont.log" 2>&1 &
GAME_PID=$!
msg=$(wait_window 10 'Moraplex') || fail "no message box without font.ttf"
xdotool search --name 'Moraplex v0.99b' >/dev/null 2>&1 && fail "game window opened without font"
# The box may not take keys the moment it is found (slowly under the
# sanitizers): press Return until the game has ended.
for _ in $(seq 1 30); do
  kill -0 "$GAME_PID" 2>/dev/null || break
  keys_to "$msg" 10 10 Return 2>/dev/null || true
  sleep 0.3
done
wait_game
[ "$EXIT_CODE" = "1" ] || fail "exit code $EXIT_CODE without font, expected 1"
echo "startup test passed"
