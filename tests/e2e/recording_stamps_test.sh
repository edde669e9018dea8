#!/usr/bin/env bash
# A recorded session that uses the stamp tools and the keys around them,
# played as a player would in the real window: cut, copy and paste, a
# stamp from the library, typing with Backspace, undo and a speed change.
# moraplex-sim --replay of the file ends with exactly the cells of the game
# SAVE wrote right after F9 stopped it. Then a second recording is ended
# with kill -9 a few seconds after drawing: what is on the disk plays back
# to its last whole part. The world is the tools world (see screen_lib.sh).
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/screen_lib.sh"

SIM="$BUILD/moraplex-sim"
[ -x "$SIM" ] || fail "moraplex-sim is not built beside the game"
start_tools_world
REC="$WORK/world/recordings"

# Before the recording: the game paused, a block of red, a stamp saved of it
# (the library's) and a piece copied (the clipboard F9 must take along).
click_command 4
press 470 50
press 120 120
key s
drag 95 95 125 130 150 150
park
key ctrl+c
drag 100 100 130 130
park
[ -n "$(ls "$WORK/world/stamps" 2>/dev/null)" ] || fail "S saved no stamp"

keys_to "$WIN" 20 480 F9
sleep 0.5
# The clipboard filled before F9, pasted.
key ctrl+v
press 300 300
key Escape
# Cut over the block, and the cut undone and redone.
key ctrl+x
drag 110 110 140 140
park
key ctrl+z
key ctrl+y
# Copy and paste a quarter turned.
key ctrl+c
drag 280 280 320 320
park
key ctrl+v
key r
press 200 330
key Escape
# A stamp of the library.
key k
press 60 60
press 350 150
key Escape
# Typing with Backspace, in blue.
press 470 84
press 220 479          # the text tool
press 60 380           # its cursor
keys_to "$WIN" 60 380 a b c BackSpace d
sleep 0.5
# A speed change, a stroke that falls, and the pause again.
click_command 5
press 44 463           # the circle tool
drag 200 60 260 70
sleep 1
click_command 4
sleep 0.3
keys_to "$WIN" 20 480 F9
wait_until 5 compgen -G "$REC/*.mprec" >/dev/null || fail "no recording in $REC"
recording=$(ls "$REC"/*.mprec | head -1)

xdotool mousemove --window "$WIN" 96 20 mousedown 1
sleep 0.15
xdotool mouseup 1
dialog=$(wait_window 10 'Save Game') || fail "no save dialog after clicking save"
type_into_dialog "$dialog" "$WORK/saved.png" test -s "$WORK/saved.png" || fail "SAVE wrote nothing"

(cd "$WORK" && "$SIM" -q --world world --replay "$recording" --save replayed.png) >"$WORK/sim.log" 2>&1 ||
  fail "the replay failed: $(cat "$WORK/sim.log")"
cmp -s "$WORK/saved.png" "$WORK/replayed.png" || fail "the replay's saved game differs from the game's"

# A recording ended by kill -9, a few seconds after drawing: the game never
# stopped it, yet what it wrote as it ran plays back, and says it is cut short.
click_command 6              # play
keys_to "$WIN" 20 480 F9
sleep 0.5
press 470 50
drag 150 150 250 200 300 220
sleep 4
kill -9 "$GAME_PID"
wait "$GAME_PID" 2>/dev/null || true
killed=$(ls -t "$REC"/*.mprec | head -1)
[ "$killed" != "$recording" ] || fail "no second recording"
(cd "$WORK" && "$SIM" --world world --replay "$killed" --save killed.png) >"$WORK/killed.log" 2>&1 ||
  fail "the killed recording does not play back: $(cat "$WORK/killed.log")"
grep -q "cut short" "$WORK/killed.log" || fail "the replay does not say the recording is cut short: $(cat "$WORK/killed.log")"
ticks=$(sed -n 's/^\([0-9]*\) steps in.*/\1/p' "$WORK/killed.log")
[ "${ticks:-0}" -ge 60 ] || fail "the killed recording plays only ${ticks:-0} ticks: $(cat "$WORK/killed.log")"
# Its drawing is there: the playfield is no longer the first recording's end.
! cmp -s "$WORK/replayed.png" "$WORK/killed.png" || fail "the drawing after F9 is lost"
echo "PASS"
