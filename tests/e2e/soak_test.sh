#!/usr/bin/env bash
# The short soak: the real game played at random for 40 seconds at each of
# the two playfield sizes (420x420 and 1920x1905), with saving, loading, the
# Element Editor and resizing; it must still answer at the end.
# scripts/soak.sh is the full 10-minute run, which also judges memory: 40
# seconds are too short for that, since the first editor window, dialogs
# and fonts take their memory at a random moment of such a run.
GAME="$1"
SRC="$2"
OPTIONS=(--no-memory-check)
exec "$SRC/scripts/soak.sh" --seconds 40 --game "$GAME" --world "$SRC/world" --seed 1 "${OPTIONS[@]}"
