#!/usr/bin/env bash
# The headless demo as a benchmark: wall time against game time, and peak memory. The whole demo
# (all three modes) by default; --mode NAME races one mode; --each runs the whole demo, then each
# mode on its own. Usage: scripts/bench_demo.sh [--mode NAME | --each] [build folder]
set -euo pipefail
modes=("")
while [ $# -gt 0 ]; do
  case "$1" in
    --mode) modes=("$2"); shift 2 ;;
    --each) modes=("" timeChallenge bestTimeAttack bestTimeAttackNew); shift ;;
    *) break ;;
  esac
done
build=${1:-build/release}
prefs=$(mktemp --suffix=.json)
trace=$(mktemp)
trap 'rm -f "$prefs" "$trace" "$trace.rss"' EXIT

run() {
  local label=$1
  shift
  rm -f "$prefs"
  local start end
  start=$(date +%s.%N)
  if command -v /usr/bin/time >/dev/null; then
    /usr/bin/time -f '%M' -o "$trace.rss" "$build/app/racer" --headless --autopilot --trace --prefs "$prefs" "$@" > "$trace"
  else
    "$build/app/racer" --headless --autopilot --trace --prefs "$prefs" "$@" > "$trace"
  fi
  end=$(date +%s.%N)
  local game wall
  game=$(grep -E '^[0-9]+\.[0-9]{3} ' "$trace" | tail -1 | cut -d' ' -f1)
  wall=$(echo "$end - $start" | bc -l)
  printf '%s: %.1f s of game time in %.2f s of wall time: %.0f times real time\n' "$label" "$game" "$wall" \
    "$(echo "$game / $wall" | bc -l)"
  if [ -f "$trace.rss" ]; then
    printf '%s: peak memory %.1f MB\n' "$label" "$(echo "$(cat "$trace.rss") / 1024" | bc -l)"
    rm -f "$trace.rss"
  fi
}

for mode in "${modes[@]}"; do
  if [ -z "$mode" ]; then run demo
  else run "$mode" --mode "$mode"
  fi
done
