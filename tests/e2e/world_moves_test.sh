#!/usr/bin/env bash
# With nobody touching the mouse, the window keeps showing the world as it
# moves: a line of falling grit drawn at start-up is seen lower and lower.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/screen_lib.sh"

copy_world "$SRC/tests/e2e/paint_world"
cp "$SRC/world/font.ttf" "$WORK/world/"
cat >>"$WORK/world/config.cfg" <<'CFG'
Element Things Grit 0 255 0 1000 0 0 1 0 Grit 3 Text Grit
On Start Draw Grit Line 0 0 420 0
CFG
start_game
park

# Playfield row y is window row y + 40; the line starts in row 0 and falls
# one row per step.
lowest_grit_row() {
  /usr/bin/convert "$1" -crop 420x420+40+40 +repage txt:- |
    awk -F'[,:]' '/#00FF00/ {if ($2 > max) max = $2} END {print max + 0}'
}
shot "$WORK/first.png"
first=$(lowest_grit_row "$WORK/first.png")
# Within 1.5 s the grit is seen more than 20 rows lower.
fallen() {
  shot "$WORK/later.png"
  later=$(lowest_grit_row "$WORK/later.png")
  [ "$later" -gt $((first + 20)) ]
}
wait_until 1.5 fallen || fail "the grit seen in row $first, 1.5 s later in row $later"
[ "$(count_colour "$WORK/later.png" 420x420+40+40 00FF00)" -gt 300 ] || fail "the grit is not on the screen"

close_game
[ "$EXIT_CODE" = "0" ] || fail "exit code $EXIT_CODE"
echo "world moves test passed"
