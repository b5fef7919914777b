#!/usr/bin/env bash
# Makes what the ARM64 build needs: the cross compiler and qemu on the host, and an arm64 sysroot
# (build/arm64-sysroot) with Debian's arm64 builds of the libraries the game links.
#
# The arm64 libraries are not installed into the system: co-installing them (multiarch) would pull
# the host's amd64 libraries up to the arm64 ones' versions. Instead a private apt state, whose only
# architecture is arm64, resolves and downloads them, and each package is unpacked into the
# sysroot. The host's dpkg database and its architectures are left as they are.
# Non-interactive; needs root (or sudo) only when a host tool is missing. Runs once per package
# list (a stamp file in the sysroot).
set -euo pipefail
cd "$(dirname "$0")/.."

sysroot=${ARM64_SYSROOT:-$PWD/build/arm64-sysroot}
apt_dir=$PWD/build/arm64-apt

host_packages=(g++-aarch64-linux-gnu qemu-user-static)
arm64_packages=(
  libc6-dev libstdc++-12-dev
  libbullet-dev
  libsdl2-dev libgl-dev
  libimgui-dev libstb-dev
  libcurl4-openssl-dev libssl-dev
  libcpp-httplib-dev nlohmann-json3-dev libgumbo-dev libboost-dev
  libfmt-dev libcli11-dev
  libgtest-dev libgmock-dev
)

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  sudo_cmd=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive

# Host tools (amd64): installed only when the install would add packages and change none.
missing=()
for p in "${host_packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "arm64: installing ${missing[*]}"
  "${sudo_cmd[@]}" apt-get update -qq
  plan=$(apt-get -s install --no-install-recommends "${missing[@]}")
  # "Remv pkg" removes, "Inst pkg [old] (new)" replaces an installed version: neither is allowed.
  if grep -Eq '^(Remv |Inst [^ ]+ \[)' <<<"$plan"; then
    echo "arm64: installing ${missing[*]} would change installed packages; refusing:" >&2
    grep -E '^(Remv |Inst [^ ]+ \[)' <<<"$plan" >&2
    exit 1
  fi
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

stamp=$sysroot/.racer-sysroot
want="${arm64_packages[*]}"
if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$want" ]; then
  exit 0
fi

echo "arm64: making the sysroot in $sysroot"
rm -rf "$sysroot" "$apt_dir"
mkdir -p "$apt_dir/state/lists/partial" "$apt_dir/cache/archives/partial" "$sysroot"
: > "$apt_dir/state/status"
apt_opts=(
  -o "Dir::State=$apt_dir/state" -o "Dir::State::status=$apt_dir/state/status"
  -o "Dir::Cache=$apt_dir/cache" -o "APT::Architecture=arm64" -o "APT::Architectures=arm64"
  -o "Debug::NoLocking=1" -o "APT::Install-Recommends=0" -o "APT::Get::Assume-Yes=1" -qq
)
apt-get "${apt_opts[@]}" update
apt-get "${apt_opts[@]}" install --download-only "${arm64_packages[@]}" > "$apt_dir/install.log"
shopt -s nullglob
debs=("$apt_dir"/cache/archives/*.deb)
[ ${#debs[@]} -gt 0 ] || { echo "arm64: apt downloaded no package" >&2; exit 1; }
for deb in "${debs[@]}"; do
  dpkg-deb -x "$deb" "$sysroot"
done

# Absolute links (libfoo.so -> /lib/aarch64-linux-gnu/libfoo.so.1) would point into the host:
# make them relative to where they stand in the sysroot.
while IFS= read -r -d '' link; do
  target=$(readlink "$link")
  case $target in
    /*) ln -sfn "$(realpath -m --relative-to="$(dirname "$link")" "$sysroot$target")" "$link" ;;
  esac
done < <(find "$sysroot" -type l -print0)

echo "$want" > "$stamp"
echo "arm64: sysroot ready (${#debs[@]} packages)"
