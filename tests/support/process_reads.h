#pragma once
// The reads this process makes of one file, as a test names it: a read that
// fails part way, as a failing disk or a FUSE file system fails one, or the
// bytes read counted. Every read() of a test program linked with this passes
// through it (the program's own too); while no file is named, the system's
// read runs as it is. Files are named by the path /proc/self/fd gives for the
// descriptor: the real path, links followed.

#include <QByteArray>
#include <atomic>
#include <cstdint>

namespace testsupport {

// While true: the second read of `failing_file` fails with EIO.
extern std::atomic<bool> failing_reads;
extern QByteArray failing_file;
// The reads of `failing_file` so far; set back to 0 to fail the next file's
// second read again.
extern std::atomic<int> reads_of_failing_file;

// While true: the bytes read of `counted_file` are counted.
extern std::atomic<bool> counting_reads;
extern QByteArray counted_file;
extern std::atomic<std::int64_t> bytes_read_of_counted_file;

}  // namespace testsupport
