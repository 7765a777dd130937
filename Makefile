# Vistrel: `make test` installs what is missing, builds both programs and runs
# every test; `make run` builds the Windows program and starts it under Wine.
SHELL := /bin/bash
JOBS ?= $(shell nproc)
CMAKE_FLAGS := -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo

.PHONY: all deps check-deps build build-tsan build-asan build-win build-fuzz fuzz check-locks check-layers check-format format tidy test test-host kill-loop test-tsan test-asan test-wine test-browser bench bench-idle bench-http dist run clean

all: build build-win

deps:
	@bash scripts/install-deps.sh all

# The package sets, each installed by the targets whose steps use it
# (deps-host, deps-win, ...: the sets are in scripts/install-deps.sh;
# scripts/check_deps.py proves them).
deps-%:
	@bash scripts/install-deps.sh $*

# Every public target's commands, headers and modules come from the sets it
# installs: a package dropped from a set fails here, not on a fresh machine.
check-deps:
	@python3 scripts/check_deps.py
	@python3 scripts/check_deps.py --self-test

build: deps-host
	@cmake -S . -B build $(CMAKE_FLAGS) -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >/dev/null
	@cmake --build build -j $(JOBS)

build-tsan: deps-host
	@cmake -S . -B build-tsan $(CMAKE_FLAGS) -DVISTREL_TSAN=ON >/dev/null
	@cmake --build build-tsan -j $(JOBS) --target vistrel_tests

build-asan: deps-host
	@cmake -S . -B build-asan $(CMAKE_FLAGS) -DVISTREL_ASAN=ON >/dev/null
	@cmake --build build-asan -j $(JOBS) --target vistrel_tests

# The fuzz targets, each for FUZZ_SECONDS from the seed corpus in the tree
# (copied, so the tree stays as it is). make test runs them for 20 s each.
FUZZ_SECONDS ?= 300
# One clang tree serves the fuzz targets and the lock analysis (below), so
# the library is compiled once for both.
FUZZ_TREE = cmake -S . -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DVISTREL_FUZZ=ON -DVISTREL_THREAD_SAFETY=ON \
	-DVISTREL_TESTS=OFF
build-fuzz: deps-host
	@$(FUZZ_TREE) >/dev/null
	@cmake --build build-fuzz -j $(JOBS) --target fuzz_settings fuzz_action fuzz_request fuzz_command_line fuzz_number

fuzz: build-fuzz
	@bash scripts/fuzz.sh $(FUZZ_SECONDS)

# Compiles every portable source and the simulated desktop with clang's
# thread-safety analysis: a lock annotation that does not hold fails the build.
check-locks: deps-host
	@$(FUZZ_TREE) >/dev/null
	@cmake --build build-fuzz -j $(JOBS) --target vistrel_lib

# Includes run one way: main -> ui -> app -> core, os (base and json under all).
check-layers: deps-host
	@python3 scripts/check_layers.py

# The project's own sources in the style of .clang-format; `make format` applies it.
SOURCES = $$(git ls-files 'src/*.h' 'src/*.cc' 'tests/*.h' 'tests/*.cc')
check-format: deps-host
	@clang-format --dry-run --Werror $(SOURCES) && echo "clang-format: clean"

format: deps-host
	@clang-format -i $(SOURCES)

# clang-tidy with .clang-tidy over the host build's compile database.
tidy: build
	@bash scripts/tidy.sh build

build-win: deps-win
	@cmake -S . -B build-win -G Ninja -DCMAKE_BUILD_TYPE=MinSizeRel -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-posix.cmake >/dev/null
	@cmake --build build-win -j $(JOBS)

test-host: build
	@cd build && ctest --output-on-failure -j $(JOBS)

# Kills the host program mid-stage, round after round: no window may be left
# resized.
KILL_ROUNDS ?= 100
kill-loop: build
	@python3 scripts/kill_loop.py --rounds $(KILL_ROUNDS)

test-tsan: build-tsan
	@cd build-tsan && TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" ctest --output-on-failure -j $(JOBS)

test-asan: build-asan
	@cd build-asan && UBSAN_OPTIONS="print_stacktrace=1 halt_on_error=1" ctest --output-on-failure -j $(JOBS)

test-wine: build-win deps-e2e deps-dist
	@bash tests/wine/run.sh

test-browser: build deps-browser
	@bash tests/browser/run.sh

test: deps
	@$(MAKE) --no-print-directory check-deps
	@$(MAKE) --no-print-directory check-layers
	@$(MAKE) --no-print-directory check-format
	@$(MAKE) --no-print-directory check-locks
	@$(MAKE) --no-print-directory test-host
	@$(MAKE) --no-print-directory kill-loop
	@$(MAKE) --no-print-directory tidy
	@$(MAKE) --no-print-directory test-tsan
	@$(MAKE) --no-print-directory test-asan
	@$(MAKE) --no-print-directory test-wine
	@$(MAKE) --no-print-directory test-browser
	@$(MAKE) --no-print-directory fuzz FUZZ_SECONDS=10

bench: build
	@build/tests/vistrel_bench

# CPU time and memory of the idle program, on the host and under Wine, and
# the size of the Windows program; then an optical stage under Wine: its
# view clock, pointer-to-view latency and CPU beside a cursor-only loop.
bench-idle: build build-win deps-e2e
	@python3 scripts/bench_idle.py
	@python3 scripts/bench_stage.py
	@python3 scripts/bench_journal_start.py

bench-http: build deps-bench
	@python3 scripts/bench_http.py

dist: build-win deps-dist
	@bash scripts/dist.sh

run:
	@echo "Installing what is missing (Debian packages: the cross compiler, Boost's headers, Wine, Xvfb)..."
	@bash scripts/install-deps.sh win e2e
	@echo "Building the Windows program..."
	@$(MAKE) --no-print-directory build-win >/dev/null
	@bash scripts/run.sh

clean:
	rm -rf build build-tsan build-asan build-locks build-fuzz build-win build-tidy dist
