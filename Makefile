# Thin wrapper around CMake.  Every target configures its own build tree.
BUILD      ?= build
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
JOBS       ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: all run test test-asan fuzz clean

# A fresh Debian machine gets the packages the build needs first.
all:
	@tools/install-deps.sh
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS)

# Runs the tool in the current directory: the report lands here as rcon.txt.
run: all
	./$(BUILD)/resdiv/resdiv

test: all
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

test-asan:
	@tools/install-deps.sh
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRESDIV_SANITIZE=ON -DRESDIV_BENCH=OFF $(CMAKE_FLAGS)
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	ctest --test-dir $(ASAN_BUILD) --output-on-failure -j $(JOBS)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD) $(WEB_BUILD)

.PHONY: test-long
test-long: all
	cmake --build $(BUILD) -j $(JOBS) --target resdiv_long_tests
	./$(BUILD)/resdiv/resdiv_long_tests

# Installs resdiv, resdiv-rank, resdiv-find and their manual pages under PREFIX (bin/ and
# share/man/man1/); DESTDIR stages them.  CMake's install_manifest.txt lists the paths
# without DESTDIR, so each install also records the full paths it wrote, one record per
# DESTDIR, and `make uninstall` with the same DESTDIR removes exactly those files.
PREFIX ?= /usr/local
INSTALL_RECORD = $(BUILD)/installed-$(shell printf '%s' '$(DESTDIR)' | sha256sum | cut -c1-16).txt

.PHONY: install uninstall package
install: all
	cmake --install $(BUILD) --prefix $(PREFIX)
	@d='$(DESTDIR)'; { sed "s|^|$${d%/}|" $(BUILD)/install_manifest.txt; \
	  cat $(INSTALL_RECORD) 2>/dev/null || true; } | sort -u > $(INSTALL_RECORD).new
	@mv $(INSTALL_RECORD).new $(INSTALL_RECORD)

uninstall:
	@test -f $(INSTALL_RECORD) || \
	  { echo "uninstall: nothing installed from $(BUILD) under DESTDIR '$(DESTDIR)'" >&2; exit 1; }
	xargs -d '\n' rm -f -- < $(INSTALL_RECORD)
	rm -f $(INSTALL_RECORD)

# A Debian package, $(BUILD)/resdiv_<version>_<arch>.deb, installing into /usr.
package: all
	@tools/install-deps.sh dpkg-dev file
	cd $(BUILD) && cpack -G DEB

# Fuzzes the console number input with libFuzzer (needs clang) for
# FUZZ_SECONDS; new inputs collect in $(FUZZ_BUILD)/corpus, crashes there too.
FUZZ_SECONDS ?= 60
fuzz:
	@tools/install-deps.sh clang libclang-rt-14-dev
	cmake -S resdiv/fuzz -B $(FUZZ_BUILD) -DCMAKE_CXX_COMPILER=clang++
	cmake --build $(FUZZ_BUILD) -j $(JOBS)
	mkdir -p $(FUZZ_BUILD)/corpus
	./$(FUZZ_BUILD)/number_input_fuzz -max_len=4096 -max_total_time=$(FUZZ_SECONDS) \
	  -artifact_prefix=$(FUZZ_BUILD)/ $(FUZZ_BUILD)/corpus resdiv/fuzz/seeds

# Speed, side by side in one invocation: micro-benchmarks, whole runs (with
# the software arithmetic backend's typical and pair-by-pair runs beside the
# native ones), then resdiv-rank against awk on a large report
# (RANK_BENCH_REPORT; empty: the 1 GB report of answers 5 5 0.02 35 0.125
# 1000 100 is written first), resdiv-find's search beside its
# pair-by-pair reference, and last the typical and the 1 GB run against the
# I/O floor (bench-floor).
BENCH_REPS ?= 5
# resdiv-find's searches run on these two cores.
FIND_BENCH_CPUS ?= 0,1
RANK_BENCH_REPORT ?=
.PHONY: bench
SOFT_BUILD ?= build-soft
# A build of an earlier commit, timed beside this one on the same runs, e.g.
#   git worktree add ../before 42d8a09 && make -C ../before
#   make bench BENCH_BEFORE=../before/build
BENCH_BEFORE ?=
bench: all
	cmake --build $(BUILD) -j $(JOBS) --target minimal_writer whole_run resdiv_bench find_bench format_bench
	cmake -S . -B $(SOFT_BUILD) -DCMAKE_BUILD_TYPE=Release -DRESDIV_SOFT_EXTENDED=ON -DRESDIV_BENCH=OFF $(CMAKE_FLAGS)
	cmake --build $(SOFT_BUILD) -j $(JOBS) --target resdiv
	./$(BUILD)/resdiv/resdiv_bench --benchmark_min_time=0.2
	./$(BUILD)/ranking/format_bench --benchmark_min_time=0.2
	./$(BUILD)/resdiv/whole_run $(BUILD) $(BENCH_REPS) $(SOFT_BUILD) $(BENCH_BEFORE)
	RANK_BENCH_CPUS=$(FIND_BENCH_CPUS) sh rank/bench/rank_vs_awk.sh $(BUILD)/resdiv/resdiv $(BUILD)/rank/resdiv-rank $(RANK_BENCH_REPORT)
	$(if $(shell command -v taskset),taskset -c $(FIND_BENCH_CPUS)) ./$(BUILD)/find/find_bench $(BENCH_REPS) \
	  $(if $(BENCH_BEFORE),$(BENCH_BEFORE)/find/find_bench)
	$(MAKE) --no-print-directory bench-floor

# The typical run and the 1 GB run against the I/O floor (the same bytes in
# 128-byte writes and nothing else), measured by the shared script, on two
# cores: it prints the median ratio of alternating runs.
FLOOR_RATIO ?= $(abspath ../shared/bench/floor-ratio.sh)
FLOOR_PAIRS ?= 9
.PHONY: bench-floor
bench-floor: all
	@test -f '$(FLOOR_RATIO)' || { echo "bench-floor: $(FLOOR_RATIO) not found; point FLOOR_RATIO at floor-ratio.sh (with floor.c beside it)" >&2; exit 1; }
	@printf '10\n5\n0.02\n35\n0.125\n1000\n100\n' > $(BUILD)/floor-typical.answers
	@printf '5\n5\n0.02\n35\n0.125\n1000\n100\n' > $(BUILD)/floor-1gb.answers
	@echo "typical run (10 5 0.02 35 0.125 1000 100) against the I/O floor:"
	@$(if $(shell command -v taskset),taskset -c $(FIND_BENCH_CPUS)) bash '$(FLOOR_RATIO)' $(BUILD)/resdiv/resdiv $(BUILD)/floor-typical.answers $(FLOOR_PAIRS)
	@echo "1 GB run (5 5 0.02 35 0.125 1000 100) against the I/O floor:"
	@$(if $(shell command -v taskset),taskset -c $(FIND_BENCH_CPUS)) bash '$(FLOOR_RATIO)' $(BUILD)/resdiv/resdiv $(BUILD)/floor-1gb.answers $(FLOOR_PAIRS)

# Cross build for 64-bit ARM Linux, the tests run under qemu-user.  Emulated,
# the reference search takes minutes per whole run, so the whole runs against
# it named in AARCH64_SKIP are left to the native builds; AARCH64_SKIP= runs
# them all.  The typical run stays: it is the emulated build's whole run.  The
# exhaustive one (6 minutes emulated) compares two searches over one and the
# same arithmetic; the native and software builds run it.
AARCH64_BUILD ?= build-aarch64
AARCH64_SKIP  ?= ^WholeRuns/FastVersusReference\.SameBytes/(no_results|vin_zero|no_load|negative_voltages|wider_window|empty_ri_window|huge_voltages_exhaustive|no_power_allowed|power_decides_both_legs|lower_power_decides|infinite_vin_vout_zero|infinite_vin_traps_at_parallel_upper)( |$$)
.PHONY: test-aarch64
test-aarch64:
	@tools/install-deps.sh googletest g++-aarch64-linux-gnu qemu-user
	cmake -S . -B $(AARCH64_BUILD) -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake \
	  -DCMAKE_BUILD_TYPE=Release -DRESDIV_BENCH=OFF $(CMAKE_FLAGS)
	cmake --build $(AARCH64_BUILD) -j $(JOBS)
	ctest --test-dir $(AARCH64_BUILD) --output-on-failure -j $(JOBS) $(if $(AARCH64_SKIP),-E '$(AARCH64_SKIP)')

# resdiv-find as a static page that works offline: the program's own sources
# compiled to WebAssembly with Debian's emscripten (in $(WEB_BUILD)), the page
# assembled in $(BUILD)/web/ (open $(BUILD)/web/index.html).  The native build
# and `make test` do not need emscripten.
WEB_BUILD ?= build-web
.PHONY: web test-web
web:
	@tools/install-deps.sh emscripten node-acorn python3
	NODE_PATH=/usr/share/nodejs emcmake cmake -S web -B $(WEB_BUILD) -DCMAKE_BUILD_TYPE=Release \
	  -DRESDIV_WEB_OUT=$(abspath $(BUILD))/web
	NODE_PATH=/usr/share/nodejs cmake --build $(WEB_BUILD) -j $(JOBS)

# The page in headless Chromium beside the native resdiv-find; writes
# $(BUILD)/web/screenshot.png and screenshot-phone.png.
test-web: web all
	@tools/install-deps.sh chromium python3-websocket
	/usr/bin/python3 web/tests/page_test.py $(BUILD)/web $(BUILD)/find/resdiv-find

# The page's E96 and E192 searches beside the command line's, alternating,
# on the cores of FIND_BENCH_CPUS.
.PHONY: bench-web
bench-web: web all
	@tools/install-deps.sh chromium python3-websocket
	$(if $(shell command -v taskset),taskset -c $(FIND_BENCH_CPUS)) /usr/bin/python3 web/bench/page_vs_cli.py \
	  $(BUILD)/web $(BUILD)/find/resdiv-find $(BENCH_REPS)
