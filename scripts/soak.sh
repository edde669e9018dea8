#!/usr/bin/env bash
# soak.sh [--minutes M | --seconds S] [--size WxH]... [--seed N] [--game BIN]
#         [--world DIR] [--report FILE] [--no-memory-check] [--verbose]
#
# Plays the real game under a private Xvfb for a while with random clicks,
# drags, keys and wheel turns over the playfield and the menu, saving and
# loading games and configurations into a scratch folder, opening and using
# the Element Editor, and resizing the window. Every dialog that opens is
# answered or closed. Each playfield size (default 420x420 and 1920x1905)
# gets its own game and the whole duration (default 10 minutes).
#
# It passes when, at each size, the game is still running and answering at
# the end (it follows a resize request and ends with exit code 0 when its
# window is closed) and its resident memory grew less than 10 % after the
# first minute (a third of the run when it is shorter than three minutes);
# --no-memory-check leaves the memory out (a sanitizer build holds freed
# memory back on purpose). Prints one summary line per size: duration,
# actions, VmRSS at start, after the first minute and at the end.
#   scripts/soak.sh                          # the full 10-minute soak
#   scripts/soak.sh --seconds 40             # a short one
set -uo pipefail
cd "$(dirname "$0")/.."
ROOT="$(pwd)"
ARGS=("$@")

INSIDE=""
DURATION=600
SIZES=()
SEED=$$
GAME="$ROOT/build/moraplex"
WORLD="$ROOT/world"
REPORT=""
MEMORY_CHECK=1
VERBOSE=0
while [ $# -gt 0 ]; do
  case "$1" in
    --minutes) DURATION=$(( $2 * 60 )); shift 2 ;;
    --seconds) DURATION="$2"; shift 2 ;;
    --size) SIZES+=("$2"); shift 2 ;;
    --seed) SEED="$2"; shift 2 ;;
    --game) GAME="$2"; shift 2 ;;
    --world) WORLD="$2"; shift 2 ;;
    --report) REPORT="$2"; shift 2 ;;
    --no-memory-check) MEMORY_CHECK=0; shift ;;
    --verbose) VERBOSE=1; shift ;;
    --inside-xvfb) INSIDE=1; shift ;;
    -h|--help) awk 'NR > 1 && /^#/ {sub(/^# ?/, ""); print; next} NR > 1 {exit}' "$0"; exit 0 ;;
    *) echo "soak: unknown argument $1" >&2; exit 2 ;;
  esac
done
[ ${#SIZES[@]} -gt 0 ] || SIZES=(420x420 1920x1905)
if [ ! -x "$GAME" ]; then scripts/setup.sh build >/dev/null || exit 1; fi
XCLOSE="$(dirname "$GAME")/xclose"
RANDOM=$SEED
BASELINE_AT=60
[ "$DURATION" -lt 180 ] && BASELINE_AT=$(( DURATION / 3 ))

# --- A private X server, large enough for the biggest window and the editor.
if [ -z "$INSIDE" ]; then
  exec tests/e2e/with-xvfb.sh --screen 3000x2100x24 "$ROOT/scripts/soak.sh" --inside-xvfb "${ARGS[@]}"
fi
ROOT_WINDOW=$(( $(xwininfo -root | awk '/Window id:/ {print $4}') ))
GAME_PID=""
WORK=""
cleanup() {
  if [ -n "$GAME_PID" ] && kill -0 "$GAME_PID" 2>/dev/null; then kill -9 "$GAME_PID" 2>/dev/null; fi
  [ -n "$WORK" ] && rm -rf "$WORK"
}
trap cleanup EXIT

log() { echo "soak: $*" >&2; }
rnd() { echo $(( RANDOM % $1 )); }         # 0 .. N-1
pick() { local a=("$@"); echo "${a[RANDOM % ${#a[@]}]}"; }
rss_kb() { awk '/^VmRSS:/ {print $2}' "/proc/$GAME_PID/status" 2>/dev/null || echo 0; }
# settled_rss: VmRSS once the game has finished reopening its window (right
# after a resize the new surfaces are not yet all touched): the first value
# read twice in a row half a second apart, within ten seconds.
settled_rss() {
  local last now i
  last=$(rss_kb)
  for i in $(seq 1 20); do
    sleep 0.5
    now=$(rss_kb)
    [ "$now" = "$last" ] && break
    last=$now
  done
  echo "$now"
}
geometry() { xwininfo -id "$1" 2>/dev/null | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w "x" h}'; }
visible() { xwininfo -id "$1" 2>/dev/null | grep -q 'IsViewable'; }

# --- Where the menu buttons are: the widths of the pictures the world gives
# the commands, tools and sizes (BMP width at byte 18), 32 for text pictures.
picture_width() {
  local keyword="$1" line kind source w
  line=$(cat "$WORLD"/*.cfg "$WORLD"/menuitems 2>/dev/null | awk -v k="$keyword" '$1 == "Icon" && $2 == k {print $3, $4}' | tail -1)
  [ -n "$line" ] || { echo 0; return; }
  kind=${line%% *}
  source=${line#* }
  w=32
  if [ "$kind" = "File" ] && [ -f "$WORLD/img/$source" ]; then
    w=$(od -An -t d4 -j 18 -N 4 "$WORLD/img/$source" | tr -d ' ')
  fi
  echo "$w"
}
COMMANDS=(new save load config pause slow play fast gravity border turnright turnleft)
COMMAND_X=()
cursor=44
for k in "${!COMMANDS[@]}"; do
  w=$(picture_width "${COMMANDS[$k]}")
  if [ "$w" -gt 0 ]; then COMMAND_X[$k]=$(( cursor + w / 2 )); cursor=$(( cursor + w + 4 )); else COMMAND_X[$k]=-1; fi
done
command_x() { echo "${COMMAND_X[$1]}"; }

# --- Dialogs: every visible top-level window besides the game and the
# editor is answered (sometimes with a file name in the scratch folder or a
# typed name) or closed, so the game never stays behind a modal dialog.
EDITOR=""
find_editor() {
  [ -n "$EDITOR" ] && return
  EDITOR=$(xdotool search --name '^Element Editor$' 2>/dev/null | head -1)
  if [ -n "$EDITOR" ]; then
    local w=${TARGET_W:-420}
    xdotool windowmove "$EDITOR" $(( w + 79 + 20 )) 0 2>/dev/null
    [ "$VERBOSE" = 1 ] && log "the Element Editor is open ($(geometry "$EDITOR"))"
  fi
}
saved_file() {  # an existing file of the scratch folder with this extension
  local files=("$WORK"/saves/*."$1")
  [ -e "${files[0]}" ] && pick "${files[@]}"
}
# type_path PATH: a full path into a file chooser, then Return once the
# chooser has looked at the folder it names (until then it refuses).
type_path() {
  xdotool type --delay 10 "$1"
  sleep 0.8
  xdotool key Return
}
answer_dialog() {
  local id="$1" name="$2" path
  [ "$VERBOSE" = 1 ] && log "dialog '$name' ($(geometry "$id"))"
  # The pointer over the dialog is not enough for the toolkit's text
  # fields: the dialog also gets the input focus.
  xdotool mousemove --window "$id" 20 20 2>/dev/null
  xdotool windowfocus "$id" 2>/dev/null
  # A file chooser takes keys only once it has listed its folder.
  case "$name" in *Game|*Configuration) sleep 1.5 ;; *) sleep 0.3 ;; esac
  case "$name" in
    "Save Game")
      if [ "$(rnd 3)" -gt 0 ]; then
        path="$WORK/saves/game$(rnd 6).$(pick png bmp png PNG)"
        type_path "$path"
      else xdotool key Escape; fi ;;
    "Load Game")
      path=$(saved_file "$(pick png bmp)")
      if [ -n "$path" ] && [ "$(rnd 3)" -gt 0 ]; then type_path "$path"
      else xdotool key Escape; fi ;;
    "Save Configuration")
      if [ "$(rnd 2)" -gt 0 ]; then type_path "$WORK/saves/rules$(rnd 3).cfg"
      else xdotool key Escape; fi ;;
    "Load Configuration")
      path=$(saved_file cfg)
      if [ -n "$path" ] && [ "$(rnd 2)" -gt 0 ]; then type_path "$path"
      else xdotool key Escape; fi ;;
    "Moraplex"|"Error")
      [ "$VERBOSE" = 1 ] && import -window "$id" "/tmp/soak-message-$DIALOGS.png"
      xdotool key Return ;;
    "")  # the editor's text prompts
      if [ "$(rnd 3)" -gt 0 ]; then
        xdotool type --delay 5 "$(pick Soak Grain_$(rnd 99) 'two words' 'bad!' sand.bmp tool_circle.bmp X)"
        xdotool key Return
      else xdotool key Escape; fi ;;
    *) xdotool key Escape ;;
  esac
  [ "$VERBOSE" = 1 ] && log "  answered; scratch folder: $(ls "$WORK/saves" | tr '\n' ' ')"
  sleep 0.4
  # Still there (a typed path the chooser did not take): close it.
  if visible "$id"; then xdotool mousemove --window "$id" 20 20 key Escape 2>/dev/null; sleep 0.3; fi
  DIALOGS=$(( DIALOGS + 1 ))
}
# other_windows: the visible top-level windows besides the game, the root
# and the editor.
other_windows() {
  local id
  for id in $(xdotool search --onlyvisible --maxdepth 1 --name '' 2>/dev/null); do
    [ "$id" = "$WIN" ] || [ "$id" = "$ROOT_WINDOW" ] || [ "$id" = "$EDITOR" ] || echo "$id"
  done
}
handle_dialogs() {
  local round id name found
  for round in $(seq 1 15); do
    found=0
    for id in $(xdotool search --onlyvisible --maxdepth 1 --name '' 2>/dev/null); do
      [ "$id" = "$WIN" ] || [ "$id" = "$ROOT_WINDOW" ] && continue
      name=$(xdotool getwindowname "$id" 2>/dev/null)
      if [ "$name" = "Element Editor" ]; then find_editor; continue; fi
      # Tiny windows are the toolkit's popups and tooltips; Escape closes them too.
      answer_dialog "$id" "$name"
      found=1
    done
    [ "$found" = 0 ] && return 0
  done
}

# --- The game answers: a resize request below its minimum is followed by
# its own window of the smallest size, then the target size is restored.
wait_geometry() {  # wait_geometry WANTED SECONDS
  local i
  for i in $(seq 1 $(( $2 * 5 ))); do
    [ "$(geometry "$WIN")" = "$1" ] && return 0
    kill -0 "$GAME_PID" 2>/dev/null || return 1
    [ $(( i % 10 )) = 0 ] && handle_dialogs
    sleep 0.2
  done
  return 1
}
probe() {
  handle_dialogs
  xdotool windowsize "$WIN" 200 200
  if ! wait_geometry 499x514 20; then
    log "the game did not answer a resize (window $(geometry "$WIN"))"
    import -window root "$ROOT/soak-failure.png" 2>/dev/null
    return 1
  fi
  xdotool windowsize "$WIN" "$TARGET_WINDOW_W" "$TARGET_WINDOW_H"
  wait_geometry "${TARGET_WINDOW_W}x${TARGET_WINDOW_H}" 20 || { log "the game did not take its size back"; return 1; }
  PROBES=$(( PROBES + 1 ))
  [ "$VERBOSE" = 1 ] && log "answering after $(( $(date +%s) - start ))s, $ACTIONS actions, VmRSS $(settled_rss) kB"
  return 0
}

# --- One random action of a player.
in_playfield() { echo "$(( 40 + $(rnd "$PW") )) $(( 41 + $(rnd "$PH") ))"; }
click_at() { xdotool mousemove --window "$WIN" "$1" "$2" click "$3"; }
act() {
  local r x y b m k
  PW=$(( $(geometry "$WIN" | cut -dx -f1) - 79 ))
  PH=$(( $(geometry "$WIN" | cut -dx -f2) - 94 ))
  [ "$PW" -gt 0 ] && [ "$PH" -gt 0 ] || { PW=420; PH=420; }
  r=$(rnd 100)
  if [ "$r" -lt 20 ]; then                       # paint a dab
    read -r x y <<<"$(in_playfield)"; click_at "$x" "$y" "$(pick 1 1 1 2 3)"
  elif [ "$r" -lt 34 ]; then                     # a stroke, sometimes a line or a rectangle
    read -r x y <<<"$(in_playfield)"; b=$(pick 1 1 2 3); m=$(pick "" "" shift ctrl alt ctrl+alt)
    [ -n "$m" ] && xdotool keydown "$m"
    xdotool mousemove --window "$WIN" "$x" "$y" mousedown "$b"
    for k in 1 2 3; do read -r x y <<<"$(in_playfield)"; xdotool mousemove --window "$WIN" "$x" "$y"; sleep 0.05; done
    xdotool mouseup "$b"
    [ -n "$m" ] && xdotool keyup "$m"
  elif [ "$r" -lt 40 ]; then                     # a group button (left column)
    click_at $(( 4 + $(rnd 34) )) $(( 40 + $(rnd "$PH") )) 1
  elif [ "$r" -lt 50 ]; then                     # an element button (right column)
    click_at $(( PW + 44 + $(rnd 34) )) $(( 40 + $(rnd "$PH") )) "$(pick 1 2 3)"
  elif [ "$r" -lt 56 ]; then                     # tools and sizes (bottom row), drags on the slider
    x=$(( 44 + $(rnd "$PW") )); y=$(( PH + 44 + $(rnd 32) ))
    if [ "$(rnd 4)" = 0 ]; then xdotool mousemove --window "$WIN" "$x" "$y" mousedown 1 mousemove --window "$WIN" $(( x + 30 )) "$y" mouseup 1
    else click_at "$x" "$y" "$(pick 1 1 3)"; fi
  elif [ "$r" -lt 64 ]; then                     # a command other than save, load and config
    k=$(pick 0 4 5 6 6 7 8 9 10 11); x=$(command_x "$k")
    [ "$x" -ge 0 ] && click_at "$x" 20 "$(pick 1 3)"
  elif [ "$r" -lt 67 ]; then                     # save, load or config
    k=$(pick 1 2 2 3); x=$(command_x "$k")
    [ "$x" -ge 0 ] && click_at "$x" 20 "$(pick 1 1 3)"
  elif [ "$r" -lt 74 ]; then                     # typing (the text tool writes where it was clicked)
    read -r x y <<<"$(in_playfield)"; xdotool mousemove --window "$WIN" "$x" "$y"
    xdotool type --delay 20 "$(pick Sand 'Hello world' 'xyz 123' '~!@#' Q)"
  elif [ "$r" -lt 82 ]; then                     # wheel turns
    read -r x y <<<"$(in_playfield)"; xdotool mousemove --window "$WIN" "$x" "$y" click --repeat "$(( 1 + $(rnd 6) ))" "$(pick 4 5)"
  elif [ "$r" -lt 85 ]; then                     # resize
    xdotool windowsize "$WIN" $(( 300 + $(rnd "$TARGET_WINDOW_W") )) $(( 300 + $(rnd "$TARGET_WINDOW_H") ))
    sleep 0.3
  else
    act_editor
  fi
  ACTIONS=$(( ACTIONS + 1 ))
}

# A click or a slider drag somewhere in the Element Editor (its tabs,
# buttons, sliders, choices), now and then its close box; the "config"
# command when it is not open.
act_editor() {
  local x y x2 ew eh
  find_editor
  if [ -n "$EDITOR" ] && visible "$EDITOR"; then
    read -r ew eh <<<"$(geometry "$EDITOR" | tr x ' ')"
    if [ "$(rnd 25)" = 0 ]; then "$XCLOSE" "$EDITOR" 2>/dev/null
    elif [ "$(rnd 4)" = 0 ]; then
      x=$(rnd "$ew"); y=$(rnd "$eh"); x2=$(( x + 20 - $(rnd 40) )); [ "$x2" -lt 0 ] && x2=0
      xdotool mousemove --window "$EDITOR" "$x" "$y" mousedown 1 mousemove --window "$EDITOR" "$x2" "$y" mouseup 1
    else
      xdotool mousemove --window "$EDITOR" "$(rnd "$ew")" "$(rnd "$eh")" click 1
    fi
  else
    x=$(command_x 3); [ "$x" -ge 0 ] && click_at "$x" 20 1
  fi
}

# Before the memory baseline: everything that loads code or data once
# (the editor, the file choosers, the prompts) is used at least once, so
# what grows afterwards is what the game keeps, not what the toolkit
# caches.
warm_up() {
  local k x i
  for k in 3 1 2 1 2; do
    x=$(command_x "$k"); [ "$x" -ge 0 ] && click_at "$x" 20 1
    # The first file chooser takes seconds to appear; wait for it here.
    for i in $(seq 1 40); do
      [ "$k" = 3 ] && { find_editor; [ -n "$EDITOR" ] && break; }
      [ "$k" != 3 ] && [ -n "$(other_windows)" ] && break
      sleep 0.2
    done
    handle_dialogs
  done
  for i in $(seq 1 12); do act_editor; sleep 0.2; handle_dialogs; done
  ACTIONS=$(( ACTIONS + 17 ))
}

# --- One soak at one size.
soak_one() {
  local size="$1" start now rss_start rss_base="" rss_end next_probe status growth
  TARGET_W=${size%x*}; TARGET_H=${size#*x}
  TARGET_WINDOW_W=$(( TARGET_W + 79 )); TARGET_WINDOW_H=$(( TARGET_H + 94 ))
  WORK="$(mktemp -d /tmp/moraplex-soak-XXXXXX)"
  cp -r "$WORLD" "$WORK/world"
  mkdir -p "$WORK/saves"
  (cd "$WORK/world" && exec "$GAME") >"$WORK/game.log" 2>&1 &
  GAME_PID=$!
  WIN=""
  for _ in $(seq 1 300); do
    WIN=$(xdotool search --name 'Moraplex v0.99b' 2>/dev/null | head -1)
    [ -n "$WIN" ] && break
    kill -0 "$GAME_PID" 2>/dev/null || { log "the game ended at start-up: $(cat "$WORK/game.log")"; return 1; }
    sleep 0.1
  done
  [ -n "$WIN" ] || { log "no game window"; return 1; }
  EDITOR=""; ACTIONS=0; DIALOGS=0; PROBES=0
  sleep 1
  xdotool windowmove "$WIN" 0 0
  xdotool windowsize "$WIN" "$TARGET_WINDOW_W" "$TARGET_WINDOW_H"
  wait_geometry "${TARGET_WINDOW_W}x${TARGET_WINDOW_H}" 20 || { log "could not size the window to $size"; return 1; }
  rss_start=$(settled_rss)
  start=$(date +%s)
  warm_up
  next_probe=$(( start + 20 ))
  status=0
  while :; do
    now=$(date +%s)
    [ $(( now - start )) -ge "$DURATION" ] && break
    kill -0 "$GAME_PID" 2>/dev/null || { log "the game died: $(tail -5 "$WORK/game.log")"; status=1; break; }
    act
    handle_dialogs
    if [ "$now" -ge "$next_probe" ]; then
      probe || { status=1; break; }
      next_probe=$(( $(date +%s) + 20 ))
    fi
    if [ -z "$rss_base" ] && [ $(( $(date +%s) - start )) -ge "$BASELINE_AT" ]; then
      probe || { status=1; break; }
      rss_base=$(settled_rss)
    fi
  done
  if [ "$status" = 0 ]; then
    probe || status=1
  fi
  rss_end=$(settled_rss)
  [ -n "$rss_base" ] || rss_base=$rss_start
  local took=$(( $(date +%s) - start ))
  # The game answers to the end: it closes cleanly when asked.
  if [ "$status" = 0 ]; then
    handle_dialogs
    "$XCLOSE" "$WIN"
    local code="timeout"
    for _ in $(seq 1 100); do
      if ! kill -0 "$GAME_PID" 2>/dev/null; then wait "$GAME_PID"; code=$?; GAME_PID=""; break; fi
      sleep 0.1
    done
    [ "$code" = 0 ] || { log "closing the window ended the game with $code"; status=1; }
  fi
  growth=$(awk -v a="$rss_base" -v b="$rss_end" 'BEGIN { if (a > 0) printf "%.1f", (b - a) * 100 / a; else print "?" }')
  if [ "$status" = 0 ] && [ "$MEMORY_CHECK" = 1 ] && ! awk -v g="$growth" 'BEGIN { exit !(g + 0 < 10) }'; then
    log "resident memory grew $growth % after the first $BASELINE_AT s"
    status=1
  fi
  [ "$VERBOSE" = 1 ] && log "scratch folder: $(ls "$WORK/saves" | tr '\n' ' ')"
  local line
  line=$(printf '%s: %ss, %d actions, %d dialogs answered, %d liveness checks, VmRSS %d kB at start, %d kB after %ss, %d kB at end (%s %%): %s' \
    "$size" "$took" "$ACTIONS" "$DIALOGS" "$PROBES" "$rss_start" "$rss_base" "$BASELINE_AT" "$rss_end" "$growth" \
    "$([ "$status" = 0 ] && echo passed || echo FAILED)")
  echo "$line"
  [ -n "$REPORT" ] && echo "$line" >>"$REPORT"
  if [ -n "$GAME_PID" ] && kill -0 "$GAME_PID" 2>/dev/null; then kill -9 "$GAME_PID"; fi
  GAME_PID=""
  rm -rf "$WORK"; WORK=""
  return "$status"
}

failed=0
for size in "${SIZES[@]}"; do
  soak_one "$size" || failed=1
done
exit $failed
