#!/usr/bin/env bash
# setup.sh [BUILD-DIR] [CMAKE-OPTIONS...]: installs the Debian packages the
# project needs (only those missing) and builds it incrementally.
set -euo pipefail
cd "$(dirname "$0")/.."

PACKAGES="cmake g++ make pkg-config libsdl1.2-compat-dev libsdl-ttf2.0-dev libpng-dev \
libwxgtk3.2-dev libgtest-dev libbenchmark-dev fonts-dejavu-core \
xvfb xauth xdotool xclip imagemagick x11-utils libx11-dev pngcheck \
desktop-file-utils appstream man-db"

missing=""
for p in $PACKAGES; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
if [ -n "$missing" ]; then
  echo "Installing:$missing"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q
  # The SDL 1.2 API must come in the same install as SDL_ttf, or SDL_ttf
  # pulls in the old SDL 1.2 library instead of the maintained one.
  apt-get install -y -q --no-install-recommends $missing
fi

BUILD="${1:-build}"
shift || true
if [ ! -f "$BUILD/CMakeCache.txt" ]; then
  cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=Release "$@"
fi
cmake --build "$BUILD" -j2
