// A FUSE file system for the tests: the folder it is given, passed through,
// whose answers wait as long as the test asks (a network share without its
// attribute cache, a file fetched from a server as it is opened, a server
// gone quiet). Nothing is cached by the kernel when it is mounted as the
// tests mount it (attr_timeout=0 and the like), so every stat() reaches it.
//
//   slow_fuse_daemon BACKING CONTROL MOUNTPOINT [FUSE OPTIONS...]
//
// CONTROL is a file of at least sizeof(SlowFuseControl) bytes that the test
// maps as well (slow_fuse_control.h).
#define FUSE_USE_VERSION 26

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <fuse.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "slow_fuse_control.h"

namespace {

// The folder whose tree is passed through; it is set once from BACKING in main, before fuse_main
// starts any handler.
std::string g_backing;
// Points into the shared mapping of CONTROL, so the test's writes reach every handler thread and
// the counters the test reads are the ones incremented here; it is null until main maps it.
testsupport::SlowFuseControl* g_control = nullptr;

// FUSE hands over paths rooted at the mount with a leading slash, so plain appending works:
// backing /tmp/b and path /x.o give /tmp/b/x.o.
std::string real(const char* path) {
    return g_backing + path;
}

void sleep_ms(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// Every call: held while the file system hangs.
void answer_later() {
    while (g_control->hang.load() != 0) sleep_ms(2);
}

// Waits out a hang first, then counts the call, then sleeps. With getattr_ms at 500, the test sees
// getattrs rise at once while the stat() that asked still has about half a second to wait. A call
// held by a hang is not counted until the hang is cleared.
void attributes_wait() {
    answer_later();
    g_control->getattrs.fetch_add(1);
    if (const int ms = g_control->getattr_ms.load(); ms > 0) sleep_ms(ms);
}

// The same order for opens and creates, against open_ms and opens.
void open_wait() {
    answer_later();
    g_control->opens.fetch_add(1);
    if (const int ms = g_control->open_ms.load(); ms > 0) sleep_ms(ms);
}

// Turns a libc failure (negative return, errno set) into the negative errno FUSE expects, for
// example -ENOENT for a missing file; any other value, such as a byte count, passes through.
int result(int rc) {
    return rc < 0 ? -errno : rc;
}

// Uses lstat, not stat, so a symbolic link in the backing tree shows up as a link and readlink is
// asked for its target.
int slow_getattr(const char* path, struct stat* st) {
    attributes_wait();
    return result(::lstat(real(path).c_str(), st));
}

// fi->fh is the backing descriptor that slow_open or slow_create stored.
int slow_fgetattr(const char*, struct stat* st, struct fuse_file_info* fi) {
    attributes_wait();
    return result(::fstat(static_cast<int>(fi->fh), st));
}

// One byte is kept for the terminator FUSE wants, since readlink() writes none; a target longer
// than size-1 comes back cut short.
int slow_readlink(const char* path, char* buffer, size_t size) {
    answer_later();
    const ssize_t n = ::readlink(real(path).c_str(), buffer, size - 1);
    if (n < 0) return -errno;
    buffer[n] = '\0';
    return 0;
}

// Lists the whole folder in one call: the offset is ignored and each entry is given offset 0, and
// a nonzero return from fill (its buffer is full) ends the loop. Each entry carries only its inode
// and file-type bits (DTTOIF turns d_type into S_IF bits); the rest comes from a later getattr.
int slow_readdir(const char* path, void* buffer, fuse_fill_dir_t fill, off_t, fuse_file_info*) {
    answer_later();
    DIR* dir = ::opendir(real(path).c_str());
    if (!dir) return -errno;
    while (const dirent* entry = ::readdir(dir)) {
        struct stat st {};
        st.st_ino = entry->d_ino;
        st.st_mode = static_cast<mode_t>(DTTOIF(entry->d_type));
        if (fill(buffer, entry->d_name, &st, 0)) break;
    }
    ::closedir(dir);
    return 0;
}

int slow_mkdir(const char* path, mode_t mode) {
    answer_later();
    return result(::mkdir(real(path).c_str(), mode));
}

int slow_unlink(const char* path) {
    answer_later();
    return result(::unlink(real(path).c_str()));
}

int slow_rmdir(const char* path) {
    answer_later();
    return result(::rmdir(real(path).c_str()));
}

int slow_symlink(const char* target, const char* path) {
    answer_later();
    return result(::symlink(target, real(path).c_str()));
}

int slow_rename(const char* from, const char* to) {
    answer_later();
    return result(::rename(real(from).c_str(), real(to).c_str()));
}

int slow_link(const char* from, const char* to) {
    answer_later();
    return result(::link(real(from).c_str(), real(to).c_str()));
}

int slow_chmod(const char* path, mode_t mode) {
    answer_later();
    return result(::chmod(real(path).c_str(), mode));
}

// lchown here, and utimensat below with AT_SYMLINK_NOFOLLOW, act on a link itself, matching the
// lstat in getattr.
int slow_chown(const char* path, uid_t uid, gid_t gid) {
    answer_later();
    return result(::lchown(real(path).c_str(), uid, gid));
}

int slow_truncate(const char* path, off_t size) {
    answer_later();
    return result(::truncate(real(path).c_str(), size));
}

int slow_ftruncate(const char*, off_t size, struct fuse_file_info* fi) {
    answer_later();
    return result(::ftruncate(static_cast<int>(fi->fh), size));
}

int slow_utimens(const char* path, const struct timespec times[2]) {
    answer_later();
    return result(::utimensat(AT_FDCWD, real(path).c_str(), times, AT_SYMLINK_NOFOLLOW));
}

int slow_open(const char* path, struct fuse_file_info* fi) {
    open_wait();
    // The descriptor is kept in fi->fh for read, write, fgetattr, ftruncate, fsync and release;
    // O_NOFOLLOW is taken out of the kernel's flags before the backing open.
    const int fd = ::open(real(path).c_str(), fi->flags & ~O_NOFOLLOW);
    if (fd < 0) return -errno;
    fi->fh = static_cast<uint64_t>(fd);
    return 0;
}

// Counts as an open and waits open_ms too; the caller's mode goes with the flags that create the
// backing file.
int slow_create(const char* path, mode_t mode, struct fuse_file_info* fi) {
    open_wait();
    const int fd = ::open(real(path).c_str(), fi->flags, mode);
    if (fd < 0) return -errno;
    fi->fh = static_cast<uint64_t>(fd);
    return 0;
}

// Reads and writes go through pread and pwrite at the kernel's offset on the descriptor from open,
// so no file position is shared between calls.
int slow_read(const char*, char* buffer, size_t size, off_t at, struct fuse_file_info* fi) {
    answer_later();
    return result(static_cast<int>(::pread(static_cast<int>(fi->fh), buffer, size, at)));
}

int slow_write(const char*, const char* buffer, size_t size, off_t at, struct fuse_file_info* fi) {
    answer_later();
    return result(static_cast<int>(::pwrite(static_cast<int>(fi->fh), buffer, size, at)));
}

int slow_statfs(const char* path, struct statvfs* about) {
    answer_later();
    return result(::statvfs(real(path).c_str(), about));
}

// Unlike every other handler here, release is neither held by a hang nor counted: the backing
// descriptor is closed at once.
int slow_release(const char*, struct fuse_file_info* fi) {
    ::close(static_cast<int>(fi->fh));
    return 0;
}

int slow_fsync(const char*, int, struct fuse_file_info* fi) {
    answer_later();
    return result(::fsync(static_cast<int>(fi->fh)));
}

}  // namespace

// Exits with 2 on bad usage, or when CONTROL cannot be opened or mapped, before anything is
// mounted.
int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s BACKING CONTROL MOUNTPOINT [FUSE OPTIONS...]\n", argv[0]);
        return 2;
    }
    g_backing = argv[1];
    const int control = ::open(argv[2], O_RDWR | O_CLOEXEC);
    if (control < 0) {
        std::perror(argv[2]);
        return 2;
    }
    // MAP_SHARED lets the test and every handler thread see one set of atomics; only
    // sizeof(SlowFuseControl) bytes are mapped, which is why CONTROL must be at least that long.
    void* shared = ::mmap(nullptr, sizeof(testsupport::SlowFuseControl), PROT_READ | PROT_WRITE,
                          MAP_SHARED, control, 0);
    if (shared == MAP_FAILED) {
        std::perror("mmap");
        return 2;
    }
    g_control = static_cast<testsupport::SlowFuseControl*>(shared);

    // Zero-initialized, so each operation not set here stays null and FUSE treats it as not
    // implemented.
    fuse_operations ops{};
    ops.getattr = slow_getattr;
    ops.fgetattr = slow_fgetattr;
    ops.readlink = slow_readlink;
    ops.readdir = slow_readdir;
    ops.mkdir = slow_mkdir;
    ops.unlink = slow_unlink;
    ops.rmdir = slow_rmdir;
    ops.symlink = slow_symlink;
    ops.rename = slow_rename;
    ops.link = slow_link;
    ops.chmod = slow_chmod;
    ops.chown = slow_chown;
    ops.truncate = slow_truncate;
    ops.ftruncate = slow_ftruncate;
    ops.utimens = slow_utimens;
    ops.open = slow_open;
    ops.create = slow_create;
    ops.read = slow_read;
    ops.write = slow_write;
    ops.statfs = slow_statfs;
    ops.release = slow_release;
    ops.fsync = slow_fsync;

    // FUSE's own arguments: the mount point and the options after it.
    std::vector<char*> args{argv[0], argv[3]};
    // BACKING and CONTROL (argv[1] and argv[2]) are left out, so fuse_main sees the mount point as
    // its first argument, with the options after it.
    for (int n = 4; n < argc; ++n) args.push_back(argv[n]);
    // Runs until the file system is unmounted; its return value becomes the exit status.
    return fuse_main(static_cast<int>(args.size()), args.data(), &ops, nullptr);
}
