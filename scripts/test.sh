#!/usr/bin/env bash
# Installs what is missing, builds the program with its tests and runs them,
# in build-tests:
#   scripts/test.sh             every test twice, side by side: against the
#                               program as it ships, and against the program
#                               built with AddressSanitizer and
#                               UndefinedBehaviorSanitizer
#                               (test_<folder>_sanitized), where any report
#                               fails the run
#   scripts/test.sh --plain     the first of the two alone
#   scripts/test.sh --sanitize  the second alone
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

case "${1:-}" in
    "") halves=(plain sanitized) ;;
    --plain) halves=(plain) ;;
    --sanitize) halves=(sanitized) ;;
    *)
        echo "usage: $0 [--plain | --sanitize]" >&2
        exit 2
        ;;
esac

# Line tables only: a failure's stack names file and line, and the build,
# most of a run's time on a small machine, is a third faster than with full
# debug information. The sanitized programs link the plain ones' test code:
# it is compiled once for both, only the program itself is built again.
options=(-DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DVRQ_SANITIZE=ON)

# Every report ends a sanitized program with a non-zero exit code and a
# stack trace, so ctest counts the test as failed. These also hold for the
# test programs that the build runs to list their tests, and the plain
# programs ignore them. A 16 MB quarantine still keeps a freed block from
# reuse across a test's next steps, and ten frames name where it was
# allocated; the defaults (256 MB, 30 frames) cost the run a sixth of its
# processor time in page faults and stack walks.
export ASAN_OPTIONS="halt_on_error=1:abort_on_error=0:exitcode=1:detect_leaks=1:strict_string_checks=1:check_initialization_order=1:detect_stack_use_after_return=1:quarantine_size_mb=16:malloc_context_size=10"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:exitcode=1"

# The tests mostly wait (for the simulated chip, a time-out, a file system):
# more of them run at once than there are processors, and at least ten: on
# two processors the sanitized tests took 327 s four at a time and 185 s ten
# at a time, while eight processors are busy with sixteen.
run_tests() {
    local jobs=$(($(nproc) * 2))
    [ "$jobs" -ge 10 ] || jobs=10
    (cd "$ROOT/build-tests" &&
        QT_QPA_PLATFORM=offscreen ctest --output-on-failure -L "^$1\$" \
            -j"$jobs" --timeout 300)
}

install_missing "${BUILD_PACKAGES[@]}" "${FONT_PACKAGES[@]}" "${TEST_PACKAGES[@]}"

if [ "${halves[*]}" = "plain sanitized" ]; then
    # The plain tests, which mostly wait, run while the processors build the
    # sanitized programs: the run takes about as long as the longer half.
    build "$ROOT/build-tests" "${options[@]}" -- plain_tests
    plain_log="$ROOT/build-tests/plain-tests.log"
    run_tests plain >"$plain_log" 2>&1 &
    plain=$!
    sanitized_status=0
    rest_status=0
    # The sanitized programs next, in the tree just configured (no second
    # configure beside running tests); the rest (the program, the
    # benchmarks), which no test needs, is built beside the sanitized tests
    # on what they leave of the processors.
    if cmake --build "$ROOT/build-tests" -j"$(nproc)" --target sanitized_tests; then
        rest_log="$ROOT/build-tests/rest-build.log"
        nice -n 19 cmake --build "$ROOT/build-tests" -j"$(nproc)" >"$rest_log" 2>&1 &
        rest=$!
        run_tests sanitized || sanitized_status=$?
        wait "$rest" || rest_status=$?
        if [ "$rest_status" -ne 0 ]; then
            echo "=== the program and the benchmarks did not build ==="
            cat "$rest_log"
        fi
    else
        sanitized_status=1
    fi
    plain_status=0
    wait "$plain" || plain_status=$?
    echo "=== plain tests (ran beside the sanitized build) ==="
    cat "$plain_log"
    [ "$plain_status" -eq 0 ] && [ "$sanitized_status" -eq 0 ] && [ "$rest_status" -eq 0 ]
else
    label="${halves[0]}"
    build "$ROOT/build-tests" "${options[@]}" -- "${label}_tests"
    run_tests "$label"
fi
