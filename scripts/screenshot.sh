#!/usr/bin/env bash
# scripts/screenshot.sh [BUILD-DIR]: remakes docs/screenshot.png,
# docs/layout.png and the three showpieces docs/explosion.png,
# docs/plant.png and docs/lava.png. Builds the game, starts it on a copy of the shipped world
# under a private Xvfb server, paints a scene with xdotool as a player would
# (choosing elements and tools by clicking their buttons), lets the world run
# for a few seconds and takes a picture of the window. docs/layout.png is the
# same picture with the parts of the window named.
set -euo pipefail
cd "$(dirname "$0")/.."
SRC="$(pwd)"

if [ "${1:-}" != "--inside-xvfb" ]; then
  BUILD="${1:-build}"
  scripts/setup.sh "$BUILD" >/dev/null
  exec tests/e2e/with-xvfb.sh "$0" --inside-xvfb "$SRC/$BUILD"
fi
BUILD="$2"
GAME="$BUILD/moraplex"
CONVERT=/usr/bin/convert  # ImageMagick's own (a stand-in may sit earlier in PATH)

WORK="$(mktemp -d /tmp/moraplex-shot-XXXXXX)"
GAME_PID=""
cleanup() {
  if [ -n "$GAME_PID" ] && kill -0 "$GAME_PID" 2>/dev/null; then kill "$GAME_PID" 2>/dev/null || true; fi
  rm -rf "$WORK"
}
trap cleanup EXIT

cp -r world "$WORK/world"
(cd "$WORK/world" && exec "$GAME") >"$WORK/game.log" 2>&1 &
GAME_PID=$!
WIN=""
for _ in $(seq 1 200); do
  WIN=$(xdotool search --name 'Moraplex v0.99b' 2>/dev/null | head -1 || true)
  [ -n "$WIN" ] && break
  sleep 0.1
done
[ -n "$WIN" ] || { echo "screenshot: no game window" >&2; cat "$WORK/game.log" >&2; exit 1; }
sleep 0.5

# --- The window at its start-up size: a 420 x 420 playfield ------------------
# Cell (x, y) is window pixel (x + 40, y + 40).
W=420
H=420
cell() { echo $(($1 + 40)) $(($2 + 40)); }

# Button centres. Groups down the left (40 high, 2 apart), elements down the
# right (30 high, 2 apart) in the menu order of config.cfg, tools and sizes
# along the bottom, commands along the top.
group_y() { echo $((40 + 42 * $1 + 20)); }
element_y() { echo $((40 + 32 * $1 + 15)); }
GROUP_X=21
ELEMENT_X=$((W + 44 + 17))
TOOL_Y=$((H + 43 + 16))
tool_x() { echo $((44 + 32 * $1 + 16)); }
size_x() { echo $((W + 36 - 30 * ($1 + 1) + 15)); }  # 0 = the largest

click() { xdotool mousemove --window "$WIN" "$1" "$2" click "${3:-1}"; sleep 0.15; }

# choose GROUP ELEMENT [BUTTON]: the element at that place in its group's
# column goes on the left (1), middle (2) or right (3) button.
choose() {
  click "$GROUP_X" "$(group_y "$1")"
  click "$ELEMENT_X" "$(element_y "$2")" "${3:-1}"
}
tool() { click "$(tool_x "$1")" "$TOOL_Y"; }
# command K [BUTTON]: the K-th command along the top (0 NEW ... 7 FAST).
# The command buttons' centres, left to right (new, save, load, edit,
# pause, slow, play, fast, ...): the pictures are of different widths.
COMMAND_X=(57 87 117 147 178 210 240 270 304 341 375 406 436 466)
command() { click "${COMMAND_X[$1]}" 20 "${2:-1}"; }
size() { click "$(size_x "$1")" "$TOOL_Y"; }

# line X1 Y1 X2 Y2 (cells): a click at one end, a Ctrl-click at the other.
line() {
  read -r ax ay <<<"$(cell "$1" "$2")"
  read -r bx by <<<"$(cell "$3" "$4")"
  xdotool mousemove --window "$WIN" "$ax" "$ay" click 1
  sleep 0.1
  xdotool mousemove --window "$WIN" "$bx" "$by" keydown ctrl click 1 keyup ctrl
  sleep 0.1
}

# drag X1 Y1 X2 Y2 [STEPS]: a Shift-drag, so the dabs join into a stroke
# (the shipped world joins a plain drag too; Shift keeps this so for any).
drag() {
  local steps="${5:-12}"
  read -r ax ay <<<"$(cell "$1" "$2")"
  xdotool mousemove --window "$WIN" "$ax" "$ay" keydown shift mousedown 1
  for i in $(seq 1 "$steps"); do
    read -r x y <<<"$(cell $(($1 + ($3 - $1) * i / steps)) $(($2 + ($4 - $2) * i / steps)))"
    xdotool mousemove --window "$WIN" "$x" "$y"
    sleep 0.03
  done
  xdotool mouseup 1 keyup shift
  sleep 0.1
}

# pour X Y SECONDS: hold the button still, painting on every pass.
pour() {
  read -r x y <<<"$(cell "$1" "$2")"
  xdotool mousemove --window "$WIN" "$x" "$y" mousedown 1
  sleep "$3"
  xdotool mouseup 1
  sleep 0.1
}

# Groups: 0 Powders, 1 Liquids, 2 Gases, 3 Solids, 4 Fire, 5 Life, 6 Special.
# Fire: 0 Fire, 1 Ember, 2 Blast, 3 Shock, 4 Torch.
# Sizes: 0 is 58, 1 is 42, 2 is 30, 3 is 18, 4 is 10, 5 is 6, 6 is 2.

# A glass basin at the left, half full of water, with oil on it and a plant.
tool 0
size 6
choose 3 4   # Glass
line 20 300 20 410
line 20 410 170 410
line 170 410 170 300
size 3
choose 1 0   # Water
drag 40 360 150 360
drag 40 390 150 390
choose 5 0   # Plant
size 4
pour 60 395 0.2

# A wooden block with a torch under it, at the right.
size 3
choose 3 3   # Wood
drag 270 300 330 300 6
drag 270 280 330 280 6
size 6
choose 4 4   # Torch
drag 285 322 315 322 6

# A tap above the basin, and sand poured beside it.
size 5
choose 6 1   # Tap
pour 120 200 0.2
choose 0 0   # Sand
pour 210 150 2.5

# Lava dropped into a pool at the far right, oil on the basin.
size 4
choose 1 0   # Water
drag 360 400 410 400 4
choose 1 4   # Lava
pour 385 250 0.3
choose 1 2   # Oil
pour 80 260 0.8

# The name of the game in plants, and snow falling on it.
size 2
tool 5
choose 5 0   # Plant
read -r tx ty <<<"$(cell 150 60)"
click "$tx" "$ty"
xdotool type --window "$WIN" --delay 80 "Moraplex"
tool 4
size 1
choose 0 4   # Snow
pour 100 20 0.6
tool 0
choose 0 0   # Sand back on the left button

sleep 3
mkdir -p docs
import -window "$WIN" "$WORK/shot.png"
$CONVERT "$WORK/shot.png" -strip docs/screenshot.png

# The layout: the same picture with its parts framed and named in margins.
FONT=/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf
OX=110  # margin at the left and the right
OY=10   # margin at the top and the bottom
box() { echo "rectangle $((OX + $1)) $((OY + $2)) $((OX + $3)) $((OY + $4))"; }
lead() { echo "line $((OX + $1)) $((OY + $2)) $((OX + $3)) $((OY + $4))"; }
RIGHT_LABEL=$((OX + W + 79 + 8))
$CONVERT "$WORK/shot.png" -bordercolor '#202020' -border ${OX}x${OY} \
  -fill none -stroke yellow -strokewidth 2 \
  -draw "$(box 42 2 497 38)" \
  -draw "$(box 2 38 38 $((H + 40)))" \
  -draw "$(box $((W + 42)) 38 $((W + 78)) $((H + 40)))" \
  -draw "$(box 42 $((H + 41)) 237 $((H + 77)))" \
  -draw "$(box 244 $((H + 41)) $((W + 38)) $((H + 77)))" \
  -draw "$(box 1 $((H + 80)) $((W + 77)) $((H + 93)))" \
  -strokewidth 1 \
  -draw "$(lead -20 20 42 20)" \
  -draw "$(lead -20 200 2 200)" \
  -draw "$(lead -20 $((H + 59)) 42 $((H + 59)))" \
  -draw "$(lead -20 $((H + 87)) 1 $((H + 87)))" \
  -draw "$(lead $((W + 78)) 200 $((W + 99)) 200)" \
  -draw "$(lead $((W + 38)) $((H + 59)) $((W + 99)) $((H + 59)))" \
  -stroke none -fill yellow -font "$FONT" -pointsize 13 \
  -annotate +8+$((OY + 25)) "commands" \
  -annotate +8+$((OY + 205)) "groups" \
  -annotate +8+$((OY + H + 64)) "tools" \
  -annotate +8+$((OY + H + 92)) "status line" \
  -annotate +${RIGHT_LABEL}+$((OY + 205)) "elements" \
  -annotate +${RIGHT_LABEL}+$((OY + H + 64)) "sizes" \
  -strip docs/layout.png

# --- The showpieces, each on a cleared field ----------------------------------
# The pointer waits on the empty strip left of the tools, so that the status
# line names no cell and keeps off the playfield.
snap() {
  xdotool mousemove --window "$WIN" 20 480
  sleep 0.3
  import -window "$WIN" "$WORK/snap.png"
  $CONVERT "$WORK/snap.png" -strip "docs/$1"
}

# NEW clears the cells; the floor is the frame's and stays.
# An explosion: a heap of gunpowder on a bed of sand, lit by a flame beside it.
command 0
tool 0
size 1
choose 0 0   # Sand
drag 20 400 400 400 10
size 2
choose 0 7   # Gunpowder
pour 210 350 0.3
size 5
choose 4 0   # Fire
pour 170 372 0.1
sleep 0.45
snap explosion.png

# A garden: seeds sprinkled on soil, grown for half a minute at full speed.
command 0
size 1
choose 0 1   # Soil
drag 20 405 400 405 10
tool 4
size 3
choose 5 1   # Seed
for x in 60 160 260 360; do pour $x 330 0.05; done
command 7    # FAST
sleep 8
command 6    # PLAY
snap plant.png

# Lava poured into a pool of water.
command 0
tool 0
size 1
choose 1 0   # Water
drag 10 395 410 395 10
drag 10 360 410 360 10
size 3
choose 1 4   # Lava
pour 210 240 1.2
sleep 2
snap lava.png
choose 0 0   # Sand back on the left button
echo "wrote docs/screenshot.png, docs/layout.png, docs/explosion.png, docs/plant.png and docs/lava.png"
