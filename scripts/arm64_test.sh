#!/usr/bin/env bash
# The ARM64 check (`make arm64-test`): cross-builds the headless libraries, the racer program and the
# test programs for aarch64 (cmake/aarch64-linux-gnu.cmake, sysroot from scripts/arm64_sysroot.sh),
# runs the tests that need no display under qemu, then the autopilot's three races, and compares
# their seeded traces with the x86-64 build's (build/release, or $NATIVE_BUILD) when it is there.
# A trace may differ in its figures (floating point is not bit-equal across the two); it fails
# when it differs in kind: other scenes, other laps counted, other results shown.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${JOBS:-$(nproc)}
build=build/arm64
native=${NATIVE_BUILD:-build/release}
sysroot=$PWD/build/arm64-sysroot

bash scripts/arm64_sysroot.sh
export QEMU_LD_PREFIX=$sysroot

# Tests that start other programs (the racer, the dev server) need the kernel to hand arm64
# programs to qemu: register the qemu-user-static package's rule when no rule is there.
binfmt=/proc/sys/fs/binfmt_misc
if [ ! -e $binfmt/qemu-aarch64 ]; then
  { mountpoint -q $binfmt || mount -t binfmt_misc binfmt_misc $binfmt; } 2> /dev/null || true
  if [ -w $binfmt/register ] && [ -f /usr/lib/binfmt.d/qemu-aarch64.conf ]; then
    cat /usr/lib/binfmt.d/qemu-aarch64.conf > $binfmt/register || true
  fi
fi
skip_labels='^display$'
skip_names=()
if [ ! -e $binfmt/qemu-aarch64 ] || ! grep -q enabled $binfmt/qemu-aarch64; then
  echo "arm64: the kernel cannot start arm64 programs (binfmt_misc); the tests that start the racer or the dev server are left out"
  skip_labels='^(display|racer_program_tests)$'
  skip_names=(-E '^DevServerProgram[.]')
fi

if [ ! -f $build/CMakeCache.txt ]; then
  cmake -S . -B $build --toolchain cmake/aarch64-linux-gnu.cmake -DCMAKE_BUILD_TYPE=Release \
    -DRACER_WERROR=ON -DRACER_BENCH=OFF -DRACER_PICTURE_TESTS=OFF > $build.configure.log 2>&1 || {
    cat $build.configure.log >&2
    exit 1
  }
fi
cmake --build $build -j "$jobs"
file $build/app/racer | grep -q 'ARM aarch64' || { echo "arm64: $build/app/racer is not an arm64 program" >&2; exit 1; }

# No display here: the tests that need one (label display) stay with the x86-64 build.
(cd $build && env -u DISPLAY -u WAYLAND_DISPLAY ctest --output-on-failure -j "$jobs" -LE "$skip_labels" "${skip_names[@]}")

# The autopilot's races, seeded, with the ad services off (the addresses refuse at once).
out=$build/autopilot
rm -rf $out
mkdir -p $out
race() { # race ARCH PROGRAM MODE
  local prefs=$out/$1-prefs-$3.json
  rm -f "$prefs"
  env -u DISPLAY -u WAYLAND_DISPLAY "$2" --adkit-base-url ftp://127.0.0.1:1 --native-ads-url ftp://127.0.0.1:1 \
    --headless --autopilot --mode "$3" --seed 7 --trace --prefs "$prefs" --dump-scene "$out/$1-dump-$3.json" \
    > "$out/$1-output-$3.txt" 2>&1 || return
  # The ad loads' failures are logged from worker threads, at a frame that depends on the machine's
  # timing, not on the game: the trace leaves them out (as the determinism check does).
  grep -v ' not loaded ' "$out/$1-output-$3.txt" > "$out/$1-trace-$3.txt" || true
}
# What a trace shows, without its figures: the scenes loaded, the laps counted, the results given.
kind() {
  sed -nE -e 's/^[0-9.]+ [0-9]+ (scene [A-Za-z]+).*/\1/p' -e '/^racer: .*finished\./{s/[0-9]+([.][0-9]+)?/#/g;p;d}' \
    -e '/^racer: /p' "$1"
}
status=0
for mode in timeChallenge bestTimeAttack bestTimeAttackNew; do
  start=$(date +%s)
  race arm64 $build/app/racer $mode || { echo "arm64: the $mode race failed" >&2; tail -20 "$out/arm64-output-$mode.txt" >&2; status=1; continue; }
  echo "arm64: $mode under qemu ($(($(date +%s) - start)) s):"
  grep '^racer: ' "$out/arm64-trace-$mode.txt" | sed 's/^/  /'
  [ -x "$native/app/racer" ] || continue
  race x86-64 "$native/app/racer" $mode
  if cmp -s "$out/x86-64-trace-$mode.txt" "$out/arm64-trace-$mode.txt"; then
    echo "  trace: byte-identical to x86-64's"
  else
    first=$(cmp "$out/x86-64-trace-$mode.txt" "$out/arm64-trace-$mode.txt" | sed -nE 's/.* line ([0-9]+).*/\1/p' || true)
    first=${first:-$(($(wc -l < "$out/x86-64-trace-$mode.txt") + 1))}
    echo "  trace: parts from x86-64's at line $first of $(wc -l < "$out/x86-64-trace-$mode.txt"):"
    echo "    x86-64: $(sed -n "${first}p" "$out/x86-64-trace-$mode.txt")"
    echo "    arm64:  $(sed -n "${first}p" "$out/arm64-trace-$mode.txt")"
    if diff <(kind "$out/x86-64-trace-$mode.txt") <(kind "$out/arm64-trace-$mode.txt") > "$out/kind-$mode.diff"; then
      echo "  trace: the same in kind (scenes, laps, results)"
    else
      echo "arm64: the $mode trace differs in kind from x86-64's:" >&2
      cat "$out/kind-$mode.diff" >&2
      status=1
    fi
  fi
  if cmp -s "$out/x86-64-dump-$mode.json" "$out/arm64-dump-$mode.json"; then
    echo "  scene dump: byte-identical to x86-64's"
  else
    echo "  scene dump: differs from x86-64's in $(diff "$out/x86-64-dump-$mode.json" "$out/arm64-dump-$mode.json" | grep -c '^<') lines"
  fi
done
exit $status
