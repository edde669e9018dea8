#!/usr/bin/env bash
# setup.sh [BUILD-DIR] [CMAKE-OPTIONS...]: installs the Debian packages the
# project needs (only those missing) and builds it incrementally.
# setup.sh --install-only: only the packages, for root to run on behalf of
# users who build in their own clones (a build made by root there would be
# root's, and their ./run could not write it).
# Every compile goes through ccache: a build folder made anew (a fresh clone
# at the same place, a deleted build-sanitize/) takes its objects from the
# cache instead of compiling them again. CCACHE_DISABLE=1 builds without it.
set -euo pipefail
cd "$(dirname "$0")/.."

PACKAGES="cmake g++ make pkg-config libsdl1.2-compat-dev libsdl-ttf2.0-dev libpng-dev \
libwxgtk3.2-dev libgtest-dev libbenchmark-dev fonts-dejavu-core \
xvfb xauth xdotool xclip imagemagick x11-utils libx11-dev pngcheck \
desktop-file-utils appstream man-db ccache libgif-dev lintian dpkg-dev debhelper"

missing=""
for p in $PACKAGES; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
if [ -n "$missing" ]; then
  if [ "$(id -u)" != 0 ]; then
    # Only installing needs root: once the packages are there, any user builds.
    echo "Missing Debian packages:$missing" >&2
    echo "Install them as root (sudo $0 --install-only, or sudo apt-get install$missing), then run this again." >&2
    exit 1
  fi
  echo "Installing:$missing"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q
  # The SDL 1.2 API must come in the same install as SDL_ttf, or SDL_ttf
  # pulls in the old SDL 1.2 library instead of the maintained one.
  apt-get install -y -q --no-install-recommends $missing
fi

if [ "${1:-}" = "--install-only" ]; then
  echo "The packages the project needs are installed; build and play as your own user: ./run"
  exit 0
fi

BUILD="${1:-build}"
shift || true
# Paths inside the clone are hashed relative to it, so two clones of the
# project share the cache's objects wherever their compile lines agree.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$(pwd)}"
if [ ! -f "$BUILD/CMakeCache.txt" ]; then
  cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER_LAUNCHER=ccache "$@"
elif ! grep -q '^CMAKE_CXX_COMPILER_LAUNCHER:.*ccache' "$BUILD/CMakeCache.txt"; then
  # A folder configured before ccache was used: give it the launcher.
  cmake -S . -B "$BUILD" -DCMAKE_CXX_COMPILER_LAUNCHER=ccache >/dev/null
fi
cmake --build "$BUILD" -j2
