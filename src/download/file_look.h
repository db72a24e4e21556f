#pragma once
// The file watcher's questions to the file system about the code file: what
// the path names now, and a read of it as the folder's watch follows it (the
// press's reload reads it the same way).

#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

#include "buffers/image_file.h"
#include "download/build.h"
#include "platform/file_write_watch.h"

namespace vrq {

// Which file a path names: its device and inode (0 when it names no
// regular file).
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    bool operator==(const FileIdentity& other) const {
        return device == other.device && inode == other.inode;
    }
};

// Why a file cannot be looked at, or read.
enum class WatchProblem { None, Missing, Folder, Unreadable, ReadFails };

// The file's stamp, or nothing and why it cannot be looked at (with the
// system's reason where it gives one): one question of the file system (and
// one of access, which most FUSE file systems leave to the kernel). The file
// is not opened: an open could wait on another process's lease, and would
// break a file server's lease on it every second. `identity` is the regular
// file found, also where it may not be read.
std::optional<FileStamp> look_up_file(const QString& path, WatchProblem& problem, QString& reason,
                                      FileIdentity* identity = nullptr);

// A read of the file at `path` as its watch follows it, on the thread of
// that watch: `file` holds the stamp of the copy and, only where the copy is
// of the very file the watch followed (its descriptor's device and inode)
// and the counts show the file still that build after the read, the counts
// it was read at.
struct BuildRead {
    ImageFile copy;
    WatchedFile file;
};
// `followed`: the file the caller looked up at `path` and had the watch
// follow just before. A watch of another path counts nothing.
BuildRead read_followed(platform::FileWriteWatch& watch, const QString& path,
                        const FileIdentity& followed,
                        const std::function<ImageFile(const QString&)>& read);
// The same, the path looked up and followed first; nothing is read (the
// copy Unreadable, unread) where the path names no regular file.
BuildRead read_as_watched(platform::FileWriteWatch& watch, const QString& path,
                          const std::function<ImageFile(const QString&)>& read);

}  // namespace vrq
