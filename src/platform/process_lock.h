#pragma once
// A lock on a file that one holder has at a time, across copies of the
// program: an flock on the file, taken without waiting. The kernel lets go
// of it when the holder closes it or its process ends, however it ends, so
// a copy that is killed keeps nothing locked. Two locks on one file in one
// process exclude each other as well, as two copies would.

#include <QByteArray>
#include <QString>

namespace platform {

class ProcessLock {
  public:
    ProcessLock() = default;
    explicit ProcessLock(QString path);
    ~ProcessLock();
    ProcessLock(const ProcessLock&) = delete;
    ProcessLock& operator=(const ProcessLock&) = delete;

    enum class Take {
        Held,    // this one holds it (now, or already)
        Busy,    // another holder has it
        Failed,  // the file cannot be made or opened: error() says why
    };
    // Takes the lock unless another holder has it. The file is made when
    // missing and never removed (a removal would let two holders lock two
    // files of one name).
    Take take();
    // The same on the file at `path`, which from now on is this lock's file;
    // a lock held on another file is let go first.
    Take take(const QString& path);
    QString error() const { return error_; }
    void release();
    bool held() const { return fd_ >= 0; }
    // Held, and the file under the lock's name is still the one it holds:
    // not removed, nor replaced by another (a clean-up of the folder), where
    // another holder could lock a new file of the same name.
    bool held_under_its_name() const;
    QString path() const { return path_; }
    // A text the holder keeps in the lock's file for the next holders (the
    // serial numbers given out, say): read and written only while held,
    // written in place (the lock is the file's own) and synced before the
    // write returns. False, error() saying why, when it could not be.
    bool read_text(QByteArray& text);
    bool write_text(const QByteArray& text);
    // The kind of file system the lock's file lies on when it is one that
    // other machines share, or that is seen through another view (FUSE,
    // NFS, SMB ...): a lock taken elsewhere there may not meet this one.
    // Empty on a local file system.
    QString shared_file_system() const;

  private:
    QString path_;
    QString error_;
    int fd_ = -1;
};

}  // namespace platform
