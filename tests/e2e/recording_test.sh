#!/usr/bin/env bash
# Recording a session in the real window: F9 starts and stops it, the
# status line shows it, the file lands in the world's recordings/ folder
# with its GIF beside it, and moraplex-sim --replay of the file ends with
# exactly the cells of a game saved right after. The world is the tools
# world (see screen_lib.sh for its button places) whose "Blue" falls.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/screen_lib.sh"

SIM="$BUILD/moraplex-sim"
[ -x "$SIM" ] || fail "moraplex-sim is not built beside the game"
start_tools_world
REC="$WORK/world/recordings"

park
shot "$WORK/plain.png"
plain_right=$(text_right "$WORK/plain.png")
keys_to "$WIN" 20 480 F9
sleep 0.5
park
shot "$WORK/recording.png"
[ "$(text_right "$WORK/recording.png")" -gt $((plain_right + 25)) ] || fail "the status line does not show the recording"

# Strokes with Blue (it falls) and with red, a turn, a speed change and a
# text letter.
press 470 84
drag 100 100 160 120 220 140
press 470 50
drag 300 300 320 340
click_command 10             # turn right
click_command 5              # slow
press 220 479          # the text tool
press 150 250          # its cursor
keys_to "$WIN" 150 250 a
sleep 0.5
press 470 84
drag 350 100 380 100
sleep 1
click_command 4              # pause: the cells stay as they are from here on
sleep 0.3
keys_to "$WIN" 20 480 F9
wait_until 5 compgen -G "$REC/*.mprec" >/dev/null || fail "no recording in $REC: $(ls -a "$WORK/world")"
recording=$(ls "$REC"/*.mprec | head -1)
# The status line says where the recording went (a note for some seconds).
park
shot "$WORK/stopped.png"
line() { /usr/bin/convert "$1" -crop 499x14+0+500 +repage rgb:- | md5sum; }
[ "$(line "$WORK/stopped.png")" != "$(line "$WORK/plain.png")" ] || fail "the status line says nothing of the recording"

# SAVE the playfield as it stands.
xdotool mousemove --window "$WIN" 96 20 mousedown 1
sleep 0.15
xdotool mouseup 1
dialog=$(wait_window 10 'Save Game') || fail "no save dialog after clicking save"
type_into_dialog "$dialog" "$WORK/saved.png" test -s "$WORK/saved.png" || fail "SAVE wrote nothing"

# The replay ends with the saved cells, byte for byte.
(cd "$WORK" && "$SIM" -q --world world --replay "$recording" --save replayed.png) >"$WORK/sim.log" 2>&1 ||
  fail "the replay failed: $(cat "$WORK/sim.log")"
ids() { /usr/bin/convert "$1" +repage -format '%w %h' info:; }
[ "$(ids "$WORK/replayed.png")" = "$(ids "$WORK/saved.png")" ] || fail "the replay's playfield has another size"
cmp -s "$WORK/saved.png" "$WORK/replayed.png" || fail "the replay's saved game differs from the game's"

# The GIF made in the background beside it.
gif="${recording%.mprec}.gif"
wait_until 60 test -s "$gif" || fail "no GIF beside the recording"
wait_until 20 identify "$gif" >/dev/null 2>&1 || fail "the GIF does not open"
# Its notes gone, the line is the plain one again: no REC clock left.
plain_again() { park; shot "$WORK/later.png"; [ "$(text_right "$WORK/later.png")" -lt $((plain_right + 25)) ]; }
wait_until 30 plain_again || fail "the status line still shows the recording"

# F10 plays the recording back; it ends where the recording ended.
click_command 6  # play
keys_to "$WIN" 20 480 F10
sleep 0.5
park
shot "$WORK/playing.png"
[ "$(text_right "$WORK/playing.png")" -gt $((plain_right + 25)) ] || fail "the status line does not show the playback"
[ -z "$(shown_window Moraplex)" ] || fail "the playback was refused with a message"
close_game
[ "$EXIT_CODE" = "0" ] || fail "exit code $EXIT_CODE"
echo "PASS"
