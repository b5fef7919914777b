# Front door: `make run` plays the game, `make test` runs every test.
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=
# WERROR=ON|OFF turns warnings into errors; the CI targets (test, asan-test) set it. Left empty,
# a build keeps the setting it was configured with.
WERROR ?=
test asan-test: WERROR = ON
werror_flag = $(if $(WERROR),-DRACER_WERROR=$(WERROR))

.PHONY: setup release debug asan run test asan-test bench format clean

setup:
	@bash scripts/setup.sh

build/release/CMakeCache.txt: | setup
	cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release $(werror_flag) $(CMAKE_FLAGS)
build/debug/CMakeCache.txt: | setup
	cmake -S . -B build/debug -DCMAKE_BUILD_TYPE=Debug $(werror_flag) $(CMAKE_FLAGS)
build/asan/CMakeCache.txt: | setup
	cmake -S . -B build/asan -DCMAKE_BUILD_TYPE=Debug -DRACER_SANITIZE=ON -DRACER_BENCH=OFF $(werror_flag) $(CMAKE_FLAGS)

release: setup build/release/CMakeCache.txt
	$(if $(werror_flag),cmake -S . -B build/release $(werror_flag) > /dev/null)
	cmake --build build/release -j $(JOBS)
debug: setup build/debug/CMakeCache.txt
	$(if $(werror_flag),cmake -S . -B build/debug $(werror_flag) > /dev/null)
	cmake --build build/debug -j $(JOBS)
asan: setup build/asan/CMakeCache.txt
	$(if $(werror_flag),cmake -S . -B build/asan $(werror_flag) > /dev/null)
	cmake --build build/asan -j $(JOBS)

run: release
	@bash scripts/run.sh build/release $(ARGS)

test: release
	cd build/release && ctest --output-on-failure -j $(JOBS)

asan-test: asan
	cd build/asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j $(JOBS)

bench: release
	@for b in build/release/bench/bench_*; do [ -x "$$b" ] && "$$b"; done
	@bash scripts/bench_demo.sh build/release

format: setup
	git ls-files -z '*.cpp' '*.hpp' | xargs -0 clang-format -i

clean:
	rm -rf build
