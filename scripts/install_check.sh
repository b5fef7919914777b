#!/usr/bin/env bash
# Installs a build to a temporary prefix and runs the installed game headless from another folder,
# so nothing it needs may come from the source tree or the build folder; then builds the Debian
# package and checks that it holds the same.
set -euo pipefail
build=$(realpath "${1:-build/release}")
prefix=$(mktemp -d)
elsewhere=$(mktemp -d)
trap 'rm -rf "$prefix" "$elsewhere"' EXIT

cmake --install "$build" --prefix "$prefix" > /dev/null
for f in bin/racer lib/racer/racer_window.so bin/adkit-devserver share/racer/assets/circuits/harbour_oval.json; do
  [ -e "$prefix/$f" ] || { echo "install check: $f is not installed" >&2; exit 1; }
done

cd "$elsewhere"
out=$(env -u DISPLAY -u WAYLAND_DISPLAY "$prefix/bin/racer" --headless --autopilot --mode timeChallenge \
      --prefs "$elsewhere/prefs.json")
grep -q "racer: Time Challenge finished." <<<"$out" || {
  echo "install check: the installed game did not finish its race" >&2
  echo "$out" | tail -20 >&2
  exit 1
}
echo "install check: the installed game runs from $elsewhere"

# The window is a module of its own: the installed game must find it in its lib folder.
if command -v xvfb-run > /dev/null; then
  xvfb-run -a -s '-screen 0 1280x720x24' "$prefix/bin/racer" --scene ModeSelection --seconds 0.1 \
    --screenshot "$elsewhere/window.png" --prefs "$elsewhere/prefs.json" > "$elsewhere/window.log" 2>&1 &&
    [ -s "$elsewhere/window.png" ] || {
    echo "install check: the installed game did not open its window" >&2
    tail -20 "$elsewhere/window.log" >&2
    exit 1
  }
  echo "install check: the installed game opens its window"
fi

(cd "$build" && cpack -G DEB -B "$elsewhere/package" > "$elsewhere/cpack.log" 2>&1) || {
  cat "$elsewhere/cpack.log" >&2
  exit 1
}
deb=$(ls "$elsewhere"/package/racer_*.deb)
contents=$(dpkg-deb -c "$deb")
for f in ./usr/bin/racer ./usr/lib/racer/racer_window.so ./usr/bin/adkit-devserver ./usr/share/racer/assets/circuits/harbour_oval.json \
         ./usr/share/racer/assets/adkit/PersistantData.json; do
  grep -q " $f\$" <<<"$contents" || { echo "install check: $(basename "$deb") lacks $f" >&2; exit 1; }
done
echo "install check: $(basename "$deb") installs the same under /usr"
