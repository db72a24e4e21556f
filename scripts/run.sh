#!/usr/bin/env bash
# Installs what is missing, builds the program and starts it.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
install_missing "${BUILD_PACKAGES[@]}" "${FONT_PACKAGES[@]}"
# The program alone: the first start waits for no tests or benchmarks.
build "$ROOT/build" -DVRQ_BUILD_TESTS=OFF -DVRQ_BUILD_BENCH=OFF
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "No display: starting the program on a virtual X server (xvfb)."
    install_missing xvfb xauth
    exec xvfb-run -a -s "-screen 0 1280x1024x24" "$ROOT/build/vrq-isp"
fi
exec "$ROOT/build/vrq-isp"
