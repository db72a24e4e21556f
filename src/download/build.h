#pragma once
// One build of the code file, and the one rule that says whether the file as
// seen now is a given build. The file watcher's looks, a press's reload and
// the claim a press holds on a build all go by it.

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>

#include "buffers/image_file.h"
#include "platform/file_write_watch.h"

namespace vrq {

// The code file as one look at it saw it: its stamp and what its folder's
// watch had counted then (writes seen, writes finished, spells of missed
// events; watch 0 where nothing was counted).
struct WatchedFile {
    FileStamp stamp;
    platform::WriteCounts counts;

    bool operator==(const WatchedFile& other) const {
        return stamp == other.stamp && counts == other.counts;
    }
    bool operator!=(const WatchedFile& other) const { return !(*this == other); }
};

// One build of the code file: the file as its folder's watch knew it when
// the build was read (no counts, watch 0, where no watch counted the read:
// the folder was not watched, the counts moved during the read, or the read
// reached another file than the one watched), the bytes read where they are
// known, and the number of the image the buffer got from them; the path it
// was read at, where it is one a press dealt with.
struct Build {
    WatchedFile file;
    std::optional<QByteArray> bytes;
    std::uint32_t image = 0;
    QString path;

    // The file as seen, its bytes not read: known by its stamp and counts
    // alone.
    static Build unread(const WatchedFile& file) { return Build{file, {}, 0, {}}; }
};

// Whether the file as seen now is a build: the same, another, or unknown
// (the counts cannot tell, and only the bytes can). Another time or size is
// another build. Where one watch counted both with no event lost between, a
// write seen (or a file renamed into place) since is another build, and a
// close with no write since is none. A folder that left the path since
// (moved away or deleted, as its own event told), with the path naming
// another file now, is another build too: a folder swapped or made anew.
// Counts of no watch, or of two, and events lost in between otherwise (the
// kernel's queue overflowed, the folder's watch was lost) tell nothing: two
// builds may share a time and a size.
enum class Likeness { Same, Other, Unknown };
Likeness likeness(const Build& build, const WatchedFile& now);

// The same, with the bytes read from the file as `now` saw it (`bytes`,
// where they were read) deciding where the counts cannot. Without bytes on
// both sides an unknown likeness is neither: is_build() does not take it as
// the build, is_other_build() does not take it as another.
bool is_build(const Build& build, const WatchedFile& now, const QByteArray* bytes = nullptr);
bool is_build(const std::optional<Build>& build, const WatchedFile& now,
              const QByteArray* bytes = nullptr);
bool is_other_build(const Build& build, const WatchedFile& now, const QByteArray* bytes = nullptr);

// Whether the file as `now` shows it may be another build than `build`, as
// far as the stamps and counts tell (a look then reads it, and the bytes
// decide): wherever likeness() does not say Same. Where no watch counted
// either (the folder cannot be watched, which the log says), only another
// time or size tells: the file is not read at every look.
bool may_be_other(const Build& build, const WatchedFile& now);

// A claim on a build for one press: the press's reload loaded a build the
// watcher had not taken, or the watcher loaded one for the press waiting
// for its read. It is held by the press that made it (running, or waiting
// and then running), and ends with the last of its holders, however they
// end: no one else can end it. Only PressBuilds reads or writes it.
class BuildClaim {
  private:
    friend class PressBuilds;
    std::optional<Build> build_;
};

// The build a press has claimed, and the last build a press dealt with.
class PressBuilds {
  public:
    // The claim of a press that begins now, to hold for as long as it runs
    // or waits: the one a press before it still holds (the press whose
    // click it is, that waited for a load), else a new one.
    std::shared_ptr<BuildClaim> claimant();
    // Claims `build` for the press holding the claim now; nothing where no
    // press holds one.
    void claim(Build build);
    std::optional<Build> claimed() const;
    // Whether the buffer's image `image` is the claimed build's: the press
    // programs it as it is, without reading the file again.
    bool holds_image(std::uint32_t image) const;
    // A chip has been programmed with the claimed build: it is the press's
    // for good.
    void programmed();
    // A chip of the press failed with the claimed build (`stopped`: the
    // user stopped the press). Unless stopped, the user has been told why,
    // and the build is the press's too (the watcher trying it again would
    // clear that line from the log); a build stopped is left to the watcher,
    // which only reloads it.
    void chip_failed(bool stopped);
    // The user would not load `build` (a bad check sum) in a press's load.
    void refused(Build build) { answered_ = std::move(build); }

    // A build a press dealt with (a chip programmed with it or failed on
    // it, or the user would not load it) at `path`: a file at that path
    // that shows this build is only taken as the watcher's baseline; a later
    // build is a change as any, whatever its time and size, and so is any
    // build of another file.
    std::optional<Build> answered_at(const QString& path) const;
    // The watcher has taken the file as its baseline: what it took is what
    // it knows from now on.
    void forget_answered() { answered_.reset(); }

  private:
    std::weak_ptr<BuildClaim> claim_;
    std::optional<Build> answered_;
};

}  // namespace vrq
