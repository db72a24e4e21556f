#pragma once
// What the file watcher's tests do to a watched folder besides writing its
// files: make a file one whose writers the kernel will not tell this
// process about, and flood the folder with more events than the kernel
// keeps.

#include <QString>
#include <functional>

namespace platform {
class Worker;
}

namespace testsupport {

// Runs `work` on `thread` (the file watcher's own) and waits for it to end;
// false when it could not be run there within the peer wait.
bool run_on(platform::Worker& thread, const std::function<void()>& work);

// While it lives, the files given to it belong to another user ("nobody")
// and this thread, and the watcher's thread `watcher` when one is given,
// may not take leases on other users' files (CAP_LEASE is dropped from
// their effective sets, as for every user but root): asked whether such a
// file is open for writing, the kernel refuses (EACCES), so the watch goes
// by what its folder's events tell. Root is needed to give a file away;
// ok() tells whether it worked.
class ForeignFiles {
  public:
    explicit ForeignFiles(platform::Worker* watcher = nullptr);
    ~ForeignFiles();
    ForeignFiles(const ForeignFiles&) = delete;
    ForeignFiles& operator=(const ForeignFiles&) = delete;

    bool ok() const { return ok_; }
    // Gives the file that `path` names (links followed) to "nobody".
    bool give(const QString& path) const;

  private:
    platform::Worker* watcher_;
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
    explicit AsNobody(platform::Worker& watcher);
    ~AsNobody();
    AsNobody(const AsNobody&) = delete;
    AsNobody& operator=(const AsNobody&) = delete;

  private:
    platform::Worker& watcher_;
    bool switched_ = false;
};

// Writes to two files in `folder` by turns (the kernel merges an event that
// repeats the one before it) until the folder's watch has more events queued
// than /proc/sys/fs/inotify/max_queued_events allows, so the kernel drops
// the rest and says so.
void flood_events(const QString& folder);

}  // namespace testsupport
