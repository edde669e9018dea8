#!/usr/bin/env bash
# The player's tools in the real window: undo and redo of a stroke, the
# eyedropper, painting only into empty cells, the magnifier, pause and the
# single step. The world is the paint world (see screen_lib.sh) whose
# "Blue" falls.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/screen_lib.sh"

start_tools_world
same() { [ "$(playfield_sum "$1")" = "$(playfield_sum "$2")" ]; }

# --- Undo and redo: a stroke, Ctrl+Z, Ctrl+Y ---------------------------------
press 470 50  # the red element on the left button
park
shot "$WORK/before.png"
drag 100 200 200 200 300 200
park
shot "$WORK/stroke.png"
[ "$(pixel "$WORK/stroke.png" 200 200)" = "srgb(255,0,0)" ] || fail "the stroke painted nothing"
key ctrl+z
park
shot "$WORK/undone.png"
same "$WORK/undone.png" "$WORK/before.png" || fail "Ctrl+Z did not give the playfield back"
key ctrl+y
park
shot "$WORK/redone.png"
same "$WORK/redone.png" "$WORK/stroke.png" || fail "Ctrl+Y did not redo the stroke"
key ctrl+z
key ctrl+shift+z
park
shot "$WORK/redone2.png"
same "$WORK/redone2.png" "$WORK/stroke.png" || fail "Ctrl+Shift+Z did not redo the stroke"

# --- Eyedropper: E over the red stroke after choosing Blue --------------------
press 470 84  # Blue on the left button
park
shot "$WORK/blue.png"
[ "$(pixel "$WORK/blue.png" 464 74)" = "srgb(0,0,255)" ] || fail "Blue not chosen"
blue_right=$(text_right "$WORK/blue.png")
keys_to "$WIN" 200 200 e
sleep 0.4
park
shot "$WORK/picked.png"
[ "$(pixel "$WORK/picked.png" 464 40)" = "srgb(0,0,255)" ] || fail "E did not choose the red element's button"
picked_right=$(text_right "$WORK/picked.png")
[ "$picked_right" -gt $((blue_right + 60)) ] || fail "\"Draw:\" does not name the red element ($blue_right -> $picked_right)"

# --- Paint only into empty: Blue across the red stroke --------------------------
press 470 84
key i
park
shot "$WORK/mode.png"
mode_right=$(text_right "$WORK/mode.png")
[ "$mode_right" -gt $((blue_right + 60)) ] || fail "the mode is not shown ($blue_right -> $mode_right)"
key space  # paused: Blue stays where it is painted
red_before=$(count_colour "$WORK/mode.png" 420x420+40+40 FF0000)
drag 200 170 200 230
park
shot "$WORK/into_empty.png"
red_after=$(count_colour "$WORK/into_empty.png" 420x420+40+40 FF0000)
[ "$red_after" = "$red_before" ] || fail "painting into empty changed red cells ($red_before -> $red_after)"
[ "$(pixel "$WORK/into_empty.png" 200 170)" = "srgb(0,0,255)" ] || fail "no Blue in the empty cells"
[ "$(pixel "$WORK/into_empty.png" 200 200)" = "srgb(255,0,0)" ] || fail "Blue painted over red"
key i
park
shot "$WORK/mode_off.png"
[ "$(text_right "$WORK/mode_off.png")" -lt $((mode_right - 60)) ] || fail "the mode still shown after I"
key ctrl+z  # the Blue stroke goes again
park
shot "$WORK/clean.png"
same "$WORK/clean.png" "$WORK/stroke.png" || fail "undo of the Blue stroke"

# --- Magnifier: a box beside the pointer, and no cell changed --------------------
# The pointer just above the red stroke (rows 182..218): the box, 16 pixels
# right of and below it, shows the stroke's upper rows four times over.
xdotool mousemove --window "$WIN" 200 190
sleep 0.3
keys_to "$WIN" 200 190 z
sleep 0.5
xdotool mousemove --window "$WIN" 201 190
sleep 0.5
shot "$WORK/magnified.png"
[ "$(pixel "$WORK/magnified.png" 217 206)" = "srgb(255,255,255)" ] || fail "no magnifier box beside the pointer"
plain=$(count_colour "$WORK/stroke.png" 128x128+217+206 FF0000)
zoomed=$(count_colour "$WORK/magnified.png" 128x128+217+206 FF0000)
[ "$zoomed" -gt $((3 * plain)) ] || fail "the box shows no magnified stroke ($plain -> $zoomed red pixels)"
keys_to "$WIN" 201 190 z
sleep 0.4
park
shot "$WORK/unmagnified.png"
same "$WORK/unmagnified.png" "$WORK/stroke.png" || fail "the magnifier changed cells"

# --- Pause and single step -----------------------------------------------------
# Still paused: a Blue blob stays where it is painted.
drag 300 100 320 100
park
shot "$WORK/paused1.png"
sleep 1
shot "$WORK/paused2.png"
same "$WORK/paused1.png" "$WORK/paused2.png" || fail "the playfield moved while paused"
key f
park
shot "$WORK/stepped.png"
same "$WORK/stepped.png" "$WORK/paused2.png" && fail "F did not step"
sleep 1
shot "$WORK/stepped2.png"
same "$WORK/stepped.png" "$WORK/stepped2.png" || fail "F did more than one step"
key space
moving() { shot "$WORK/running.png"; ! same "$WORK/running.png" "$WORK/stepped2.png"; }
wait_until 3 moving || fail "Space did not resume"

# --- Help: F1 and ? show a message, closed with Return -----------------------
help_box() { shown_window 'Moraplex'; }
for k in F1 question; do
  keys_to "$WIN" 300 400 "$k"
  msg=$(wait_window 5 'Moraplex') || fail "$k shows no help"
  for _ in $(seq 1 30); do
    [ -z "$(help_box)" ] && break
    keys_to "$msg" 10 10 Return 2>/dev/null || true
    sleep 0.3
  done
  [ -z "$(help_box)" ] || fail "the help from $k does not close"
done

close_game
[ "$EXIT_CODE" = "0" ] || fail "exit code $EXIT_CODE"
echo "tools test passed"
