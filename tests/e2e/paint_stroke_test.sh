#!/usr/bin/env bash
# A player chooses an element with a click, paints a stroke with it, sees
# its name under "Draw:" in the status line, and writes "ab" with the text
# tool.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/screen_lib.sh"

start_paint_world
park
shot "$WORK/before.png"
before_right=$(text_right "$WORK/before.png")

# Choose the red element with a quick left click (released before the game
# looks at the mouse): outlined blue, and the status line now names it (a
# much longer name than "Empty").
xdotool mousemove --window "$WIN" 470 50 click 1
sleep 0.2
park
shot "$WORK/chosen.png"
[ "$(pixel "$WORK/chosen.png" 464 40)" = "srgb(0,0,255)" ] || fail "element outline $(pixel "$WORK/chosen.png" 464 40)"
chosen_right=$(text_right "$WORK/chosen.png")
[ "$chosen_right" -gt $((before_right + 60)) ] ||
  fail "status line did not grow with the element name: $before_right -> $chosen_right"

# A stroke across the playfield paints dabs of the element's colour.
[ "$(count_colour "$WORK/chosen.png" 420x420+40+40 FF0000)" = "0" ] || fail "playfield not empty"
drag 100 200 200 200 300 200
park
shot "$WORK/stroke.png"
for p in "100 200" "115 200" "200 200" "300 200"; do
  [ "$(pixel "$WORK/stroke.png" $p)" = "srgb(255,0,0)" ] || fail "no paint at $p: $(pixel "$WORK/stroke.png" $p)"
done
for p in "100 100" "100 300" "400 200"; do
  [ "$(pixel "$WORK/stroke.png" $p)" = "srgb(0,0,0)" ] || fail "paint at $p"
done
# The frame and menu keep their colours.
[ "$(pixel "$WORK/stroke.png" 39 200)" = "$(pixel "$WORK/before.png" 39 200)" ] || fail "frame changed"

# The text tool: a click places the cursor, typed letters appear at it.
press 220 475
press 100 350
park_text() { xdotool mousemove --window "$WIN" 100 350; sleep 0.3; }
park_text
shot "$WORK/cursor.png"
[ "$(count_colour "$WORK/cursor.png" 60x40+90+320 FF0000)" = "0" ] || fail "the click painted"
keys_to "$WIN" 100 350 a b
sleep 0.3
park
shot "$WORK/typed.png"
letters=$(count_colour "$WORK/typed.png" 60x40+90+320 FF0000)
[ "$letters" -gt 30 ] || fail "typed letters not seen ($letters red pixels)"
# Both letters start at the cursor and sit on its baseline.
[ "$(count_colour "$WORK/typed.png" 10x40+90+320 FF0000)" = "0" ] || fail "letters left of the cursor"
[ "$(count_colour "$WORK/typed.png" 60x10+90+351 FF0000)" = "0" ] || fail "letters below the baseline"
[ "$(count_colour "$WORK/typed.png" 8x40+108+320 FF0000)" -gt 0 ] || fail "no second letter"

close_game
[ "$EXIT_CODE" = "0" ] || fail "exit code $EXIT_CODE"
echo "paint stroke test passed"
