# Top-level entry points. `make play` and `make test` do all the set-up on a fresh
# Debian machine (packages through scripts/bootstrap.sh, then CMake).
#   make play       the game in its window on its own in-process backend: the main menu,
#                   cities, cards, rounds and results (PLAY_ARGS to change it); a release
#                   build, the same one `make test` tests: no log output unless PLAY_ARGS
#                   has --log LEVEL, developer switches inert
#   make play-debug the same from a Debug build (build-debug/): log output on, developer
#                   switches act
#   make autoplay   one solo round played headless by itself, reported as JSON
#   make monkey     the monkey for MINUTES minutes of real time (SEED to repeat a run): new
#                   players pressing whatever is there, on phone and tablet, in English,
#                   Japanese and Russian; never part of `make test`
#   make install    the desktop entry, which also opens kestrix: links in the game
#   make layers     the folder graph of the includes, checked against the layer order
JOBS      ?= $(shell nproc)
# WERROR=ON|OFF: warnings as errors. Unset, a build folder keeps the setting it has (OFF in a
# new one), so `make play` after `make test WERROR=ON` rebuilds nothing.
WERROR    ?=
WERROR_ARG = $(if $(WERROR),-DKESTRIX_WERROR=$(WERROR))
BUILD     ?= build
GENERATOR := $(shell command -v ninja >/dev/null 2>&1 && echo "-G Ninja")
CMAKE_ARGS ?=
PLAY_ARGS ?=
AUTOPLAY_ARGS ?= --headless --autoplay --cards 4 --json

.PHONY: all bootstrap build play play-debug autoplay monkey test sanitize bench fuzz format clean \
  install uninstall tsan fuzz-build fuzz-smoke format-check layers

all: build

bootstrap:
	@scripts/bootstrap.sh

# Configures on first use; later builds only rebuild what changed.
define configure
	@if [ ! -f $(1)/CMakeCache.txt ]; then cmake -S . -B $(1) $(GENERATOR) $(2) $(CMAKE_ARGS); \
	else cmake -S . -B $(1) $(2) $(CMAKE_ARGS) >/dev/null; fi
endef

build: bootstrap
	$(call configure,$(BUILD),$(WERROR_ARG))
	cmake --build $(BUILD) -j $(JOBS)

play: build
	$(BUILD)/src/app/kestrix $(PLAY_ARGS)

play-debug: bootstrap
	$(call configure,build-debug,-DCMAKE_BUILD_TYPE=Debug $(WERROR_ARG))
	cmake --build build-debug -j $(JOBS) --target kestrix
	build-debug/src/app/kestrix $(PLAY_ARGS)

autoplay: build
	$(BUILD)/src/app/kestrix $(AUTOPLAY_ARGS)

MINUTES ?= 10
SEED ?= 1
monkey: build
	$(BUILD)/tests/journeys/kestrix-monkey --minutes $(MINUTES) --seed $(SEED)

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS) --timeout 600

sanitize: bootstrap
	$(call configure,build-sanitize,-DCMAKE_BUILD_TYPE=Debug -DKESTRIX_SANITIZE=ON $(WERROR_ARG))
	cmake --build build-sanitize -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  LSAN_OPTIONS=suppressions=$(CURDIR)/tests/support/lsan.supp \
	  ctest --test-dir build-sanitize --output-on-failure -j $(JOBS) --timeout 900

# `make tsan`: the server and its tests under ThreadSanitizer (build-tsan/), and the server's
# tests run there; never part of `make test`. A race fails its test. The PostgreSQL tests run
# when KESTRIX_TEST_PG names a database (as .ci/run sets it), and skip otherwise.
tsan: bootstrap
	$(call configure,build-tsan,-DKESTRIX_TSAN=ON $(WERROR_ARG))
	cmake --build build-tsan -j $(JOBS) --target kestrix_server_tests kestrix-server
	TSAN_OPTIONS="suppressions=$(CURDIR)/tests/support/tsan.supp halt_on_error=1 second_deadlock_stack=1" \
	  ctest --test-dir build-tsan -R '^server[.]' --output-on-failure -j $(JOBS) --timeout 900

bench: bootstrap
	$(call configure,build-bench,-DCMAKE_BUILD_TYPE=Release -DKESTRIX_BUILD_BENCH=ON -DKESTRIX_BUILD_TESTS=OFF)
	cmake --build build-bench -j $(JOBS)
	@for b in build-bench/bench/bench_*; do [ -x "$$b" ] && { echo "== $$b"; "$$b" --benchmark_min_time=0.5 || exit 1; }; done

FUZZ_SECONDS ?= 60
fuzz-build: bootstrap
	$(call configure,build-fuzz,-DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ -DKESTRIX_FUZZ=ON -DKESTRIX_BUILD_TESTS=OFF)
	cmake --build build-fuzz -j $(JOBS)

# Runs every fuzz target for $(1) seconds on the shipped corpus and the one in $(2)/NAME.
define run_fuzzers
	@found=0; for f in build-fuzz/tests/fuzz/fuzz_*; do [ -x "$$f" ] || continue; found=1; \
	  name=$$(basename $$f); mkdir -p $(2)/$$name; \
	  echo "== $$name ($(1) s)"; \
	  "$$f" -max_total_time=$(1) $(2)/$$name tests/fuzz/corpus/$$name || exit 1; done; \
	  [ $$found = 1 ] || echo "no fuzz targets yet"
endef

# The corpus in build-fuzz/corpus grows from run to run.
fuzz: fuzz-build
	$(call run_fuzzers,$(FUZZ_SECONDS),build-fuzz/corpus)

# `make fuzz-smoke`: a minute of every fuzz target from the shipped corpus alone (what a
# run finds is dropped afterwards); never part of `make test`.
fuzz-smoke: fuzz-build
	@rm -rf build-fuzz/smoke-corpus
	$(call run_fuzzers,60,build-fuzz/smoke-corpus)
	@rm -rf build-fuzz/smoke-corpus

# The desktop entry under the XDG applications folder: it starts this build of the game and
# makes it the handler of kestrix: links (scripts/install-desktop.sh).
install: build
	scripts/install-desktop.sh $(CURDIR)/$(BUILD)/src/app/kestrix

uninstall:
	scripts/install-desktop.sh --uninstall

format:
	@git ls-files '*.cpp' '*.h' | xargs clang-format -i

# The folder graph of src/ and server/ against the layer order of docs/ARCHITECTURE.md.
layers:
	@scripts/layers.py

# Fails on any C++ file that `make format` would change (.ci/run runs it before the tests).
format-check:
	@git ls-files -z '*.cpp' '*.h' | xargs -0 -n 32 -P $(JOBS) clang-format --dry-run -Werror

clean:
	rm -rf build build-debug build-sanitize build-tsan build-bench build-fuzz
