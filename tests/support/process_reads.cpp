#include "support/process_reads.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cerrno>

namespace testsupport {

std::atomic<bool> failing_reads{false};
QByteArray failing_file;
std::atomic<int> reads_of_failing_file{0};
std::atomic<bool> counting_reads{false};
QByteArray counted_file;
std::atomic<std::int64_t> bytes_read_of_counted_file{0};

namespace {

bool is_file(int fd, const QByteArray& path) {
    char target[4096];
    const QByteArray link = "/proc/self/fd/" + QByteArray::number(fd);
    const ssize_t length = ::readlink(link.constData(), target, sizeof target);
    return length > 0 && QByteArray(target, length) == path;
}

}  // namespace
}  // namespace testsupport

extern "C" ssize_t read(int fd, void* buffer, size_t size) {
    using namespace testsupport;
    using Read = ssize_t (*)(int, void*, size_t);
    static const auto system_read = reinterpret_cast<Read>(::dlsym(RTLD_NEXT, "read"));
    if (failing_reads.load() && is_file(fd, failing_file) && ++reads_of_failing_file == 2) {
        errno = EIO;
        return -1;
    }
    const ssize_t got = system_read(fd, buffer, size);
    if (counting_reads.load() && got > 0 && is_file(fd, counted_file))
        bytes_read_of_counted_file += got;
    return got;
}
