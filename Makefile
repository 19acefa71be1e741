# make run   set up this machine for building and running, build the program, and start it
# make test  set up this machine for the tests too, build, and run every test: also under the
#            sanitizers and as a Windows program under wine; then a short fuzz run and the lint
#
# The builds are CMakePresets.json's: default (build/), asan (build-asan/), fuzz (build-fuzz/) and
# windows (build-windows/).

# What building and running the program needs: librsvg2-bin draws the icon, cmark-gfm makes the
# guide's page (its pictures go into it with base64, of coreutils, which every Debian has), and
# with libxcb-xkb-dev the window asks the X server for detectable auto-repeat (a held key under
# X11).
RUN_PACKAGES := cmake ninja-build g++ pkg-config qt6-base-dev fonts-liberation librsvg2-bin cmark-gfm \
            libxcb-xkb-dev
# What the tests, the benchmarks and the Windows build need besides (icoutils: tavrel.exe's icon;
# dbus and python3-dbusmock: the desktop's power services, mocked; time: the merge benchmark's
# peak memory). libclang-rt-dev is the clang runtime (libFuzzer, the sanitizers) of the version of
# clang that the clang package installs.
TEST_PACKAGES := libgtest-dev libgmock-dev libbenchmark-dev python3 xvfb xauth xdotool strace \
            dbus python3-dbusmock \
            x11-apps x11-xserver-utils x11-utils x11-xkb-utils openbox util-linux \
            clang libclang-rt-dev clang-format clang-tidy desktop-file-utils libglib2.0-bin \
            g++-mingw-w64-x86-64 g++-mingw-w64-x86-64-posix qt6-base-dev-tools dpkg-dev wine wine64 \
            fonts-wine faketime lintian xdg-user-dirs icoutils e2fsprogs time
SUDO := $(shell [ "$$(id -u)" -eq 0 ] || echo sudo)
JOBS := $(shell nproc)
FUZZ_SECONDS ?= 15

.PHONY: run test deps deps-run build build-asan windows windows-configure fuzz lint lint-windows package \
        bench screenshots clean

# build/ as it is when it is there (make test's); else configured for the program alone, as its
# tests and benchmarks need the test packages.
run: deps-run
	[ -f build/CMakeCache.txt ] || cmake --preset default -DBUILD_TESTING=OFF -DTAVREL_BENCH=OFF
	cmake --build --preset default -j $(JOBS) --target tavrel
	./build/tavrel

test: build build-asan
	ctest --preset default -j $(JOBS)
	ctest --preset asan -j $(JOBS)
	$(MAKE) --no-print-directory windows
	$(MAKE) --no-print-directory fuzz
	$(MAKE) --no-print-directory lint
	$(MAKE) --no-print-directory lint-windows

deps: PACKAGES = $(RUN_PACKAGES) $(TEST_PACKAGES)
deps-run: PACKAGES = $(RUN_PACKAGES)
deps deps-run:
	@missing=$$(for p in $(PACKAGES); do \
	    dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | grep -q 'ok installed' || echo $$p; done); \
	if [ -n "$$missing" ]; then \
	    echo "Installing:" $$missing; \
	    $(SUDO) apt-get update -q && \
	    DEBIAN_FRONTEND=noninteractive $(SUDO) apt-get install -y -q $$missing; \
	fi

build: deps
	cmake --preset default
	cmake --build --preset default -j $(JOBS)

build-asan: deps
	cmake --preset asan
	cmake --build --preset asan -j $(JOBS)

# build-windows/tavrel.exe, built with mingw-w64 against a static Qt for Windows (built once per
# machine by cmake/windows-qt.sh, kept in ~/.cache/tavrel), and every test of it under wine.
windows: windows-configure
	cmake --build --preset windows -j $(JOBS)
	ctest --preset windows -j $(JOBS)

# The windows preset takes the Qt prefix from TAVREL_WINDOWS_QT; a build-windows/ of another Qt is
# made anew.
windows-configure: deps
	TAVREL_WINDOWS_QT=$$(JOBS=$(JOBS) cmake/windows-qt.sh) && export TAVREL_WINDOWS_QT && \
	{ grep -qsF "$$TAVREL_WINDOWS_QT/" build-windows/CMakeCache.txt || rm -rf build-windows; } && \
	cmake --preset windows

# A short run of each fuzz target (its test in build-fuzz/); what it finds is kept in
# build-fuzz/corpus.
fuzz: deps
	cmake --preset fuzz -DTAVREL_FUZZ_SECONDS=$(FUZZ_SECONDS)
	cmake --build --preset fuzz -j $(JOBS)
	ctest --preset fuzz

# The code as .clang-format lays it out, and clean under .clang-tidy: every source as this machine
# builds it (make lint), and every source of the Windows build once more as mingw-w64 builds it
# (make lint-windows, which needs Qt for Windows), so that the Windows half is analysed too. clang
# targets mingw-w64 and takes its C++ library from the cross compiler; the compiler's own
# intrinsics headers are clang's.
SOURCES = $(shell git ls-files '*.cpp' '*.h')
MINGW_CXX = x86_64-w64-mingw32-g++-posix
MINGW_TIDY_ARGS = --extra-arg=--target=x86_64-w64-mingw32 $(addprefix --extra-arg=-isystem, \
    $(shell $(MINGW_CXX) -xc++ -E -v /dev/null 2>&1 | sed -n '/^#include <...>/,/^End/p' | grep '/include/c++'))
WINDOWS_SOURCES = $(shell sed -n 's|^  "file": "$(CURDIR)/\(.*\)",\{0,1\}$$|\1|p' build-windows/compile_commands.json \
    | grep -v '^build-windows/' | sort -u)
lint: build
	clang-format --dry-run --Werror $(SOURCES)
	git ls-files '*.cpp' ':!*_windows.cpp' ':!tests/e2e/hold_file.cpp' ':!app/merge_program.cpp' | xargs -P $(JOBS) -n 1 clang-tidy -p build --quiet

lint-windows: windows-configure
	echo $(WINDOWS_SOURCES) | xargs -P $(JOBS) -n 1 clang-tidy -p build-windows --quiet $(MINGW_TIDY_ARGS)

# The folder to copy to the finish-line laptop: build/tavrel-<version>-Linux.tar.gz and
# build-windows/tavrel-<version>-windows.zip; and build/tavrel_<version>_amd64.deb, built in
# build/deb with the race files in each user's own folder.
package: build windows-configure
	cd build && cpack -G TGZ
	cmake --build build --target deb
	cmake --build --preset windows -j $(JOBS) --target tavrel
	cd build-windows && cpack -G ZIP

bench: build
	./build/bench/race_bench
	python3 bench/startup_bench.py build/tavrel build/bench/minimal_box
	python3 bench/window_bench.py build/tavrel build/bench/bare_writer
	python3 bench/merge_bench.py build/tavrel

# docs/*.png: the window rendered offscreen, the installed .deb's start-up question, and under
# wine tavrel.exe's message in a folder it may not write (the release zip under Program Files) and
# its real window.
screenshots: build windows-configure
	mkdir -p docs
	QT_QPA_PLATFORM=offscreen DBUS_SESSION_BUS_ADDRESS=disabled: DBUS_SYSTEM_BUS_ADDRESS=disabled: \
	    ./build/tests/window/screenshots docs
	TAVREL_SCREENSHOT_DIR=$(CURDIR)/docs ctest --test-dir build -R e2e_install --output-on-failure
	cmake --build --preset windows -j $(JOBS) --target tavrel hold_file guide_page
	TAVREL_SCREENSHOT_DIR=$(CURDIR)/docs ctest --preset windows -R '^e2e_windows$$' --output-on-failure
	cd tests/e2e && TAVREL_EXECUTABLE=$(CURDIR)/build-windows/tavrel.exe \
	    TAVREL_WINE_PREFIX=$(CURDIR)/build-windows/wine-screenshot python3 screenshot.py $(CURDIR)/docs/window-windows.png

clean:
	rm -rf build build-asan build-fuzz build-windows
