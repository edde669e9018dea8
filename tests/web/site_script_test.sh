#!/usr/bin/env bash
# site_script_test.sh SOURCE-DIR [CMAKE]: cmake/web_site.cmake, which makes
# the static host's folder from the linked web game, run on a small
# stand-in for the game (no emscripten needed), and site_test.sh's own
# refusals on broken folders:
#   - the folder passes site_test.sh, and what the page loads chains to
#     the program by hashed names; the page's own files beside it are
#     hashed too, links elsewhere left alone;
#   - a new .wasm renames the .wasm and the script that names it, and the
#     page follows; the old names are gone; the same input gives the same
#     names again;
#   - a script that does not name what it loads stops the build;
#   - licence text is shown as text on the notices page, not as markup;
#   - site_test.sh refuses a stray object, a name that lies about its
#     content, a missing compressed copy, and a page loading a missing file.
set -euo pipefail
SRC="$(realpath "$1")"
CMAKE="${2:-cmake}"
WORK="$(mktemp -d /tmp/moraplex-site-XXXXXX)"
trap 'rm -rf "$WORK"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
SITE_TEST="$SRC/tests/web/site_test.sh"

# make_game DIR WASM-BYTES: a linked game as emscripten leaves it, small.
make_game() {
  mkdir -p "$1"
  printf '%s' "$2" >"$1/moraplex.wasm"
  printf 'world files' >"$1/moraplex.data"
  cat >"$1/moraplex.js" <<'EOF'
var PACKAGE_NAME="game/moraplex.data";var REMOTE_PACKAGE_BASE="moraplex.data";
var wasmBinaryFile;wasmBinaryFile="moraplex.wasm";
EOF
}
# A source tree of the page alone: a page loading the script, a favicon
# and a style sheet beside it, the notices and a link elsewhere.
PAGE="$WORK/src"
mkdir -p "$PAGE/web" "$PAGE/packaging"
cp "$SRC/LICENSE" "$PAGE/"
cp "$SRC/packaging/font-licence.txt" "$PAGE/packaging/"
cp "$SRC/web/notices.html.in" "$PAGE/web/"
cat >"$PAGE/web/index.html" <<'EOF'
<!DOCTYPE html>
<html><head><link rel="icon" href="favicon.svg"><link rel="stylesheet" href="page.css"></head>
<body><a href="notices.html">Licences</a> <a href="https://example.org/">elsewhere</a>
<a href="favicon.svg">the icon again</a>
<script async src="moraplex.js"></script></body></html>
EOF
printf '<svg xmlns="http://www.w3.org/2000/svg"/>\n' >"$PAGE/web/favicon.svg"
printf 'body { margin: 0; }\n' >"$PAGE/web/page.css"

# make_site GAME SITE: runs the script; its output in $WORK/out.
make_site() {
  "$CMAKE" -DSOURCE_DIR="$PAGE" -DGAME_DIR="$1" -DSITE_DIR="$2" -DNOTICES_DIR="$WORK/notices" \
    -DGZIP="$(command -v gzip)" -DBROTLI="$(command -v brotli || true)" -DVERSION=test \
    -P "$SRC/cmake/web_site.cmake" >"$WORK/out" 2>&1
}
# only SITE PATTERN: the one name in the site matching PATTERN.
only() {
  local found
  found=$(find "$1" -mindepth 1 -maxdepth 1 -printf "%f\n" | grep -E "$2")
  [ "$(wc -l <<<"$found")" = 1 ] || fail "expected one file like $2 in $1, found: $found"
  echo "$found"
}

mkdir -p "$WORK/notices"
printf 'zlib (test)\nSee the <LICENSE> file & "COPYING".\n' >"$WORK/notices/zlib.txt"

# --- the folder, and the chain page -> script -> program --------------------
make_game "$WORK/game" "first program"
make_site "$WORK/game" "$WORK/site" || { cat "$WORK/out"; fail "the site was not made"; }
"$SITE_TEST" "$WORK/site" >/dev/null || fail "the site made fails site_test.sh"
script=$(only "$WORK/site" '^moraplex\.[0-9a-f]{12}\.js$')
wasm=$(only "$WORK/site" '^moraplex\.[0-9a-f]{12}\.wasm$')
data=$(only "$WORK/site" '^moraplex\.[0-9a-f]{12}\.data$')
grep -qF "src=\"$script\"" "$WORK/site/index.html" || fail "index.html does not load $script"
grep -qF "\"$wasm\"" "$WORK/site/$script" || fail "$script does not load $wasm"
grep -qF "REMOTE_PACKAGE_BASE=\"$data\"" "$WORK/site/$script" || fail "$script does not load $data"
grep -qF 'PACKAGE_NAME="game/moraplex.data"' "$WORK/site/$script" ||
  fail "the package's own key was renamed too"
cmp -s "$WORK/site/$wasm" "$WORK/game/moraplex.wasm" || fail "$wasm is not the program"

# The page's own files by their hashed names; a link elsewhere as it was.
css=$(only "$WORK/site" '^page\.[0-9a-f]{12}\.css$')
icon=$(only "$WORK/site" '^favicon\.[0-9a-f]{12}\.svg$')
grep -qF "href=\"$css\"" "$WORK/site/index.html" || fail "index.html does not load $css"
[ "$(grep -oF "href=\"$icon\"" "$WORK/site/index.html" | wc -l)" = 2 ] ||
  fail "index.html does not name $icon wherever it named the favicon"
grep -qF 'href="https://example.org/"' "$WORK/site/index.html" || fail "a link elsewhere was changed"

# --- the notices: licence text as text ---------------------------------------
notices=$(only "$WORK/site" '^notices\.[0-9a-f]{12}\.html$')
grep -qF 'See the &lt;LICENSE&gt; file &amp; "COPYING".' "$WORK/site/$notices" ||
  fail "the notices do not show the licence text as text"
grep -qF '<h2>zlib (test)</h2>' "$WORK/site/$notices" || fail "the notices do not name zlib"
grep -qF "href=\"$notices\"" "$WORK/site/index.html" || fail "index.html does not link $notices"

# --- a new program: new names down the chain, none of the old left ------------
touch "$WORK/site/stale.o"
make_game "$WORK/game2" "second program"
make_site "$WORK/game2" "$WORK/site" || { cat "$WORK/out"; fail "the second site was not made"; }
"$SITE_TEST" "$WORK/site" >/dev/null || fail "the second site fails site_test.sh"
script2=$(only "$WORK/site" '^moraplex\.[0-9a-f]{12}\.js$')
wasm2=$(only "$WORK/site" '^moraplex\.[0-9a-f]{12}\.wasm$')
[ "$wasm2" != "$wasm" ] || fail "a new program kept the name $wasm"
[ "$script2" != "$script" ] || fail "the script naming a new program kept the name $script"
[ "$(only "$WORK/site" '^moraplex\.[0-9a-f]{12}\.data$')" = "$data" ] || fail "the same world got a new name"
grep -qF "src=\"$script2\"" "$WORK/site/index.html" || fail "index.html does not load the new $script2"
[ ! -e "$WORK/site/stale.o" ] || fail "a file of the old folder is left in the new one"

# --- the same input, the same names -------------------------------------------
make_site "$WORK/game2" "$WORK/again" || fail "the third site was not made"
diff -r "$WORK/site" "$WORK/again" >/dev/null || fail "the same game gave another folder"

# --- a script that names nothing it loads stops the build ---------------------
make_game "$WORK/odd" "odd program"
sed -i 's/"moraplex.wasm"/"other.wasm"/' "$WORK/odd/moraplex.js"
if make_site "$WORK/odd" "$WORK/odd-site"; then fail "a script not naming moraplex.wasm made a site"; fi
grep -qF 'moraplex.js does not name "moraplex.wasm"' "$WORK/out" || { cat "$WORK/out"; fail "no reason given"; }

# --- site_test.sh refuses broken folders -----------------------------------------
# Each case breaks a copy of the good folder in one way: what@how@the complaint.
cases=(
  "a stray object@touch B/step.o@step.o is a build leftover"
  "a name that lies@cp B/$wasm2 B/moraplex.0123456789ab.wasm; gzip -kn B/moraplex.0123456789ab.wasm@its content's hash"
  "no compressed copy@rm B/$wasm2.gz@no $wasm2.gz"
  "a copy of other bytes@echo x | gzip -n >B/index.html.gz@index.html.gz does not hold index.html"
  "a page loading a missing file@sed -i 's/$script2/moraplex.0123456789ab.js/' B/index.html; rm -f B/index.html.gz B/index.html.br; gzip -kn B/index.html; ! command -v brotli >/dev/null || brotli -k B/index.html@which is not in it"
  "a sub-folder@mkdir B/obj; touch B/obj/x@not a plain file"
)
for entry in "${cases[@]}"; do
  IFS='@' read -r what breakage expected <<<"$entry"
  rm -rf "$WORK/broken" && cp -r "$WORK/site" "$WORK/broken"
  (cd "$WORK" && eval "${breakage//B\//broken/}")
  if "$SITE_TEST" "$WORK/broken" >"$WORK/out" 2>&1; then fail "site_test.sh passed $what"; fi
  grep -qF "$expected" "$WORK/out" || { cat "$WORK/out"; fail "site_test.sh refused $what without saying '$expected'"; }
done
echo "site script test passed"
