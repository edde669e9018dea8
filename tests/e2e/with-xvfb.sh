#!/usr/bin/env bash
# with-xvfb.sh [--screen WxHxD] COMMAND [ARGS...]: runs COMMAND with
# DISPLAY set to a fresh Xvfb server of its own (default 1280x1024x24),
# stopped afterwards.
# Xvfb picks a free display number itself (-displayfd), so tests running
# side by side never share a server. -noreset: without it the server
# resets whenever its last client leaves (a short xdotool call, a game that
# closed), and a program connecting during the reset cannot open the
# display.
set -u
screen=1280x1024x24
if [ "${1:-}" = "--screen" ]; then
  screen="$2"
  shift 2
fi
fifo="$(mktemp -u /tmp/moraplex-xvfb-XXXXXX)"
mkfifo "$fifo"
Xvfb -displayfd 3 -noreset -screen 0 "$screen" -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
xvfb_pid=$!
display=""
read -r -t 20 display <"$fifo"
rm -f "$fifo"
if [ -z "$display" ]; then
  echo "with-xvfb: no X server could be started" >&2
  kill "$xvfb_pid" 2>/dev/null
  exit 1
fi
export DISPLAY=":$display"
export GSETTINGS_BACKEND=memory
"$@"
status=$?
kill "$xvfb_pid" 2>/dev/null
wait "$xvfb_pid" 2>/dev/null
exit $status
