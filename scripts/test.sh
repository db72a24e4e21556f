#!/usr/bin/env bash
# Installs what is missing, builds the program with its tests and runs them all.
#   scripts/test.sh             in build-tests
#   scripts/test.sh --sanitize  in build-sanitize, under AddressSanitizer and
#                               UndefinedBehaviorSanitizer: any report fails the run
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

# Line tables only: a failure's stack names file and line, and the build,
# most of a run's time on a small machine, is a third faster than with full
# debug information.
options=(-DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG")
case "${1:-}" in
    "")
        dir="$ROOT/build-tests"
        ;;
    --sanitize)
        dir="$ROOT/build-sanitize"
        # The benchmarks are no tests: left out, so the slower sanitizer build
        # stays lean on a small machine.
        options+=(-DVRQ_SANITIZE=ON -DVRQ_BUILD_BENCH=OFF)
        # Every report ends the program with a non-zero exit code and a stack
        # trace, so ctest counts the test as failed. These also hold for the
        # test programs that the build runs to list their tests.
        export ASAN_OPTIONS="halt_on_error=1:abort_on_error=0:exitcode=1:detect_leaks=1:strict_string_checks=1:check_initialization_order=1:detect_stack_use_after_return=1"
        export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:exitcode=1"
        ;;
    *)
        echo "usage: $0 [--sanitize]" >&2
        exit 2
        ;;
esac

install_missing "${BUILD_PACKAGES[@]}" "${FONT_PACKAGES[@]}" "${TEST_PACKAGES[@]}"
build "$dir" "${options[@]}"
cd "$dir"
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"$(nproc)" --timeout 300
