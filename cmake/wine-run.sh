#!/bin/sh
# Runs a Windows program of the build under wine:  wine-run.sh PREFIX PROGRAM [ARGUMENT...]
# Without a program, it only makes the prefix.
#
# PREFIX is the wine prefix of the build's tests, made on first use (by one caller at a time):
# without Mono or Gecko, with the fonts the window names or their metric equivalents, since
# wine does not find its own Tahoma in a fresh prefix. Wine drops host variables whose names
# begin with QT_: a test passes them as WINEQT_..., which reach the program without the WINE.
# A program that crashes ends (no debugger is started that would keep it open), and no menu
# builder is started, which can hang in a fresh prefix and keep the wine server up. Wine and the
# program get no D-Bus unless the caller gives them one: a session bus started for them would
# outlive the test.
#
# The prefix is made for the wine installed, and made anew when that changes. Wine's own check
# for a changed wine is turned off in it: wine compares the time of its wine.inf with the one
# the prefix last saw, and a test's fake clock (libfaketime, which fakes the times of files as
# well) shows it another time at each start. Wine then brings the prefix up to date before the
# program runs, which takes seconds (more than a window's time bound on a loaded machine).
set -eu
prefix=$1
shift
export DBUS_SESSION_BUS_ADDRESS="${DBUS_SESSION_BUS_ADDRESS:-disabled:}"
export DBUS_SYSTEM_BUS_ADDRESS="${DBUS_SYSTEM_BUS_ADDRESS:-disabled:}"
export WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe,winemenubuilder.exe=d"
# A test that reads wine's own traces names them in TAVREL_WINEDEBUG.
if [ -n "${TAVREL_WINEDEBUG:-}" ]; then export WINEDEBUG="$TAVREL_WINEDEBUG"; fi
mkdir -p "$(dirname "$prefix")"
wine_version=$(wine --version)
(
    flock 9
    if [ "$(cat "$prefix/.tavrel-ready" 2>/dev/null)" != "$wine_version" ]; then
        rm -rf "$prefix"
        wineboot -i >/dev/null 2>&1
        wineserver -w
        fonts="$prefix/drive_c/windows/Fonts"
        mkdir -p "$fonts"
        cp /usr/share/wine/fonts/tahoma.ttf /usr/share/wine/fonts/tahomabd.ttf \
            /usr/share/fonts/truetype/liberation/LiberationSans-*.ttf \
            /usr/share/fonts/truetype/liberation/LiberationMono-*.ttf "$fonts/"
        # The first program after new fonts registers them, which takes seconds: do it here.
        wine cmd /c exit >/dev/null 2>&1
        wineserver -w
        echo disable >"$prefix/.update-timestamp"
        echo "$wine_version" >"$prefix/.tavrel-ready"
    fi
) 9>"$prefix.lock"
[ $# -eq 0 ] || exec wine "$@"
