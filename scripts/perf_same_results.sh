#!/usr/bin/env bash
# scripts/perf_same_results.sh [--base REF] [--world DIR] [--steps N] [BUILD-DIR]
#
# Checks that a change of the simulation changed nothing but its speed:
# builds moraplex-sim from the commit REF (default: main) and from the
# working tree (in BUILD-DIR, default build), runs both for N ticks (default
# 1200, past the presence update at tick 1001) on every saved game in
# bench/scenes/ with the world in DIR (default: world/), on every one in
# bench/plain_world/scenes/ with the plain world bench/plain_world/ and on
# every one in bench/flood_world/scenes/ with bench/flood_world/, and
# compares the saved results byte for byte. Prints the steps per second of
# both; exits 1 if any result differs.
set -euo pipefail
cd "$(dirname "$0")/.."
SRC="$(pwd)"

BASE=main
WORLD="$SRC/world"
STEPS=1200
BUILD=build
while [ $# -gt 0 ]; do
  case "$1" in
    --base) BASE="$2"; shift 2 ;;
    --world) WORLD="$(realpath "$2")"; shift 2 ;;
    --steps) STEPS="$2"; shift 2 ;;
    -h|--help) sed -n '2,11p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) BUILD="$1"; shift ;;
  esac
done

WORK="$(mktemp -d /tmp/moraplex-same-XXXXXX)"
trap 'rm -rf "$WORK"' EXIT

echo "Building moraplex-sim from $BASE ($(git rev-parse --short "$BASE"))..."
mkdir -p "$WORK/base"
git archive "$BASE" | tar -x -C "$WORK/base"
cmake -S "$WORK/base" -B "$WORK/base/build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$WORK/base/build" -j2 --target moraplex-sim >/dev/null
echo "Building moraplex-sim from the working tree in $BUILD..."
[ -f "$BUILD/CMakeCache.txt" ] || cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$BUILD" -j2 --target moraplex-sim >/dev/null

status=0
# Each world with the folder of its scenes.
for pair in "$WORLD:bench/scenes" "$SRC/bench/plain_world:bench/plain_world/scenes" \
  "$SRC/bench/flood_world:bench/flood_world/scenes"; do
  world="${pair%%:*}"
  for scene in "${pair#*:}"/*.png; do
    name="$(basename "$scene" .png)"
    before="$("$WORK/base/build/moraplex-sim" --world "$world" --load "$scene" --steps "$STEPS" --save "$WORK/$name-before.png")"
    after="$("$BUILD/moraplex-sim" --world "$world" --load "$scene" --steps "$STEPS" --save "$WORK/$name-after.png")"
    if cmp -s "$WORK/$name-before.png" "$WORK/$name-after.png"; then
      verdict="same bytes"
    else
      verdict="DIFFERENT"
      status=1
    fi
    printf '%-14s %s\n  before: %s\n  after:  %s\n' "$name" "$verdict" "$before" "$after"
  done
done
exit $status
