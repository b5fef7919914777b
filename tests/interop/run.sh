#!/usr/bin/env bash
# The outside header-bidding client against the dev server (`make interop-test`): installs the
# client's pinned npm package into OUT (npm's cache there too), bundles it with the server adapter
# and currency modules, and runs the driver, which starts the dev server of BUILD with the example
# configuration and drives the client in Debian's headless Chromium.
# Usage: run.sh BUILD OUT VERSION
set -euo pipefail
build=${1:?build folder}
out=${2:?output folder}
version=${3:?the client package version}
root=$(cd "$(dirname "$0")/../.." && pwd)
here="$root/tests/interop"
mkdir -p "$out"

package="$out/node_modules/prebid.js"
installed=$(node -p 'require(process.argv[1]).version' "$(realpath "$package")/package.json" 2>/dev/null || true)
if [ "$installed" != "$version" ]; then
  echo "interop: installing prebid.js $version into $out"
  npm install --prefix "$out" --cache "$out/npm-cache" --no-save --no-audit --no-fund --ignore-scripts --omit=dev \
    --loglevel=error "prebid.js@$version"
fi

# Their own prefix: an install into the client's would drop the client, which no package.json names.
types="$out/types"
type_packages=(iab-openrtb@2.1.0 iab-native@1.0.1 typescript@5.9.3)
for pinned in "${type_packages[@]}"; do
  have=$(node -p 'require(require("path").resolve(process.argv[1])).version' "$types/node_modules/${pinned%@*}/package.json" 2>/dev/null || true)
  if [ "$have" != "${pinned##*@}" ]; then
    echo "interop: installing ${type_packages[*]} into $types"
    npm install --prefix "$types" --cache "$out/npm-cache" --no-save --no-audit --no-fund --ignore-scripts --omit=dev \
      --loglevel=error "${type_packages[@]}"
    break
  fi
done
status=0
node "$here/typecheck.mjs" --racer "$build/app/racer" --types "$types" --out "$out" || status=1

node "$here/bundle.mjs" "$package" "$out/prebid.js"
node "$here/driver.mjs" --devserver "$build/tools/devserver/adkit-devserver" \
  --config "$root/tools/devserver/example-config.json" --out "$out" || status=1
exit $status
