# The README's commands. `run` and `test` first install whatever the build needs.
BUILD ?= build
JOBS ?= $(shell nproc)
# Developer and CI builds treat warnings as errors; a plain CMake build does not.
# UNITY=ON: unity builds (TESSMAR_UNITY in CMakeLists.txt); UNITY=OFF suits many small edits.
UNITY ?= ON
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" -DTESSMAR_WERROR=ON -DTESSMAR_UNITY=$(UNITY)
LAUNCHER :=
# ccache, where installed, shares compiled objects between checkouts: paths are
# taken relative to the checkout, and precompiled headers are accepted.
ifneq ($(shell command -v ccache 2>/dev/null),)
LAUNCHER := -DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache
export CCACHE_BASEDIR := $(CURDIR)
export CCACHE_SLOPPINESS := pch_defines,time_macros,include_file_mtime,include_file_ctime
export CCACHE_MAXSIZE := 20G
endif

# AddressSanitizer + UndefinedBehaviorSanitizer and the fuzz targets share one
# clang build (build-asan): every object carries both sanitizers and libFuzzer's
# coverage, so the sanitizer suite and the fuzzers compile the code once.
# ThreadSanitizer builds with g++ in build-tsan; its instrumentation makes
# g++ 12 warn falsely (maybe-uninitialized), so it does not treat warnings as
# errors.
# Line tables are all the sanitizers' reports need (file and line of each
# frame); full debug information would cost a third more build time.
ASAN_FLAGS := -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only" \
  -DCMAKE_C_COMPILER=clang-16 -DCMAKE_CXX_COMPILER=clang++-16 -DTESSMAR_FUZZ=ON -DTESSMAR_WERROR=ON -DTESSMAR_UNITY=$(UNITY)
TSAN_FLAGS := -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g" -DTESSMAR_WERROR=OFF \
  -DTESSMAR_SANITIZE=thread -DTESSMAR_UNITY=$(UNITY)
# Sanitizer runs: the first error fails the test; what the desktop libraries
# keep or do out of our sight is suppressed (scripts/sanitizers/, each entry
# with its reason). The crash hook handles the fatal signals itself (and its
# tests check that), so AddressSanitizer and ThreadSanitizer leave them to it.
# The programs the shell's tests start get the same settings.
# intercept_tls_get_addr=0: clang 16's runtime takes a wrong range for the
# thread-local storage of a library loaded after start (the program library,
# the web engine), and its leak check crashes scanning it ("Tracer caught
# signal 11"); the threads' static thread-local storage is still scanned.
export ASAN_OPTIONS ?= detect_leaks=1:abort_on_error=1:intercept_tls_get_addr=0:handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_sigill=0:handle_abort=0
export UBSAN_OPTIONS ?= suppressions=$(CURDIR)/scripts/sanitizers/ubsan.supp:print_stacktrace=1:halt_on_error=1
export ASAN_SYMBOLIZER_PATH ?= /usr/bin/llvm-symbolizer-16
export LSAN_OPTIONS ?= suppressions=$(CURDIR)/scripts/sanitizers/lsan.supp:print_suppressions=0
export TSAN_OPTIONS ?= suppressions=$(CURDIR)/scripts/sanitizers/tsan.supp:halt_on_error=1:second_deadlock_stack=1:handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_sigill=0:handle_abort=0
# ctest regular expression of the tests the sanitizer suites run (all by default).
SANITIZE_TESTS ?= .
# The targets the sanitizer suites build (all by default).
SANITIZE_TARGETS ?= all
FUZZ_SECONDS ?= 60

# The analysis build (build-check): one translation unit per source and no
# precompiled headers (either hides a missing include), no tests; only
# configured, for its compile database. `check-includes` compiles each
# shipped file on its own from it; `tidy` runs clang-tidy-16 (.clang-tidy)
# over the shipped sources with it. clang 16 takes C++23 as c++2b and, for
# libstdc++ 12 to offer std::expected, the concepts level g++ has; g++'s own
# headers (libbacktrace's, for the crash traces) come after clang's.
CHECK_BUILD ?= build-check
CHECK_FLAGS := -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" -DTESSMAR_WERROR=ON \
  -DTESSMAR_UNITY=OFF -DCMAKE_DISABLE_PRECOMPILE_HEADERS=ON -DBUILD_TESTING=OFF
TIDY_ARGS := -extra-arg=-std=c++2b -extra-arg=-U__cpp_concepts -extra-arg=-D__cpp_concepts=202002L \
  -extra-arg=-idirafter$(shell g++ -print-file-name=include)
# Regular expression (Python) of the paths `tidy` reads (all shipped sources by default).
TIDY_FILES ?= $(CURDIR)/(src|plugins)/
# A unity build folder, built beforehand (`make build`), that covers the
# sources it compiles alone or first in a unity file ($(BUILD)); empty: none.
INCLUDES_UNITY_BUILD ?=

FORMAT_FILES = git ls-files -- 'src/*.cpp' 'src/*.hpp' 'tests/*.cpp' 'tests/*.hpp' 'bench/*.cpp' 'fuzz/*.cpp' 'fuzz/*.hpp' 'tools/*.cpp' 'plugins/*.cpp' 'plugins/*.hpp' 'plugins/*.h' 'plugins/*.cc'
CLANG_FORMAT ?= clang-format-16

.PHONY: setup configure build run test bench clean asan-configure test-asan test-tsan fuzz fuzz-smoke format format-check \
  check-configure check-includes tidy

setup:
	@bash scripts/setup.sh

configure: setup
	@cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS) $(LAUNCHER) > /dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

run: configure
	@cmake --build $(BUILD) -j $(JOBS) --target tessmar
	$(BUILD)/tessmar

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

bench: build
	@bash scripts/bench.sh $(BUILD)

asan-configure: setup
	@cmake -S . -B build-asan -G Ninja $(ASAN_FLAGS) $(LAUNCHER) > /dev/null

# Every process of the run writes its reports to build-asan/asan-reports (the
# programs the shell's tests start too, which check for leaks as they end);
# the run fails when one is there, also when the test that started the
# process passed.
test-asan: asan-configure
	@cmake --build build-asan -j $(JOBS) --target $(SANITIZE_TARGETS)
	@rm -rf build-asan/asan-reports && mkdir -p build-asan/asan-reports
	@status=0; ASAN_OPTIONS='$(ASAN_OPTIONS):log_path=$(CURDIR)/build-asan/asan-reports/report' \
	  UBSAN_OPTIONS='$(UBSAN_OPTIONS):log_path=$(CURDIR)/build-asan/asan-reports/report' \
	  ctest --test-dir build-asan --output-on-failure -j $(JOBS) -R '$(SANITIZE_TESTS)' || status=1; \
	  bash scripts/sanitizers/reports.sh build-asan/asan-reports || status=1; exit $$status

# Every process of the run (the test binaries and the programs they start)
# writes its ThreadSanitizer reports to build-tsan/tsan-reports; the run fails
# when one is there, also when the test that started the process passed.
test-tsan: setup
	@cmake -S . -B build-tsan -G Ninja $(TSAN_FLAGS) $(LAUNCHER) > /dev/null
	@cmake --build build-tsan -j $(JOBS) --target $(SANITIZE_TARGETS)
	@rm -rf build-tsan/tsan-reports && mkdir -p build-tsan/tsan-reports
	@status=0; TSAN_OPTIONS='$(TSAN_OPTIONS):log_path=$(CURDIR)/build-tsan/tsan-reports/report' \
	  ctest --test-dir build-tsan --output-on-failure -j $(JOBS) -R '$(SANITIZE_TESTS)' || status=1; \
	  bash scripts/sanitizers/reports.sh build-tsan/tsan-reports || status=1; exit $$status

fuzz: asan-configure
	@cmake --build build-asan -j $(JOBS) --target tessmar_fuzzers
	@bash scripts/fuzz.sh build-asan $(FUZZ_SECONDS)

fuzz-smoke:
	@$(MAKE) --no-print-directory fuzz FUZZ_SECONDS=5

# C++ with clang-format; the page with prettier, and eslint over it.
format: setup
	@$(FORMAT_FILES) | xargs -r $(CLANG_FORMAT) -i
	@bash scripts/web.sh format

format-check: setup
	@$(FORMAT_FILES) | xargs -r $(CLANG_FORMAT) --dry-run --Werror
	@bash scripts/web.sh lint

check-configure: setup
	@cmake -S . -B $(CHECK_BUILD) -G Ninja $(CHECK_FLAGS) > /dev/null

check-includes: check-configure
	@python3 scripts/check_includes.py $(CHECK_BUILD) --jobs $(JOBS) $(if $(INCLUDES_UNITY_BUILD),--unity-build $(INCLUDES_UNITY_BUILD))

tidy: check-configure
	@run-clang-tidy-16 -p $(CHECK_BUILD) -quiet -j $(JOBS) $(TIDY_ARGS) '$(TIDY_FILES)'

clean:
	rm -rf $(BUILD) build-asan build-tsan $(CHECK_BUILD)
