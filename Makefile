# SPDX-License-Identifier: GPL-3.0-or-later
# Thin wrappers around CMake: `make run` builds and starts Quillon, `make test` builds and runs
# every test, `make bench` runs the benchmarks.
BUILD ?= build
CMAKE_FLAGS ?=
JOBS ?= $(shell nproc)

.PHONY: deps configure build run test bench clean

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

# Generated note folders are cached in $(BUILD)/bench-corpus; docs/performance.md explains the rows.
bench: deps
	@cmake -S . -B $(BUILD) -G Ninja -DQUILLON_BENCH=ON $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(BUILD) -j $(JOBS) --target benchmarks
	@bash bench/run $(BUILD)

clean:
	rm -rf $(BUILD)

# The sync storm for longer (SOAK_SECONDS=600 by default); QUILLON_STORM_SEED=<n> replays a storm.
SOAK_SECONDS ?= 600
.PHONY: soak
soak: build
	@cd $(BUILD) && QT_QPA_PLATFORM=offscreen QUILLON_SOAK_SECONDS=$(SOAK_SECONDS) ./bin/test_sync_storm
