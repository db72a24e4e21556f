#pragma once
// What the file watcher's tests do to a watched folder besides writing its
// files: make a file one whose writers the kernel will not tell this
// process about, and flood the folder with more events than the kernel
// keeps.

#include <QString>

namespace testsupport {

// While it lives, the files given to it belong to another user ("nobody")
// and this thread may not take leases on other users' files (CAP_LEASE is
// dropped from its effective set, as for every user but root): asked
// whether such a file is open for writing, the kernel refuses (EACCES), so
// the watch goes by what its folder's events tell. Root is needed to give a
// file away; ok() tells whether it worked.
class ForeignFiles {
  public:
    ForeignFiles();
    ~ForeignFiles();
    ForeignFiles(const ForeignFiles&) = delete;
    ForeignFiles& operator=(const ForeignFiles&) = delete;

    bool ok() const { return ok_; }
    // Gives the file that `path` names (links followed) to "nobody".
    bool give(const QString& path) const;

  private:
    bool lease_dropped_ = false;
    bool ok_ = false;
};

// Writes to two files in `folder` by turns (the kernel merges an event that
// repeats the one before it) until the folder's watch has more events queued
// than /proc/sys/fs/inotify/max_queued_events allows, so the kernel drops
// the rest and says so.
void flood_events(const QString& folder);

}  // namespace testsupport
