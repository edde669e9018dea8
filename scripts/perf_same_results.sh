#!/usr/bin/env bash
# scripts/perf_same_results.sh [--base REF] [--whole] [--world DIR] [--steps N] [BUILD-DIR]
#
# Checks that a change of the simulation step changed nothing but its
# speed: builds moraplex-sim with the step of the commit REF (default:
# main; the files sim/step.*, sim/interactions.*) in the rest of the working
# tree, and from the working tree (in BUILD-DIR, default build), runs both
# for N ticks (default 1200, past the presence update at tick 1001) on every
# saved game in bench/scenes/ with the world in DIR (default: world/), on
# every one in bench/plain_world/scenes/ with the plain world
# bench/plain_world/ and on every one in bench/flood_world/scenes/ with
# bench/flood_world/, and compares the saved results byte for byte. Prints
# the steps per second of both; exits 1 if any result differs.
# --whole builds all of REF instead, which tells apart only what the worlds
# of both commits understand alike (an older game without a newer world's
# settings runs that world otherwise).
set -euo pipefail
cd "$(dirname "$0")/.."
SRC="$(pwd)"

BASE=main
WHOLE=0
WORLD="$SRC/world"
STEPS=1200
BUILD=build
while [ $# -gt 0 ]; do
  case "$1" in
    --base) BASE="$2"; shift 2 ;;
    --whole) WHOLE=1; shift ;;
    --world) WORLD="$(realpath "$2")"; shift 2 ;;
    --steps) STEPS="$2"; shift 2 ;;
    -h|--help) sed -n '2,16p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) BUILD="$1"; shift ;;
  esac
done

WORK="$(mktemp -d /tmp/moraplex-same-XXXXXX)"
trap 'rm -rf "$WORK"' EXIT

mkdir -p "$WORK/base"
if [ "$WHOLE" = 1 ]; then
  echo "Building moraplex-sim from $BASE ($(git rev-parse --short "$BASE"))..."
  git archive "$BASE" | tar -x -C "$WORK/base"
else
  echo "Building moraplex-sim with the step of $BASE ($(git rev-parse --short "$BASE"))..."
  git ls-files -z | tar --null -T - -cf - | tar -x -C "$WORK/base"
  for f in sim/step.cpp sim/step.h sim/interactions.h sim/interactions.cpp; do
    # The step's includes from before the services layer had its folder.
    git show "$BASE:$f" | sed -e 's#"app/platform.h"#"services/platform.h"#' \
      -e 's#"app/app.h"#"services/services.h"#' -e 's#"app/game.h"#"services/game.h"#' >"$WORK/base/$f"
  done
fi
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S "$WORK/base" -B "$WORK/base/build" -DCMAKE_BUILD_TYPE=Release "${launcher[@]}" >/dev/null
CCACHE_BASEDIR="$WORK/base" cmake --build "$WORK/base/build" -j2 --target moraplex-sim >/dev/null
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
