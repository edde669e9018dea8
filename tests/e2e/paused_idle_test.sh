#!/usr/bin/env bash
# A player pauses after the fastest speed: the paused game leaves the
# processor alone, and what the player does while paused (a letter typed
# with the text tool, a picture loaded at another size) is shown at once,
# not at the next click.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/screen_lib.sh"

# cpu_ticks: the game's processor time so far, in clock ticks.
cpu_ticks() { awk '{print $14 + $15}' "/proc/$GAME_PID/stat"; }

start_paint_world
xdotool mousemove --window "$WIN" 470 50 click 1   # the red element
sleep 0.2
press 300 20   # fast
sleep 0.5
press 190 20   # pause
park
sleep 0.5

hz=$(getconf CLK_TCK)
before=$(cpu_ticks)
sleep 4
after=$(cpu_ticks)
# Under 5 % of one core over four seconds.
[ $(( (after - before) * 100 )) -lt $(( 5 * 4 * hz )) ] ||
  fail "a paused game used $((after - before)) of $((4 * hz)) clock ticks of a core"

# The text tool, still paused: the letter appears without another click.
press 220 475
press 100 350
xdotool mousemove --window "$WIN" 100 350
sleep 0.3
shot "$WORK/cursor.png"
[ "$(count_colour "$WORK/cursor.png" 60x40+90+320 FF0000)" = "0" ] || fail "the click painted"
keys_to "$WIN" 100 350 a
sleep 0.5
shot "$WORK/typed.png"
letters=$(count_colour "$WORK/typed.png" 60x40+90+320 FF0000)
[ "$letters" -gt 10 ] || fail "a letter typed while paused is not shown ($letters red pixels)"

# A picture loaded by colour while paused, smaller than the start-up
# playfield: it goes into the top-left corner of a 420 x 420 playfield, so
# the window keeps every button, and it is shown at once.
mkdir -p "$WORK/pictures"
/usr/bin/convert -size 300x260 xc:black -fill 'rgb(255,0,0)' -draw 'rectangle 20,20,120,120' \
  "BMP3:$WORK/pictures/level.bmp"
press 116 20 3   # load, right button: by colour
dialog=$(wait_window 5 'Load Game') || fail "no load dialog"
xdotool mousemove --window "$dialog" 20 20 windowfocus "$dialog"
sleep 1.5
xdotool type --delay 10 "$WORK/pictures/level.bmp"
sleep 0.8
xdotool key Return
xdotool mousemove --window "$WIN" 20 300
loaded() { shot "$WORK/loaded.png"; [ "$(pixel "$WORK/loaded.png" 100 100)" = "srgb(255,0,0)" ]; }
wait_until 5 loaded
[ "$(window_size)" = "499x514" ] || fail "the window is $(window_size), not the smallest that holds the menu"
[ "$(pixel "$WORK/loaded.png" 100 100)" = "srgb(255,0,0)" ] || fail "the loaded picture is not shown: $(pixel "$WORK/loaded.png" 100 100)"
[ "$(pixel "$WORK/loaded.png" 200 200)" = "srgb(0,0,0)" ] || fail "the loaded picture is not shown at 200,200"
# The pause button at the top, the circle tool below the playfield.
for p in "200 20 200 20" "60 473 60 473"; do
  set -- $p
  [ "$(pixel "$WORK/loaded.png" $1 $2)" = "$(pixel "$WORK/cursor.png" $3 $4)" ] &&
    [ "$(pixel "$WORK/loaded.png" $1 $2)" != "srgb(0,0,0)" ] || fail "the menu is not shown after the load at $1 $2"
done

close_game
[ "$EXIT_CODE" = "0" ] || fail "exit code $EXIT_CODE"
echo "paused idle test passed"
