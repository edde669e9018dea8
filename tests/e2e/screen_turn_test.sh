#!/usr/bin/env bash
# With the game paused, "turnright" turns the playfield a quarter clockwise,
# and four turns give back exactly the picture the player started with.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/screen_lib.sh"

start_paint_world
press 470 50
# An L of paint: a horizontal stroke and a dab above its left end.
drag 100 200 200 200 300 200
drag 100 100
press 200 20   # pause
park
shot "$WORK/start.png"
start_sum=$(playfield_sum "$WORK/start.png")

press 420 20   # turnright
park
shot "$WORK/one.png"
[ "$(playfield_sum "$WORK/one.png")" != "$start_sum" ] || fail "one turn changed nothing"
# The dab at window (100, 100) turns to (399, 100); the stroke's row 200
# becomes column 299 (its dab at x 200 lands at (299, 200)).
[ "$(pixel "$WORK/one.png" 399 100)" = "srgb(255,0,0)" ] || fail "dab not turned clockwise"
[ "$(pixel "$WORK/one.png" 100 100)" = "srgb(0,0,0)" ] || fail "dab left behind"
[ "$(pixel "$WORK/one.png" 299 200)" = "srgb(255,0,0)" ] || fail "stroke not turned"

press 420 20
press 420 20
press 420 20
park
shot "$WORK/four.png"
[ "$(playfield_sum "$WORK/four.png")" = "$start_sum" ] || fail "four turns did not restore the playfield"

close_game
[ "$EXIT_CODE" = "0" ] || fail "exit code $EXIT_CODE"
echo "turn test passed"
