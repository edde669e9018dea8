#!/usr/bin/env bash
# web.sh build | sim | deps | serve [PORT] | browser: the game for a web browser.
#   build   builds the web game with emcmake from CMakeLists.txt in
#           build-web/ and makes build-web/site/, the folder to put on any
#           static host: the page, its files named by their content, their
#           .gz (and .br) copies, a favicon and the licence notices;
#   deps    only the libraries it links (SDL2, SDL2_ttf, FreeType, libpng,
#           zlib), built with emcc from Debian's source packages into a
#           cache outside the clone, keyed by their versions, so every
#           later build on this machine reuses them;
#   sim     moraplex-sim for WebAssembly, to run under node
#           (build-web/sim/moraplex-sim.js);
#   serve   serves build-web/site/ on 127.0.0.1 (default port 8029);
#   browser installs what the browser test needs (Chromium, node's ws).
# Installs what it needs (emscripten, dpkg-dev) from Debian when missing.
# MORAPLEX_WEB_CACHE moves the cache (default /var/cache/moraplex-web).
# The build_* recipes are called by name from deps.
# shellcheck disable=SC2317
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)

CACHE="${MORAPLEX_WEB_CACHE:-/var/cache/moraplex-web}"
OUT="$ROOT/build-web"
SITE="$OUT/site"
# The node tools of Debian's emscripten find their modules only here.
export NODE_PATH=/usr/share/nodejs
# Debian's emscripten runs on Debian's python (not whatever python3 comes
# first on the PATH), and every emcc runs several of them.
export EMSDK_PYTHON=/usr/bin/python3
# emcc would otherwise run four programs to check its set-up on every call,
# more than most of the compiles here cost.
export EMCC_SKIP_SANITY_CHECK=1
# Source packages of the libraries, in build order.
SOURCES="zlib libpng1.6 freetype libsdl2 libsdl2-ttf"
# Bump when a recipe below changes: the cache key includes it.
RECIPE=2
JOBS=2

log() { echo "web.sh: $*" >&2; }

need_packages() {
  local missing="" p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
  done
  if [ -n "$missing" ]; then
    log "installing$missing"
    export DEBIAN_FRONTEND=noninteractive
    apt-get -o DPkg::Lock::Timeout=900 update -q
    # shellcheck disable=SC2086
    apt-get -o DPkg::Lock::Timeout=900 install -y -q --no-install-recommends $missing
  fi
}

# --- Debian's source packages, through a private apt configuration ----------
# The machine's own apt sources give the source entries (same places, type
# deb-src); the lists live in the cache, the system's apt state stays as is.
APTDIR="$CACHE/apt"
private_apt() {
  mkdir -p "$APTDIR/sources.list.d" "$APTDIR/lists/partial" "$APTDIR/archives/partial"
  : >"$APTDIR/sources.list"
  local f
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$f" ] || continue
    sed -n 's/^[[:space:]]*deb[[:space:]]/deb-src /p' "$f" >>"$APTDIR/sources.list"
  done
  rm -f "$APTDIR"/sources.list.d/*.sources
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    # deb822 stanzas: keep those of type deb, as deb-src.
    awk 'BEGIN { RS="" }
         { n = split($0, line, "\n"); keep = 0
           for (i = 1; i <= n; i++)
             if (line[i] ~ /^Types:/ && (" " line[i] " ") ~ / deb /) { line[i] = "Types: deb-src"; keep = 1 }
           if (keep) { for (i = 1; i <= n; i++) print line[i]; printf "\n" } }' \
      "$f" >"$APTDIR/sources.list.d/$(basename "$f")"
  done
  cat >"$APTDIR/apt.conf" <<EOF
Dir::Etc::SourceList "$APTDIR/sources.list";
Dir::Etc::SourceParts "$APTDIR/sources.list.d";
Dir::State::Lists "$APTDIR/lists";
Dir::Cache "$APTDIR/cache";
Dir::Cache::archives "$APTDIR/archives";
APT::Sandbox::User "root";
EOF
  mkdir -p "$APTDIR/cache"
  export APT_CONFIG="$APTDIR/apt.conf"
  if ! ls "$APTDIR"/lists/*Sources* >/dev/null 2>&1; then
    log "fetching the source package lists"
    apt-get update -q || true
  fi
}

# Every version of source package $1 the lists offer, newest first.
offered_versions() {
  apt-cache showsrc "$1" 2>/dev/null | sed -n 's/^Version: //p' | sort -Vru
}
# --- The libraries, built with emcc ------------------------------------------
emcc_version() { emcc --version 2>/dev/null | head -1; }

# fetch NAME VERSION DIR: unpacks that Debian source (its patches applied)
# into DIR/NAME-VERSION; fails when the archive does not serve it.
fetch() {
  local name="$1" version="$2" dir="$3/$1-$2" tmp
  [ -f "$dir/.fetched" ] && return 0
  tmp="$dir.tmp"
  rm -rf "$tmp" "$dir" && mkdir -p "$tmp"
  (cd "$tmp" && apt-get source -q "$name=$version" >/dev/null 2>&1) || { rm -rf "$tmp"; return 1; }
  mv "$(find "$tmp" -mindepth 1 -maxdepth 1 -type d | head -1)" "$dir"
  rm -rf "$tmp"
  touch "$dir/.fetched"
}

build_zlib() {
  local src="$1" p="$2" f objs=()
  mkdir -p "$p/include" "$p/lib" "$src/web"
  for f in adler32 compress crc32 deflate gzclose gzlib gzread gzwrite infback inffast inflate \
           inftrees trees uncompr zutil; do
    emcc -O2 -DHAVE_UNISTD_H -c "$src/$f.c" -o "$src/web/$f.o"
    objs+=("$src/web/$f.o")
  done
  emar rcs "$p/lib/libz.a" "${objs[@]}"
  cp "$src/zlib.h" "$src/zconf.h" "$p/include/"
}

build_libpng1_6() {
  local src="$1" p="$2" f objs=()
  mkdir -p "$src/web"
  cp "$src/scripts/pnglibconf.h.prebuilt" "$src/pnglibconf.h"
  for f in png pngerror pngget pngmem pngpread pngread pngrio pngrtran pngrutil pngset pngtrans \
           pngwio pngwrite pngwtran pngwutil; do
    emcc -O2 -I"$p/include" -I"$src" -c "$src/$f.c" -o "$src/web/$f.o"
    objs+=("$src/web/$f.o")
  done
  emar rcs "$p/lib/libpng.a" "${objs[@]}"
  cp "$src/png.h" "$src/pngconf.h" "$src/pnglibconf.h" "$p/include/"
}

build_freetype() {
  local src="$1" p="$2" f objs=()
  mkdir -p "$src/web"
  # TrueType fonts only: the game opens .ttf files.
  cat >"$src/web/ftmodule_web.h" <<'EOF'
FT_USE_MODULE( FT_Driver_ClassRec, tt_driver_class )
FT_USE_MODULE( FT_Module_Class, sfnt_module_class )
FT_USE_MODULE( FT_Module_Class, psnames_module_class )
FT_USE_MODULE( FT_Renderer_Class, ft_raster1_renderer_class )
FT_USE_MODULE( FT_Renderer_Class, ft_smooth_renderer_class )
EOF
  for f in base/ftsystem base/ftinit base/ftdebug base/ftbase base/ftbbox base/ftglyph base/ftbitmap \
           base/ftstroke base/ftsynth base/ftmm truetype/truetype sfnt/sfnt smooth/smooth \
           raster/raster psnames/psnames gzip/ftgzip; do
    emcc -O2 -DFT2_BUILD_LIBRARY -DFT_CONFIG_OPTION_SYSTEM_ZLIB \
      '-DFT_CONFIG_MODULES_H=<ftmodule_web.h>' -I"$src/web" -I"$src/include" -I"$p/include" \
      -c "$src/src/$f.c" -o "$src/web/${f//\//_}.o"
    objs+=("$src/web/${f//\//_}.o")
  done
  emar rcs "$p/lib/libfreetype.a" "${objs[@]}"
  cp -r "$src/include/." "$p/include/freetype2/"
}

# SDL2 with the configuration it ships for emscripten (no configure run,
# which takes many minutes): every source of the portable parts and of the
# emscripten, dummy and generic back ends; the rest compile to nothing. The
# dummy video driver is added for the simulator, which runs under node with
# no page to draw on.
build_libsdl2() {
  local src="$1" p="$2" d
  mkdir -p "$src/web"
  {
    for d in . atomic audio audio/disk audio/emscripten audio/dummy cpuinfo dynapi events file filesystem/emscripten \
             haptic haptic/dummy joystick joystick/emscripten joystick/virtual libm loadso/dlopen locale \
             locale/emscripten misc misc/emscripten power power/emscripten render render/software \
             render/opengles2 sensor sensor/dummy stdlib thread thread/generic timer timer/unix video \
             video/emscripten video/dummy video/yuv2rgb; do
      ls "$src/src/$d"/*.c
    done
  } | xargs -P"$JOBS" -I{} sh -c 'o="$1/web/$(echo "${2#$1/src/}" | sed "s|^\./||" | tr / _).o"; emcc -O2 -w -DSDL_VIDEO_DRIVER_DUMMY=1 -I"$1/include" -c "$2" -o "$o"' _ "$src" {}
  emar rcs "$p/lib/libSDL2.a" "$src"/web/*.o
  mkdir -p "$p/include/SDL2"
  cp "$src"/include/*.h "$p/include/SDL2/"
}

build_libsdl2_ttf() {
  local src="$1" p="$2"
  mkdir -p "$src/web"
  emcc -O2 -I"$p/include" -I"$p/include/SDL2" -I"$p/include/freetype2" -c "$src/SDL_ttf.c" \
    -o "$src/web/SDL_ttf.o"
  emar rcs "$p/lib/libSDL2_ttf.a" "$src/web/SDL_ttf.o"
  cp "$src/SDL_ttf.h" "$p/include/SDL2/"
}

# deps: sets PREFIX to the cache folder holding every library built.
deps() {
  need_packages emscripten dpkg-dev
  mkdir -p "$CACHE"
  # One build of the libraries at a time on the machine (a test run and a
  # player's build may start together); the second then finds them built.
  exec 9>"$CACHE/lock"
  flock 9
  private_apt
  local s v offered ckey versions="" key
  # The newest version of each that the archive really serves (a security
  # update's source may be missing from a mirror), settled once per set of
  # offered versions.
  offered=$(for s in $SOURCES; do echo "$s $(offered_versions "$s" | tr '\n' ' ')"; done)
  ckey=$(printf '%s\n' "$offered" | sha256sum | cut -c1-12)
  if [ -f "$CACHE/resolved-$ckey" ]; then
    versions=$(cat "$CACHE/resolved-$ckey")
  else
    for s in $SOURCES; do
      local found=""
      for v in $(offered_versions "$s"); do
        if fetch "$s" "$v" "$CACHE/src"; then found="$v"; break; fi
        log "$s $v is not served; trying an older one"
      done
      [ -n "$found" ] || { log "no source of $s can be fetched"; exit 1; }
      versions+="$s=$found"$'\n'
    done
    versions=$(printf '%s' "$versions")  # as it reads back from the file
    printf '%s' "$versions" >"$CACHE/resolved-$ckey"
  fi
  key=$(printf '%s\n%s\nrecipe %s\n' "$versions" "$(emcc_version)" "$RECIPE" | sha256sum | cut -c1-12)
  PREFIX="$CACHE/prefix-$key"
  mkdir -p "$PREFIX/include" "$PREFIX/lib"
  printf '%s' "$versions" >"$PREFIX/versions"
  for s in $SOURCES; do
    [ -f "$PREFIX/done-$s" ] && continue
    v=$(sed -n "s/^$s=//p" <<<"$versions")
    log "building $s $v (once; cached in $PREFIX)"
    fetch "$s" "$v" "$CACHE/src"
    rm -rf "$CACHE/src/$s-$v/web"  # objects of an earlier recipe
    "build_$(tr .- __ <<<"$s")" "$CACHE/src/$s-$v" "$PREFIX"
    touch "$PREFIX/done-$s"
  done
  unset APT_CONFIG
  flock -u 9
}

# notices DIR: the licence files of the libraries the page ships, one per
# library, its first line naming the library and version, from the sources
# the libraries were built from.
notices() {
  local final="$1" dir="$1.new" s v src f name
  rm -rf "$dir" && mkdir -p "$dir"
  while IFS='=' read -r s v || [ -n "$s" ]; do
    src="$CACHE/src/$s-$v"
    case "$s" in
      zlib) name=zlib f="$src/LICENSE" ;;
      libpng1.6) name=libpng f="$src/LICENSE" ;;
      freetype) name=FreeType f="$src/docs/FTL.TXT" ;;
      libsdl2) name=SDL2 f="$src/LICENSE.txt" ;;
      libsdl2-ttf) name=SDL2_ttf f="$src/LICENSE.txt" ;;
      *) continue ;;
    esac
    [ -f "$f" ] || { log "no licence file $f"; exit 1; }
    { echo "$name (Debian's source package $s $v)"; cat "$f"; } >"$dir/$s.txt"
  done <"$PREFIX/versions"
  # Emscripten's run-time: its C library's notice and its own licence.
  { echo "Emscripten's C library (musl)"
    cat /usr/share/emscripten/system/lib/libc/musl/COPYRIGHT; } >"$dir/emscripten-musl.txt"
  { echo "Emscripten $(emcc_version | sed 's/.* \([0-9][0-9.]*\) .*/\1/')"
    # The copyright paragraph of emscripten itself, and its licence
    # paragraphs, from Debian's copyright file.
    awk 'BEGIN { RS = "" } NR == 2 || /^License: (Expat|NCSA~Mozilla)\n/ { print; print "" }' \
      /usr/share/doc/emscripten/copyright; } >"$dir/emscripten.txt"
  # Replaced only when changed: the site is made again when they are.
  if diff -rq "$dir" "$final" >/dev/null 2>&1; then
    rm -rf "$dir"
  else
    rm -rf "$final" && mv "$dir" "$final"
  fi
}

# build [TARGET]: the game and its site (or the simulator, TARGET sim) in
# build-web/, through emcmake from the same CMakeLists.txt as the desktop.
build() {
  need_packages libsdl1.2-compat-dev libsdl-ttf2.0-dev make cmake gzip
  # Precompressed copies for hosts that serve brotli, where Debian has it.
  need_packages brotli || log "no brotli: the site gets .gz copies only"
  deps
  # A folder of the old Makefile build: its objects would linger beside
  # the CMake tree.
  [ -d "$OUT/obj" ] && [ ! -f "$OUT/CMakeCache.txt" ] && rm -rf "$OUT"
  notices "$OUT/notices"
  if [ ! -f "$OUT/CMakeCache.txt" ] || ! grep -q "MORAPLEX_WEB_PREFIX:PATH=$PREFIX\$" "$OUT/CMakeCache.txt"; then
    emcmake cmake -S "$ROOT" -B "$OUT" -DCMAKE_BUILD_TYPE=Release \
      -DMORAPLEX_WEB_PREFIX="$PREFIX" -DMORAPLEX_WEB_NOTICES="$OUT/notices" >/dev/null
  fi
  if [ "${1:-all}" = sim ]; then
    cmake --build "$OUT" -j"$JOBS" --target moraplex-sim
  else
    cmake --build "$OUT" -j"$JOBS"
    log "built $SITE (serve it with: scripts/web.sh serve)"
  fi
}

serve() {
  local port="${1:-8029}"
  [ -f "$SITE/index.html" ] || { log "nothing built yet: run scripts/web.sh build"; exit 1; }
  log "serving $SITE on http://127.0.0.1:$port/"
  exec python3 -m http.server --bind 127.0.0.1 --directory "$SITE" "$port"
}

main() {
  case "${1:-}" in
    build) build all ;;
    sim) build sim ;;
    deps) deps; echo "$PREFIX" ;;
    serve) serve "${2:-}" ;;
    browser) need_packages chromium node-ws curl xvfb xauth imagemagick ;;
    *) sed -n '2,16p' "$0"; exit 2 ;;
  esac
}

# On one line: the script may be edited while it runs.
main "$@"; exit $?
