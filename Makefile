# Front door: `make run` plays the game, `make test` runs every test.
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=
# WERROR=ON|OFF turns warnings into errors; the CI targets (test, asan-test) set it. Left empty,
# a build keeps the setting it was configured with.
WERROR ?=
test asan-test tsan-test: WERROR = ON
werror_flag = $(if $(WERROR),-DRACER_WERROR=$(WERROR))
# How long `make fuzz` runs each fuzz target, in seconds.
FUZZ_SECONDS ?= 30

.PHONY: setup release debug asan tsan run test asan-test tsan-test arm64-test interop-test fuzz bench format clean

setup:
	@bash scripts/setup.sh

build/release/CMakeCache.txt: | setup
	cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release $(werror_flag) $(CMAKE_FLAGS)
build/debug/CMakeCache.txt: | setup
	cmake -S . -B build/debug -DCMAKE_BUILD_TYPE=Debug $(werror_flag) $(CMAKE_FLAGS)
build/asan/CMakeCache.txt: | setup
	cmake -S . -B build/asan -DCMAKE_BUILD_TYPE=Debug -DRACER_SANITIZE=ON -DRACER_BENCH=OFF -DRACER_PICTURE_TESTS=OFF \
	  $(werror_flag) $(CMAKE_FLAGS)
# ThreadSanitizer's build: only the test programs of the threaded hand-overs (native-ads client, the
# kit's native route, the dev server's transport and counters) are built and run there.
TSAN_TESTS = engine_nativeads_tests adkit_display_tests tools_devserver_tests
space := $(subst ,, )
build/tsan/CMakeCache.txt: | setup
	cmake -S . -B build/tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRACER_TSAN=ON -DRACER_BENCH=OFF $(werror_flag) $(CMAKE_FLAGS)
# The fuzz targets' own build: clang, asserts kept, optimised as libFuzzer likes it (-O1), no tests
# or benchmarks; warnings stay warnings there.
build/fuzz/CMakeCache.txt: | setup
	CC=clang CXX=clang++ cmake -S . -B build/fuzz -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_FLAGS=-O1 -DCMAKE_CXX_FLAGS=-O1 \
	  -DRACER_FUZZ=ON -DRACER_TESTS=OFF -DRACER_BENCH=OFF $(CMAKE_FLAGS)

release: setup build/release/CMakeCache.txt
	$(if $(werror_flag),cmake -S . -B build/release $(werror_flag) > /dev/null)
	cmake --build build/release -j $(JOBS)
debug: setup build/debug/CMakeCache.txt
	$(if $(werror_flag),cmake -S . -B build/debug $(werror_flag) > /dev/null)
	cmake --build build/debug -j $(JOBS)
asan: setup build/asan/CMakeCache.txt
	$(if $(werror_flag),cmake -S . -B build/asan $(werror_flag) > /dev/null)
	cmake --build build/asan -j $(JOBS)

tsan: setup build/tsan/CMakeCache.txt
	$(if $(werror_flag),cmake -S . -B build/tsan $(werror_flag) > /dev/null)
	cmake --build build/tsan -j $(JOBS) --target $(TSAN_TESTS)

# The game against the local ad service (tools/devserver, on a free port of 127.0.0.1, stopped when the
# game ends), or against $VORSA_ADKIT_BASE_URL's service when set; ARGS go to the game.
run: release
	@bash scripts/run.sh build/release $(ARGS)

test: release
	cd build/release && ctest --output-on-failure -j $(JOBS)

# The pictures of whole races are checked in the release build; under the sanitizers they would take
# most of CI's time, so that build leaves them out (the window's own tests still run there).
asan-test: asan
	cd build/asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j $(JOBS)

# The threaded tests under ThreadSanitizer; a reported race fails the run (tests/tsan.supp: what an
# uninstrumented library does on its own threads).
# The dev server's tests that start its program or draw every creative check no hand-over and take
# most of the time there: they run in the other builds only.
TSAN_SKIP = ^(DevServerProgram|ReportPageServices|NativeNetworkExample|CreativeImage)\.
tsan-test: tsan
	cd build/tsan && TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$(CURDIR)/tests/tsan.supp" \
	  ctest --output-on-failure -j $(JOBS) -L '^($(subst $(space),|,$(TSAN_TESTS)))$$' -E '$(TSAN_SKIP)'

# The ARM64 build (cmake/aarch64-linux-gnu.cmake): the cross compiler, qemu and an arm64 sysroot
# of Debian's libraries (build/arm64-sysroot; the host's packages are left alone), the tests that
# need no display under qemu, and the autopilot's three races against the x86-64 build's traces.
arm64-test: setup
	JOBS=$(JOBS) bash scripts/arm64_test.sh

# An outside header-bidding client (the pinned npm package, bundled with its server adapter and
# currency modules, in build/interop with npm's cache) in Debian's headless Chromium against the dev
# server: banner, native, currency and seat auctions, then the report page (build/interop/report.png).
# Before it, the game's native bid requests are type-checked against pinned OpenRTB 2.6 and Native 1.2
# type definitions (tests/interop/typecheck.mjs).
PREBID_VERSION = 11.36.0
interop-test: setup build/release/CMakeCache.txt
	cmake --build build/release -j $(JOBS) --target adkit-devserver racer
	bash tests/interop/run.sh build/release build/interop $(PREBID_VERSION)

# Every fuzz target for FUZZ_SECONDS on a copy of its seeds (fuzz/CMakeLists.txt); fails on a crash
# and names the input that did it.
fuzz: setup build/fuzz/CMakeCache.txt
	cmake --build build/fuzz --target fuzz_targets -j $(JOBS)
	cd build/fuzz && FUZZ_SECONDS=$(FUZZ_SECONDS) UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j $(JOBS)

bench: release
	@for b in build/release/bench/bench_*; do [ -x "$$b" ] && "$$b"; done
	@bash scripts/bench_demo.sh --each build/release

format: setup
	git ls-files -z '*.cpp' '*.hpp' | xargs -0 clang-format -i

clean:
	rm -rf build
