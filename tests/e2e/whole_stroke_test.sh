#!/usr/bin/env bash
# The shipped world joins a plain drag into a whole stroke: a quick drag
# across the playfield leaves one unbroken band of sand, not beads, while a
# click afterwards still paints a single dab that does not join on to the
# end of the drag.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/screen_lib.sh"

copy_world
# Paused, so that the sand stays where it was painted; everything else is
# the shipped world's (sand on the left button, a brush of radius 18).
echo "Set speed 0" >>"$WORK/world/settings"
start_game
park
shot "$WORK/before.png"
sand="srgb(222,196,130)"
[ "$(count_colour "$WORK/before.png" 420x420+40+40 DEC482)" = "0" ] || fail "playfield not empty"

# One jump of the pointer from x 80 to x 380: the game sees two samples 300
# pixels apart, far more than the brush is wide.
xdotool mousemove --window "$WIN" 80 200 mousedown 1
sleep 0.3
xdotool mousemove --window "$WIN" 380 200
sleep 0.3
xdotool mouseup 1
sleep 0.2
# A click far from the end of the drag.
press 100 380
park
shot "$WORK/after.png"
for x in $(seq 80 20 380); do
  [ "$(pixel "$WORK/after.png" "$x" 200)" = "$sand" ] || fail "gap in the stroke at x $x: $(pixel "$WORK/after.png" "$x" 200)"
done
[ "$(pixel "$WORK/after.png" 100 380)" = "$sand" ] || fail "the click painted no dab"
# Halfway between the end of the drag and the click: nothing.
[ "$(pixel "$WORK/after.png" 240 290)" = "srgb(0,0,0)" ] || fail "the click joined on to the drag"

close_game
[ "$EXIT_CODE" = "0" ] || fail "exit code $EXIT_CODE"
echo "whole stroke test passed"
