#!/usr/bin/env bash
# scripts/perf_web.sh [--steps N] [--rounds R] [--only SCENE] [BUILD-DIR]
#
# The web simulator's speed against the native one's: runs
# BUILD-DIR/moraplex-sim (default build) and build-web/sim/moraplex-sim.js
# (scripts/web.sh sim) under node in turn, R rounds (default 3), on every
# saved game of the three bench worlds (as scripts/perf_same_results.sh),
# and prints the best time per step of each and their ratio. Each scene
# runs for at least N ticks (default 60), and for as many more as make the
# native run last about two seconds, so that a tick outweighs the clock's
# jitter. The times are the simulators' own clock around their ticks: the
# load, and node's start and first compile of the module, fall outside,
# while the engine's optimising compile of the step, which happens during
# the first ticks as in a browser, falls inside. Both save their results,
# which must be the same bytes; exits 1 if any differ.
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
    -h|--help) sed -n '2,15p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) BUILD="$1"; shift ;;
  esac
done
WEB="$SRC/build-web/sim/moraplex-sim.js"
[ -x "$BUILD/moraplex-sim" ] || { echo "perf_web: build moraplex-sim in $BUILD first" >&2; exit 1; }
[ -f "$WEB" ] || { echo "perf_web: build the web simulator first (scripts/web.sh sim)" >&2; exit 1; }
export NODE_PATH=/usr/share/nodejs

WORK="$(mktemp -d /tmp/moraplex-perfweb-XXXXXX)"
trap 'rm -rf "$WORK"' EXIT

# The seconds a simulator reports for its ticks ("N steps in S s").
seconds() {
  "$@" | awk '/ steps in / { print $4 }'
}

status=0
printf '%-14s %6s %14s %14s %8s\n' scene ticks "native ms" "web ms" "web/nat"
for pair in "$SRC/world:bench/scenes" "$SRC/bench/plain_world:bench/plain_world/scenes" \
  "$SRC/bench/flood_world:bench/flood_world/scenes"; do
  world="${pair%%:*}"
  for scene in "${pair#*:}"/*.png; do
    name="$(basename "$scene" .png)"
    [ -z "$ONLY" ] || [ "$ONLY" = "$name" ] || continue
    # Enough ticks for about two seconds of the native simulator.
    probe="$(seconds "$BUILD/moraplex-sim" --world "$world" --load "$scene" --steps "$STEPS")"
    ticks="$(awk -v n="$STEPS" -v s="$probe" 'BEGIN { t = (s > 0) ? int(n * 2 / s) : n; print (t > n) ? t : n }')"
    best_n="" best_w=""
    for _ in $(seq "$ROUNDS"); do
      n="$(seconds "$BUILD/moraplex-sim" --world "$world" --load "$scene" --steps "$ticks" --save "$WORK/n.png")"
      t="$(seconds node --no-experimental-fetch "$WEB" --world "$world" --load "$scene" --steps "$ticks" --save "$WORK/w.png")"
      cmp -s "$WORK/n.png" "$WORK/w.png" || { echo "perf_web: $name: the web simulator saved other bytes" >&2; status=1; }
      best_n="$(awk -v a="$n" -v b="$best_n" 'BEGIN { print (b == "" || a < b) ? a : b }')"
      best_w="$(awk -v a="$t" -v b="$best_w" 'BEGIN { print (b == "" || a < b) ? a : b }')"
    done
    awk -v n="$name" -v k="$ticks" -v a="$best_n" -v b="$best_w" \
      'BEGIN { printf "%-14s %6d %14.3f %14.3f %8.2f\n", n, k, 1000 * a / k, 1000 * b / k, (a > 0 ? b / a : 0) }'
  done
done
exit $status
