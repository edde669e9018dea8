#!/usr/bin/env bash
# site_test.sh SITE-DIR [--notices]: the folder `scripts/web.sh build` makes
# for a static host holds what a host needs and nothing else:
#   - index.html, and every other file named NAME.HASH.EXT with HASH the
#     start of its content's SHA-256 (so a cached old script can never
#     load a new .wasm under the same name);
#   - no build leftovers: objects, archives, dependency files, CMake's
#     files, sub-folders, or the build's own paths inside any file;
#   - every name the page and the script load is in the folder;
#   - a .gz (and, where brotli is installed, a .br) copy of every file,
#     holding the same bytes;
#   - with --notices: a favicon, and the page links the notices, which
#     carry the licences of everything shipped.
# Prints what is wrong and fails on the first fault.
set -euo pipefail
SITE="$(realpath "$1")"
CHECK_NOTICES="${2:-}"
fail() { echo "FAIL: $*" >&2; exit 1; }

[ -f "$SITE/index.html" ] || fail "no index.html in $SITE"

# Only files, each named by its content (or index.html), with its copies.
originals=()
while IFS= read -r -d '' path; do
  name="${path#"$SITE"/}"
  [ -f "$path" ] || fail "$name is not a plain file"
  case "$name" in
    */*) fail "$name: the site is one flat folder" ;;
    *.o|*.a|*.d|*.obj|*.cmake|CMake*|Makefile|*.made|*.txt) fail "$name is a build leftover" ;;
    *.gz|*.br) continue ;;
    index.html) originals+=("$name"); continue ;;
  esac
  [[ "$name" =~ ^[a-z0-9_-]+\.([0-9a-f]{12})\.[a-z0-9.]+$ ]] ||
    fail "$name is not named NAME.HASH.EXT"
  sum=$(sha256sum "$path" | cut -c1-12)
  [ "${BASH_REMATCH[1]}" = "$sum" ] || fail "$name: its content's hash is $sum"
  originals+=("$name")
done < <(find "$SITE" -mindepth 1 -print0)

for name in "${originals[@]}"; do
  [ -f "$SITE/$name.gz" ] || fail "no $name.gz"
  gzip -dc "$SITE/$name.gz" | cmp -s - "$SITE/$name" || fail "$name.gz does not hold $name"
  if command -v brotli >/dev/null; then
    [ -f "$SITE/$name.br" ] || fail "no $name.br"
    brotli -dc "$SITE/$name.br" | cmp -s - "$SITE/$name" || fail "$name.br does not hold $name"
  fi
done
while IFS= read -r -d '' path; do
  base="${path%.*}"
  [ -f "$base" ] || fail "${path#"$SITE"/} is a copy of nothing"
done < <(find "$SITE" -maxdepth 1 \( -name '*.gz' -o -name '*.br' \) -print0)

# No path of the machine that built it.
for name in "${originals[@]}"; do
  if grep -qE '/(work|home|tmp|root|build)[a-zA-Z0-9_-]*/[^" ]*(build-web|CMakeFiles)' "$SITE/$name"; then
    fail "$name holds a path of the build"
  fi
done

# What the page and the script load is there: the page's src and href,
# and the names the script fetches.
# The page adds its script itself (so that a page opened from a file can
# say why nothing loads): its `.src = "..."` counts as a src.
refs=$(grep -oE '(src|href)( = |=)"[^"#?]+"' "$SITE/index.html" | sed -E 's/^(src|href)( = |=)"(.*)"$/\3/' |
  grep -vE '^(https?:|mailto:|data:|\./?$)' || true)
for script in "$SITE"/*.js; do
  [ -e "$script" ] || continue
  refs+=$'\n'$(grep -oE '"[a-z0-9_-]+\.[0-9a-f]{12}\.(wasm|data|js)"' "$script" | tr -d '"' || true)
done
loaded=0
while IFS= read -r ref; do
  [ -n "$ref" ] || continue
  [ -f "$SITE/$ref" ] || fail "the site loads $ref, which is not in it"
  loaded=$((loaded + 1))
done <<<"$refs"
grep -qE '(<script[^>]* src=|\.src = )"[^"]+\.[0-9a-f]{12}\.js"' "$SITE/index.html" ||
  fail "index.html loads no script by its hashed name"

if [ "$CHECK_NOTICES" = --notices ]; then
  grep -qE '<link rel="icon" href="favicon\.[0-9a-f]{12}\.' "$SITE/index.html" || fail "index.html has no favicon"
  notices=$(grep -oE 'href="notices\.[0-9a-f]{12}\.html"' "$SITE/index.html" | sed -E 's/href="(.*)"/\1/')
  [ -n "$notices" ] || fail "index.html does not link the notices"
  for what in "Moraplex" "MIT License" "DejaVu" "Bitstream Vera" "The FreeType Project" \
              "SDL2 (" "SDL2_ttf (" "Sam Lantinga" "libpng (" "PNG Reference Library" \
              "zlib (" "Jean-loup Gailly" "musl" "Emscripten"; do
    grep -qF "$what" "$SITE/$notices" || fail "the notices do not mention $what"
  done
fi
echo "site test passed: ${#originals[@]} files, $loaded names loaded, each with its compressed copies"
