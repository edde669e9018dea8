#!/usr/bin/env bash
# A modder saves the Element Editor's configuration over config.cfg (the
# only way an editor change survives a restart) and starts the game again.
# The saved file includes "menuitems" and "settings" before its own groups
# and elements; the game must still start as the shipped world did: the same
# draw choices (the status line's "Draw:", the elements shown on the right)
# and the same start-up events.
#
# The shipped world, with one start-up event of a modder's in "settings",
# where start-up statements belong: a line of Wall across the middle of the
# playfield, an element config.cfg defines after "settings" is read.
# Shipped world places (window 499 x 514, playfield 420 x 420 at 40, 40):
# "edit" is the fourth command, x 152..183, y 4..35, "pause" the fifth; the
# status line is rows 500..513; the elements of the chosen group run down
# the right strip.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/screen_lib.sh"

ED_SAVE_FILE="86 196"  # "Save to file" on the editor's File page (shown first)

copy_world
echo "On Start Draw Wall Line 0 200 420 200" >>"$WORK/world/settings"

# status_tail FILE: the end of the status line, "... Draw: Sand Mouse: Empty",
# aligned at its right end: the steps per second before it change from one
# look to the next.
status_tail() {
  local right
  right=$(text_right "$1")
  /usr/bin/convert "$1" -crop 140x13+$((right - 140))+501 +repage rgb:- | md5sum | cut -d' ' -f1
}
element_strip() { /usr/bin/convert "$1" -crop 39x420+460+40 +repage rgb:- | md5sum | cut -d' ' -f1; }
wall_row() { /usr/bin/convert "$1" -crop 420x1+40+240 +repage -unique-colors txt:- | grep -c '^[0-9]'; }

# look NAME: pauses the game with "pause" (x 164..192) and takes a
# screenshot with the pointer off the playfield.
look() {
  press 178 20
  park
  sleep 0.5
  shot "$WORK/$1.png"
}

start_game
look shipped
[ "$(wall_row "$WORK/shipped.png")" = 1 ] || fail "the start-up event drew no single-coloured line in the shipped world"
[ "$(pixel "$WORK/shipped.png" 240 240)" != "srgb(0,0,0)" ] || fail "the start-up line is empty in the shipped world"

# The editor's "Save to file", over config.cfg.
press 147 20   # edit (x 134..159)
ED=$(wait_window 10 'Element Editor') || fail "no Element Editor window after clicking edit"
sleep 0.5
before=$(md5sum <"$WORK/world/config.cfg")
xdotool mousemove --window "$ED" $ED_SAVE_FILE click 1
dialog=$(wait_window 10 'Save Configuration') || fail "no save dialog after Save to file"
saved() { [ "$(md5sum <"$WORK/world/config.cfg")" != "$before" ]; }
type_into_dialog "$dialog" "$WORK/world/config.cfg" saved || fail "config.cfg was not saved over"
head -2 "$WORK/world/config.cfg" | tr '\n' ' ' | grep -qx 'Include menuitems Include settings ' ||
  fail "the saved configuration does not start with its two includes: $(head -2 "$WORK/world/config.cfg")"
grep -q '^On ' "$WORK/world/config.cfg" && fail "the saved configuration holds On statements of its own"
close_game
[ "$EXIT_CODE" = "0" ] || fail "exit code $EXIT_CODE after saving"

start_game
[ -z "$(shown_window Moraplex)" ] || fail "a message at the start of the saved configuration: $(cat "$WORK/game.log")"
look saved
[ "$(status_tail "$WORK/saved.png")" = "$(status_tail "$WORK/shipped.png")" ] ||
  fail "the status line (Draw:) differs from the shipped world's"
[ "$(element_strip "$WORK/saved.png")" = "$(element_strip "$WORK/shipped.png")" ] ||
  fail "the right strip shows another group than the shipped world's"
[ "$(pixel "$WORK/saved.png" 240 240)" = "$(pixel "$WORK/shipped.png" 240 240)" ] &&
  [ "$(wall_row "$WORK/saved.png")" = 1 ] || fail "the start-up event did not draw its line"
close_game
[ "$EXIT_CODE" = "0" ] || fail "exit code $EXIT_CODE"
echo "saved configuration test passed"
