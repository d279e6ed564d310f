# Thin wrapper over CMake. `make demo` runs the demo, `make test` runs every test.
BUILD       ?= build
ASAN_BUILD  ?= build-asan
SMOKE_BUILD ?= build-smoke
JOBS        ?= $(shell nproc)
CMAKE_ARGS  ?=
# The sanitizer run's options, in one place.
ASAN_TEST_OPTIONS ?= detect_leaks=1

.PHONY: deps configure build demo compile-scripts test test-release test-smoke test-asan fuzz-smoke fuzz clean

deps:
	@bash tools/install-deps

configure: deps
	@cmake -S . -B $(BUILD) -G Ninja $(CMAKE_ARGS) > /dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

demo: build
	@$(BUILD)/tools/talvik-player samples/demo --frames 120 --screenshot $(BUILD)/demo.png

# Compiles a game's scripts to .jsc beside them: make compile-scripts GAME=path/to/game
GAME ?= samples/demo
compile-scripts: build
	@$(BUILD)/tools/talvik-jsc -r $(GAME) $(GAME)

# Every test in the optimised build (not part of `make test`).
test-release: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# The optimised flavour, built the way an outside project builds it (add_subdirectory), with the tools:
# runs that project, the demo in the player; no debug info.
test-smoke: deps
	@cmake -S tests/consumer -B $(SMOKE_BUILD) -G Ninja -DTALVIK_DIR=$(CURDIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
		-DTALVIK_BUILD_TOOLS=ON -DTALVIK_CCACHE=ON -DTALVIK_EXTRA_FLAGS=-g0 $(CMAKE_ARGS) > /dev/null
	@cmake --build $(SMOKE_BUILD) -j $(JOBS)
	@cd $(SMOKE_BUILD) && ctest --output-on-failure -j $(JOBS)

# Every test, under AddressSanitizer and UBSan at -O1 with line tables only.
test-asan: deps
	@cmake -S . -B $(ASAN_BUILD) -G Ninja -DTALVIK_SANITIZE=ON -DTALVIK_EXTRA_FLAGS=-g1 $(CMAKE_ARGS) > /dev/null
	@cmake --build $(ASAN_BUILD) -j $(JOBS)
	@cd $(ASAN_BUILD) && ASAN_OPTIONS=$(ASAN_TEST_OPTIONS) \
		LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp:print_suppressions=0 ctest --output-on-failure -j $(JOBS)

# The smoke flavour first; the summary of the sanitizer run closes the output.
test: test-smoke test-asan

# The fuzz targets (clang, libFuzzer): every target for FUZZ_SECONDS each, in parallel; or one of them.
FUZZ_SECONDS ?= 30
fuzz-smoke: deps
	@bash tools/fuzz-run smoke $(FUZZ_SECONDS)

# make fuzz TARGET=image SECONDS=3600
fuzz: deps
	@bash tools/fuzz-run one $(TARGET) $(SECONDS)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(SMOKE_BUILD) build-fuzz
