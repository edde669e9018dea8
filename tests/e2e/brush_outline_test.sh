#!/usr/bin/env bash
# The brush and the typing as a player sees them, in the paint world with
# the outline, notes and the continued status line turned on: the brush's
# outline follows the pointer over the playfield and never reaches a saved
# game; the text cursor shows a caret and the status line says typing is
# on; Ctrl+Z while typing ends the typing and takes it back (no "z"
# stamped); a hint too long for the start-up window is read in full over
# the playfield's top edge.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/screen_lib.sh"

copy_world "$SRC/tests/e2e/paint_world"
cp "$SRC/world/font.ttf" "$WORK/world/"
cat >>"$WORK/world/config.cfg" <<'CFG'
Set brushoutline 1
Set statuswrap 1
Set notes 1
CFG
start_game

# whites FILE WxH+X+Y: white pixels (the outline's colour) in a region.
whites() { count_colour "$1" "$2" FFFFFF; }
below_top=420x400+40+60   # the playfield without the rows a continued status line may cover

press 200 20   # pause
press 60 475   # the circle tool
park
shot "$WORK/parked.png"
[ "$(whites "$WORK/parked.png" $below_top)" = 0 ] || fail "white on the playfield before any outline"

# --- The outline follows the pointer, at the brush's size ---------------------------
xdotool mousemove --window "$WIN" 250 250
sleep 0.6
shot "$WORK/outline.png"
ring=$(whites "$WORK/outline.png" $below_top)
[ "$ring" -ge 40 ] || fail "no brush outline under the pointer ($ring white pixels)"
# The circle of the start-up size (18) passes just outside the dab, 19
# cells right of the pointer.
[ "$(pixel "$WORK/outline.png" 269 250)" = 'srgb(255,255,255)' ] || fail "the outline is not the brush's circle"
[ "$(pixel "$WORK/outline.png" 250 250)" != 'srgb(255,255,255)' ] || fail "the outline fills the disc"
xdotool click --window "$WIN" 5   # the wheel: a smaller brush, a smaller outline
sleep 0.6
shot "$WORK/smaller.png"
[ "$(whites "$WORK/smaller.png" $below_top)" -lt "$ring" ] || fail "the outline did not shrink with the brush"
[ "$(pixel "$WORK/smaller.png" 269 250)" != 'srgb(255,255,255)' ] || fail "the old outline stayed"

# --- Never saved: SAVE writes the cells, and no cell holds the outline -------------------
press 470 50    # red on the left button
press 250 250   # a red dab under the outline
xdotool mousemove --window "$WIN" 250 250
sleep 0.6
press 96 20     # save
dialog=$(wait_window 10 'Save Game') || fail "no save dialog"
type_into_dialog "$dialog" "$WORK/saved.png" test -s "$WORK/saved.png" || fail "the game was not saved"
/usr/bin/convert "$WORK/saved.png" -format '%c' histogram:info:- >"$WORK/colours.txt"
grep -qi 'FF0000' "$WORK/colours.txt" || fail "the saved game lacks the red dab: $(cat "$WORK/colours.txt")"
grep -qi 'FFFFFF' "$WORK/colours.txt" && fail "the outline reached the saved game: $(cat "$WORK/colours.txt")"

# --- Typing: a caret, a hint, and Ctrl+Z ends and undoes it ----------------------------
park
shot "$WORK/before_typing.png"
press 220 475   # the text tool
press 100 350   # its cursor
park
shot "$WORK/cursor.png"
[ "$(whites "$WORK/cursor.png" 6x30+97+325)" -ge 5 ] || fail "no caret where the next letter goes"
# The typing hint does not fit the start-up status line: it goes on over
# the playfield's top edge.
[ "$(whites "$WORK/before_typing.png" 420x15+40+40)" = 0 ] || fail "a continued status line before typing"
[ "$(whites "$WORK/cursor.png" 420x15+40+40)" -ge 20 ] || fail "the status line does not say typing is on"
keys_to "$WIN" 20 480 shift+q
sleep 0.4
park
shot "$WORK/typed.png"
[ "$(playfield_sum "$WORK/typed.png")" != "$(playfield_sum "$WORK/before_typing.png")" ] || fail "Q typed nothing"
keys_to "$WIN" 20 480 ctrl+z
sleep 0.4
keys_to "$WIN" 20 480 a   # the typing has ended: no letter
sleep 0.4
park
shot "$WORK/undone.png"
[ "$(playfield_sum "$WORK/undone.png")" = "$(playfield_sum "$WORK/before_typing.png")" ] ||
  fail "Ctrl+Z while typing did not end and undo the typing (a z, an a, or the Q stayed)"

# --- A hint longer than the start-up window is read in full --------------------------
[ "$(window_size)" = "499x514" ] || fail "not the start-up size: $(window_size)"
keys_to "$WIN" 20 480 s   # save a stamp: the status line says what to do
sleep 0.6
shot "$WORK/hint.png"
[ "$(whites "$WORK/hint.png" 420x15+40+40)" -ge 20 ] || fail "the rest of the hint is not shown over the playfield"
[ "$(text_right "$WORK/hint.png")" -le 497 ] || fail "the status line runs past the window"
keys_to "$WIN" 20 480 Escape
sleep 0.6
shot "$WORK/no_hint.png"
[ "$(playfield_sum "$WORK/no_hint.png")" = "$(playfield_sum "$WORK/undone.png")" ] ||
  fail "the continued hint stayed on the playfield after the mode ended"

close_game
[ "$EXIT_CODE" = "0" ] || fail "exit code $EXIT_CODE"
echo "brush outline test passed"
