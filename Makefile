# Two commands do all the set-up: `make run` and `make test` (see README.md).
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: deps build run test bench clang fuzz kill-test fault-soak soak probes lint format format-check clean web web-build
.PHONY: web-test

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
# the SDK has someone to talk to; the address of its dashboard is printed before the game starts,
# what it received at the end.
run: deps
	@$(QUIET_BUILD) parry parry_tracker
	@bash -c 'log=build/tracker.log; \
	./build/parry_tracker --port 0 --db build/tracker.db > $$log 2>&1 & tracker=$$!; \
	trap "kill $$tracker 2>/dev/null" EXIT; \
	url=; for i in $$(seq 100); do url=$$(grep -o "http://127.0.0.1:[0-9]*/tracker" $$log | head -n 1); \
	  [ -n "$$url" ] && break; sleep 0.05; done; \
	if [ -z "$$url" ]; then echo "The local tracker did not start (see $$log); playing without it."; args=; \
	else echo "Local tracker at $$url (database build/tracker.db)."; args="--tracker $$url"; \
	  echo "Its dashboard, live while the game plays: $${url%/tracker}/"; fi; \
	if [ -n "$$DISPLAY" ] || [ -n "$$WAYLAND_DISPLAY" ]; then ./build/parry $$args; \
	else echo "No display found: playing headless with the autoplay player."; ./build/parry --headless --autoplay --levels 4 $$args; fi; \
	status=$$?; echo "The tracker received:"; grep -v "^listening on\|^dashboard on" $$log; exit $$status'

# Debug build with AddressSanitizer and UndefinedBehaviorSanitizer, every test.
# intercept_tls_get_addr=0: g++ 12's leak checker can crash at exit reading the dynamic TLS of a
# GL driver that was unloaded (after the renderer tests; whether it does depends on the binary's
# layout). Stacks, globals, static TLS and the heap are still scanned.
# The formatting is checked first: it takes a second or two.
test: deps
	@bash scripts/install-deps.sh browser  # the tests labelled "browser" drive headless Chromium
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

# The long forms of the reliability probes (tools/reliability/), on the release build: the game
# killed with SIGKILL at KILLS seeded moments against the local tracker, and SOAK_SECONDS of the
# tracker's faults changing under a headless run. `make test` runs their short forms.
KILLS ?= 100
SOAK_SECONDS ?= 600
RELIABILITY_SEED ?= 1
kill-test: deps
	@$(QUIET_BUILD) parry parry_tracker
	python3 tools/reliability/kill_test.py --build build --kills $(KILLS) --seed $(RELIABILITY_SEED)

fault-soak: deps
	@$(QUIET_BUILD) parry parry_tracker
	python3 tools/reliability/fault_soak.py --build build --seconds $(SOAK_SECONDS) --seed $(RELIABILITY_SEED)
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

# The game for the browser (WebAssembly, WebGL 2), from the same sources: its libraries are built
# once from Debian's source packages into build-web-deps (scripts/build-web-deps.sh; about 6
# minutes the first time), the module into build-web/play. `make web` then serves it with the local
# tracker on loopback and prints the address to open; Ctrl-C stops it. WEB_PORT picks the port
# (0: a free one), WEB_HOST the address (0.0.0.0 to open it from a phone on the same network).
WEB_PORT ?= 8080
WEB_HOST ?= 127.0.0.1
web-build:
	@bash scripts/install-deps.sh web
	@bash scripts/build-web-deps.sh
	@bash -c 'export NODE_PATH=/usr/share/nodejs; mkdir -p build-web; log=build-web/build.log; \
	if ! emcmake cmake -S . -B build-web -G Ninja -DCMAKE_BUILD_TYPE=Release -DPARRY_TESTS=OFF -DPARRY_BENCH=OFF \
	  "-DCMAKE_CROSSCOMPILING_EMULATOR=node;--no-experimental-fetch" $(CMAKE_FLAGS) > $$log 2>&1; then \
	  cat $$log; echo "Configuring the web build failed (log: $$log)."; exit 1; fi; \
	echo "Building the web build (log: $$log)"; \
	if ! cmake --build build-web -j $(JOBS) >> $$log 2>&1; then grep -v "^\[[0-9]*/[0-9]*\] " $$log | tail -n 60; \
	  echo "The web build failed (log: $$log)."; exit 1; fi; \
	echo "Built build-web/play: $$(du -h build-web/play/parry.wasm | cut -f1) module, $$(du -h build-web/play/parry.data | cut -f1) assets."'

web: web-build
	@$(QUIET_BUILD) parry_tracker
	@bash -c 'log=build/tracker-web.log; \
	./build/parry_tracker --port $(WEB_PORT) --host $(WEB_HOST) --db build/tracker.db --play build-web/play > $$log 2>&1 & tracker=$$!; \
	trap "kill $$tracker 2>/dev/null" EXIT; \
	url=; for i in $$(seq 100); do url=$$(grep -o "http://[^ ]*/play/" $$log | head -n 1); [ -n "$$url" ] && break; \
	  kill -0 $$tracker 2>/dev/null || break; sleep 0.05; done; \
	if [ -z "$$url" ]; then cat $$log; echo "The local tracker did not start (see $$log)."; exit 1; fi; \
	echo "The game is served at $$url (the tracker at $${url%/play/}/tracker, database build/tracker.db)."; \
	echo "Open it in a browser; Ctrl-C stops serving."; wait $$tracker'

# The web build in a real browser (tests/web/web_test.py: headless Chromium as a 540x960 touch
# phone, served by the local tracker), after a headless run under node that must print what the
# native build prints for the same seed.
web-test: web-build
	@$(QUIET_BUILD) parry parry_tracker
	@bash -c 'set -e; args="--headless --autoplay --accuracy 0.7 --levels 4 --seed 5 --fps 60"; \
	native=$$(mktemp -d); web=$$(mktemp -d); trap "rm -rf $$native $$web" EXIT; \
	./build/parry $$args --data-dir $$native/data > $$native/out.txt 2>&1; \
	(cd build-web/play && node --no-experimental-fetch parry.js $$args --data-dir /tmp/parry-web-data > $$web/out.txt 2>&1); \
	if cmp -s $$native/out.txt $$web/out.txt; then echo "ok: the web build under node prints what the native build prints ($$(wc -l < $$native/out.txt) lines)"; \
	else echo "FAILED: the web build under node printed otherwise than the native build:"; diff $$native/out.txt $$web/out.txt | head -n 20; exit 1; fi'
	python3 tests/web/web_test.py --build build-web --tracker build/parry_tracker

clean:
	rm -rf build build-test build-clang build-fuzz build-lint build-web
