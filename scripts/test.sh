#!/usr/bin/env bash
# Installs what is missing, builds the program with its tests and runs them all.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
install_missing "${BUILD_PACKAGES[@]}" "${FONT_PACKAGES[@]}"
build "$ROOT/build-tests"
cd "$ROOT/build-tests"
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"$(nproc)" --timeout 300
