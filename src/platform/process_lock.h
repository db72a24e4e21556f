#pragma once
// A lock on a file that one holder has at a time, across copies of the
// program: an flock on the file, taken without waiting. The kernel lets go
// of it when the holder closes it or its process ends, however it ends, so
// a copy that is killed keeps nothing locked. Two locks on one file in one
// process exclude each other as well, as two copies would.

#include <QString>

namespace platform {

class ProcessLock {
  public:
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
    QString error() const { return error_; }
    void release();
    bool held() const { return fd_ >= 0; }
    QString path() const { return path_; }

  private:
    QString path_;
    QString error_;
    int fd_ = -1;
};

}  // namespace platform
