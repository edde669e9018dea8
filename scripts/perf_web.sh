#!/usr/bin/env bash
# scripts/perf_web.sh [--steps N] [--rounds R] [--only SCENE] [BUILD-DIR]
#
# The web simulator's speed against the native one's: runs
# BUILD-DIR/moraplex-sim (default build) and build-web/sim/moraplex-sim.js
# (scripts/web.sh sim) under node in turn, R rounds (default 3), on every
# saved game of the three bench worlds (as scripts/perf_same_results.sh),
# N ticks each (default 60; ten times as many on scenes under a million
# cells and fifty times on the empty one, so that node's optimising
# compiler has taken over and a tick outweighs the start's jitter), and
# prints the best time per step of each and their ratio. Both save their
# results, which must be the same bytes; exits 1 if any differ. Times are processor
# time (user and system) of the whole process less that of a run of no
# ticks, so that other programs on the machine count as little as they
# can; node's compiler threads count in the web figure, as in a browser.
set -euo pipefail
cd "$(dirname "$0")/.."
SRC="$(pwd)"

STEPS=60
ROUNDS=3
ONLY=""
BUILD=build
while [ $# -gt 0 ]; do
  case "$1" in
    --steps) STEPS="$2"; shift 2 ;;
    --rounds) ROUNDS="$2"; shift 2 ;;
    --only) ONLY="$2"; shift 2 ;;
    -h|--help) sed -n '2,16p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) BUILD="$1"; shift ;;
  esac
done
WEB="$SRC/build-web/sim/moraplex-sim.js"
[ -x "$BUILD/moraplex-sim" ] || { echo "perf_web: build moraplex-sim in $BUILD first" >&2; exit 1; }
[ -f "$WEB" ] || { echo "perf_web: build the web simulator first (scripts/web.sh sim)" >&2; exit 1; }
export NODE_PATH=/usr/share/nodejs

WORK="$(mktemp -d /tmp/moraplex-perfweb-XXXXXX)"
trap 'rm -rf "$WORK"' EXIT

# The processor seconds of a command, user and system.
cpu() {
  /usr/bin/time -o "$WORK/time" -f "%U %S" "$@" >/dev/null 2>&1 || true
  awk '{ print $1 + $2 }' "$WORK/time"
}

status=0
printf '%-14s %6s %14s %14s %8s\n' scene ticks "native ms" "web ms" "web/nat"
for pair in "$SRC/world:bench/scenes" "$SRC/bench/plain_world:bench/plain_world/scenes" \
  "$SRC/bench/flood_world:bench/flood_world/scenes"; do
  world="${pair%%:*}"
  for scene in "${pair#*:}"/*.png; do
    name="$(basename "$scene" .png)"
    [ -z "$ONLY" ] || [ "$ONLY" = "$name" ] || continue
    ticks=$STEPS
    size="$(file -b "$scene" | sed -n 's/.*, \([0-9]*\) x \([0-9]*\),.*/\1 \2/p')"
    read -r w h <<<"$size"
    [ "$((w * h))" -ge 1000000 ] || ticks=$((STEPS * 10))
    [ "$name" != empty ] || ticks=$((STEPS * 50))
    start_n="$(cpu "$BUILD/moraplex-sim" --world "$world" --load "$scene" --steps 0)"
    start_w="$(cpu node --no-experimental-fetch "$WEB" --world "$world" --load "$scene" --steps 0)"
    best_n="" best_w=""
    for _ in $(seq "$ROUNDS"); do
      n="$(cpu "$BUILD/moraplex-sim" --world "$world" --load "$scene" --steps "$ticks" --save "$WORK/n.png")"
      t="$(cpu node --no-experimental-fetch "$WEB" --world "$world" --load "$scene" --steps "$ticks" --save "$WORK/w.png")"
      cmp -s "$WORK/n.png" "$WORK/w.png" || { echo "perf_web: $name: the web simulator saved other bytes" >&2; status=1; }
      best_n="$(awk -v a="$n" -v z="$start_n" -v b="$best_n" 'BEGIN { a -= z; print (b == "" || a < b) ? a : b }')"
      best_w="$(awk -v a="$t" -v z="$start_w" -v b="$best_w" 'BEGIN { a -= z; print (b == "" || a < b) ? a : b }')"
    done
    awk -v n="$name" -v k="$ticks" -v a="$best_n" -v b="$best_w" \
      'BEGIN { printf "%-14s %6d %14.2f %14.2f %8.2f\n", n, k, 1000 * a / k, 1000 * b / k, (a > 0 ? b / a : 0) }'
  done
done
exit $status
