# Thin wrapper over CMake. `make demo` runs the demo, `make test` runs every test.
BUILD       ?= build
ASAN_BUILD  ?= build-asan
SMOKE_BUILD ?= build-smoke
TSAN_BUILD  ?= build-tsan
JOBS        ?= $(shell nproc)
CMAKE_ARGS  ?=
# The sanitizer suites' processes spend much of their time waiting (for peers, players, clocks), so CTest runs
# more of them than there are cores.
TEST_JOBS   ?= $(shell expr 2 \* $(JOBS))
# The sanitizer run's options, in one place. The leak checker's walk of dynamically allocated thread-local
# blocks dies at exit on this C library (its layout changed under GCC 12's sanitizer), so those blocks are
# not tracked; leaks are still found everywhere else.
ASAN_TEST_OPTIONS ?= detect_leaks=1:intercept_tls_get_addr=0

.PHONY: deps configure build demo compile-scripts bench test test-release test-smoke test-asan test-tsan test-waits fuzz-smoke fuzz \
	fuzz-script clean

deps:
	@bash tools/install-deps

configure: deps
	@cmake -S . -B $(BUILD) -G Ninja $(CMAKE_ARGS) > /dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

# Only the player and what it links: the tests are built by the test targets.
demo: configure
	@cmake --build $(BUILD) -j $(JOBS) --target talvik-player
	@$(BUILD)/tools/talvik-player samples/demo --frames 120 --screenshot $(BUILD)/demo.png
	@echo "make demo: the demo's last frame is in $(BUILD)/demo.png"

# Compiles a game's scripts to .jsc beside them: make compile-scripts GAME=path/to/game
GAME ?= samples/demo
compile-scripts: configure
	@cmake --build $(BUILD) -j $(JOBS) --target talvik-jsc
	@$(BUILD)/tools/talvik-jsc -r $(GAME) $(GAME)

# The benchmarks and bunnymark against their targets (an idle machine gives stable figures).
bench: configure
	@cmake -S . -B $(BUILD) -G Ninja -DTALVIK_BUILD_BENCHMARKS=ON $(CMAKE_ARGS) > /dev/null
	@cmake --build $(BUILD) -j $(JOBS) --target talvik-player benchmarks
	@python3 bench/run $(BUILD)

# Every test in the optimised build (not part of `make test`).
test-release: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# The optimised flavour, built the way an outside project builds it (add_subdirectory), with the tools (not part
# of `make test`, whose sanitizer flavour runs the same entries):
# runs that project, the demo in the player and one short iteration of every benchmark; no debug info.
test-smoke: deps
	@cmake -S tests/consumer -B $(SMOKE_BUILD) -G Ninja -DTALVIK_DIR=$(CURDIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
		-DTALVIK_BUILD_TOOLS=ON -DTALVIK_BUILD_BENCHMARKS=ON -DTALVIK_BENCHMARK_SMOKE=ON -DTALVIK_CCACHE=ON \
		-DTALVIK_EXTRA_FLAGS=-g0 $(CMAKE_ARGS) > /dev/null
	@cmake --build $(SMOKE_BUILD) -j $(JOBS)
	@cd $(SMOKE_BUILD) && ctest --output-on-failure -j $(JOBS)

# Every test, under AddressSanitizer and UBSan at -O1 with line tables only, with the outside project's entries
# and one short iteration of every benchmark.
ASAN_CONFIGURE = cmake -S . -B $(ASAN_BUILD) -G Ninja -DTALVIK_SANITIZE=ON -DTALVIK_EXTRA_FLAGS=-g1 \
	-DTALVIK_BUILD_BENCHMARKS=ON -DTALVIK_BENCHMARK_SMOKE=ON $(CMAKE_ARGS) > /dev/null
ASAN_COMPILE = cmake --build $(ASAN_BUILD) -j $(JOBS)
ASAN_RUN = cd $(ASAN_BUILD) && ASAN_OPTIONS=$(ASAN_TEST_OPTIONS) \
	LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp:print_suppressions=0 ctest --output-on-failure -j $(TEST_JOBS)
test-asan: deps
	@$(ASAN_CONFIGURE)
	@$(ASAN_COMPILE)
	@$(ASAN_RUN)

# Threaded code under ThreadSanitizer: only the test programs of the subsystems that run threads (and the layer
# order's check, which every flavour runs).
TSAN_SUITES ?= runtime sound net publisher extensions armature mesh3d device
empty :=
space := $(empty) $(empty)
test-tsan: deps
	@cmake -S . -B $(TSAN_BUILD) -G Ninja -DTALVIK_TSAN=ON -DTALVIK_EXTRA_FLAGS=-g1 $(CMAKE_ARGS) > /dev/null
	@cmake --build $(TSAN_BUILD) -j $(JOBS) --target $(addprefix test_,$(TSAN_SUITES))
	@cd $(TSAN_BUILD) && TSAN_OPTIONS=suppressions=$(CURDIR)/tests/tsan.supp \
		ctest --output-on-failure -j $(TEST_JOBS) -R '^($(subst $(space),|,$(TSAN_SUITES) layers))\.'

# The test programs whose tests wait for peers, threads or other processes, the engine and the player optimised
# (no debug info; the tests' own code at -O0, as in the sanitizer builds) and on one core: there a game's frames
# run fastest, so a wait that counts frames ends before its event comes, which the sanitizer builds' slowness
# hides.
WAITS_BUILD  ?= build-waits
WAITS_SUITES ?= net publisher app
# The first core this process may use.
WAITS_CORE   ?= $(shell python3 -c 'import os; print(min(os.sched_getaffinity(0)))')
WAITS_CONFIGURE = cmake -S . -B $(WAITS_BUILD) -G Ninja -DTALVIK_EXTRA_FLAGS=-g0 -DTALVIK_TESTS_AT_O0=ON $(CMAKE_ARGS) > /dev/null
WAITS_COMPILE = cmake --build $(WAITS_BUILD) -j $(JOBS) --target talvik-player $(addprefix test_,$(WAITS_SUITES))
WAITS_RUN = cd $(WAITS_BUILD) && taskset -c $(WAITS_CORE) ctest --output-on-failure -j1 \
	-R "^($(subst $(space),|,$(WAITS_SUITES)))\."
test-waits: deps
	@$(WAITS_CONFIGURE)
	@$(WAITS_COMPILE)
	@$(WAITS_RUN)

# The threaded suites first, then the waiting tests optimised on one core while the sanitizer build compiles on
# the other cores (tools/beside; it takes every core once they end); the summary of the sanitizer run, which runs
# every test and replays every fuzz target's reproducers and seeds, closes the output. Real fuzzing is
# fuzz-smoke's.
test: test-tsan
	@$(WAITS_CONFIGURE)
	@$(WAITS_COMPILE)
	@bash tools/beside $(WAITS_CORE) '$(WAITS_RUN)' '$(ASAN_CONFIGURE) && $(ASAN_COMPILE)'
	@$(ASAN_RUN)

# The fuzz targets (clang, libFuzzer): every target's reproducers and corpus, then FUZZ_SECONDS of fuzzing
# each, one target a core at a time; or one target for as long as asked.
FUZZ_SECONDS ?= 20
fuzz-smoke: deps
	@bash tools/fuzz-run smoke $(FUZZ_SECONDS)

# make fuzz TARGET=image SECONDS=3600
fuzz: deps
	@bash tools/fuzz-run one $(TARGET) $(SECONDS)

# The script fuzzer (fuzz/script) in the sanitizer build: SEEDS seeds from FIRST, CALLS statements each, at most
# SEED_SECONDS a seed; one line per seed (reached the end, crash, hang, sanitizer report). SKIP leaves fault
# classes out (see fuzz/script/generator.js), e.g. make fuzz-script SEEDS=200 SKIP="release uninit".
SEEDS        ?= 20
FIRST        ?= 0
CALLS        ?= 3000
SEED_SECONDS ?= 300
SKIP         ?=
fuzz-script: deps
	@cmake -S . -B $(ASAN_BUILD) -G Ninja -DTALVIK_SANITIZE=ON -DTALVIK_EXTRA_FLAGS=-g1 $(CMAKE_ARGS) > /dev/null
	@cmake --build $(ASAN_BUILD) -j $(JOBS) --target talvik-player
	@ASAN_OPTIONS=$(ASAN_TEST_OPTIONS) python3 tools/script-fuzz --player $(ASAN_BUILD)/tools/talvik-player \
		--seeds $(SEEDS) --first $(FIRST) --calls $(CALLS) --skip "$(SKIP)" --timeout $(SEED_SECONDS) --jobs $(JOBS)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(SMOKE_BUILD) $(TSAN_BUILD) $(WAITS_BUILD) build-fuzz
