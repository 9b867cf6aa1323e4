# Thin wrapper over CMake: `make run [P=factorN]`, `make test` and the other
# test targets.
P ?= factor2
BUILD ?= build
RUN_BUILD ?= build-run
CMAKE_ARGS ?=
CTEST_ARGS ?=
E2E_ARGS ?=
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all build run test test-arm64 test-arm64-full deps clean

all: build

build:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release $(E2E_ARGS) $(CMAKE_ARGS)
	cmake --build $(BUILD) -j $(JOBS)

# The nested makes that CMake's build runs name no directories.
MAKEFLAGS += --no-print-directory

# `make run` builds the one program it starts, in a build folder of its own
# with the tests switched off, and shows a line per file built; the build's
# whole output is in $(RUN_BUILD)/run-build.log (see tools/run-program).
run:
	@./tools/run-program "$(P)" "$(RUN_BUILD)" "$(JOBS)" "$(CMAKE_ARGS)"

# What the tests need (GoogleTest, libvterm for the end-to-end tests, which
# drive the programs through a real terminal emulator, and the programs'
# own), installed here when it is missing: see tools/ensure-deps.
deps:
	@./tools/ensure-deps test

test: E2E_ARGS = -DFACTOR_REQUIRE_E2E=ON
test: deps build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS) $(CTEST_ARGS)

# The arm64 build (cross compiler, emulator and arm64 libraries installed when
# missing) tested under the emulator in build-arm64/, its programs compared
# with the native build's: see tools/test-arm64. `make test-arm64` runs the
# quick suite (CI's), `make test-arm64-full` adds the whole-range fill-path
# comparisons.
test-arm64: deps build
	SUITE=quick BUILD=$(BUILD) JOBS=$(JOBS) CMAKE_ARGS="$(CMAKE_ARGS)" CTEST_ARGS="$(CTEST_ARGS)" ./tools/test-arm64

test-arm64-full: deps build
	SUITE=full BUILD=$(BUILD) JOBS=$(JOBS) CMAKE_ARGS="$(CMAKE_ARGS)" CTEST_ARGS="$(CTEST_ARGS)" ./tools/test-arm64

clean:
	rm -rf $(BUILD) $(RUN_BUILD)
