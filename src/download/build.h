#pragma once
// One build of the code file, and the one rule that says whether the file as
// seen now is a given build. The file watcher's looks, a press's reload and
// the claim a press holds on a build all go by it.

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

#include "buffers/image_file.h"
#include "platform/file_write_watch.h"

namespace vrq {

// The code file as one look at it saw it: its stamp and what its folder's
// watch had counted then (writes seen, writes finished, spells of missed
// events).
struct WatchedFile {
    FileStamp stamp;
    platform::WriteCounts counts;

    bool operator==(const WatchedFile& other) const {
        return stamp == other.stamp && counts == other.counts;
    }
    bool operator!=(const WatchedFile& other) const { return !(*this == other); }
};

// One build of the code file: the file as its folder's watch knew it when
// the build was read (no counts, watch 0, where it was not watched, or the
// counts moved during the read, or the read reached another file than the
// one watched), the bytes read where they are known, and the number of the
// image the buffer got from them; the path it was read at, where it is one
// a press dealt with.
struct Build {
    WatchedFile file;
    std::optional<QByteArray> bytes;
    std::uint32_t image = 0;
    QString path;
};

// Whether the file as seen now is a build: the same, another, or unknown
// (the counts cannot tell, and only the bytes can). Another time or size is
// another build. Where one watch counted both with no event lost between, a
// write seen (or a file renamed into place) since is another build, and a
// close with no write since is none. Counts of no watch, or of two, and
// events lost in between (the kernel's queue overflowed, the folder's watch
// was lost) tell nothing: two builds may share a time and a size.
enum class Likeness { Same, Other, Unknown };
Likeness likeness(const Build& build, const WatchedFile& now);

// The same, with the bytes read from the file as `now` saw it (`bytes`,
// where they were read) deciding where the counts cannot: without bytes on
// both sides, an unknown likeness is no sameness.
bool is_build(const Build& build, const WatchedFile& now, const QByteArray* bytes = nullptr);
bool is_build(const std::optional<Build>& build, const WatchedFile& now,
              const QByteArray* bytes = nullptr);

// Which file a path names: its device and inode (0 when it names no
// regular file).
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    bool operator==(const FileIdentity& other) const {
        return device == other.device && inode == other.inode;
    }
};

// Why a file cannot be looked at.
enum class WatchProblem { None, Missing, Folder, Unreadable };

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
// and no count moved during the read, the counts it was read at.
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

// The build a press has claimed, and the last build a press dealt with.
// A claim lives as long as its claimant: the press running (its reload read
// a build the watcher had not taken), or the press waiting for the watcher's
// read, until whatever ran for it has ended (a Press or not). Only a chip
// programmed with it makes it the press's for good (`answered`).
class PressBuilds {
  public:
    // Claims `build` for the press running now, or for the one waiting.
    void claim(Build build) { claimed_ = std::move(build); }
    const std::optional<Build>& claimed() const { return claimed_; }
    // Whether the buffer's image `image` is the claimed build's: the press
    // programs it as it is, without reading the file again.
    bool holds_image(std::uint32_t image) const { return claimed_ && claimed_->image == image; }
    // A chip has been programmed with the claimed build.
    void programmed() {
        if (claimed_) answered = std::move(claimed_);
        claimed_.reset();
    }
    // The claimant has ended: a build it did not program is the watcher's
    // again.
    void release() { claimed_.reset(); }

    // A build a press dealt with: a chip was programmed with it, or the user
    // would not load it (a bad check sum) in the press's load. A file at its
    // path that shows this build is only taken as the watcher's baseline; a
    // later build is a change as any, whatever its time and size, and so is
    // any build of another file.
    std::optional<Build> answered;
    std::optional<Build> answered_at(const QString& path) const {
        return answered && answered->path == path ? answered : std::nullopt;
    }

  private:
    std::optional<Build> claimed_;
};

}  // namespace vrq
