#pragma once
// What the tests' slow FUSE file system (slow_fuse_daemon.cc) and the test
// that mounted it share: a small file both map, through which the test says
// how slowly each call answers and counts the calls the file system got.

#include <atomic>
#include <cstdint>

namespace testsupport {

struct SlowFuseControl {
    // Milliseconds each call waits before it answers: a question about a
    // file's attributes (getattr, as stat() or fstat() ask it), and an open.
    std::atomic<std::int32_t> getattr_ms;
    std::atomic<std::int32_t> open_ms;
    // While set, every call waits until it is cleared: the file system does
    // not answer.
    std::atomic<std::int32_t> hang;
    // The calls answered so far.
    std::atomic<std::int64_t> getattrs;
    std::atomic<std::int64_t> opens;
};

}  // namespace testsupport
