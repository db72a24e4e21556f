#pragma once
// What the file watcher's tests do to a watched folder besides writing its
// files: make a file one whose writers the kernel will not tell this
// process about, and flood the folder with more events than the kernel
// keeps.

#include <QString>
#include <functional>

#include "platform/worker.h"
#include "support/event_pump.h"

namespace testsupport {

// Runs `work` on a thread of the window's and waits for it to end; false
// when it could not be run there within the peer wait.
using RunOnThread = std::function<bool(const std::function<void()>& work)>;

// The thread of `work` for the file `key` (the file watcher's for the code
// file: what runs there runs where the watcher's looks at that file do).
template <class Tools>
RunOnThread thread_of(platform::FileWork<Tools>& work, const QString& key) {
    return [&work, key](const std::function<void()>& job) {
        return work.start(key, job) && work.wait(key, kPeerWaitMs);
    };
}

// While it lives, the files given to it belong to another user ("nobody")
// and this thread, and the watcher's thread `watcher` when one is given,
// may not take leases on other users' files (CAP_LEASE is dropped from
// their effective sets, as for every user but root): asked whether such a
// file is open for writing, the kernel refuses (EACCES), so the watch goes
// by what its folder's events tell. Root is needed to give a file away;
// ok() tells whether it worked.
class ForeignFiles {
  public:
    explicit ForeignFiles(RunOnThread watcher = {});
    ~ForeignFiles();
    ForeignFiles(const ForeignFiles&) = delete;
    ForeignFiles& operator=(const ForeignFiles&) = delete;

    bool ok() const { return ok_; }
    // Gives the file that `path` names (links followed) to "nobody".
    bool give(const QString& path) const;

  private:
    RunOnThread watcher_;
    bool lease_dropped_ = false;
    bool watcher_lease_dropped_ = false;
    bool ok_ = false;
};

// While it lives, this thread and the watcher's thread `watcher` look at
// files as the user "nobody" does (their file-system identity; root, whom
// no mode stops, needs it for the kernel to refuse what modes forbid). A
// no-op for any other user, whom the modes stop anyway.
class AsNobody {
  public:
    explicit AsNobody(RunOnThread watcher);
    ~AsNobody();
    AsNobody(const AsNobody&) = delete;
    AsNobody& operator=(const AsNobody&) = delete;

  private:
    RunOnThread watcher_;
    bool switched_ = false;
};

// Writes to two files in `folder` by turns (the kernel merges an event that
// repeats the one before it) until the folder's watch has more events queued
// than /proc/sys/fs/inotify/max_queued_events allows, so the kernel drops
// the rest and says so.
void flood_events(const QString& folder);

}  // namespace testsupport
