#!/usr/bin/env bash
# Runs the game from a build folder: in a window when there is a display, headless otherwise.
set -euo pipefail
build=${1:-build/release}
shift || true
racer="$build/app/racer"
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec "$racer" "$@"
fi
echo "No display: running the game headless."
exec "$racer" --headless --seconds "${RACER_SECONDS:-8}" --trace "$@"
