#!/usr/bin/env bash
# The whole headless demo (all three modes) as a benchmark: wall time against game time, and peak
# memory. Usage: scripts/bench_demo.sh [build folder]
set -euo pipefail
build=${1:-build/release}
prefs=$(mktemp --suffix=.json)
trace=$(mktemp)
trap 'rm -f "$prefs" "$trace"' EXIT
start=$(date +%s.%N)
if command -v /usr/bin/time >/dev/null; then
  /usr/bin/time -f '%M' -o "$trace.rss" "$build/app/racer" --headless --autopilot --trace --prefs "$prefs" > "$trace"
else
  "$build/app/racer" --headless --autopilot --trace --prefs "$prefs" > "$trace"
fi
end=$(date +%s.%N)
game=$(grep -E '^[0-9]+\.[0-9]{3} ' "$trace" | tail -1 | cut -d' ' -f1)
wall=$(echo "$end - $start" | bc -l)
printf 'demo: %.1f s of game time in %.2f s of wall time: %.0f times real time\n' "$game" "$wall" "$(echo "$game / $wall" | bc -l)"
if [ -f "$trace.rss" ]; then
  printf 'demo: peak memory %.1f MB\n' "$(echo "$(cat "$trace.rss") / 1024" | bc -l)"
  rm -f "$trace.rss"
fi
