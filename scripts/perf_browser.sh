#!/usr/bin/env bash
# scripts/perf_browser.sh [--scene FILE] [--seconds N]
#
# The web game's pace in Chromium, as a player sees it: serves the site
# built by scripts/web.sh build (build-web/site) on 127.0.0.1, opens it in
# Chromium under a private Xvfb large enough for the biggest field, drops
# the saved game FILE onto the page (default bench/scenes/dense.png, the
# full-size dense field), lets it run, and prints the steps of each of N
# whole seconds (default 10) as the status line counts them, and their
# median. The game's PLAY speed asks for 60.
set -euo pipefail
cd "$(dirname "$0")/.."
SRC="$(pwd)"
SCENE="$SRC/bench/scenes/dense.png"
SECONDS_RUN=10
while [ $# -gt 0 ]; do
  case "$1" in
    --scene) SCENE="$(realpath "$2")"; shift 2 ;;
    --seconds) SECONDS_RUN="$2"; shift 2 ;;
    -h|--help) sed -n '2,10p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "perf_browser: unknown argument $1" >&2; exit 2 ;;
  esac
done
SITE="$SRC/build-web/site"
[ -f "$SITE/index.html" ] || { echo "perf_browser: build the site first (scripts/web.sh build)" >&2; exit 1; }
scripts/web.sh browser >/dev/null

WORK="$(mktemp -d /tmp/moraplex-pace-XXXXXX)"
SERVER=""
cleanup() {
  [ -n "$SERVER" ] && kill "$SERVER" 2>/dev/null
  rm -rf "$WORK" 2>/dev/null || { sleep 1; rm -rf "$WORK"; }
}
trap cleanup EXIT
# shellcheck source=tests/web/serve_site.sh
. tests/web/serve_site.sh
serve_site "$SITE" "$WORK/server.log"
export NODE_PATH=/usr/share/nodejs HOME="$WORK"
tests/e2e/with-xvfb.sh --screen 2560x2200x24 node scripts/perf_browser.js "http://127.0.0.1:$port/" "$WORK" \
  "$SCENE" "$SECONDS_RUN"
