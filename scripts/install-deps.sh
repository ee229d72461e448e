#!/usr/bin/env bash
# Installs the Debian packages that building and testing Tranzora need, when any is missing.
set -euo pipefail

packages=(
    # toolchain
    cmake ninja-build g++ pkg-config
    # the benchmarks (bench/), which BENCHMARKS=1 builds
    libbenchmark-dev
    # fuzzing (scripts/run-fuzzers.sh): clang and its runtimes, libFuzzer among them
    clang-14 libclang-rt-14-dev
    # Qt 6 and libraries
    qt6-base-dev qt6-base-dev-tools qt6-tools-dev qt6-image-formats-plugins
    qt6-translations-l10n libgl-dev nlohmann-json3-dev qtkeychain-qt6-dev
    # text recognition in pictures, and the language data of English and Vietnamese
    libtesseract-dev tesseract-ocr-eng tesseract-ocr-vie
    # the history's database: Qt's SQLite driver (Debian's SQLite has full-text search, FTS5)
    libqt6sql6-sqlite
    # fonts with full Vietnamese coverage, in a width close to Tahoma's
    fonts-dejavu-core fonts-dejavu-extra
    # Chinese glyphs for the Chinese display languages
    fonts-wqy-microhei
    # whole-program tests: a real X server, input, screenshots, accessibility, proxy, a
    # window manager and a way to ask it to close a window
    xvfb xauth xdotool x11-utils imagemagick tinyproxy at-spi2-core dbus-x11
    python3-pyatspi gnome-keyring
    # a real clipboard set and read from outside the program, a window manager to switch
    # windows with
    xclip openbox wmctrl
    # installing: the manual page's roff check
    groff-base
    # the command line's start-up benchmark: curl beside it, instruction counts, and GNU time
    # for each start's own peak memory
    curl valgrind time
    # the README's pictures with a dark palette (tests/wholeprogram/take_screenshots.py)
    qt6ct
    # installing: desktop entry and metainfo checks, the Debian package's dependencies, and
    # Debian's own check of the package
    desktop-file-utils appstream dpkg-dev lintian
    # the program on Wayland (tests/wholeprogram/run_wayland_test.py): Qt's Wayland platform
    # plugin, a compositor (weston, which also brings the client that takes the focus from the
    # window), and a clipboard set and read from outside the program
    qt6-wayland weston wl-clipboard
    # speech without a network: the synthesizer and its voices, Qt Multimedia to play it;
    # sox measures the sound files in the tests
    libespeak-ng-dev espeak-ng-data qt6-multimedia-dev sox
)

missing=()
for p in "${packages[@]}"; do
    if [ "$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null)" != "install ok installed" ]; then
        missing+=("$p")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=()
[ "$(id -u)" -ne 0 ] && sudo=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -q
# Other installs may hold dpkg's lock for a while: wait for it rather than fail.
"${sudo[@]}" apt-get -o DPkg::Lock::Timeout=600 install -y -q --no-install-recommends "${missing[@]}"
