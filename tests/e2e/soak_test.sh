#!/usr/bin/env bash
# The short soak: the real game played at random for 40 seconds at each of
# the two playfield sizes (420x420 and 1920x1905), with saving, loading, the
# Element Editor and resizing; it must still answer at the end and its
# memory must not keep growing. scripts/soak.sh is the full 10-minute run.
GAME="$1"
SRC="$2"
OPTIONS=()
# A sanitizer build holds freed memory back on purpose: only liveness counts.
grep -q __asan_init "$GAME" && OPTIONS+=(--no-memory-check)
exec "$SRC/scripts/soak.sh" --seconds 40 --game "$GAME" --world "$SRC/world" --seed 1 "${OPTIONS[@]}"
