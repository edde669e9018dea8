# Shared helpers of the window tests. Sourced by tests/e2e/*_test.sh, which
# are called as: SCRIPT GAME-BINARY SOURCE-DIR (inside with-xvfb.sh).
set -u
GAME="$(realpath "$1")"
SRC="$2"
BUILD="$(dirname "$GAME")"
WORK="$(mktemp -d /tmp/moraplex-e2e-XXXXXX)"
GAME_PID=""
trap 'cleanup' EXIT

cleanup() {
  if [ -n "$GAME_PID" ] && kill -0 "$GAME_PID" 2>/dev/null; then kill -9 "$GAME_PID" 2>/dev/null; fi
  rm -rf "$WORK"
}

fail() { echo "FAIL: $*" >&2; exit 1; }

# copy_world [DIR]: a private copy of the shipped world (or DIR) in $WORK/world.
copy_world() {
  local from="${1:-$SRC/world}"
  rm -rf "$WORK/world"
  cp -r "$from" "$WORK/world"
}

# start_game: starts the game in $WORK/world and waits for its window ($WIN).
start_game() {
  (cd "$WORK/world" && exec "$GAME") >"$WORK/game.log" 2>&1 &
  GAME_PID=$!
  wait_game_window "the game"
}

# wait_game_window WHAT: waits up to 20 s for the window of the game just
# started as $GAME_PID (WHAT names it in failures), sets $WIN, and gives it
# half a second to draw.
wait_game_window() {
  WIN=""
  for _ in $(seq 1 200); do
    WIN=$(xdotool search --name 'Moraplex v0.99b' 2>/dev/null | head -1)
    [ -n "$WIN" ] && break
    kill -0 "$GAME_PID" 2>/dev/null || fail "$1 ended before its window appeared: $(cat "$WORK/game.log")"
    sleep 0.1
  done
  [ -n "$WIN" ] || fail "no window of $1"
  sleep 0.5
}

# shown_window TITLE: prints the id of a shown window titled exactly TITLE
# (a dialog, a message box, the editor), or nothing.
shown_window() { xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -1; }

# wait_window SECONDS TITLE: waits up to SECONDS (whole) for a window titled
# TITLE to be shown and prints its id; returns 1 if none was.
wait_window() {
  local id
  for _ in $(seq 1 $(( $1 * 10 ))); do
    id=$(shown_window "$2")
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.1
  done
  return 1
}

# wait_until SECONDS COMMAND...: runs COMMAND every tenth of a second until
# it succeeds, for at most SECONDS (decimals allowed); fails if it never
# did. For what the test waits to see (a window size, a colour on the
# screen, a window gone): a fixed sleep is too long on a quiet machine and
# may be too short on a busy one.
wait_until() {
  local limit_us
  limit_us=$(awk -v s="$1" 'BEGIN {printf "%d", s * 1000000}')
  local deadline=$(( ${EPOCHREALTIME/./} + limit_us ))
  shift
  until "$@"; do
    [ "${EPOCHREALTIME/./}" -lt "$deadline" ] || return 1
    sleep 0.1
  done
}

# window_size: prints WIDTHxHEIGHT of $WIN.
window_size() {
  xwininfo -id "$WIN" | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w "x" h}'
}

# close_game: closes the window as a window manager would; sets EXIT_CODE.
close_game() {
  "$BUILD/xclose" "$WIN"
  wait_game
}

# wait_game: waits up to 10 s for the game to end; sets EXIT_CODE.
wait_game() {
  EXIT_CODE="timeout"
  for _ in $(seq 1 100); do
    if ! kill -0 "$GAME_PID" 2>/dev/null; then
      wait "$GAME_PID"
      EXIT_CODE=$?
      GAME_PID=""
      return
    fi
    sleep 0.1
  done
}

# type_into_dialog DIALOG NAME CHECK...: types NAME into the file dialog
# DIALOG and presses Return, again (over what is there) until the command
# CHECK succeeds: the dialog may not take keys the moment it is found
# (slowly under the sanitizers). Fails if CHECK never succeeds.
type_into_dialog() {
  local dialog="$1" name="$2"
  shift 2
  for _ in 1 2 3 4 5; do
    sleep 1
    xdotool mousemove --window "$dialog" 10 10 windowfocus --sync "$dialog" 2>/dev/null || break
    xdotool key ctrl+a
    xdotool type --delay 30 "$name"
    xdotool key Return
    wait_until 3 "$@" && return 0
  done
  "$@"
}

# keys_to WINDOW X Y KEY...: moves the pointer to (X, Y) of WINDOW, gives
# WINDOW the input focus and presses the keys there. The focus is given
# outright: a window that held it and has since closed (an earlier game of
# the same test) can leave the server with no focus at all, and keys would
# go nowhere.
keys_to() {
  local window="$1" x="$2" y="$3"
  shift 3
  xdotool mousemove --window "$window" "$x" "$y" windowfocus "$window" key "$@"
}

# shot FILE: a screenshot of the game window.
shot() { import -window "$WIN" "$1"; }

# pixel FILE X Y: the colour at (X, Y) of a screenshot, as srgb(r,g,b).
pixel() { /usr/bin/convert "$1" -format "%[pixel:p{$2,$3}]" info:; }
