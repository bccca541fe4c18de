# Two commands do all the set-up: `make run` and `make test` (see README.md).
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: deps build run test bench clang fuzz soak probes lint format format-check clean

deps:
	@bash scripts/install-deps.sh

RELEASE_CONFIGURE = cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DPARRY_TESTS=OFF -DPARRY_BENCH=ON $(CMAKE_FLAGS)

# Builds the release targets named after it, quietly: one progress line (a line per step when
# the output is not a terminal), the configure and compiler output in build/build.log, shown
# only when the build fails. Warnings are errors, except g++ 12's known false ones at -O3
# (CMakeLists.txt), which stay in the log.
QUIET_BUILD = bash -c 'mkdir -p build; log=build/build.log; \
	if ! $(RELEASE_CONFIGURE) > $$log 2>&1; then cat $$log; echo "Configuring failed (log: $$log)."; exit 1; fi; \
	if [ -t 1 ]; then width=$$(tput cols 2>/dev/null || echo 80); else width=0; fi; \
	cmake --build build -j $(JOBS) --target "$$@" 2>&1 | tee -a $$log | \
	  awk -v width=$$width '"'"'/^\[[0-9]+\/[0-9]+\] / { if (width) printf "\r\033[K%s", substr($$0, 1, width - 1); \
	    else print; fflush() } END { if (width) printf "\r\033[K" }'"'"'; \
	status=$${PIPESTATUS[0]}; \
	if [ $$status -ne 0 ]; then grep -v "^\[[0-9]*/[0-9]*\] " $$log; echo "The build failed (log: $$log)."; exit $$status; fi; \
	echo "Built $$* (log: $$log)."' quiet-build

# Everything of the release build: the game, the local tracker and the benchmarks.
build: deps
	$(RELEASE_CONFIGURE)
	cmake --build build -j $(JOBS)

# A window when a display exists, otherwise a headless autoplay run that prints its progress.
# A local tracker (plain http on loopback, database build/tracker.db) runs beside the game, so
# the SDK has someone to talk to; what it received is printed at the end.
run: deps
	@$(QUIET_BUILD) parry parry_tracker
	@bash -c 'log=build/tracker.log; \
	./build/parry_tracker --port 0 --db build/tracker.db > $$log 2>&1 & tracker=$$!; \
	trap "kill $$tracker 2>/dev/null" EXIT; \
	url=; for i in $$(seq 100); do url=$$(grep -o "http://127.0.0.1:[0-9]*/tracker" $$log | head -n 1); \
	  [ -n "$$url" ] && break; sleep 0.05; done; \
	if [ -z "$$url" ]; then echo "The local tracker did not start (see $$log); playing without it."; args=; \
	else echo "Local tracker at $$url (database build/tracker.db)."; args="--tracker $$url"; fi; \
	if [ -n "$$DISPLAY" ] || [ -n "$$WAYLAND_DISPLAY" ]; then ./build/parry $$args; \
	else echo "No display found: playing headless with the autoplay player."; ./build/parry --headless --autoplay --levels 4 $$args; fi; \
	status=$$?; echo "The tracker received:"; grep -v "^listening on" $$log; exit $$status'

# Debug build with AddressSanitizer and UndefinedBehaviorSanitizer, every test.
# intercept_tls_get_addr=0: g++ 12's leak checker can crash at exit reading the dynamic TLS of a
# GL driver that was unloaded (after the renderer tests; whether it does depends on the binary's
# layout). Stacks, globals, static TLS and the heap are still scanned.
# The formatting is checked first: it takes a second or two.
test: deps
	@$(MAKE) --no-print-directory format-check
	cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DPARRY_SANITIZE=ON -DPARRY_TESTS=ON $(CMAKE_FLAGS)
	cmake --build build-test -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:intercept_tls_get_addr=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
		ctest --test-dir build-test -j $(JOBS) --output-on-failure

bench: deps
	@$(QUIET_BUILD) parry_bench
	./build/parry_bench --benchmark_counters_tabular=true

# The whole tree (game, tests, benchmarks) built with clang as well, warnings as errors like g++.
# Builds only; `ctest --test-dir build-clang` runs the tests of that build.
clang:
	@bash scripts/install-deps.sh clang
	CC=clang CXX=clang++ cmake -S . -B build-clang -G Ninja -DCMAKE_BUILD_TYPE=Release -DPARRY_TESTS=ON -DPARRY_BENCH=ON $(CMAKE_FLAGS)
	cmake --build build-clang -j $(JOBS)

# Every fuzz target of fuzz/ (libFuzzer, ASan, UBSan) for FUZZ_SECONDS each, from a scratch copy
# of its seed corpus: one line per target; any crash fails with the reproducer's path.
FUZZ_SECONDS ?= 60
fuzz:
	@bash scripts/install-deps.sh clang
	CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPARRY_FUZZ=ON -DPARRY_TESTS=OFF $(CMAKE_FLAGS)
	cmake --build build-fuzz -j $(JOBS) --target parry_fuzz
	@bash scripts/fuzz.sh build-fuzz $(FUZZ_SECONDS)

# The sanitizer build's game and local tracker, for the long probes below.
SANITIZER_GAME = cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DPARRY_SANITIZE=ON -DPARRY_TESTS=ON \
	$(CMAKE_FLAGS) && cmake --build build-test -j $(JOBS) --target parry parry_tracker

# The long soak (docs/reliability.md): SOAK_LEVELS levels at 20, 60 and 144 fps side by side
# against a local tracker, then at 60 fps offline, in the sanitizer build with LeakSanitizer at
# exit; a progress line every 4 levels, then tried/survived/lost. About 35 minutes each part.
SOAK_LEVELS ?= 1000
soak: deps
	$(SANITIZER_GAME)
	python3 tools/reliability/soak.py --parry build-test/parry --tracker-program build-test/parry_tracker \
		--levels $(SOAK_LEVELS) --fps 20 60 144
	python3 tools/reliability/soak.py --parry build-test/parry --offline --levels $(SOAK_LEVELS) --fps 60

# The long form of every probe of PROBES (tools/reliability/<name>.py --long), one after the
# other, each ending with its tried/survived/lost line; fails when any case was lost. The
# full-disk and read-only probes need root.
PROBES ?= cmdline content store signals twocopies fulldisk readonly
probes: deps
	$(SANITIZER_GAME)
	@status=0; for probe in $(PROBES); do \
		python3 tools/reliability/$$probe.py --long --parry build-test/parry || status=1; done; exit $$status

# clang-tidy with the checks of .clang-tidy over every source of the tree (packages, tests, bench,
# fuzz), from the compile_commands.json of build-lint (configured with clang, never built). One
# progress line per source (one updating line in a terminal), then every finding; any finding
# fails. LINT_ONLY=<regex> checks only the sources whose path matches.
LINT_ONLY ?=
lint:
	@bash scripts/install-deps.sh clang
	@bash scripts/lint.sh build-lint $(JOBS) '$(LINT_ONLY)'

# Every .h and .cpp of the tree, build folders and hidden folders aside.
FORMAT_FILES = find . \( -path "./build*" -o -path "./.*" \) -prune -o \( -name "*.h" -o -name "*.cpp" \) -print0

# Fails, naming the files, when one differs from .clang-format; `make format` rewrites them.
format-check:
	@bash -c 'command -v clang-format-14 >/dev/null || { echo "clang-format-14 is missing: run \`make deps\`."; exit 1; }; \
	bad=$$($(FORMAT_FILES) | xargs -0 -P $(JOBS) -I{} sh -c "clang-format-14 --dry-run --Werror \"\$$1\" >/dev/null 2>&1 || echo \"\$$1\"" sh {} | \
	  sed "s|^\./||" | sort); \
	if [ -n "$$bad" ]; then echo "$$bad" | sed "s/^/  /"; \
	  echo "$$(echo "$$bad" | wc -l) file(s) above differ from .clang-format: run \`make format\` and commit the result."; exit 1; fi; \
	echo "Formatting: every .h and .cpp file follows .clang-format."'

# Rewrites every .h and .cpp of the tree in the style of .clang-format.
format:
	@command -v clang-format-14 >/dev/null || { echo "clang-format-14 is missing: run \`make deps\`."; exit 1; }
	$(FORMAT_FILES) | xargs -0 -P $(JOBS) -n 50 clang-format-14 -i

clean:
	rm -rf build build-test build-clang build-fuzz build-lint
