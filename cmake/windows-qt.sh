#!/bin/bash
# Qt for Windows, built once per machine from Debian's own source of qtbase: static, release,
# with only what the window and its tests need, cross-compiled with mingw-w64 (POSIX threads).
#
#   cmake/windows-qt.sh           build it unless the cache already holds it; print its prefix
#   cmake/windows-qt.sh --prefix  only print where it is (or will be)
#
# The prefix lies outside the work tree, in $XDG_CACHE_HOME/tavrel (else ~/.cache/tavrel), named
# by the Qt version and a hash of this script and of the toolchain file it builds with (the
# project's own, cmake/mingw-w64-x86_64.cmake), so a changed build makes a new prefix and a
# finished one is never rebuilt. It counts only when complete: installed into a staging folder
# first, marked complete at the end. Two runs at once wait for each other.
#
# The source comes through a private apt configuration (a deb-src entry for the Debian archive
# this machine already uses); the system's apt configuration and caches are left as they are.
# Needs: dpkg-dev, g++-mingw-w64-x86-64-posix, qt6-base-dev-tools (the host tools), cmake, ninja.
# JOBS sets the build's parallelism (default: every core).
set -euo pipefail

jobs=${JOBS:-$(nproc)}

# The host's Qt is the version built: its moc, rcc and uic serve the cross build.
qt_source_version=$(dpkg-query -W -f='${source:Version}' qt6-base-dev-tools)
qt_version=${qt_source_version%%+*}
qt_version=${qt_version%%-*}
toolchain_source="$(cd "$(dirname "$0")" && pwd)/mingw-w64-x86_64.cmake"
key=$(cat "$0" "$toolchain_source" | sha256sum | cut -c1-12)
cache=${XDG_CACHE_HOME:-$HOME/.cache}/tavrel
prefix="$cache/qt-$qt_version-windows-x86_64-$key"

if [ "${1:-}" = "--prefix" ]; then
    echo "$prefix"
    exit 0
fi

mkdir -p "$cache"
exec 9>"$cache/.qt-build.lock"
flock 9

if [ -f "$prefix/.complete" ]; then
    echo "Qt $qt_version for Windows: $prefix (cached)" >&2
    echo "$prefix"
    exit 0
fi

work="$cache/qt-build-$key"
rm -rf "$work" "$prefix"
mkdir -p "$work/apt/sources.list.d" "$work/apt/lists/partial" "$work/apt/cache/archives/partial"

# The same archive as the machine's own binary packages, as a deb-src entry.
. /etc/os-release
mirror=$(
    for f in /etc/apt/sources.list.d/*.sources; do
        [ -f "$f" ] && cat "$f" && echo
    done | awk -v suite="$VERSION_CODENAME" '
        BEGIN { RS = ""; FS = "\n" }
        {
            types = ""; uris = ""; suites = ""
            for (i = 1; i <= NF; i++) {
                if ($i ~ /^Types:/) types = $i
                if ($i ~ /^URIs:/) uris = $i
                if ($i ~ /^Suites:/) suites = $i
            }
            if (types ~ /[ \t]deb([ \t]|$)/ && (suites " ") ~ ("[ \t]" suite "[ \t]")) {
                sub(/^URIs:[ \t]*/, "", uris); split(uris, u, /[ \t]+/); print u[1]; exit
            }
        }'
)
if [ -z "$mirror" ] && [ -f /etc/apt/sources.list ]; then
    mirror=$(awk -v suite="$VERSION_CODENAME" \
        '$1 == "deb" && $0 !~ /\[/ && $3 == suite { print $2; exit }' /etc/apt/sources.list)
fi
if [ -z "$mirror" ]; then
    echo "windows-qt.sh: no Debian archive for $VERSION_CODENAME in the apt sources" >&2
    exit 1
fi
cat >"$work/apt/sources.list.d/qt-source.sources" <<EOF
Types: deb-src
URIs: $mirror
Suites: $VERSION_CODENAME
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF

apt_private="-o Dir::Etc::SourceList=/dev/null -o Dir::Etc::SourceParts=$work/apt/sources.list.d
    -o Dir::State::Lists=$work/apt/lists -o Dir::Cache=$work/apt/cache"
started=$(date +%s)
stage() { echo "== Qt $qt_version for Windows ($(($(date +%s) - started)) s): $*" >&2; }
stage "fetching Debian's source of qt6-base $qt_source_version"
# shellcheck disable=SC2086
apt-get -q $apt_private update >&2
mkdir -p "$work/download"
# shellcheck disable=SC2086
(cd "$work/download" && apt-get -q $apt_private source --download-only \
    "qt6-base=$qt_source_version") >&2
dpkg-source -x "$work/download"/qt6-base_*.dsc "$work/source" >&2
rm -rf "$work/download"

stage "configuring"
# The project's own toolchain file, kept in the prefix: Qt's own CMake files name it as the
# toolchain to chain-load.
mkdir -p "$prefix"
toolchain="$prefix/mingw-w64-x86_64.cmake"
cp "$toolchain_source" "$toolchain"
mkdir -p "$work/build"
cd "$work/build"
# Wintab is not in Debian's source (no tablet events); DirectWrite 3 needs Direct2D in 6.4
# (GDI fonts are the default anyway).
"$work/source/configure" -prefix "$prefix" -static -static-runtime -release -qt-host-path /usr \
    -nomake examples -nomake tests -no-opengl -no-feature-vulkan -no-dbus -no-icu -no-glib \
    -no-feature-network -no-feature-sql -no-feature-printsupport -no-feature-concurrent \
    -no-feature-xml -no-feature-zstd -no-direct2d -no-feature-directwrite3 \
    -no-feature-tabletevent \
    -qt-zlib -qt-libpng -no-libjpeg -qt-pcre -qt-freetype -qt-harfbuzz -qt-doubleconversion \
    -- -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake >&2

stage "building with $jobs jobs"
# Piped, ninja prints one line per step.
ninja -j "$jobs" | cat >&2

stage "installing into $prefix"
DESTDIR="$work/stage" ninja install >/dev/null
cp -a "$work/stage$prefix/." "$prefix/"
# What a program that links this Qt ships: its licences and the copyright notices of all it holds.
cp "$work/source/LICENSES/LGPL-3.0-only.txt" "$work/source/LICENSES/GPL-3.0-only.txt" \
    "$work/source/debian/copyright" "$prefix/"
echo "qt6-base $qt_source_version (Debian's source package)" >"$prefix/SOURCE"
touch "$prefix/.complete"
stage "done"
cd "$cache"
rm -rf "$work"
echo "$prefix"
