# make run   builds and starts the program with the demo database beside it.
# make test  builds and runs every test, then the core tests again under ASan and UBSan, the
#   core's thread tests under ThreadSanitizer, the Windows build's tests under wine, and each
#   fuzz target for FUZZ_SMOKE_SECONDS.
# make bench builds the benchmarks; make fuzz runs each fuzz target for FUZZ_SECONDS.
# make package builds the Debian package and the .tar.gz in $(BUILD)/packages, and the Windows
#   zip of the program there too, so it installs and runs the Windows build's toolchain (the
#   mingw-w64 cross compiler, wine); make test checks the Debian package with lintian.
# make windows cross-builds the program, the CLI and all their tests for Windows (mingw-w64) in
#   $(WIN_BUILD) and runs the tests under wine; Qt for Windows is built once from Debian's source
#   into ~/.cache/dravello (XDG_CACHE_HOME) the first time.
# Each target first installs the Debian packages it needs (scripts/install-deps.sh).
#
# Variables (make test JOBS=6):
#   JOBS               parallel compile and test jobs (default: the number of processors)
#   BUILD, ASAN_BUILD, TSAN_BUILD, FUZZ_BUILD, WIN_BUILD   the build folders
#   FUZZ_SECONDS       seconds each fuzz target runs in make fuzz (default 60)
#   FUZZ_SMOKE_SECONDS seconds each fuzz target runs in make test (default 2)

BUILD      ?= build
ASAN_BUILD ?= build-asan
TSAN_BUILD ?= build-tsan
FUZZ_BUILD ?= build-fuzz
WIN_BUILD  ?= build-windows
JOBS       ?= $(shell nproc)
FUZZ_SECONDS ?= 60
FUZZ_SMOKE_SECONDS ?= 2

# The builds' sub-makes say nothing of the folders they enter and leave.
MAKEFLAGS += --no-print-directory

.PHONY: all deps configure build run test test-asan test-tsan test-fuzz bench package fuzz fuzz-build clean \
        windows windows-build

all: build

deps:
	@bash scripts/install-deps.sh

# The prefix is the packages' (Debian's /usr); installs elsewhere give theirs to cmake --install.
# This build is the packages' too: Debian's build flags with their hardening (dpkg-buildflags).
configure: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=/usr \
	  -DDRAVELLO_PACKAGE_FLAGS=ON >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	cd $(BUILD)/bin && ./Dravello

test: build test-asan test-tsan windows test-fuzz
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

test-asan: deps
	@cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DDRAVELLO_CORE_ONLY=ON \
	  -DDRAVELLO_SANITIZE=ON -DDRAVELLO_BENCH=OFF >/dev/null
	@cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && ctest --output-on-failure -j $(JOBS)

# The thread tests (ctest label "threads") only: the others fork, raise signals or map more memory
# than ThreadSanitizer's shadow leaves room for.
test-tsan: deps
	@cmake -S . -B $(TSAN_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDRAVELLO_CORE_ONLY=ON \
	  -DDRAVELLO_TSAN=ON -DDRAVELLO_BENCH=OFF >/dev/null
	@cmake --build $(TSAN_BUILD) -j $(JOBS) --target threads_test ordered_chunks_test \
	  parallel_loader_test bin_loader_test selector_lists_test bulk_lookup_test
	cd $(TSAN_BUILD) && TSAN_OPTIONS=halt_on_error=1 ctest --output-on-failure -j $(JOBS) -L threads

bench: build
	@bash scripts/install-deps.sh --bench
	@echo "The benchmarks and generators are in $(BUILD)/bin; see bench/README.md"

package: build windows-build
	cd $(BUILD) && cpack
	cd $(WIN_BUILD) && cpack -B $(abspath $(BUILD))/packages

# The libraries Debian ships for Linux only are cross-built once into $(WIN_BUILD)/deps, Qt into
# the cache the script names in $(WIN_BUILD)/deps/qt-prefix.txt.
windows-build:
	@bash scripts/install-deps.sh --windows
	@JOBS=$(JOBS) bash scripts/build-windows-deps.sh $(WIN_BUILD)/deps cmake/mingw-w64-x86_64.cmake
	@cmake -S . -B $(WIN_BUILD) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
	  -DDRAVELLO_WINDOWS_DEPS=$(abspath $(WIN_BUILD))/deps \
	  -DDRAVELLO_WINDOWS_QT="$$(cat $(WIN_BUILD)/deps/qt-prefix.txt)" -DCMAKE_BUILD_TYPE=Release \
	  -DDRAVELLO_CORE_ONLY=OFF -DDRAVELLO_BENCH=OFF >/dev/null
	@cmake --build $(WIN_BUILD) -j $(JOBS)

# A test whose wine start hangs is ended at its timeout and run once more.
windows: windows-build
	cd $(WIN_BUILD) && ctest --output-on-failure -j $(JOBS) --repeat after-timeout:2

fuzz-build:
	@bash scripts/install-deps.sh --fuzz
	@CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDRAVELLO_CORE_ONLY=ON \
	  -DDRAVELLO_FUZZ=ON -DDRAVELLO_BENCH=OFF >/dev/null
	@cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzz_targets

fuzz: fuzz-build
	@bash fuzz/run.sh $(FUZZ_BUILD) $(FUZZ_SECONDS)

# Each fuzz target built and run briefly from its seeds: they build with the clang installed, and
# a fault that the seeds' neighbours reach shows at once.
test-fuzz: fuzz-build
	@bash fuzz/run.sh $(FUZZ_BUILD) $(FUZZ_SMOKE_SECONDS)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(TSAN_BUILD) $(FUZZ_BUILD) $(WIN_BUILD)
