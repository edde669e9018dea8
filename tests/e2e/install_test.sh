#!/usr/bin/env bash
# The game as a player installs it:
#   1. `cmake --install` through DESTDIR into a temporary prefix puts every
#      file in place, nowhere else; desktop entry, metadata, icons and man
#      pages pass their checkers; the README's undo removes exactly what the
#      install put there, its folders too, and nothing that was there before;
#   2. a player who is not root, with an empty home folder, starts the
#      installed game: it copies the shipped world into the home's data
#      folder, a SAVE lands there, closing ends it with exit code 0; on the
#      next start a newer shipped file reaches the copy unless the player
#      changed it;
#   3. the Debian package, built the Debian way (dpkg-buildpackage -us -uc
#      -b) from the files git tracks, twice, gives the same bytes both
#      times; it names its dependencies and files, passes lintian --pedantic
#      with every tag shown (none that is not overridden), holds a
#      machine-readable copyright file, the changelog, the README and the
#      modding guide; installed in a folder of its own, it starts for a
#      player and is removed leaving nothing; on an empty system it resolves
#      to the maintained SDL 1.2 API.
# Neither installs a file of world/ that git does not track (a game saved
# there by ./run): the test lays one there for the time it runs.
source "$(dirname "$0")/lib.sh"

# The shipped world is what git tracks in world/; anything else lying there
# must stay out of both installs.
mapfile -t SHIPPED < <(git -C "$SRC" -c core.quotepath=off ls-files -- world | sed 's|^world/||')
[ "${#SHIPPED[@]}" -gt 0 ] || fail "git lists no files in $SRC/world"
UNTRACKED="untracked-install-test-$$.png"
UNTRACKED_IMG="img/untracked-install-test-$$.bmp"
trap 'rm -f "$SRC/world/$UNTRACKED" "$SRC/world/$UNTRACKED_IMG"; cleanup' EXIT
echo "a game saved by ./run" >"$SRC/world/$UNTRACKED"
echo "a picture of the player's" >"$SRC/world/$UNTRACKED_IMG"
mapfile -t STRAYS < <(git -C "$SRC" -c core.quotepath=off ls-files --others -- world | sed 's|^world/||')
[ "${#STRAYS[@]}" -ge 2 ] || fail "git does not see the untracked files laid in world/"

# same_as_shipped DIR: DIR holds exactly the shipped world's files, each
# with the content of world/'s (a link read through).
same_as_shipped() {
  local f
  for f in "${SHIPPED[@]}"; do
    cmp -s "$SRC/world/$f" "$1/$f" || { echo "differs or missing: $f"; return 1; }
  done
  local count
  count=$(find "$1" \( -type f -o -type l \) ! -name .moraplex-shipped | wc -l)
  [ "$count" = "${#SHIPPED[@]}" ] || { echo "$count files, ${#SHIPPED[@]} shipped"; return 1; }
}

# --- 1. cmake --install ------------------------------------------------------
PREFIX="/opt/moraplex-install-test-$$"
ROOT="$WORK/root"
DESTDIR="$ROOT" cmake --install "$BUILD" --prefix "$PREFIX" >"$WORK/install.log" 2>&1 ||
  fail "cmake --install: $(cat "$WORK/install.log")"
[ -e "$PREFIX" ] && fail "cmake --install wrote outside DESTDIR"
INST="$ROOT$PREFIX"
for f in games/moraplex games/moraplex-sim share/man/man6/moraplex.6.gz share/man/man6/moraplex-sim.6.gz \
  share/doc/moraplex/copyright share/doc/moraplex/changelog.gz; do
  [ -f "$INST/$f" ] || fail "not installed: $f"
done
why=$(same_as_shipped "$INST/share/moraplex/world") || fail "the installed world is not the shipped one: $why"
[ -x "$INST/games/moraplex" ] && [ -x "$INST/games/moraplex-sim" ] || fail "executables not executable"
# The font is the system's, linked, not a copy.
[ -L "$INST/share/moraplex/world/font.ttf" ] || fail "the installed font is no link"
# The installation can be undone from its record.
for f in games/moraplex share/moraplex/world/config.cfg share/moraplex/world/font.ttf share/doc/moraplex/copyright; do
  grep -qxF "$PREFIX/$f" "$BUILD/install_manifest.txt" || fail "install_manifest.txt lacks $f"
done

desktop=("$INST"/share/applications/*.desktop)
[ -f "${desktop[0]}" ] || fail "no desktop entry"
desktop-file-validate "${desktop[0]}" || fail "desktop-file-validate"
grep -qx 'Exec=moraplex' "${desktop[0]}" && grep -qx 'Icon=moraplex' "${desktop[0]}" || fail "desktop entry Exec/Icon"
metainfo=("$INST"/share/metainfo/*.metainfo.xml)
[ -f "${metainfo[0]}" ] || fail "no AppStream metadata"
appstreamcli validate --no-net "${metainfo[0]}" || fail "appstreamcli validate"
grep -q '<launchable type="desktop-id">'"$(basename "${desktop[0]}")" "${metainfo[0]}" || fail "metadata launchable"
# Only addresses that exist: the project publishes no web site, so the
# metadata names none (the screenshot ships in the package's doc folder).
grep -Eq 'https?://' "${metainfo[0]}" && fail "the metadata names a web address: $(grep -E 'https?://' "${metainfo[0]}")"
grep -q "<release version=\"$(sed -n '1s/^moraplex (\([^)]*\)).*/\1/p' "$SRC/debian/changelog")\"" "${metainfo[0]}" ||
  fail "the metadata's release is not the changelog's version"

for size in 16 22 24 32 48 64 128 256; do
  icon="$INST/share/icons/hicolor/${size}x${size}/apps/moraplex.png"
  [ -f "$icon" ] || fail "no ${size}x${size} icon"
  [ "$(identify -format '%wx%h' "$icon")" = "${size}x${size}" ] || fail "icon $icon is $(identify -format '%wx%h' "$icon")"
done

for page in moraplex moraplex-sim; do
  warnings=$(MANWIDTH=80 man --warnings -l "$INST/share/man/man6/$page.6.gz" 2>&1 >"$WORK/$page.txt")
  [ -z "$warnings" ] || fail "man page $page: $warnings"
  grep -q "^NAME" "$WORK/$page.txt" || fail "man page $page has no NAME"
done

grep -q 'README.md' <(zcat "$INST/share/man/man6/moraplex.6.gz") || fail "moraplex(6) does not point to the README"
for f in README.md configuration.md screenshot.png; do
  [ -f "$INST/share/doc/moraplex/$f" ] || fail "not installed: share/doc/moraplex/$f"
done
"$INST/games/moraplex" --help >"$WORK/help.txt" 2>&1 || fail "moraplex --help failed: $(cat "$WORK/help.txt")"
grep -q -- '--reset-world' "$WORK/help.txt" || fail "moraplex --help printed no usage: $(cat "$WORK/help.txt")"

# The README's undo, on an install into a prefix that already holds a
# folder of its own (kept, with its file) and an empty one (kept).
UNDO_ROOT="$WORK/undo-root"
mkdir -p "$UNDO_ROOT$PREFIX/share/man/man6" "$UNDO_ROOT$PREFIX/games"
echo "someone else's page" >"$UNDO_ROOT$PREFIX/share/man/man6/other.6"
DESTDIR="$UNDO_ROOT" cmake --install "$BUILD" --prefix "$PREFIX" >"$WORK/install.log" 2>&1 ||
  fail "cmake --install: $(cat "$WORK/install.log")"
[ -s "$BUILD/install_folders.txt" ] || fail "the install recorded no folders of its own"
# The README's two commands, each path under DESTDIR here.
sed "s|^|$UNDO_ROOT|" "$BUILD/install_manifest.txt" | xargs -d '\n' rm -f
sed "s|^|$UNDO_ROOT|" "$BUILD/install_folders.txt" | xargs -d '\n' rmdir --ignore-fail-on-non-empty
left=$(cd "$UNDO_ROOT$PREFIX" && find . -mindepth 1 | sort | tr '\n' ' ')
[ "$left" = "./games ./share ./share/man ./share/man/man6 ./share/man/man6/other.6 " ] ||
  fail "the README's undo left or took too much: $left"

# --- 2. a player who is not root, with an empty home -------------------------
PLAYER_HOME="$WORK/home"
mkdir -m 700 "$PLAYER_HOME"
chmod 755 "$WORK"
chmod -R a+rX "$ROOT"
AS_PLAYER=()
if [ "$(id -u)" = 0 ]; then
  chown 65534:65534 "$PLAYER_HOME"
  AS_PLAYER=(setpriv --reuid=65534 --regid=65534 --clear-groups)
fi
PLAYER_UID=$(stat -c %u "$PLAYER_HOME")
COPY="$PLAYER_HOME/.local/share/moraplex/world"

# start_installed: the installed game started from the player's home, with
# the environment a fresh desktop session gives (no XDG_DATA_HOME).
start_installed() {
  (cd "$PLAYER_HOME" && exec "${AS_PLAYER[@]}" env -i DISPLAY="$DISPLAY" HOME="$PLAYER_HOME" \
    PATH=/usr/bin:/bin GSETTINGS_BACKEND=memory ${ASAN_OPTIONS:+ASAN_OPTIONS="$ASAN_OPTIONS"} \
    "$INST/games/moraplex") >"$WORK/game.log" 2>&1 &
  GAME_PID=$!
  wait_game_window "the installed game"
}

start_installed
[ -f "$COPY/config.cfg" ] || fail "the world was not copied to $COPY"
[ "$(stat -c %u "$COPY/config.cfg")" = "$PLAYER_UID" ] || fail "the copy does not belong to the player"
diff -r -x .moraplex-shipped "$INST/share/moraplex/world" "$COPY" >/dev/null || fail "the copy differs from the shipped world"
[ -L "$COPY/font.ttf" ] || fail "the player's world holds a copy of the font, not a link"
[ "$(window_size)" = "499x514" ] || fail "window size $(window_size), expected 499x514"

# SAVE (the second command button) opens the save dialog in the copy; a
# name and Return write the playfield there.
xdotool mousemove --window "$WIN" 96 20 mousedown 1
sleep 0.15
xdotool mouseup 1
dialog=$(wait_window 10 'Save Game') || fail "no save dialog after clicking save"
type_into_dialog "$dialog" mine.png test -s "$COPY/mine.png" || fail "SAVE did not land in $COPY: $(ls "$COPY")"
pngcheck -q "$COPY/mine.png" >/dev/null || fail "the saved game is no PNG"
[ "$(stat -c %u "$COPY/mine.png")" = "$PLAYER_UID" ] || fail "the saved game does not belong to the player"
sleep 0.3
close_game
[ "$EXIT_CODE" = "0" ] || fail "exit code $EXIT_CODE after closing the installed game"

# A newer shipped world: the untouched file is updated, the player's
# changed file and the saved game stay.
echo "// a newer release" >>"$INST/share/moraplex/world/settings"
echo "// the player's own" >>"$COPY/config.cfg"
start_installed
close_game
[ "$EXIT_CODE" = "0" ] || fail "exit code $EXIT_CODE after the second start"
cmp -s "$INST/share/moraplex/world/settings" "$COPY/settings" || fail "the untouched file was not updated"
tail -1 "$COPY/config.cfg" | grep -qx "// the player's own" || fail "the player's changed file was replaced"
[ -s "$COPY/mine.png" ] || fail "the saved game is gone after the second start"

# One version everywhere: --version of both programs and the man pages.
VERSION=$("$INST/games/moraplex" --version) || fail "moraplex --version failed"
VERSION=${VERSION#moraplex }
[ -n "$VERSION" ] || fail "moraplex --version printed no version"
[ "$("$INST/games/moraplex-sim" --version)" = "moraplex-sim $VERSION" ] || fail "moraplex-sim --version differs"
for page in moraplex moraplex-sim; do
  zcat "$INST/share/man/man6/$page.6.gz" | grep -q "^\.TH .*\"Moraplex $VERSION\"" || fail "man page $page is not of version $VERSION"
done

# A world that cannot start: the game's own message, then where the
# player's world is and how to get the shipped one back (a second box).
rm "$COPY/config.cfg"
(cd "$PLAYER_HOME" && exec "${AS_PLAYER[@]}" env -i DISPLAY="$DISPLAY" HOME="$PLAYER_HOME" \
  PATH=/usr/bin:/bin GSETTINGS_BACKEND=memory ${ASAN_OPTIONS:+ASAN_OPTIONS="$ASAN_OPTIONS"} \
  "$INST/games/moraplex") >"$WORK/game.log" 2>&1 &
GAME_PID=$!
seen=" "  # the message boxes shown, by window id
for _ in $(seq 1 200); do
  kill -0 "$GAME_PID" 2>/dev/null || break
  box=$(shown_window Moraplex)
  if [ -n "$box" ]; then
    case "$seen" in *" $box "*) ;; *) seen="$seen$box " ;; esac
    keys_to "$box" 10 10 Return 2>/dev/null || true
    sleep 0.3
  fi
  sleep 0.1
done
boxes=$(wc -w <<<"$seen")
wait_game
[ "$EXIT_CODE" = "1" ] || fail "exit code $EXIT_CODE for a world without config.cfg"
[ "$boxes" -ge 2 ] || fail "$boxes message box(es) for a world without config.cfg; expected the game's and where the world is"

# --reset-world puts the player's files aside and brings the shipped world back.
(cd "$PLAYER_HOME" && "${AS_PLAYER[@]}" env -i HOME="$PLAYER_HOME" PATH=/usr/bin:/bin \
  ${ASAN_OPTIONS:+ASAN_OPTIONS="$ASAN_OPTIONS"} "$INST/games/moraplex" --reset-world) >"$WORK/reset.log" 2>&1 ||
  fail "moraplex --reset-world: $(cat "$WORK/reset.log")"
aside=("$COPY".before-reset-*)
[ -s "${aside[0]}/mine.png" ] || fail "the player's files were not kept aside: $(cat "$WORK/reset.log")"
grep -qF "${aside[0]}" "$WORK/reset.log" || fail "--reset-world did not say where the files went: $(cat "$WORK/reset.log")"
cmp -s "$INST/share/moraplex/world/config.cfg" "$COPY/config.cfg" || fail "--reset-world did not bring config.cfg back"
start_installed
close_game
[ "$EXIT_CODE" = "0" ] || fail "exit code $EXIT_CODE after --reset-world"

# --- 3. the Debian package ------------------------------------------------------
# Built from the files git tracks, twice in the same folder: the same bytes
# both times (SOURCE_DATE_EPOCH comes from debian/changelog). ccache, as
# Debian's own ccache package offers it, keeps the second build short. The
# package does not depend on how $BUILD was built: a sanitizer build skips
# the two builds, which the plain part of ./test already made.
if grep -q '^MORAPLEX_SANITIZE:BOOL=ON' "$BUILD/CMakeCache.txt" 2>/dev/null; then
  echo "install test passed (the package is checked in the plain build)"
  exit 0
fi
PKG_SRC="$WORK/deb/moraplex"
build_package() {
  rm -rf "$WORK/deb" && mkdir -p "$PKG_SRC"
  (cd "$SRC" && git -c safe.directory='*' ls-files -z --cached |
    while IFS= read -r -d '' f; do [ -e "$f" ] || [ -L "$f" ] && printf '%s\0' "$f"; done |
    tar --null -T - -cf -) | tar -xf - -C "$PKG_SRC" || fail "cannot copy the tracked files"
  (cd "$PKG_SRC" && PATH="/usr/lib/ccache:$PATH" CCACHE_BASEDIR="$PKG_SRC" DEB_BUILD_OPTIONS="nocheck parallel=2" \
    dpkg-buildpackage -us -uc -b) >"$WORK/dpkg-buildpackage.log" 2>&1 ||
    fail "dpkg-buildpackage: $(tail -30 "$WORK/dpkg-buildpackage.log")"
  mkdir -p "$1" && mv "$WORK"/deb/*.deb "$WORK"/deb/*.changes "$WORK"/deb/*.buildinfo "$1"/
}
build_package "$WORK/pkg"
build_package "$WORK/pkg2"
for f in "$WORK"/pkg/*.deb; do
  cmp -s "$f" "$WORK/pkg2/$(basename "$f")" || fail "two builds of $(basename "$f") differ"
done
debs=("$WORK"/pkg/moraplex_*.deb)
DEB="${debs[0]}"
[ -f "$DEB" ] || fail "dpkg-buildpackage made no moraplex_*.deb"
ls "$WORK"/pkg/moraplex-dbgsym_*.deb >/dev/null 2>&1 || fail "no package of debug symbols"
dpkg-deb --info "$DEB" >"$WORK/info.txt" || fail "dpkg-deb --info"
DEPENDS=$(dpkg-deb --field "$DEB" Depends)
# The package names in Depends, one a line (alternatives and versions aside).
DEP_NAMES=$(tr ',|' '\n\n' <<<"$DEPENDS" | awk 'NF {print $1}')
[ "$(dpkg-deb --field "$DEB" Package)" = "moraplex" ] || fail "package name"
[ "$(dpkg-deb --field "$DEB" Version)" = "$VERSION" ] || fail "package version differs from --version $VERSION"
[ "$(dpkg-deb --field "$DEB" Architecture)" = "$(dpkg --print-architecture)" ] || fail "architecture"
for dep in libsdl1.2-compat-shim libsdl-ttf2.0-0 libpng16-16 libwxgtk3.2-1 libwxbase3.2-1; do
  grep -qxF "$dep" <<<"$DEP_NAMES" || fail "Depends lacks $dep: $DEPENDS"
done
# The maintained SDL 1.2 API is named outright, first, so that apt takes it
# rather than the old library the symbols name as its first choice.
[ "$(head -1 <<<"$DEP_NAMES")" = libsdl1.2-compat-shim ] || fail "Depends does not name the SDL 1.2 shim first: $DEPENDS"

dpkg-deb --contents "$DEB" >"$WORK/contents.txt" || fail "dpkg-deb --contents"
for f in ./usr/games/moraplex ./usr/games/moraplex-sim ./usr/share/moraplex/world/config.cfg \
  ./usr/share/moraplex/world/font.ttf ./usr/share/moraplex/world/img/sand.bmp \
  ./usr/share/doc/moraplex/copyright ./usr/share/doc/moraplex/changelog.gz \
  ./usr/share/doc/moraplex/README.md ./usr/share/doc/moraplex/configuration.md \
  "./usr/share/applications/$(basename "${desktop[0]}")" "./usr/share/metainfo/$(basename "${metainfo[0]}")" \
  ./usr/share/icons/hicolor/48x48/apps/moraplex.png ./usr/share/icons/hicolor/256x256/apps/moraplex.png \
  ./usr/share/man/man6/moraplex.6.gz ./usr/share/man/man6/moraplex-sim.6.gz; do
  awk '{print $6}' "$WORK/contents.txt" | grep -qxF "$f" || fail "the package lacks $f"
done
awk '{print $6}' "$WORK/contents.txt" | grep -vx '\./' | grep -v '^\./usr/' && fail "the package has files outside /usr"
for f in "${STRAYS[@]}"; do
  awk '{print $6}' "$WORK/contents.txt" | grep -qxF "./usr/share/moraplex/world/$f" &&
    fail "the package holds world/$f, which git does not track"
done
grep -q ' \./usr/share/moraplex/world/font\.ttf -> \.\./\.\./fonts/truetype/dejavu/DejaVuSans\.ttf$' "$WORK/contents.txt" ||
  fail "the package's font is no relative link to fonts-dejavu-core: $(grep font.ttf "$WORK/contents.txt")"
grep -qxF fonts-dejavu-core <<<"$DEP_NAMES" || fail "Depends lacks fonts-dejavu-core: $DEPENDS"

# The copyright file is machine-readable and names the licence; the
# changelog is Debian's, at the package's version.
dpkg-deb --fsys-tarfile "$DEB" | tar -xOf - ./usr/share/doc/moraplex/copyright >"$WORK/copyright" ||
  fail "cannot read the copyright file"
head -1 "$WORK/copyright" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
  fail "the copyright file is not machine-readable: $(head -1 "$WORK/copyright")"
grep -qx 'License: Expat' "$WORK/copyright" || fail "the copyright file names no Expat (MIT) licence"
grep -qx 'Files: \*' "$WORK/copyright" || fail "the copyright file covers no files"
VERSION=$(dpkg-deb --field "$DEB" Version)
dpkg-deb --fsys-tarfile "$DEB" | tar -xOf - ./usr/share/doc/moraplex/changelog.gz | gzip -dc | head -1 |
  grep -q "^moraplex ($VERSION) " || fail "the changelog's first entry is not version $VERSION"

# lintian: no error and no warning, except those overridden with a reason.
command -v lintian >/dev/null || fail "lintian is missing (scripts/setup.sh installs it)"
changes=("$WORK"/pkg/moraplex_*.changes)
lintian --pedantic -I --fail-on error,warning,info,pedantic "${changes[0]}" >"$WORK/lintian.log" 2>&1 ||
  fail "lintian: $(cat "$WORK/lintian.log")"
grep -v '^running with root privileges' "$WORK/lintian.log" | grep -q . && fail "lintian: $(cat "$WORK/lintian.log")"
awk '{print $2}' "$WORK/contents.txt" | grep -vx 'root/root' && fail "the package has files not owned by root"

# Every library the executables need comes from a package the Depends names
# (the sanitizers' run-time libraries of a sanitized build aside).
dpkg-deb -x "$DEB" "$WORK/unpacked"
for exe in "$WORK/unpacked/usr/games/moraplex" "$WORK/unpacked/usr/games/moraplex-sim"; do
  for lib in $(objdump -p "$exe" | awk '/NEEDED/ {print $2}'); do
    case "$lib" in libasan* | libubsan* | ld-linux*) continue ;; esac
    owners=$(dpkg -S "*/$lib" 2>/dev/null | sed 's/: .*//' | tr ',' '\n' | sed 's/:.*//; s/ //g' | sort -u)
    [ -n "$owners" ] || fail "no package owns $lib"
    found=""
    for owner in $owners; do grep -qxF "$owner" <<<"$DEP_NAMES" && found=yes; done
    [ -n "$found" ] || fail "$(basename "$exe") needs $lib (from $owners), which Depends does not name"
  done
done

# Install and remove with dpkg in a folder of its own (root only: dpkg
# gives the files to root).
if [ "$(id -u)" = 0 ]; then
  DPKG_ROOT="$WORK/dpkg-root"
  mkdir -p "$DPKG_ROOT"/var/lib/dpkg/{info,updates,triggers}
  touch "$DPKG_ROOT/var/lib/dpkg/status"
  dpkg --root="$DPKG_ROOT" --log=/dev/null --force-depends -i "$DEB" >"$WORK/dpkg.log" 2>&1 ||
    fail "dpkg -i: $(cat "$WORK/dpkg.log")"
  [ -x "$DPKG_ROOT/usr/games/moraplex" ] || fail "dpkg -i did not install the game"
  # The installed package started by a player: its font comes from the
  # system's fonts-dejavu-core, lent for the time it runs.
  ln -s /usr/share/fonts "$DPKG_ROOT/usr/share/fonts"
  INST="$DPKG_ROOT/usr"
  PLAYER_HOME="$WORK/home-deb"
  mkdir -m 700 "$PLAYER_HOME"
  [ "${#AS_PLAYER[@]}" -gt 0 ] && chown 65534:65534 "$PLAYER_HOME"
  chmod -R a+rX "$DPKG_ROOT"
  start_installed
  [ -f "$PLAYER_HOME/.local/share/moraplex/world/config.cfg" ] || fail "the package's game made no world for the player"
  close_game
  [ "$EXIT_CODE" = "0" ] || fail "exit code $EXIT_CODE after closing the package's game"
  rm "$DPKG_ROOT/usr/share/fonts"
  dpkg --root="$DPKG_ROOT" --log=/dev/null -P moraplex >"$WORK/dpkg.log" 2>&1 || fail "dpkg -P: $(cat "$WORK/dpkg.log")"
  left=$(cd "$DPKG_ROOT" && find . -path ./var -prune -o -print | grep -vx '\.')
  [ -z "$left" ] || fail "files left after removing the package: $left"
fi

# On an empty system apt resolves the dependencies to the maintained SDL 1.2
# API, not the old library (needs apt's package lists; a simulation, so
# nothing is installed).
if ls /var/lib/apt/lists/*_Packages* >/dev/null 2>&1; then
  : >"$WORK/empty-status"
  apt-get install -s -o Debug::NoLocking=1 -o Dir::State::status="$WORK/empty-status" "$DEB" >"$WORK/apt.log" 2>&1 ||
    fail "apt-get cannot install the package on an empty system: $(tail -20 "$WORK/apt.log")"
  grep -q '^Inst libsdl1.2-compat-shim ' "$WORK/apt.log" || fail "apt would not install the SDL 1.2 API shim"
  grep -q '^Inst libsdl1.2debian ' "$WORK/apt.log" && fail "apt would install the old SDL 1.2"
  grep -q '^Inst moraplex ' "$WORK/apt.log" || fail "apt would not install moraplex"
else
  echo "no apt package lists: the empty-system resolution is not checked"
fi
echo "install test passed"
