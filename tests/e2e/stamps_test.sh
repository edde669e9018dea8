#!/usr/bin/env bash
# Stamps in the real window: a block copied with Ctrl+C and pasted with
# Ctrl+V elsewhere, cut with Ctrl+X and brought back with Ctrl+Z, pasted a
# quarter turned, saved with S (then read by moraplex-sim and LOAD), and
# pasted from the library (K). The world is the tools world (see
# screen_lib.sh), paused so that its falling "Blue" stays where painted.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/screen_lib.sh"

start_tools_world
# region FILE WxH+X+Y: a checksum of a region's pixels.
region() { /usr/bin/convert "$1" -crop "$2" +repage rgb:- | md5sum | cut -d' ' -f1; }
# place X Y: a left click at (X, Y) in paste mode, then the pointer parked.
place() { press "$1" "$2"; park; }

key space
# A block of red with a blue blob in it: window 95..155 x 95..165.
press 470 50
press 120 120
press 470 84
press 135 145
park
shot "$WORK/block.png"
BLOCK=61x71+95+95
[ "$(count_colour "$WORK/block.png" $BLOCK 0000FF)" -gt 100 ] || fail "no blue in the block"
[ "$(count_colour "$WORK/block.png" $BLOCK FF0000)" -gt 100 ] || fail "no red in the block"
original=$(region "$WORK/block.png" $BLOCK)

# --- Ctrl+C, a drag, Ctrl+V and a click: the same cells at the new place ------
key ctrl+c
drag 95 95 125 130 155 165
park
key ctrl+v
# The piece is centred on the pointer: (300, 300) puts its corner at (270, 265).
place 300 300
key Escape
park
shot "$WORK/pasted.png"
[ "$(region "$WORK/pasted.png" 61x71+270+265)" = "$original" ] || fail "the pasted block differs from the copied one"
[ "$(region "$WORK/pasted.png" $BLOCK)" = "$original" ] || fail "the original block changed"

# --- Ctrl+X empties the rectangle; Ctrl+Z gives it back -----------------------
key ctrl+x
drag 95 95 125 130 155 165
park
shot "$WORK/cut.png"
[ "$(count_colour "$WORK/cut.png" $BLOCK 000000)" = "$((61 * 71))" ] || fail "Ctrl+X left cells in its rectangle"
key ctrl+z
park
shot "$WORK/uncut.png"
[ "$(region "$WORK/uncut.png" $BLOCK)" = "$original" ] || fail "Ctrl+Z did not bring the cut block back"

# --- R: a quarter turn clockwise ------------------------------------------------
key ctrl+v
key r
# Turned, the piece is 71 x 61: (300, 150) puts its corner at (265, 120).
place 300 150
key Escape
park
shot "$WORK/turned.png"
turned=$(/usr/bin/convert "$WORK/block.png" -crop $BLOCK +repage -rotate 90 rgb:- | md5sum | cut -d' ' -f1)
[ "$(region "$WORK/turned.png" 71x61+265+120)" = "$turned" ] || fail "the turned paste is not the block turned a quarter"

# --- S saves a stamp -------------------------------------------------------------
key s
drag 95 95 125 130 155 165
park
found() { ls "$WORK/world/stamps/"*.png >/dev/null 2>&1; }
wait_until 5 found || fail "S saved no stamp in the world's stamps folder"
STAMP=$(ls "$WORK/world/stamps/"*.png | head -1)
[ "$(ls "$WORK/world/stamps" | wc -l)" = 1 ] || fail "more than one stamp saved"
[ "$(identify -format '%wx%h' "$STAMP")" = "61x71" ] || fail "the stamp is $(identify -format '%wx%h' "$STAMP")"
"$BUILD/moraplex-sim" --world "$WORK/world" --load "$STAMP" --steps 1 --quiet --save "$WORK/simmed.png" \
  >"$WORK/sim.log" 2>&1 || fail "moraplex-sim could not run the stamp: $(cat "$WORK/sim.log")"
[ "$(identify -format '%wx%h' "$WORK/simmed.png")" = "61x71" ] || fail "moraplex-sim gave another size"

# --- K and a click: the library's stamp pasted -----------------------------------
key k
shot "$WORK/library.png"
[ "$(count_colour "$WORK/library.png" 72x72+40+40 FF0000)" -gt 100 ] || fail "the library shows no picture of the stamp"
press 76 76
# The stamp centred on (150, 380): its corner at (120, 345).
place 150 380
key Escape
park
shot "$WORK/from_library.png"
[ "$(region "$WORK/from_library.png" 61x71+120+345)" = "$original" ] || fail "the stamp from the library differs from the block"
[ "$(region "$WORK/from_library.png" 61x71+270+265)" = "$original" ] || fail "the library changed cells"

# --- LOAD opens the stamp as a saved game --------------------------------------------
press 116 20
dialog=$(wait_window 5 'Load Game') || fail "no load dialog"
xdotool mousemove --window "$dialog" 20 20 windowfocus "$dialog"
sleep 1.5
xdotool type --delay 10 "$STAMP"
sleep 0.8
xdotool key Return
sized() { [ "$(window_size)" = "$1" ]; }
# A picture smaller than the start-up playfield comes into its top-left
# corner, so the window keeps every menu button.
park
loaded() { shot "$WORK/loaded.png"; [ "$(region "$WORK/loaded.png" 61x71+40+40)" = "$original" ]; }
wait_until 5 loaded || fail "LOAD of the stamp shows other cells"
sized 499x514 || fail "LOAD of the stamp gave a window of $(window_size)"

close_game
[ "$EXIT_CODE" = "0" ] || fail "exit code $EXIT_CODE"
echo "stamps test passed"
