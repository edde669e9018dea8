# Helpers of the painting and menu window tests, sourced after lib.sh. The
# world in paint_world/ puts its buttons at fixed places on the 420 x 420
# playfield (window 499 x 514):
#   commands: 32 x 32 squares at x 44 + 36 k, y 4   (pause k 4, turnright k 10)
#   elements: x 464, y 40 "Redstoneblockmaterial" (red), y 74 "Blue"
#   tools:    32 x 32 squares at x 44 + 32 t, y 463 (text tool t 5)
#   status line: rows 500..513

# start_paint_world: the test world with the shipped font, and the game on it.
start_paint_world() {
  copy_world "$SRC/tests/e2e/paint_world"
  cp "$SRC/world/font.ttf" "$WORK/world/"
  start_game
}

# start_tools_world: the same for the tools world in tools_world/, whose
# command buttons lie as paint_world's.
start_tools_world() {
  copy_world "$SRC/tests/e2e/tools_world"
  cp "$SRC/world/font.ttf" "$WORK/world/"
  start_game
}

# key KEY...: keys pressed with the pointer over an empty part of the
# playfield, then a moment for the game to show them.
key() { keys_to "$WIN" 300 400 "$@"; sleep 0.4; }

# click_command K: a click on command button K of the top row.
click_command() { press $((60 + 36 * $1)) 20; }

# press X Y [BUTTON]: a click as a player makes it, the button held a moment
# (so the game also sees it held on the passes after the press).
press() {
  xdotool mousemove --window "$WIN" "$1" "$2" mousedown "${3:-1}"
  sleep 0.15
  xdotool mouseup "${3:-1}"
  sleep 0.15
}

# drag X1 Y1 X2 Y2 ...: holds the left button along the points.
drag() {
  xdotool mousemove --window "$WIN" "$1" "$2" mousedown 1
  sleep 0.15
  shift 2
  while [ $# -ge 2 ]; do
    xdotool mousemove --window "$WIN" "$1" "$2"
    sleep 0.15
    shift 2
  done
  xdotool mouseup 1
  sleep 0.15
}

# park: the pointer over the empty left strip, so the status line names
# element 0 under it.
park() { xdotool mousemove --window "$WIN" 20 480; sleep 0.6; }

# count_colour FILE WxH+X+Y COLOUR: pixels of that exact colour (e.g.
# FF0000) inside the region of a screenshot.
count_colour() {
  /usr/bin/convert "$1" -crop "$2" +repage txt:- | grep -c "#$3" || true
}

# text_right FILE: one past the rightmost lit pixel of the status text.
text_right() {
  /usr/bin/convert "$1" -crop 499x13+0+501 +repage -threshold 50% -format '%@' info: |
    awk -F'[x+]' '{print $1 + $3}'
}

# playfield_sum FILE: a checksum of the playfield's pixels.
playfield_sum() {
  /usr/bin/convert "$1" -crop 420x420+40+40 +repage rgb:- | md5sum | cut -d' ' -f1
}
