#!/usr/bin/env bash
# A player opens the Element Editor with the "config" button while sand
# rains across the playfield, picks Sand in the editor, and drags its red
# slider from one end to the other: the sand on the playfield changes
# colour while the slider moves, and keeps falling all the while.
#
# The editor world (tests/e2e/editor_world) puts "config" at x 152..183,
# y 4..35. The editor opens at the top-left corner of the screen, beside
# the centred game window; the places inside it below are those of its
# layout (top row centred, then the notebook tabs, then the Elements page).
source "$(dirname "$0")/lib.sh"

ED_CHOICE="171 16"     # elementChoice, the middle of the top row
ED_NEW_ELEMENT="217 16"  # the "+" beside it
ED_ELEMENTS_TAB="107 51"
ED_RED_Y=126           # the red slider's row; its thumb runs from x 89 to 162
ED_RED_RIGHT=162
ED_RED_LEFT=89

# colours FILE: "COUNT RRGGBB" lines of the playfield's colours.
colours() {
  /usr/bin/convert "$1" -crop 420x420+40+40 +repage -depth 8 -format %c histogram:info:- |
    sed -n 's/^ *\([0-9]*\):.*#\([0-9A-F]\{6\}\).*/\1 \2/p'
}
# count FILE RRGGBB: playfield pixels of exactly that colour.
count() { colours "$1" | awk -v c="$2" '$2 == c {n += $1} END {print n + 0}'; }
# sandlike FILE: playfield pixels that are neither empty (black) nor yellow,
# with full green and no blue: sand whose red has been turned down.
sandlike() {
  colours "$1" | awk '$2 != "000000" && $2 != "FFFF00" && substr($2, 3, 4) == "FF00" {n += $1} END {print n + 0}'
}
playfield_sum() { /usr/bin/convert "$1" -crop 420x420+40+40 +repage rgb:- | md5sum | cut -d' ' -f1; }

copy_world "$SRC/tests/e2e/editor_world"
cp "$SRC/world/font.ttf" "$WORK/world/"
start_game
raining() { shot "$WORK/rain.png"; [ "$(count "$WORK/rain.png" FFFF00)" -gt 100 ]; }
wait_until 10 raining || fail "no yellow sand on the playfield"

# The "config" button.
xdotool mousemove --window "$WIN" 168 20 mousedown 1
sleep 0.15
xdotool mouseup 1
ED=$(wait_window 5 'Element Editor') || fail "no Element Editor window after clicking config"
sleep 0.5

# Sand: one notch of the wheel over the element choice; then its page.
xdotool mousemove --window "$ED" $ED_CHOICE click 5
sleep 0.4
xdotool mousemove --window "$ED" $ED_ELEMENTS_TAB click 1
sleep 0.4

# Drag the red slider from its right end to its left end, slowly.
xdotool mousemove --window "$ED" $ED_RED_RIGHT $ED_RED_Y mousedown 1
sleep 0.2
x=$ED_RED_RIGHT
mid_done=""
while [ "$x" -gt "$ED_RED_LEFT" ]; do
  x=$((x - 6))
  [ "$x" -lt "$ED_RED_LEFT" ] && x=$ED_RED_LEFT
  xdotool mousemove --window "$ED" "$x" $ED_RED_Y
  sleep 0.1
  # Halfway, with the button still held: two looks at the playfield.
  if [ -z "$mid_done" ] && [ "$x" -le $(((ED_RED_RIGHT + ED_RED_LEFT) / 2)) ]; then
    sleep 0.3
    shot "$WORK/mid1.png"
    sleep 0.6
    shot "$WORK/mid2.png"
    mid_done=1
  fi
done
sleep 0.3
shot "$WORK/held.png"
xdotool mouseup 1
sleep 0.5
shot "$WORK/after.png"

# Halfway the sand is no longer yellow but a colour with less red ...
[ "$(count "$WORK/mid1.png" FFFF00)" = "0" ] || fail "sand still yellow halfway through the drag"
[ "$(sandlike "$WORK/mid1.png")" -gt 100 ] || fail "no recoloured sand halfway: $(colours "$WORK/mid1.png" | head -5)"
# ... and still falling: the playfield changed between the two looks.
[ "$(playfield_sum "$WORK/mid1.png")" != "$(playfield_sum "$WORK/mid2.png")" ] ||
  fail "the playfield stood still while the slider was held"
# At the left end the sand is pure green, before and after the release.
[ "$(count "$WORK/held.png" 00FF00)" -gt 100 ] || fail "sand not green at the left end: $(colours "$WORK/held.png" | head -5)"
[ "$(count "$WORK/after.png" FFFF00)" = "0" ] || fail "yellow sand after the drag"
[ "$(count "$WORK/after.png" 00FF00)" -gt 100 ] || fail "no green sand after the drag"
[ "$(playfield_sum "$WORK/held.png")" != "$(playfield_sum "$WORK/after.png")" ] ||
  fail "the playfield stood still after the drag"

# While one of the editor's prompts is open the game stands still; once it
# is cancelled the game goes on.
xdotool mousemove --window "$ED" $ED_NEW_ELEMENT click 1
sleep 1
shot "$WORK/prompt1.png"
sleep 0.8
shot "$WORK/prompt2.png"
[ "$(playfield_sum "$WORK/prompt1.png")" = "$(playfield_sum "$WORK/prompt2.png")" ] ||
  fail "the game went on while a prompt was open"
# The prompt is centred over the editor; keys go to the window under the pointer.
xdotool mousemove --window "$ED" 171 255 key Escape
sleep 0.8
shot "$WORK/resumed.png"
[ "$(playfield_sum "$WORK/prompt2.png")" != "$(playfield_sum "$WORK/resumed.png")" ] ||
  fail "the game did not go on after the prompt was cancelled"

# Its close box hides the editor; "config" shows the same window again.
shown_editor() { shown_window 'Element Editor'; }
hidden() { [ -z "$(shown_editor)" ]; }
shown_again() { [ "$(shown_editor)" = "$ED" ]; }
"$BUILD/xclose" "$ED"
wait_until 5 hidden || fail "editor still shown after closing"
xdotool mousemove --window "$WIN" 168 20 mousedown 1
sleep 0.15
xdotool mouseup 1
wait_until 5 shown_again || fail "config did not show the same editor again"
close_game
[ "$EXIT_CODE" = "0" ] || fail "exit code $EXIT_CODE"
echo "editor recolour test passed"
