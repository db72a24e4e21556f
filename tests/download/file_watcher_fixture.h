#pragma once
// The file watcher's tests: the real window, the real watch of the code
// file's folder and the simulated boot loader. The watcher's timer is fired
// by hand (a writer's pause longer than a tick is two ticks) and every file
// time is set explicitly, so nothing sleeps.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <cerrno>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "download_fixture.h"
#include "platform/system.h"
#include "platform/wait.h"
#include "support/other_writers.h"
#include "support/watched_folder.h"

namespace vrq {

// A read of the file that fails as a share's hiccup makes it fail (an I/O
// error), the file unread.
inline ImageFile failed_read() {
    ImageFile failed;
    failed.status = ImageFile::Unreadable;
    failed.error = platform::system_error_text(EIO);
    return failed;
}

// The watcher's reads as they are, but the first `n`, which fail (each look
// takes a copy of the function: they count together).
inline std::function<ImageFile(const QString&)> first_reads_failing(int n) {
    return [n, reads = std::make_shared<std::atomic<int>>(0)](const QString& path) {
        return ++*reads <= n ? failed_read() : read_image_file_without_waiting(path);
    };
}

// The watcher's reads take until the test lets them end: the window stops
// waiting for such a look, which ends late. Each read has read the file when
// it is held, or, `hanging`, reads it only once let go (a file system that
// hangs on the read). The first `failing` of them fail.
class HeldReads {
  public:
    explicit HeldReads(FileWatcherState& w, int failing = 0, bool hanging = false) {
        w.read_file = [gate = gate_, reads = reads_, made = made_, failing,
                       hanging](const QString& path) {
            const int read = ++*reads;
            std::optional<ImageFile> copy;
            if (!hanging) copy = read_image_file_without_waiting(path);
            ++*made;
            gate.wait();
            if (!copy) copy = read_image_file_without_waiting(path);
            return read <= failing ? failed_read() : *copy;
        };
    }
    ~HeldReads() { let_go(); }
    HeldReads(const HeldReads&) = delete;
    HeldReads& operator=(const HeldReads&) = delete;

    void let_go() {
        if (let_go_) return;
        let_go_ = true;
        release_.set_value();
    }
    int reads() const { return *reads_; }
    // Waits (serving no events) until `n` reads are held (a broken read gives
    // up after two minutes).
    bool made(int n) const {
        const QDeadlineTimer deadline(120000);
        while (*made_ < n && !deadline.hasExpired()) QThread::msleep(1);
        return *made_ >= n;
    }

  private:
    std::promise<void> release_;
    std::shared_future<void> gate_ = release_.get_future().share();
    std::shared_ptr<std::atomic<int>> reads_ = std::make_shared<std::atomic<int>>(0);
    std::shared_ptr<std::atomic<int>> made_ = std::make_shared<std::atomic<int>>(0);
    bool let_go_ = false;
};

class FileWatcher : public DownloadTest {
  protected:
    void SetUp() override {
        DownloadTest::SetUp();
        // Whole seconds a little ahead, so a file time within one of them is
        // never the time the test wrote the file at.
        base_ = QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch() + 10);
    }

    // Writes `text` over the file and gives it the modification time `time`.
    static void write_file(const QString& path, const QByteArray& text, const QDateTime& time) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(text), text.size());
        file.close();
        set_file_time(path, time);
    }

    // Ticks the watcher into its read of the change it saw, with the window
    // waiting for it no longer than a moment: a read held by a HeldReads
    // goes on on the file's thread.
    ::testing::AssertionResult tick_into_a_late_read(const QString& path) {
        f().download.watcher.answer_wait_ms = 1;
        tick();
        if (f().file_watcher_threads.busy(path)) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "the read ended while the window waited";
    }

    // Saves `text` over the watched file at `path` and ticks the watcher
    // into its read of that build, which `reads` holds until the test lets
    // it go.
    ::testing::AssertionResult save_into_a_held_read(const QString& path, const QByteArray& text,
                                                     const HeldReads& reads) {
        write_file(path, text, base_);
        tick();  // seen: read at the next tick
        const ::testing::AssertionResult late = tick_into_a_late_read(path);
        if (!late) return late;
        if (!reads.made(1)) return ::testing::AssertionFailure() << "no read of the file was held";
        return ::testing::AssertionSuccess();
    }

    // How many times the check-sum question has been asked so far.
    int checksum_questions() {
        int n = 0;
        for (const QString& text : h_.dialogs.messages()) n += text.startsWith("Not test Checksum");
        return n;
    }

    // Mounts the folder "backing" of the test's folder at "mount" through
    // FUSE (bindfs); false where no mount can be made, and the test skips,
    // giving mount_->skip_reason().
    bool mount_fuse() {
        mount_.emplace(files_.path());
        return mount_->ok();
    }

    // The same through the tests' slow FUSE file system, whose calls wait
    // as long as the test says (slow_->set_getattr_ms ...).
    bool mount_slow_fuse() {
        slow_.emplace(files_.path());
        return slow_->ok();
    }

    // Serves events as the program's top-level loop does (the window idle,
    // no wait of the program's on the stack) until every look of the watcher
    // has ended and been acted on (a broken path gives up after two minutes).
    ::testing::AssertionResult looks_heard() {
        constexpr int kNeverMs = 120000;
        if (testsupport::pump_until([this] { return f().download.watcher.looks_running.empty(); },
                                    kNeverMs))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "a look of the watcher never ended";
    }

    // Opens `image` as the code file and lets the watcher take it.
    QString open_watched(const std::vector<std::uint8_t>& image) {
        return open_watched("code.hex", image);
    }

    // The same for a file of any name: raw bytes for a ".bin", else HEX.
    QString open_watched(const QString& name, const std::vector<std::uint8_t>& image) {
        const QString path = files_.filePath(name);
        write_file(path, build_text(name, image), base_.addSecs(-100));
        watch_file(path);
        return path;
    }

    // Opens the file at `path` as the code file and lets the watcher take it.
    void watch_file(const QString& path) {
        h_.dialogs.choose_file(path);
        press("comLoadFile");
        EXPECT_TRUE(f().buffers.file_loaded) << h_.dialogs.messages().join("|").toStdString();
        c("cekReloadFileWhileFileChange").set_value(1);
        tick();  // the baseline, known by its bytes from here
    }

    // A writer's pause longer than a tick: nothing may be programmed.
    void pause(const char* where) {
        tick();
        tick();
        EXPECT_EQ(chip().sync_bytes(), 0) << "taken " << where << ", its writer busy";
    }

    // Runs work on the thread the watcher looks at the file `path` from.
    testsupport::RunOnThread watcher_thread(const QString& path) {
        return testsupport::thread_of(f().file_watcher_threads, path);
    }

    static QByteArray build_text(const QString& name, const std::vector<std::uint8_t>& image) {
        if (!name.endsWith(".bin")) return intel_hex(image);
        return QByteArray(reinterpret_cast<const char*>(image.data()),
                          static_cast<qsizetype>(image.size()));
    }

    QDateTime base_;
    std::optional<testsupport::BindMount> mount_;
    std::optional<testsupport::SlowMount> slow_;
};

// The first `lines` lines of a HEX file: its first records, as a writer that
// has not finished leaves them.
inline QByteArray first_records(const QByteArray& hex, int lines) {
    qsizetype at = 0;
    for (int n = 0; n < lines; ++n) at = hex.indexOf('\n', at) + 1;
    return hex.left(at);
}

inline constexpr const char* kReloadedLine =
    "The code file changed and is reloaded; press ISP Programming to program it.";

// Writes `bytes` at the file's position and hands them to the kernel.
inline void put(QFile& file, const QByteArray& bytes) {
    ASSERT_EQ(file.write(bytes), bytes.size());
    ASSERT_TRUE(file.flush());
}

// Opens the file at `path` for writing and closes it unwritten, giving it
// the time of now: touch.
inline void touch(const QString& path) {
    const int touch = ::open(QFile::encodeName(path).constData(),
                             O_WRONLY | O_CREAT | O_NOCTTY | O_NONBLOCK | O_CLOEXEC, 0644);
    ASSERT_GE(touch, 0);
    EXPECT_EQ(::futimens(touch, nullptr), 0);
    ::close(touch);
}

// Renames `from` to `to` in `root`, over whatever `to` is (a link too).
inline void move(const QDir& root, const QString& from, const QString& to) {
    ASSERT_EQ(::rename(QFile::encodeName(root.filePath(from)).constData(),
                       QFile::encodeName(root.filePath(to)).constData()),
              0)
        << from.toStdString();
}

// Writes `bytes` into the open `file` as a slow writer does: in three
// pieces, pausing longer than a tick after each; the file is closed only
// after the last pause.
inline void write_slowly(QFile& file, const QByteArray& bytes, const std::function<void()>& pause) {
    const qsizetype third = bytes.size() / 3;
    put(file, bytes.left(third));
    pause();
    put(file, bytes.mid(third, third));
    pause();
    put(file, bytes.mid(2 * third));
    pause();
    file.close();
}

// Whether `flash` holds `image` from address 0 on.
inline bool holds(const std::vector<std::uint8_t>& flash, const std::vector<std::uint8_t>& image) {
    return flash.size() >= image.size() && std::equal(image.begin(), image.end(), flash.begin());
}

// Serves events until the watcher's look at the code file has ended (a
// broken path gives up after two minutes).
inline ::testing::AssertionResult look_ended(Form& form) {
    constexpr int kNeverMs = 120000;
    const QDeadlineTimer deadline(kNeverMs);
    QTimer wake;  // an event at the deadline
    wake.start(kNeverMs);
    if (form.file_watcher_threads.wait_serving_events(form.buffers.code_file_path,
                                                      [&] { return deadline.hasExpired(); }))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the watcher's look never ended";
}

// Serves events inside a wait of the program's own, as a job or a box
// does (the window not idle), until every look of the watcher at the code
// file has ended and been heard: what those looks found is only noted (a
// broken path gives up after two minutes).
inline ::testing::AssertionResult looks_heard_while_busy(Form& form) {
    constexpr int kNeverMs = 120000;
    if (platform::wait_until([&form] { return form.download.watcher.looks_running.empty(); },
                             kNeverMs))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "a look of the watcher never ended";
}

}  // namespace vrq
