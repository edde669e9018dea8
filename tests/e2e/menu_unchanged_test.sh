#!/usr/bin/env bash
# A world that gives none of the new command buttons a picture starts with
# exactly the window it always had: the start-up window above the status
# line (whose FPS figure changes) against a screenshot taken before the
# player tools existed.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/screen_lib.sh"

start_paint_world
[ "$(window_size)" = "499x514" ] || fail "window is $(window_size)"
park
shot "$WORK/startup.png"
/usr/bin/convert "$WORK/startup.png" -crop 499x500+0+0 +repage "$WORK/menu.png"
diff=$(/usr/bin/compare -metric AE "$WORK/menu.png" "$SRC/tests/e2e/reference/paint_world_menu.png" null: 2>&1)
[ "$diff" = "0" ] || fail "the start-up window differs in $diff pixels"

close_game
[ "$EXIT_CODE" = "0" ] || fail "exit code $EXIT_CODE"
echo "menu unchanged test passed"
