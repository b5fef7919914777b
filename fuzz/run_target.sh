#!/usr/bin/env bash
# One bounded fuzz run: run_target.sh <fuzz binary> <seed corpus> <work folder> [libFuzzer options...]
# Fuzzes a fresh copy of the seeds in the work folder for FUZZ_SECONDS (default 30), so the
# committed corpus never grows. Fails when the target crashes, leaks, or runs out of memory or
# time on an input, and names the input that did it.
set -euo pipefail
binary=$1 seeds=$2 work=$3
shift 3
seconds=${FUZZ_SECONDS:-30}
name=$(basename "$binary")

rm -rf "$work"
mkdir -p "$work/corpus" "$work/artifacts" "$work/tmp"
cp -R "$seeds/." "$work/corpus/"

status=0
TMPDIR="$work/tmp" "$binary" -max_total_time="$seconds" -print_final_stats=1 -artifact_prefix="$work/artifacts/" \
  "$@" "$work/corpus" > "$work/log" 2>&1 || status=$?

if [ "$status" -eq 0 ]; then
  echo "$name: no crash in ${seconds} s ($(grep -m1 -o 'stat::number_of_executed_units: *[0-9]*' "$work/log" | grep -o '[0-9]*$') runs)"
  exit 0
fi
# libFuzzer's report, from where it starts (a sanitizer, an uncaught exception, a broken promise,
# a time-out or out of memory), else the log's end.
start=$(grep -n -m1 -E '^==[0-9]+==|^terminate called|runtime error:|^fuzz: broken promise|ALARM: working on' \
  "$work/log" | cut -d: -f1 || true)
if [ -n "$start" ]; then
  tail -n +"$start" "$work/log" | head -n 80
else
  tail -n 40 "$work/log"
fi
echo
echo "$name: failed (exit $status); full log: $work/log"
for input in "$work"/artifacts/*; do
  [ -e "$input" ] || continue
  echo "$name: reproducer: $input"
  echo "$name: replay with: $binary $* $input"
done
exit 1
