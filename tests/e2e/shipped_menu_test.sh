#!/usr/bin/env bash
# The shipped world's start-up window as a new player on a laptop meets
# it (a 1366 x 768 screen): UNDO and STEP are on the command row and work,
# the element search ranks the name typed first and pages through every
# match, and the help box fits the screen with its OK button.
if [ -z "${MORAPLEX_LAPTOP_SCREEN:-}" ]; then
  # A server of the laptop's size of our own, whatever the caller gave us.
  export MORAPLEX_LAPTOP_SCREEN=1
  exec "$(dirname "$0")/with-xvfb.sh" --screen 1366x768x24 "$0" "$@"
fi
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/screen_lib.sh"

copy_world
start_game
[ "$(window_size)" = "499x514" ] || fail "start-up window $(window_size)"
black='srgb(0,0,0)'

# --- UNDO (x 423..448) and STEP (x 453..478) on the command row --------------------
press 178 20   # pause
park
shot "$WORK/start.png"
[ "$(pixel "$WORK/start.png" 436 20)" != "$black" ] || fail "no UNDO button on the start-up window"
[ "$(pixel "$WORK/start.png" 466 20)" != "$black" ] || fail "no STEP button on the start-up window"
press 250 150   # a dab of sand in the air
park
shot "$WORK/dab.png"
[ "$(playfield_sum "$WORK/dab.png")" != "$(playfield_sum "$WORK/start.png")" ] || fail "the dab painted nothing"
press 466 20    # STEP: the paused sand falls a little
park
shot "$WORK/stepped.png"
[ "$(playfield_sum "$WORK/stepped.png")" != "$(playfield_sum "$WORK/dab.png")" ] || fail "STEP moved nothing"
press 436 20    # UNDO: the dab is gone
park
shot "$WORK/undone.png"
[ "$(playfield_sum "$WORK/undone.png")" = "$(playfield_sum "$WORK/start.png")" ] || fail "UNDO did not take the dab back"

# --- The search: "oil" picks Oil, not Soil; "o" pages through its matches ------------
# Oil is the third button of the Liquids column (x 464, y 104..133); the
# left button's outline (the palette's nearest blue, as around Sand now)
# marks it once picked.
blue=$(pixel "$WORK/undone.png" 464 44)
[ "$(pixel "$WORK/undone.png" 464 110)" != "$blue" ] || fail "Oil's place is marked before the search"
keys_to "$WIN" 20 480 slash o i l Return
sleep 0.5
park
shot "$WORK/oil.png"
[ "$(pixel "$WORK/oil.png" 464 110)" = "$blue" ] || fail "\"oil\" did not put Oil on the left button"
column() { /usr/bin/convert "$1" -crop 35x420+464+40 +repage rgb:- | md5sum | cut -d' ' -f1; }
keys_to "$WIN" 20 480 slash o
sleep 0.5
shot "$WORK/o1.png"
keys_to "$WIN" 20 480 Next
sleep 0.5
shot "$WORK/o2.png"
[ "$(column "$WORK/o2.png")" != "$(column "$WORK/o1.png")" ] || fail "Page Down showed no further matches"
[ "$(pixel "$WORK/o2.png" 470 50)" != "$black" ] || fail "the next page is empty"
keys_to "$WIN" 20 480 Prior
sleep 0.5
shot "$WORK/o3.png"
[ "$(column "$WORK/o3.png")" = "$(column "$WORK/o1.png")" ] || fail "Page Up did not come back to the first matches"
keys_to "$WIN" 20 480 Escape
sleep 0.3

# --- Help fits the laptop's screen, OK button and all ---------------------------------
keys_to "$WIN" 20 480 F1
help=$(wait_window 10 'Moraplex') || fail "F1 showed no help"
sleep 1
geometry=$(xwininfo -id "$help")
x=$(awk '/Absolute upper-left X/ {print $4}' <<<"$geometry")
y=$(awk '/Absolute upper-left Y/ {print $4}' <<<"$geometry")
w=$(awk '/Width:/ {print $2}' <<<"$geometry")
h=$(awk '/Height:/ {print $2}' <<<"$geometry")
echo "help box: ${w}x${h} at $x,$y"
[ "$x" -ge 0 ] && [ "$y" -ge 0 ] && [ $((x + w)) -le 1366 ] && [ $((y + h)) -le 768 ] ||
  fail "the help box (${w}x${h} at $x,$y) does not fit 1366 x 768"
import -window root "$WORK/help.png" 2>/dev/null && cp "$WORK/help.png" "${MORAPLEX_SHOTS:-$WORK}/help_1366x768.png" 2>/dev/null
for _ in $(seq 1 30); do
  [ -z "$(shown_window 'Moraplex')" ] && break
  keys_to "$help" 10 10 Return 2>/dev/null || true
  sleep 0.3
done
[ -z "$(shown_window 'Moraplex')" ] || fail "Return did not close the help box"

close_game
[ "$EXIT_CODE" = "0" ] || fail "exit code $EXIT_CODE"
echo "shipped menu test passed"
