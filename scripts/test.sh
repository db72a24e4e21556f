#!/usr/bin/env bash
# Installs what is missing, builds the program with its tests and runs them all,
# in build-tests:
#   scripts/test.sh             the tests against the program as it ships
#   scripts/test.sh --sanitize  the same tests against the program built with
#                               AddressSanitizer and UndefinedBehaviorSanitizer
#                               (test_<folder>_sanitized): any report fails the run
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

# Line tables only: a failure's stack names file and line, and the build,
# most of a run's time on a small machine, is a third faster than with full
# debug information.
options=(-DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG")
case "${1:-}" in
    "")
        options+=(-DVRQ_SANITIZE=OFF)
        targets=()
        label=plain
        ;;
    --sanitize)
        # The sanitized programs link the plain ones' test code: built here
        # once for both, only the program itself is built again. The
        # benchmarks and the plain programs are not needed for this run.
        options+=(-DVRQ_SANITIZE=ON)
        targets=(sanitized_tests)
        label=sanitized
        # Every report ends the program with a non-zero exit code and a stack
        # trace, so ctest counts the test as failed. These also hold for the
        # test programs that the build runs to list their tests. A 16 MB
        # quarantine still keeps a freed block from reuse across a test's
        # next steps, and ten frames name where it was allocated; the
        # defaults (256 MB, 30 frames) cost the run a sixth of its
        # processor time in page faults and stack walks.
        export ASAN_OPTIONS="halt_on_error=1:abort_on_error=0:exitcode=1:detect_leaks=1:strict_string_checks=1:check_initialization_order=1:detect_stack_use_after_return=1:quarantine_size_mb=16:malloc_context_size=10"
        export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:exitcode=1"
        ;;
    *)
        echo "usage: $0 [--sanitize]" >&2
        exit 2
        ;;
esac

install_missing "${BUILD_PACKAGES[@]}" "${FONT_PACKAGES[@]}" "${TEST_PACKAGES[@]}"
build "$ROOT/build-tests" "${options[@]}" -- "${targets[@]}"
cd "$ROOT/build-tests"
# The tests mostly wait (for the simulated chip, a time-out, a file system):
# more of them run at once than there are processors.
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -L "^$label\$" -j"$(($(nproc) * 2))" --timeout 300
