# Thin wrapper over CMake: `make run [P=factorN]` and `make test`.
P ?= factor2
BUILD ?= build
CMAKE_ARGS ?=
CTEST_ARGS ?=
E2E_ARGS ?=
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all build run test test-arm64 deps clean web test-web bench-web

all: build

build:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release $(E2E_ARGS) $(CMAKE_ARGS)
	cmake --build $(BUILD) -j $(JOBS)

# The nested makes that CMake's build runs name no directories.
MAKEFLAGS += --no-print-directory

# `make run` builds quietly, so the program starts on a clean terminal: the
# build's output goes to a log, shown only when the build fails.
run:
	@mkdir -p $(BUILD)
	@echo "make run: building in $(BUILD)/ (output in $(BUILD)/run-build.log)"
	@$(MAKE) -s build E2E_ARGS=-DFACTOR_REQUIRE_E2E=OFF >$(BUILD)/run-build.log 2>&1 || \
	  { cat $(BUILD)/run-build.log; echo "make run: the build failed"; exit 1; }
	@if [ ! -x $(BUILD)/bin/$(P) ]; then echo "make run: there is no program '$(P)'; the programs are: $$(ls $(BUILD)/bin | tr '\n' ' ')"; exit 2; fi
	@status=0; ./$(BUILD)/bin/$(P) || status=$$?; echo "[$(P) ended with exit status $$status]"

# The end-to-end tests drive the programs through a real terminal emulator
# (libvterm); its development package is installed here when it is missing.
deps:
	@./tools/ensure-deps

test: E2E_ARGS = -DFACTOR_REQUIRE_E2E=ON
test: deps build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS) $(CTEST_ARGS)

# The arm64 build (cross compiler, emulator and arm64 libraries installed when
# missing) tested under the emulator in build-arm64/, its programs compared
# with the native build's: see tools/test-arm64.
test-arm64: deps build
	BUILD=$(BUILD) JOBS=$(JOBS) CMAKE_ARGS="$(CMAKE_ARGS)" CTEST_ARGS="$(CTEST_ARGS)" ./tools/test-arm64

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
	rm -rf $(BUILD)
