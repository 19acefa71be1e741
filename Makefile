# make run   set up this machine, build, and start the program
# make test  set up this machine, build, and run every test: also under the sanitizers and as a
#            Windows program under wine; then a short fuzz run and the lint

PACKAGES := cmake ninja-build g++ pkg-config libgtest-dev libgmock-dev libbenchmark-dev \
            qt6-base-dev fonts-liberation xvfb xauth xdotool strace x11-apps x11-xserver-utils \
            x11-utils x11-xkb-utils openbox python3 util-linux \
            clang libclang-rt-14-dev clang-format clang-tidy desktop-file-utils libglib2.0-bin \
            g++-mingw-w64-x86-64 g++-mingw-w64-x86-64-posix qt6-base-dev-tools dpkg-dev wine wine64 \
            fonts-wine faketime lintian xdg-user-dirs
SUDO := $(shell [ "$$(id -u)" -eq 0 ] || echo sudo)
JOBS := $(shell nproc)
FUZZ_SECONDS ?= 15

.PHONY: run test deps build build-asan windows windows-configure fuzz lint package bench screenshots clean

run: build
	./build/tavrel

test: build build-asan
	ctest --test-dir build --output-on-failure -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
	    ctest --test-dir build-asan --output-on-failure -j $(JOBS)
	$(MAKE) --no-print-directory windows
	$(MAKE) --no-print-directory fuzz
	$(MAKE) --no-print-directory lint

deps:
	@missing=$$(for p in $(PACKAGES); do \
	    dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | grep -q 'ok installed' || echo $$p; done); \
	if [ -n "$$missing" ]; then \
	    echo "Installing:" $$missing; \
	    $(SUDO) apt-get update -q && \
	    DEBIAN_FRONTEND=noninteractive $(SUDO) apt-get install -y -q $$missing; \
	fi

build: deps
	cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build build -j $(JOBS)

build-asan: deps
	cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTAVREL_SANITIZE=ON -DTAVREL_BENCH=OFF
	cmake --build build-asan -j $(JOBS)

# build-windows/tavrel.exe, built with mingw-w64 against a static Qt for Windows (built once per
# machine by cmake/windows-qt.sh, kept in ~/.cache/tavrel), and every test of it under wine.
# A test that fails is run once more: under wine on a heavily loaded machine, end-to-end tests
# have been seen to time out waiting for the start-up question to be mapped, and the rerun
# says whether it was that or a fault that stays.
windows: windows-configure
	cmake --build build-windows -j $(JOBS)
	ctest --test-dir build-windows --output-on-failure -j $(JOBS) --repeat until-pass:2

windows-configure: deps
	qt=$$(JOBS=$(JOBS) cmake/windows-qt.sh) && \
	{ grep -qsF "$$qt/" build-windows/CMakeCache.txt || rm -rf build-windows; } && \
	"$$qt/bin/qt-cmake" -S . -B build-windows -G Ninja --no-warn-unused-cli -DCMAKE_BUILD_TYPE=Release \
	    -DQT_CHAINLOAD_TOOLCHAIN_FILE=$(CURDIR)/cmake/mingw-w64-x86_64.cmake -DTAVREL_BENCH=OFF

# A short run of each fuzz target; what it finds is kept in build-fuzz/corpus.
fuzz: deps
	cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
	    -DTAVREL_FUZZ=ON -DTAVREL_WINDOW=OFF -DTAVREL_BENCH=OFF
	cmake --build build-fuzz -j $(JOBS) --target start_time_fuzz finish_file_fuzz
	for target in start_time finish_file; do \
	    mkdir -p build-fuzz/corpus/$$target && \
	    ./build-fuzz/tests/fuzz/$${target}_fuzz -max_total_time=$(FUZZ_SECONDS) -print_final_stats=1 \
	        build-fuzz/corpus/$$target tests/fuzz/corpus/$$target || exit 1; \
	done

# The code as .clang-format lays it out, and clean under .clang-tidy: every source as this machine
# builds it, and every source of the Windows build once more as mingw-w64 builds it, so that the
# Windows half is analysed too. clang targets mingw-w64 and takes its C++ library from the cross
# compiler; the compiler's own intrinsics headers are clang's.
SOURCES = $(shell git ls-files '*.cpp' '*.h')
MINGW_CXX = x86_64-w64-mingw32-g++-posix
MINGW_TIDY_ARGS = --extra-arg=--target=x86_64-w64-mingw32 $(addprefix --extra-arg=-isystem, \
    $(shell $(MINGW_CXX) -xc++ -E -v /dev/null 2>&1 | sed -n '/^#include <...>/,/^End/p' | grep '/include/c++'))
WINDOWS_SOURCES = $(shell sed -n 's|^  "file": "$(CURDIR)/\(.*\)",\{0,1\}$$|\1|p' build-windows/compile_commands.json \
    | grep -v '^build-windows/' | sort -u)
lint: build windows-configure
	clang-format --dry-run --Werror $(SOURCES)
	git ls-files '*.cpp' ':!race/os/os_windows.cpp' ':!tests/e2e/hold_file.cpp' | xargs -P $(JOBS) -n 1 clang-tidy -p build --quiet
	echo $(WINDOWS_SOURCES) | xargs -P $(JOBS) -n 1 clang-tidy -p build-windows --quiet $(MINGW_TIDY_ARGS)

# The folder to copy to the finish-line laptop: build/tavrel-<version>-Linux.tar.gz and
# build-windows/tavrel-<version>-windows.zip; and build/tavrel_<version>_amd64.deb, built in
# build/deb with the race files in each user's own folder.
package: build windows-configure
	cd build && cpack -G TGZ
	cmake --build build --target deb
	cmake --build build-windows -j $(JOBS) --target tavrel
	cd build-windows && cpack -G ZIP

bench: build
	./build/bench/race_bench
	python3 bench/startup_bench.py build/tavrel build/bench/minimal_box
	python3 bench/window_bench.py build/tavrel build/bench/bare_writer

# docs/*.png: the window rendered offscreen, the installed .deb's start-up question and the
# archive's message in a folder it may not write, and tavrel.exe's real window under wine.
screenshots: build windows-configure
	mkdir -p docs
	QT_QPA_PLATFORM=offscreen ./build/tests/window/screenshots docs
	TAVREL_SCREENSHOT_DIR=$(CURDIR)/docs ctest --test-dir build -R e2e_install --output-on-failure
	cmake --build build-windows -j $(JOBS) --target tavrel
	cd tests/e2e && TAVREL_EXECUTABLE=$(CURDIR)/build-windows/tavrel.exe \
	    TAVREL_WINE_PREFIX=$(CURDIR)/build-windows/wine-screenshot python3 screenshot.py $(CURDIR)/docs/window-windows.png

clean:
	rm -rf build build-asan build-fuzz build-windows
