#!/usr/bin/env bash
# Runs the game from a build folder: in a window when there is a display; otherwise the demo runs
# headless and prints its progress and results (the engine's plain log lines are left out).
set -euo pipefail
build=${1:-build/release}
shift || true
racer="$build/app/racer"
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec "$racer" "$@"
fi
echo "No display: running the demo headless (the autopilot races all three modes)."
prefs="$build/demo-prefs.json"
set +e
"$racer" --headless --autopilot --prefs "$prefs" "$@" | grep -v '^log Log '
status=${PIPESTATUS[0]}
exit "$status"
