#!/usr/bin/env bash
# A player pauses after the fastest speed: the paused game leaves the
# processor alone, and what the player does while paused (a letter typed
# with the text tool) is shown at once, not at the next click.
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

close_game
[ "$EXIT_CODE" = "0" ] || fail "exit code $EXIT_CODE"
echo "paused idle test passed"
