#!/usr/bin/env bash
# browser_test.sh WEB-BUILD-DIR: the web game served on 127.0.0.1 and
# played in Chromium under a private Xvfb (see browser_test.js): a press
# paints and what is painted falls, Space stops it, SAVE downloads a PNG of
# exactly the cells shown, LOAD takes it back through the browser's file
# picker, the page's list of files opens it again; EDIT, F1 and the page's
# Help and Zoom buttons answer on the page; F5 reloads; the saved game and
# a stamp made half a second before a reload are still there after it; two
# tabs keep each other's stamps; a share link opens the creation in a fresh
# profile; the game fits 800 x 600 and 1280 x 1024 without scrolling; a
# finger paints under touch emulation. KEEP_WORK=1 keeps the work folder
# (profile, downloads, the picture taken at a failure) for a look.
set -euo pipefail
WEB="$(realpath "$1")"
HERE="$(cd "$(dirname "$0")" && pwd)"
WORK="$(mktemp -d /tmp/moraplex-browser-XXXXXX)"
SERVER=""
cleanup() {
  [ -n "$SERVER" ] && kill "$SERVER" 2>/dev/null
  # Chromium's helpers may outlive it for a moment and hold files open.
  [ -n "${KEEP_WORK:-}" ] && return; rm -rf "$WORK" 2>/dev/null || { sleep 1; rm -rf "$WORK"; }
}
trap cleanup EXIT

# shellcheck source=tests/web/serve_site.sh
. "$HERE/serve_site.sh"
serve_site "$WEB" "$WORK/server.log"

export NODE_PATH=/usr/share/nodejs HOME="$WORK"
"$HERE/../e2e/with-xvfb.sh" node "$HERE/browser_test.js" "http://127.0.0.1:$port/" "$WORK" "$WEB"
echo "browser test passed"
