#!/usr/bin/env bash
# scripts/perf_game.sh [--world DIR] [--scene FILE] [--seconds N] [--readings N] [BUILD-DIR]
#
# The steps per second of the whole game, as its status line shows them,
# against those of the bare step in the benchmark. Starts the game
# (BUILD-DIR/moraplex, default build/) on a copy of the world in DIR
# (default: world/) under a private Xvfb server large enough for the
# biggest window, loads the saved game FILE (default: bench/scenes/dense.png)
# through the "load" button and its file dialog as a player does, presses
# "fast", and takes N readings (default 8), each from the freshly loaded
# game: N seconds of running (default 4), a picture of the window, and,
# while the game is stopped (SIGSTOP), the bare step on the same saved game
# (moraplex_bench, BM_Scene/<name>), so that both figures of a reading come
# from the same minute of a machine whose speed varies. The "FPS" figure is
# read off the picture by moraplex_bench --read-fps, which renders candidate
# status lines with the same font and compares them pixel for pixel. Prints
# every reading and the medians.
#
# The button places assume the shipped world's 34-pixel command pictures.
set -euo pipefail
cd "$(dirname "$0")/.."
SRC="$(pwd)"

WORLD="$SRC/world"
SCENE="$SRC/bench/scenes/dense.png"
SETTLE=4
READINGS=8
BUILD=build
INSIDE=""
while [ $# -gt 0 ]; do
  case "$1" in
    --world) WORLD="$(realpath "$2")"; shift 2 ;;
    --scene) SCENE="$(realpath "$2")"; shift 2 ;;
    --seconds) SETTLE="$2"; shift 2 ;;
    --readings) READINGS="$2"; shift 2 ;;
    --inside-xvfb) INSIDE=1; shift ;;
    -h|--help) sed -n '2,19p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) BUILD="$1"; shift ;;
  esac
done
BUILD="$(realpath "$BUILD")"

if [ -z "$INSIDE" ]; then
  [ -x "$BUILD/moraplex" ] && [ -x "$BUILD/moraplex_bench" ] || {
    echo "perf_game: build the game and the benchmarks first (scripts/setup.sh $BUILD)" >&2
    exit 1
  }
  # A screen of its own, big enough for a 1999 x 1999 window.
  exec tests/e2e/with-xvfb.sh --screen 2048x2048x24 "$0" --inside-xvfb --world "$WORLD" --scene "$SCENE" \
    --seconds "$SETTLE" --readings "$READINGS" "$BUILD"
fi

WORK="$(mktemp -d /tmp/moraplex-perf-XXXXXX)"
GAME_PID=""
cleanup() {
  if [ -n "$GAME_PID" ] && kill -0 "$GAME_PID" 2>/dev/null; then kill "$GAME_PID" 2>/dev/null || true; fi
  rm -rf "$WORK"
}
trap cleanup EXIT
fail() { echo "perf_game: $*" >&2; exit 1; }

cp -r "$WORLD" "$WORK/world"
cp "$SCENE" "$WORK/scene.png"
(cd "$WORK/world" && exec "$BUILD/moraplex") >"$WORK/game.log" 2>&1 &
GAME_PID=$!
WIN=""
for _ in $(seq 1 200); do
  WIN=$(xdotool search --name 'Moraplex v0.99b' 2>/dev/null | head -1 || true)
  [ -n "$WIN" ] && break
  kill -0 "$GAME_PID" 2>/dev/null || fail "the game ended before its window appeared: $(cat "$WORK/game.log")"
  sleep 0.1
done
[ -n "$WIN" ] || fail "no game window"
sleep 0.5

# Command k is the 34 x 34 button at x 44 + 38 k, y 4.
command_button() { xdotool mousemove --window "$WIN" $((44 + 38 * $1 + 17)) 21 click 1; sleep 0.3; }

# load_scene: "load" (command 2), then the file's path typed into the
# dialog; the world starts again from the saved game.
load_scene() {
  command_button 2
  local dialog=""
  for _ in $(seq 1 100); do
    dialog=$(xdotool search --name 'Load Game' 2>/dev/null | head -1 || true)
    [ -n "$dialog" ] && break
    sleep 0.1
  done
  [ -n "$dialog" ] || fail "no Load Game dialog"
  sleep 0.5
  # There is no window manager: the dialog gets the keyboard by hand, and
  # the keys go through the XTEST extension, which the toolkit listens to.
  xdotool windowfocus --sync "$dialog"
  xdotool key ctrl+l
  sleep 0.3
  xdotool type --delay 20 "$WORK/scene.png"
  sleep 0.3
  xdotool key Return
  for _ in $(seq 1 100); do
    xdotool search --name 'Load Game' >/dev/null 2>&1 || break
    sleep 0.1
  done
  sleep 1
  # The window grows around its old centre; all of it must be on the screen.
  xdotool windowmove --sync "$WIN" 0 0
  sleep 0.5
}

load_scene
size=$(xwininfo -id "$WIN" | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w "x" h}')
scene_size=$(/usr/bin/identify -format '%wx%h' "$WORK/scene.png")
expected="$(( ${scene_size%x*} + 79 ))x$(( ${scene_size#*x} + 94 ))"
[ "$size" = "$expected" ] || fail "the window is $size after loading, not $expected"

# The pointer rests over the empty left strip: the status line names
# element 0 under it, and no button is held.
park() { xdotool mousemove --window "$WIN" 10 100; }

# The bare step on the same saved game: steps per second by the thread's
# time and by the wall clock (which, like the game's count, also runs
# while other programs have the processor).
bare_step() {
  "$BUILD/moraplex_bench" --world="$WORK/world" --scenes="$(dirname "$SCENE")" \
    --benchmark_filter="BM_Scene/$(basename "$SCENE" .png)\$" --benchmark_min_time=2 --benchmark_format=csv 2>/dev/null |
    python3 -c 'import csv, sys; r = next(csv.DictReader(sys.stdin)); print(round(float(r["steps_per_s"]), 1), round(float(r["steps_per_s_wall"]), 1))'
}

# Each reading starts from the saved game, as the bare step does: the
# world's cost changes as it settles. The figure shown is that of the last
# whole second, run undisturbed: the picture is grabbed first and read once
# the game is closed.
bare=()
bare_wall=()
command_button 7  # "fast"
for i in $(seq 1 "$READINGS"); do
  [ "$i" = 1 ] || load_scene
  park
  sleep "$SETTLE"
  import -window "$WIN" "$WORK/shot-$i.xwd"
  # The game stands still while the bare step runs: paused it would still
  # spin through its loop.
  kill -STOP "$GAME_PID"
  read -r cpu wall <<<"$(bare_step)"
  kill -CONT "$GAME_PID"
  bare+=("$cpu")
  bare_wall+=("$wall")
done
kill "$GAME_PID" 2>/dev/null || true
wait "$GAME_PID" 2>/dev/null || true
GAME_PID=""

median() { sort -n | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR+1)/2] : (a[NR/2] + a[NR/2+1]) / 2}'; }
game=()
shares=()
shares_wall=()
for i in $(seq 1 "$READINGS"); do
  /usr/bin/convert "$WORK/shot-$i.xwd" -type TrueColor "BMP3:$WORK/shot.bmp"
  if ! fps=$("$BUILD/moraplex_bench" --world="$WORK/world" --read-fps="$WORK/shot.bmp"); then
    cp "$WORK/shot.bmp" /tmp/moraplex-perf-unread.bmp
    fail "could not read the status line (the picture is /tmp/moraplex-perf-unread.bmp)"
  fi
  game+=("$fps")
  cpu=${bare[$((i - 1))]}
  wall=${bare_wall[$((i - 1))]}
  share=$(python3 -c "print(round(100 * $fps / $cpu))")
  share_wall=$(python3 -c "print(round(100 * $fps / $wall))")
  shares+=("$share")
  shares_wall+=("$share_wall")
  echo "reading $i: the game $fps steps per second; the bare step $cpu by its thread's time ($share %)," \
    "$wall by the wall clock ($share_wall %)"
done
echo "medians: the game $(printf '%s\n' "${game[@]}" | median) steps per second in a ${size} window;" \
  "the bare step $(printf '%s\n' "${bare[@]}" | median) by its thread's time," \
  "$(printf '%s\n' "${bare_wall[@]}" | median) by the wall clock;" \
  "the game's share $(printf '%s\n' "${shares[@]}" | median) % and $(printf '%s\n' "${shares_wall[@]}" | median) %"
echo "(load average now: $(cut -d' ' -f1-3 /proc/loadavg))"
