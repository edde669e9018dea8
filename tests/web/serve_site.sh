# shellcheck shell=bash
# Sourced: serve_site DIR LOG serves DIR on 127.0.0.1 at a free port, in
# the background, and returns once it answers; sets `port` and `SERVER`
# (its process, for the caller to stop). Its requests go to LOG.
serve_site() {
  port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
  python3 -m http.server --bind 127.0.0.1 --directory "$1" "$port" >"$2" 2>&1 &
  # shellcheck disable=SC2034  # the caller stops it
  SERVER=$!
  local _
  for _ in $(seq 1 100); do
    curl -sf "http://127.0.0.1:$port/index.html" >/dev/null 2>&1 && return 0
    sleep 0.1
  done
}
