#!/usr/bin/env bash
# sim_same_bytes_test.sh NATIVE-SIM WEB-SIM-JS SOURCE-DIR: moraplex-sim
# built for WebAssembly, run under node, saves the same bytes as the native
# one on every bench scene of the three bench worlds (a few dozen ticks
# each: the same code on another machine must not draw another random
# number or round another way), and on the busy scene thinned to specks.
set -euo pipefail
NATIVE="$(realpath "$1")"
WEB="$(realpath "$2")"
SRC="$(realpath "$3")"
STEPS="${STEPS:-40}"
WORK="$(mktemp -d /tmp/moraplex-websim-XXXXXX)"
trap 'rm -rf "$WORK"' EXIT
export NODE_PATH=/usr/share/nodejs

# Each bench world with the folder of its scenes.
for pair in "$SRC/world:$SRC/bench/scenes" "$SRC/bench/plain_world:$SRC/bench/plain_world/scenes" \
  "$SRC/bench/flood_world:$SRC/bench/flood_world/scenes"; do
  world="${pair%%:*}"
  for scene in "${pair#*:}"/*.png; do
    name=$(basename "$scene" .png)
    "$NATIVE" --world "$world" --load "$scene" --steps "$STEPS" --save "$WORK/$name-native.png" --quiet
    node --no-experimental-fetch "$WEB" --world "$world" --load "$scene" --steps "$STEPS" \
      --save "$WORK/$name-web.png" --quiet
    cmp -s "$WORK/$name-native.png" "$WORK/$name-web.png" ||
      { echo "FAIL: $name: the web simulator saved other bytes after $STEPS ticks" >&2; exit 1; }
    cmp -s "$scene" "$WORK/$name-native.png" && [ "$name" != empty ] &&
      { echo "FAIL: $name: nothing moved in $STEPS ticks, so nothing was compared" >&2; exit 1; }
    echo "$name: the same $(stat -c %s "$WORK/$name-web.png") bytes after $STEPS ticks"
  done
done
# The busy scene thinned to specks far apart: open sky, whose runs of empty
# blocks the scan passes several at a time, ending anywhere in a block.
python3 "$SRC/tests/web/thin_scene.py" "$SRC/bench/scenes/busy.png" "$WORK/sky.png"
"$NATIVE" --world "$SRC/world" --load "$WORK/sky.png" --steps "$STEPS" --save "$WORK/sky-native.png" --quiet
node --no-experimental-fetch "$WEB" --world "$SRC/world" --load "$WORK/sky.png" --steps "$STEPS" \
  --save "$WORK/sky-web.png" --quiet
cmp -s "$WORK/sky-native.png" "$WORK/sky-web.png" ||
  { echo "FAIL: busy thinned to specks: the web simulator saved other bytes after $STEPS ticks" >&2; exit 1; }
echo "busy thinned to specks: the same $(stat -c %s "$WORK/sky-web.png") bytes after $STEPS ticks"
echo "web simulator same-bytes test passed"
