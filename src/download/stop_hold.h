#pragma once
// The hold the user's Stop puts on the build of the code file pending then:
// nothing the user stopped starts by itself. One mark, set by the Stop on
// either page, and ended only by the file watcher's line that the build is
// reloaded, or by a press that programs a chip with the code buffer. A Test
// Option, the off-line board's button, a file opened, a box ticked leave it.

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>

#include "buffers/image_file.h"
#include "download/build.h"

namespace vrq {

class StopHold {
  public:
    // The user's Stop, while a job ran or a press waited: the mark is set
    // anew. Where the code file is watched (`look`), the build held is the
    // file as the first look started from now on finds it.
    void stopped(bool look);
    // The watcher has said that the build held is reloaded, or a press that
    // programs a chip begins.
    void end();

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
    // What that look (started after Stop number `stop`) found: the build
    // held, at its path, with its bytes and a whole copy of them where it
    // could read them. Nothing once the mark has ended or a later Stop set it.
    void found(std::uint64_t stop, Build build, std::optional<ImageFile> copy);

    // The build held, where the first look since the Stop found one.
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
    bool on_ = false;
    bool look_wanted_ = false;
    std::uint64_t stops_ = 0;
    std::optional<Build> build_;
    std::optional<ImageFile> copy_;
};

}  // namespace vrq
