# SPDX-License-Identifier: GPL-3.0-or-later
# Thin wrappers around CMake: `make run` builds and starts Quillon, `make test` builds and runs
# every test, `make bench` runs the benchmarks. `make test-asan` runs every test again under
# AddressSanitizer and UndefinedBehaviorSanitizer, `make test-tsan` the tests of the code that runs
# on worker threads under ThreadSanitizer; `make fuzz` builds the fuzzers (clang) and
# `make fuzz-run SECONDS=n` runs each for n seconds. docs/reliability.md explains both.
BUILD ?= build
CMAKE_FLAGS ?=
JOBS ?= $(shell nproc)

.PHONY: deps configure build run test test-sync bench clean test-asan test-tsan fuzz fuzz-run package soak test-day

deps:
	@bash scripts/install-deps

configure: deps
	@cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	@if [ -x $(BUILD)/bin/quillon ]; then exec $(BUILD)/bin/quillon; \
	 else echo "The application is not built yet: only its libraries and tests exist."; fi

test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# Only the notes folder synced by two real Syncthing daemons on loopback (tests/store/SyncthingPair*).
test-sync: build
	@cd $(BUILD) && ctest --output-on-failure -L sync-engine

# Generated note folders are cached in $(BUILD)/bench-corpus; docs/performance.md explains the rows.
bench: deps
	@cmake -S . -B $(BUILD) -G Ninja -DQUILLON_BENCH=ON $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(BUILD) -j $(JOBS) --target benchmarks
	@bash bench/run $(BUILD)

# The benchmarks stay out of the sanitizer build: they prove nothing there and cost CI time.
ASAN_BUILD ?= build-asan
test-asan: deps
	@cmake -S . -B $(ASAN_BUILD) -G Ninja -DQUILLON_SANITIZE=ON -DQUILLON_BENCH=OFF $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(ASAN_BUILD) -j $(JOBS)
	@cd $(ASAN_BUILD) && ctest --output-on-failure -j $(JOBS)

# Only the test programs labelled tsan (tests/CMakeLists.txt, QUILLON_THREAD_TESTS) and what they
# link are built: a few minutes, not a third build of the whole tree.
TSAN_BUILD ?= build-tsan
test-tsan: deps
	@cmake -S . -B $(TSAN_BUILD) -G Ninja -DQUILLON_SANITIZE=thread -DQUILLON_BENCH=OFF $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(TSAN_BUILD) -j $(JOBS) --target thread_tests
	@cd $(TSAN_BUILD) && ctest --output-on-failure -j $(JOBS) -L tsan

FUZZ_BUILD ?= build-fuzz
SECONDS ?= 60
fuzz: deps
	@cmake -S . -B $(FUZZ_BUILD) -G Ninja -DCMAKE_CXX_COMPILER=clang++-14 -DQUILLON_FUZZ=ON \
	  -DBUILD_TESTING=OFF $(FUZZ_CMAKE_FLAGS) >/dev/null
	@cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzzers

fuzz-run: fuzz
	@bash scripts/fuzz-run $(FUZZ_BUILD) $(SECONDS)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(TSAN_BUILD) $(FUZZ_BUILD) $(PACKAGE_BUILD)

# build-package/quillon_<version>_<arch>.deb, from the install rules (cmake/Install.cmake,
# cmake/Package.cmake): its own build of only what the package ships, none of the tests.
PACKAGE_BUILD ?= build-package
package:
	@bash scripts/install-deps --package
	@cmake -S . -B $(PACKAGE_BUILD) -G Ninja -DBUILD_TESTING=OFF -DQUILLON_BENCH=OFF $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(PACKAGE_BUILD) -j $(JOBS)
	@cd $(PACKAGE_BUILD) && cpack -G DEB

# The sync storm for longer (SOAK_SECONDS=600 by default); QUILLON_STORM_SEED=<n> replays a storm.
SOAK_SECONDS ?= 600
soak: build
	@cd $(BUILD) && QT_QPA_PLATFORM=offscreen QUILLON_SOAK_SECONDS=$(SOAK_SECONDS) ./bin/test_sync_storm

# A person's day of 5,000 random steps under xfwm4 and xfce4-panel (tests/day); DAY_STEPS changes
# the length, QUILLON_DAY_SEED=<n> replays a run.
DAY_STEPS ?= 5000
test-day: build
	@python3 tests/day/person_day.py $(BUILD)/bin/quillon --steps $(DAY_STEPS)
