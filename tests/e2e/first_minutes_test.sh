#!/usr/bin/env bash
# A new player's first minutes in the real window, in a world that opts
# into states shown, names on hover and the element search (the paint
# world plus its Set keys and a description): the status line follows the
# pointer while paused, buttons are named on hover, the running speed is
# outlined, "/" finds an element by part of its name, Escape and Backspace
# while typing, a shrink undone by Ctrl+Z, a refused picture explained,
# and a small picture loaded without losing a button.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/screen_lib.sh"

copy_world "$SRC/tests/e2e/paint_world"
cp "$SRC/world/font.ttf" "$WORK/world/"
cat >>"$WORK/world/config.cfg" <<'CFG'
Set showstates 1
Set hovernames 1
Set search 1
Describe Element Blue paints the sky
CFG
start_game

# status FILE: a checksum of the status line of a screenshot (499 x 514).
status() { /usr/bin/convert "$1" -crop 499x13+0+501 +repage rgb:- | md5sum | cut -d' ' -f1; }
white='srgb(255,255,255)'
black='srgb(0,0,0)'

# --- States shown: the running speed, then the pause -------------------------
park
shot "$WORK/running.png"
[ "$(pixel "$WORK/running.png" 260 4)" = "$white" ] || fail "play is not outlined while it runs"
[ "$(pixel "$WORK/running.png" 188 4)" = "$black" ] || fail "pause is outlined while running"

# Two immobile blobs to point at: red at (100, 100), Blue at (300, 100).
press 470 50
press 100 100
press 470 84
press 300 100
keys_to "$WIN" 200 300 space
sleep 0.4
park
shot "$WORK/paused.png"
[ "$(pixel "$WORK/paused.png" 188 4)" = "$white" ] || fail "pause is not outlined while paused"
[ "$(pixel "$WORK/paused.png" 260 4)" = "$black" ] || fail "play is still outlined while paused"

# --- The status line while paused follows the pointer --------------------------
xdotool mousemove --window "$WIN" 100 100
sleep 0.5
shot "$WORK/on_red.png"
red_right=$(text_right "$WORK/on_red.png")
xdotool mousemove --window "$WIN" 300 100
sleep 0.5
shot "$WORK/on_blue.png"
blue_right=$(text_right "$WORK/on_blue.png")
[ "$red_right" -gt $((blue_right + 60)) ] ||
  fail "the paused status line did not follow the pointer from red to Blue ($red_right, $blue_right)"

# --- Names on hover: a command, an element, back to the plain line ---------------
xdotool mousemove --window "$WIN" 200 20   # pause
sleep 0.5
shot "$WORK/on_pause.png"
xdotool mousemove --window "$WIN" 470 84   # Blue
sleep 0.5
shot "$WORK/on_element.png"
park
shot "$WORK/parked.png"
[ "$(status "$WORK/on_pause.png")" != "$(status "$WORK/parked.png")" ] || fail "hovering a command names nothing"
[ "$(status "$WORK/on_element.png")" != "$(status "$WORK/parked.png")" ] || fail "hovering an element names nothing"
[ "$(status "$WORK/on_element.png")" != "$(status "$WORK/on_pause.png")" ] || fail "a command and an element named alike"
[ "$(text_right "$WORK/on_pause.png")" -gt 250 ] || fail "the pause command's words are missing"

# --- Element search: "/", part of a name, Return ----------------------------------
[ "$(pixel "$WORK/parked.png" 464 74)" = 'srgb(0,0,255)' ] || fail "Blue is not on the left button"
keys_to "$WIN" 200 300 slash s t o n e
sleep 0.5
shot "$WORK/searching.png"
[ "$(status "$WORK/searching.png")" != "$(status "$WORK/parked.png")" ] || fail "the search shows nothing"
[ "$(pixel "$WORK/searching.png" 470 84)" = "$black" ] || fail "the search does not filter the column"
keys_to "$WIN" 200 300 Return
sleep 0.4
park
shot "$WORK/found.png"
[ "$(pixel "$WORK/found.png" 464 40)" = 'srgb(0,0,255)' ] || fail "Return did not put the match on the left button"

# --- Typing: Escape ends it, Backspace takes a letter back -------------------------
press 220 475   # text tool
press 100 350
keys_to "$WIN" 100 350 a
sleep 0.4
shot "$WORK/a.png"
keys_to "$WIN" 100 350 b
sleep 0.4
shot "$WORK/ab.png"
keys_to "$WIN" 100 350 BackSpace
sleep 0.4
shot "$WORK/a_again.png"
[ "$(playfield_sum "$WORK/ab.png")" != "$(playfield_sum "$WORK/a.png")" ] || fail "b typed nothing"
[ "$(playfield_sum "$WORK/a_again.png")" = "$(playfield_sum "$WORK/a.png")" ] || fail "Backspace did not take b back"
keys_to "$WIN" 100 350 Escape
sleep 0.3
keys_to "$WIN" 100 350 c Tab Return
sleep 0.4
shot "$WORK/escaped.png"
[ "$(playfield_sum "$WORK/escaped.png")" = "$(playfield_sum "$WORK/a.png")" ] ||
  fail "keys after Escape still typed (or a control key stamped a box)"

# --- A shrink, then Ctrl+Z: size and cells come back ---------------------------------
press 60 475    # circle tool
sized() { [ "$(window_size)" = "$1" ]; }
xdotool windowsize "$WIN" 700 600
wait_until 5 sized 700x600 || fail "the window did not grow: $(window_size)"
sleep 0.5
press 600 300
xdotool windowsize "$WIN" 499 514
wait_until 5 sized 499x514 || fail "the window did not shrink: $(window_size)"
sleep 0.5
keys_to "$WIN" 200 300 ctrl+z
wait_until 5 sized 700x600 || fail "Ctrl+Z did not bring the size back: $(window_size)"
xdotool mousemove --window "$WIN" 20 300
sleep 0.5
shot "$WORK/restored.png"
[ "$(pixel "$WORK/restored.png" 600 300)" = 'srgb(255,0,0)' ] || fail "Ctrl+Z did not bring the cut cells back"

# --- LOAD: a refused picture says why; a small one keeps every button --------------
mkdir -p "$WORK/pictures"
/usr/bin/convert -size 40x30 xc:black "BMP3:$WORK/pictures/tiny.bmp"
/usr/bin/convert -size 300x200 xc:black -fill 'rgb(0,0,255)' -draw 'rectangle 10,10,60,60' \
  "$WORK/pictures/SMALL.PNG"
# load_picture BUTTON FILE: the load command with that mouse button, and the
# file typed into its dialog.
load_picture() {
  press 116 20 "$1"
  local dialog
  dialog=$(wait_window 5 'Load Game') || fail "no load dialog"
  xdotool mousemove --window "$dialog" 20 20 windowfocus "$dialog"
  sleep 1.5
  xdotool type --delay 10 "$2"
  sleep 0.8
  xdotool key Return
}
load_picture 1 "$WORK/pictures/tiny.bmp"
msg=$(wait_window 5 'Moraplex') || fail "a refused picture shows no message"
for _ in $(seq 1 30); do
  [ -z "$(shown_window 'Moraplex')" ] && break
  keys_to "$msg" 10 10 Return 2>/dev/null || true
  sleep 0.3
done
[ "$(window_size)" = "700x600" ] || fail "a refused picture changed the window: $(window_size)"

load_picture 3 "$WORK/pictures/SMALL.PNG"
wait_until 5 sized 499x514 || fail "a small picture gave a $(window_size) window"
xdotool mousemove --window "$WIN" 20 300
sleep 0.5
shot "$WORK/small.png"
[ "$(pixel "$WORK/small.png" 80 80)" = 'srgb(0,0,255)' ] || fail "the small picture is not in the corner"
# The last command (turnleft, 32 x 32 at x 440) and Blue's button are drawn.
[ "$(pixel "$WORK/small.png" 456 20)" != "$black" ] || fail "the command row lost a button"
[ "$(pixel "$WORK/small.png" 480 90)" != "$black" ] || fail "the element column lost a button"

close_game
[ "$EXIT_CODE" = "0" ] || fail "exit code $EXIT_CODE"
echo "first minutes test passed"
