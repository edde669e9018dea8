#!/usr/bin/env bash
# Window zoom: "Set windowscale 2" draws the whole window twice as large, a
# click lands on the cell under the pointer, and F11 only steps to a zoom
# whose window fits the screen (1280 x 1024 here: 3 would be 1497 x 1542,
# so from 2 it goes back to 1, and from 1 stays there) with the cells kept.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/screen_lib.sh"

copy_world "$SRC/tests/e2e/paint_world"
cp "$SRC/world/font.ttf" "$WORK/world/"
echo "Set windowscale 2" >>"$WORK/world/config.cfg"
start_game
[ "$(window_size)" = "998x1028" ] || fail "window at scale 2 is $(window_size)"
# The test server's screen is lower than the zoomed window: its top on the
# screen, so every point the test uses can be pointed at.
xdotool windowmove "$WIN" 0 0
sleep 0.3

# The red element, then a click on the real pixel (400, 300): the cell at
# window position (200, 150), a disc around it.
xdotool mousemove --window "$WIN" 940 100 click 1
sleep 0.3
press 400 300
xdotool mousemove --window "$WIN" 40 960
sleep 0.6
shot "$WORK/zoomed.png"
[ "$(pixel "$WORK/zoomed.png" 400 300)" = "srgb(255,0,0)" ] || fail "no paint under the pointer"
[ "$(pixel "$WORK/zoomed.png" 401 301)" = "srgb(255,0,0)" ] || fail "no paint under the pointer"
# The disc (size 18) is centred there: 36 real pixels either way, not 37.
[ "$(pixel "$WORK/zoomed.png" 400 $((300 - 36)))" = "srgb(255,0,0)" ] || fail "disc not centred (top)"
[ "$(pixel "$WORK/zoomed.png" 400 $((300 - 39)))" = "srgb(0,0,0)" ] || fail "disc not centred (above)"
[ "$(pixel "$WORK/zoomed.png" $((400 + 37)) 300)" = "srgb(255,0,0)" ] || fail "disc not centred (right)"
[ "$(pixel "$WORK/zoomed.png" $((400 + 39)) 300)" = "srgb(0,0,0)" ] || fail "disc not centred (beyond)"
red2=$(count_colour "$WORK/zoomed.png" 998x1028+0+0 FF0000)

sized() { [ "$(window_size)" = "$1" ]; }
keys_to "$WIN" 40 960 F11
wait_until 5 sized 499x514 || fail "F11 from 2 gave $(window_size)"
keys_to "$WIN" 40 480 F11
sleep 1
[ "$(window_size)" = "499x514" ] || fail "F11 from 1 gave $(window_size), larger than the screen"
xdotool mousemove --window "$WIN" 20 480
sleep 0.6
shot "$WORK/plain.png"
[ "$(pixel "$WORK/plain.png" 200 150)" = "srgb(255,0,0)" ] || fail "the cells did not stay"
red1=$(count_colour "$WORK/plain.png" 499x514+0+0 FF0000)
# Each cell was four pixels at scale 2.
[ "$red2" -eq $((4 * red1)) ] || fail "scale 2 is not whole pixels: $red2 red pixels for $red1 cells"

close_game
[ "$EXIT_CODE" = "0" ] || fail "exit code $EXIT_CODE"
echo "zoom test passed"
