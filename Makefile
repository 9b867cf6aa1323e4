# Thin wrapper over CMake: `make run [P=factorN]`, `make test` and the other
# test targets.
P ?= factor2
BUILD ?= build
RUN_BUILD ?= build-run
CMAKE_ARGS ?=
CTEST_ARGS ?=
E2E_ARGS ?=
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all build run test test-arch test-arch-full test-arm64 test-arm64-full deps clean web test-web bench-web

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

# The end-to-end tests (label e2e) wait on the programs more than they
# compute, so ctest runs them in a pass of their own, E2E_JOBS at a time
# (see tools/ctest-passes).
E2E_JOBS ?= $(shell echo $$(($(JOBS) * 2)))
test: E2E_ARGS = -DFACTOR_REQUIRE_E2E=ON
test: deps build
	./tools/ctest-passes $(BUILD) $(JOBS) $(E2E_JOBS) $(CTEST_ARGS)

# One Debian architecture's build (cross compiler, emulator and the
# architecture's libraries installed when missing) tested in build-<arch>/,
# its programs compared with the native build's: see tools/test-arch.
# `make test-arch ARCH=armhf` runs the quick suite (CI's), `make test-arch-full`
# adds the whole-range fill-path comparisons; ARCH=all runs every
# architecture; `make test-arm64` and `make test-arm64-full` are ARCH=arm64.
ARCH ?=
SUITE ?= quick
TEST_ARCH = BUILD=$(BUILD) JOBS=$(JOBS) CMAKE_ARGS="$(CMAKE_ARGS)" CTEST_ARGS="$(CTEST_ARGS)" ./tools/test-arch

test-arch: deps build
	ARCH="$(ARCH)" SUITE=$(SUITE) $(TEST_ARCH)

test-arch-full: deps build
	ARCH="$(ARCH)" SUITE=full $(TEST_ARCH)

test-arm64: deps build
	ARCH=arm64 SUITE=$(SUITE) $(TEST_ARCH)

test-arm64-full: deps build
	ARCH=arm64 SUITE=full $(TEST_ARCH)

# The static site of the four programs in build-web/site/ (emscripten, xterm.js
# and chromium installed when missing): see web/build-site.
web:
	JOBS=$(JOBS) ./web/build-site

# The wasm tables under node, then every page in headless Chromium against the
# native programs' screens: see web/test-site.
test-web: deps web
	BUILD=$(BUILD) JOBS=$(JOBS) ./web/test-site

# The pages' figures (a benchmark, not a test): bytes per page gzipped, the
# time from navigation to the prompt, the fill of 9999991 in the page and natively.
bench-web: web
	BUILD=$(BUILD) JOBS=$(JOBS) ./web/bench-site

clean:
	rm -rf $(BUILD) $(RUN_BUILD)
