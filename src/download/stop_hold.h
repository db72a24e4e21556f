#pragma once
// The hold the user's Stop puts on the build of the code file that stood at
// its click (the change waiting, being read or being loaded then): nothing
// the user stopped starts by itself, and nothing written after the click is
// held. One mark, set by the Stop on either page, and ended only by the file
// watcher's line that names the build held as reloaded, or by a press that
// programs a chip with the code buffer. A Test Option, the off-line board's
// button, a file opened, a box ticked leave it.

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>

#include "buffers/image_file.h"
#include "download/build.h"
#include "platform/file_write_watch.h"

namespace vrq {

class StopHold {
  public:
    // The user's Stop, while a job ran or a press waited: the mark is set
    // anew, and its number returned (the code file's watch marks the click
    // with it). Where the code file is watched (`look`), the first look
    // started from now on finds the build held.
    std::uint64_t stopped(bool look);
    // A press that programs a chip begins.
    void end();
    // The watcher's line that `build` of the file at `path` is reloaded: the
    // hold ends where that may be the build held, and only there.
    void reloaded(const QString& path, const Build& build);

    // Whether a Stop's mark stands: a press that programs a chip
    // ends it as it begins, so a chip of that press failing now was stopped.
    bool on() const { return on_; }
    // The Stops so far: a look started before the last one may have seen the
    // file before it, and only notes what it found.
    std::uint64_t stops() const { return stops_; }
    // Whether the first look since the Stop is still to start.
    bool look_wanted() const { return on_ && look_wanted_; }
    // The look starting now is that look: true once.
    bool take_look();
    // What the code file's watch had counted at the click of Stop number
    // `stop`, as a look took it in: the build held is the file as it stood
    // then, however long the file system kept the looks waiting.
    void counted_at_click(std::uint64_t stop, const platform::WriteCounts& counts);
    // What the first look since Stop number `stop` found: the build at its
    // path, with its bytes and a whole copy of them where it could read
    // them. That is the build held unless the watch's counts show a write
    // since the click (the build of the click is gone then, and what stands
    // was written after it: nothing is held); where they cannot tell, the
    // file as found is held. Nothing once the mark has ended or a later Stop
    // set it.
    void found(std::uint64_t stop, Build build, std::optional<ImageFile> copy);

    // The build held, where the first look since the Stop found it.
    const std::optional<Build>& build() const { return build_; }
    // Whether the file at `path`, as `now` shows it (with `bytes` where they
    // were read), may be the build held: the first look has yet to find it,
    // or neither the counts nor the bytes tell another build.
    bool may_hold(const QString& path, const WatchedFile& now,
                  const QByteArray* bytes = nullptr) const;
    // The copy the first look read of the build held, where the file at
    // `path` was last seen as that copy holds it (`seen`): the next look
    // takes it rather than reading the file again.
    std::optional<ImageFile> copy(const QString& path, const WatchedFile& seen) const;

  private:
    // The build held is known, and the file may be it.
    bool holds(const QString& path, const WatchedFile& now, const QByteArray* bytes) const;

    bool on_ = false;
    bool look_wanted_ = false;
    std::uint64_t stops_ = 0;
    std::optional<platform::WriteCounts> at_click_;
    std::optional<Build> build_;
    std::optional<ImageFile> copy_;
};

}  // namespace vrq
