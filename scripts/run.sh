#!/usr/bin/env bash
# Runs the game from a build folder against an ad service: the local dev server with the example
# configuration on a free loopback port, or the service $VORSA_ADKIT_BASE_URL names. A copy of the
# ad kit's settings asset in the build folder is verified there first, as a publisher's would be,
# so the bidding endpoint comes from the verification. The game runs in a window when there is a
# display; otherwise the demo runs headless and prints its progress and results (the engine's
# plain log lines are left out). The dev server's native ad network serves the native ads
# ($RACER_NATIVE_ADS_URL names another). The dev server stops when the game ends and prints the
# network's summary to its log.
set -euo pipefail
build=${1:-build/release}
shift || true
root=$(cd "$(dirname "$0")/.." && pwd)
racer="$build/app/racer"
devserver="$build/tools/devserver/adkit-devserver"
config=${ADKIT_DEVSERVER_CONFIG:-$root/tools/devserver/example-config.json}
settings="$build/adkit-settings.json"
verify_log="$build/adkit-verify.log"
server_log="$build/devserver.log"
server_pid=

# Stops the dev server; its native ad network's summary (requests, fills, impressions, clicks,
# revenue and time in view per ad unit) is the last thing it logs.
stop_server() {
  if [ -n "$server_pid" ]; then
    kill "$server_pid" 2>/dev/null || true
    wait "$server_pid" 2>/dev/null || true
    server_pid=
    grep '^native ' "$server_log" || true
  fi
}
trap stop_server EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# Starts the dev server on a free port and sets base_url from the line it prints once it listens.
start_server() {
  "$devserver" --config "$config" --port 0 --log-requests >"$server_log" 2>&1 &
  server_pid=$!
  for _ in $(seq 100); do
    # A whole first line: the address, or the reason it failed.
    if [ "$(wc -l <"$server_log")" -ge 1 ]; then
      local line
      line=$(head -n 1 "$server_log")
      if [ "${line#adkit-devserver listening on }" != "$line" ]; then
        base_url=${line#adkit-devserver listening on }
        return 0
      fi
      break
    fi
    kill -0 "$server_pid" 2>/dev/null || break
    sleep 0.05
  done
  echo "The local ad service did not start: $(head -n 1 "$server_log" 2>/dev/null || echo "no output")"
  stop_server
  return 1
}

base_url=
if [ -n "${VORSA_ADKIT_BASE_URL:-}" ]; then
  base_url=$VORSA_ADKIT_BASE_URL
  echo "Ad service: $base_url (from VORSA_ADKIT_BASE_URL)"
elif start_server; then
  echo "Local ad service: $base_url (the example configuration; requests logged in $server_log)"
  echo "Ad report (refreshes while the game runs): $base_url/"
fi

# The local ad network of the dev server serves the native ads, unless the environment names another.
native_option=()
if [ -n "$server_pid" ] && [ -z "${RACER_NATIVE_ADS_URL:-}" ]; then
  native_option=(--native-ads-url "$base_url/native/openrtb2/auction")
fi

# The settings asset's copy, verified at the service: never the asset in assets/ itself.
asset="$build/share/racer/assets/adkit/PersistantData.json"
[ -f "$asset" ] || asset="$root/assets/adkit/PersistantData.json"
cp "$asset" "$settings"
url_option=()
[ -z "$base_url" ] || url_option=(--adkit-base-url "$base_url")
set +e
"$racer" adkit verify --settings "$settings" "${url_option[@]}" >"$verify_log" 2>&1
verified=$?
set -e
if [ "$verified" -eq 0 ]; then
  grep '^adkit: ' "$verify_log" || true
else
  cat "$verify_log"
  echo "The ad kit is not verified (no ad service answered, or it refused the ids): the game runs" \
    "with its billboards hidden."
fi

game=("$racer" --adkit-settings "$settings" "${url_option[@]}" "${native_option[@]}")
set +e
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  "${game[@]}" "$@"
  status=$?
else
  echo "No display: running the demo headless (the autopilot races all three modes)."
  prefs="$build/demo-prefs.json"
  "${game[@]}" --headless --autopilot --prefs "$prefs" "$@" | grep -v '^log Log '
  status=${PIPESTATUS[0]}
fi
exit "$status"
