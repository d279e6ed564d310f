# Thin wrapper over CMake. `make demo` runs the demo, `make test` runs every test.
BUILD      ?= build
ASAN_BUILD ?= build-asan
JOBS       ?= $(shell nproc)
CMAKE_ARGS ?=

.PHONY: deps configure build demo compile-scripts test test-release test-asan clean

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

test-release: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

test-asan: deps
	@cmake -S . -B $(ASAN_BUILD) -G Ninja -DTALVIK_SANITIZE=ON $(CMAKE_ARGS) > /dev/null
	@cmake --build $(ASAN_BUILD) -j $(JOBS)
	@cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp:print_suppressions=0 ctest --output-on-failure -j $(JOBS)

# Both flavours; the summary of the sanitizer run closes the output.
test: test-release test-asan

clean:
	rm -rf $(BUILD) $(ASAN_BUILD)
