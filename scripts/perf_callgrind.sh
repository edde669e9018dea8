#!/usr/bin/env bash
# scripts/perf_callgrind.sh [--steps N] [--only SCENE] [--keep DIR] [BUILD-DIR]
#
# Instruction counts of the simulation step, which unlike times do not
# depend on what else the machine runs: runs BUILD-DIR/moraplex-sim (default
# build) under callgrind on every saved game in bench/scenes/ (with world/),
# in bench/plain_world/scenes/ (with bench/plain_world/) and in
# bench/flood_world/scenes/ (with bench/flood_world/) for N ticks (default
# 2; 30 for the first second a player sees after loading), counting only
# inside SimulationStep, with simulated branch prediction, and prints per
# step the instructions, the conditional branches and the mispredicted
# ones. --only NAME runs only the scene NAME. With --keep the callgrind
# files stay in DIR for callgrind_annotate (build with -g for line-level
# figures).
set -euo pipefail
cd "$(dirname "$0")/.."
SRC="$(pwd)"

STEPS=2
BUILD=build
KEEP=""
ONLY=""
while [ $# -gt 0 ]; do
  case "$1" in
    --steps) STEPS="$2"; shift 2 ;;
    --keep) KEEP="$(realpath "$2")"; shift 2 ;;
    --only) ONLY="$2"; shift 2 ;;
    -h|--help) sed -n '2,14p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) BUILD="$1"; shift ;;
  esac
done
command -v valgrind >/dev/null || { echo "perf_callgrind: valgrind is not installed" >&2; exit 1; }
[ -x "$BUILD/moraplex-sim" ] || { echo "perf_callgrind: build moraplex-sim in $BUILD first" >&2; exit 1; }

OUT="${KEEP:-$(mktemp -d /tmp/moraplex-callgrind-XXXXXX)}"
mkdir -p "$OUT"
[ -n "$KEEP" ] || trap 'rm -rf "$OUT"' EXIT

printf '%-14s %16s %14s %14s\n' scene instructions branches mispredicted
for pair in "$SRC/world:bench/scenes" "$SRC/bench/plain_world:bench/plain_world/scenes" \
  "$SRC/bench/flood_world:bench/flood_world/scenes"; do
  world="${pair%%:*}"
  for scene in "${pair#*:}"/*.png; do
    name="$(basename "$scene" .png)"
    [ -z "$ONLY" ] || [ "$ONLY" = "$name" ] || continue
    valgrind --tool=callgrind --branch-sim=yes --toggle-collect='SimulationStep*' \
      --callgrind-out-file="$OUT/$name.out" "$BUILD/moraplex-sim" --world "$world" \
      --load "$scene" --steps "$STEPS" -q >/dev/null 2>&1
    # The totals line of the file: Ir Bc Bcm Bi Bim.
    read -r ir bc bcm _ < <(grep '^totals:' "$OUT/$name.out" | cut -d' ' -f2-)
    awk -v n="$name" -v s="$STEPS" -v ir="$ir" -v bc="$bc" -v bcm="$bcm" \
      'BEGIN { printf "%-14s %14.1f M %12.2f M %12.3f M   (per step)\n", n, ir / s / 1e6, bc / s / 1e6, bcm / s / 1e6 }'
  done
done
