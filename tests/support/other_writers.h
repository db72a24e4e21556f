#pragma once
// Other programs at the watched code file, each a process of its own: one
// that holds a write lease on it and does not let go (as a file server
// does), one that starts writing the file in place right after this
// program has read it, and a FUSE mount that shows a folder as a network
// file system shows another machine's files.

#include <sys/types.h>
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>
#include <string>

class QProcess;

namespace testsupport {

struct SlowFuseControl;

// While it lives, another process holds a write lease on the file and
// ignores the kernel's request to let go: an open of the file for reading
// that waits would wait for the kernel's lease-break-time (45 s). ok()
// tells whether the lease was taken (the file must be open nowhere else).
class WriteLeaseHolder {
  public:
    explicit WriteLeaseHolder(const QString& path);
    ~WriteLeaseHolder();
    WriteLeaseHolder(const WriteLeaseHolder&) = delete;
    WriteLeaseHolder& operator=(const WriteLeaseHolder&) = delete;

    bool ok() const { return ok_; }
    // Whether the kernel has asked it to let go (waits up to `ms` to hear of
    // it): some process opened the file (a look at the file's time and
    // size opens nothing).
    bool asked_to_let_go(int ms);

  private:
    pid_t pid_ = -1;
    int release_ = -1;
    int report_ = -1;
    bool ok_ = false;
    bool asked_ = false;
};

// A second writer: as soon as this program has read the file through once
// (inotify shows the read and the close after it), another process opens
// the file in place (not emptied) and writes `first` over its start, then
// holds it open until finish() writes `rest` after it and closes it.
class WriterAfterARead {
  public:
    WriterAfterARead(const QString& path, const QByteArray& first, const QByteArray& rest);
    ~WriterAfterARead();
    WriterAfterARead(const WriterAfterARead&) = delete;
    WriterAfterARead& operator=(const WriterAfterARead&) = delete;

    // Whether the process watches the file and waits for the read.
    bool armed() const { return armed_; }
    // Whether the first piece is written by now (waits up to `ms` for it).
    bool wrote_first(int ms);
    // Writes the rest, closes the file and waits for the process to end;
    // false when it did not get that far.
    bool finish();

  private:
    pid_t pid_ = -1;
    int go_ = -1;
    int report_ = -1;
    bool armed_ = false;
    bool first_ = false;
};

// Counts the reads of a file through, by any process, from now on: a read
// is bytes taken and then the close of that descriptor (an open that reads
// nothing, such as a question about the file's writers, is none); and every
// open of it, those too.
class FileReads {
  public:
    explicit FileReads(const QString& path);
    ~FileReads();
    FileReads(const FileReads&) = delete;
    FileReads& operator=(const FileReads&) = delete;

    int count();
    int opens();

  private:
    void take_events();

    int fd_ = -1;
    bool bytes_taken_ = false;
    int count_ = 0;
    int opens_ = 0;
};

// A FUSE mount of the folder "backing" of `folder` at its folder "mount"
// (both made where missing) for as long as it lives, by a daemon that runs
// as a child of this process. Where it cannot be made (the daemon missing,
// no /dev/fuse, not allowed to mount), the test skips, giving
// skip_reason(). The mount goes at the end, whatever the test did to it.
class FuseMount {
  public:
    ~FuseMount();
    FuseMount(const FuseMount&) = delete;
    FuseMount& operator=(const FuseMount&) = delete;

    bool ok() const { return error_.isEmpty(); }
    // Why no mount could be made, as a skipped test says it.
    std::string skip_reason() const;
    const QString& mount_point() const { return mount_point_; }
    // The daemon's process, which answers for the file system.
    pid_t daemon() const;

  protected:
    // `what` names the file system in skip_reason().
    FuseMount(const QString& folder, const QString& what);
    QString backing() const;
    // Starts `program` with `arguments` in the foreground and waits until
    // the kernel sees a FUSE file system at the mount point.
    void start_daemon(const QString& program, const QStringList& arguments);
    // Unmounts at once, even where the daemon is stopped or busy, and waits
    // for the daemon to end.
    void unmount();

    QString error_;

  private:
    QString what_;
    QString mount_point_;
    std::unique_ptr<QProcess> daemon_;
};

// A FUSE mount through bindfs: the kernel sees a FUSE file system there,
// this computer's writers through it, and neither the writers nor the
// writes of the backing folder's files.
class BindMount : public FuseMount {
  public:
    explicit BindMount(const QString& folder);
};

// A FUSE mount through the tests' own slow pass-through file system:
// nothing is cached, and every call waits as long as the test says, as on a
// network share without its attribute cache or a file system that fetches a
// file as it is opened; it can stop answering altogether.
class SlowMount : public FuseMount {
  public:
    explicit SlowMount(const QString& folder);
    ~SlowMount();

    // How long each question of a file's attributes (stat), and each open,
    // waits before it is answered.
    void set_getattr_ms(int ms);
    void set_open_ms(int ms);
    // Whether every call waits until the file system answers again.
    void set_silent(bool silent);
    // The calls answered so far.
    long long getattrs() const;
    long long opens() const;

  private:
    int control_fd_ = -1;
    SlowFuseControl* control_ = nullptr;
};

// While it lives, and for `most_ms` at most, the daemon of `mount` is
// stopped (SIGSTOP): the file system does not answer, as an sshfs whose
// server went away does not. It is continued at the end, whatever happened
// meanwhile, and by a thread of its own once `most_ms` have passed, so that
// a test whose thread waits on the file system fails instead of hanging.
class StoppedDaemon {
  public:
    StoppedDaemon(const FuseMount& mount, int most_ms);
    ~StoppedDaemon();
    StoppedDaemon(const StoppedDaemon&) = delete;
    StoppedDaemon& operator=(const StoppedDaemon&) = delete;

    // Whether the daemon is stopped still: `most_ms` have not passed.
    bool stopped() const;

  private:
    struct Timeout;
    pid_t pid_;
    std::unique_ptr<Timeout> timeout_;
};

// A `most_ms` far above the time any test keeps the daemon stopped, a
// loaded machine's too: the test's block continues it at its end, and the
// cap only keeps a broken path from hanging.
constexpr int kStoppedDaemonCapMs = 60000;

}  // namespace testsupport
