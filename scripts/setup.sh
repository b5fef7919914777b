#!/usr/bin/env bash
# Installs the Debian packages the project builds, tests and runs with.
# Skips what is already there; non-interactive; needs root (or sudo) only when something is missing.
set -euo pipefail

packages=(
  build-essential cmake pkg-config git
  libbullet-dev
  libsdl2-dev libgl-dev libgl1-mesa-dri libglx-mesa0
  libimgui-dev libstb-dev fonts-dejavu-core
  libcurl4-openssl-dev libssl-dev ca-certificates
  libcpp-httplib-dev nlohmann-json3-dev libgumbo-dev
  libboost-dev
  libfmt-dev libcli11-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  glslang-tools
  xvfb xauth
  bc time
  clang-format
  clang libclang-rt-14-dev
  libtsan2
  chromium nodejs
)
# npm comes with some builds of nodejs; Debian's own package only where it didn't.
command -v npm > /dev/null || packages+=(npm)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "setup: installing ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  sudo_cmd=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
