# Shared by the run and test scripts: installs what is missing, then builds.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

install_missing() {
    local missing=()
    for pkg in "$@"; do
        dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" ||
            missing+=("$pkg")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    echo "Installing: ${missing[*]}"
    $sudo env DEBIAN_FRONTEND=noninteractive apt-get update -qq >/dev/null
    $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
        "${missing[@]}" >/dev/null
}

# libxcb1-dev: the program asks the X server for the input it holds.
BUILD_PACKAGES=(build-essential cmake ninja-build pkg-config qt6-base-dev qt6-serialport-dev
    libgl-dev libgtest-dev libxcb1-dev)
# The window's fonts (its design and the caption tests are measured with
# them): DejaVu Sans Condensed, DejaVu Sans Mono, and a CJK face for the
# Chinese texts.
FONT_PACKAGES=(fontconfig fonts-dejavu-core fonts-dejavu-extra fonts-wqy-microhei)
# For the tests alone: a FUSE mount (bindfs), where the file watcher meets a
# file system whose other writers it cannot see, and libfuse 2 to build the
# tests' own slow FUSE file system (libfuse-dev matches the fuse package
# bindfs brings; fuse3 would conflict with it); a virtual X server (xvfb),
# where a click the X server holds meets the program's round trip to it.
# Without them those tests skip.
TEST_PACKAGES=(bindfs libfuse-dev xvfb)

# build DIR [CMAKE_OPTION...] [-- TARGET...]: configures DIR and builds the
# targets named (all without).
build() {
    local dir="$1"
    shift
    local options=() targets=()
    while [ $# -gt 0 ] && [ "$1" != "--" ]; do
        options+=("$1")
        shift
    done
    [ $# -gt 0 ] && shift
    for target in "$@"; do
        targets+=(--target "$target")
    done
    cmake -S "$ROOT" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${options[@]}" >/dev/null
    cmake --build "$dir" -j"$(nproc)" "${targets[@]}"
}
