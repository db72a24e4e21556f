// A Stop, or a close of the window, that comes while a press of the
// Download page (or the Self-Defined page's Send) waits before its first
// frame ends the press there: nothing reaches the simulated chip afterwards,
// no box opens, a Stop says so in the log, and a closed window goes at once,
// silently. A close later, in the exchange with the chip, lets no frame
// through either, and a close while a file is read or loaded opens no box.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <atomic>
#include <chrono>
#include <optional>
#include <thread>

#include "buffers/image_file.h"
#include "download_fixture.h"
#include "support/other_writers.h"
#include "support/press_endings.h"

namespace vrq {
namespace {

using testsupport::Ending;

enum class Button { IspProgramming, ReProgramming, TestOption, Send };

// The wait the press is ended in.
enum class EndIn {
    PortsClose,  // the port taken from the COM Tool lets its queued bytes go
    Box,         // a message box (the reload's, the RC target's) is open
    Countdown,   // Re-Programming, between the first chip and the next
};

// A press, what stands before its first frame, and where it is ended. What
// comes after the wait would open a box (the reload's checksum box, the RC
// target's message for 50 MHz), so a press that went on past its wait shows
// one.
struct PressWait {
    const char* label;
    Button button;
    // The COM Tool holds a port of its own with 2000 bytes queued: the press
    // waits in its close.
    bool terminal_queues;
    // The reload box ticked over a file whose first checksum is wrong: the
    // reload shows that, then asks whether to go on.
    bool reload_asks;
    // In the RC target box at the press: "50" opens its message once the
    // waits before it are over.
    const char* rc_target;
    // Re-Programming: "50" typed between the chips, checked at the next chip.
    bool rc_50_in_countdown;
    EndIn end_in;
    int boxes_open;  // EndIn::Box: the press is ended while this many have opened
    int chips_done;  // chips that left their boot loader programmed before the end
};

void PrintTo(const PressWait& row, std::ostream* out) {
    *out << row.label;
}

const PressWait kPressWaits[] = {
    {"IspProgrammingInTheTerminalsClose", Button::IspProgramming, true, true, "50", false,
     EndIn::PortsClose, 0, 0},
    {"IspProgrammingInTheReloadsBox", Button::IspProgramming, false, true, "50", false, EndIn::Box,
     2, 0},
    {"IspProgrammingInTheRCBox", Button::IspProgramming, false, false, "50", false, EndIn::Box, 1,
     0},
    {"ReProgrammingInTheTerminalsClose", Button::ReProgramming, true, true, "50", false,
     EndIn::PortsClose, 0, 0},
    {"ReProgrammingInTheCountdown", Button::ReProgramming, false, false, "11.0592", true,
     EndIn::Countdown, 0, 1},
    {"ReProgrammingInTheNextChipsRCBox", Button::ReProgramming, false, false, "11.0592", true,
     EndIn::Box, 1, 1},
    {"TestOptionInTheTerminalsClose", Button::TestOption, true, true, "50", false,
     EndIn::PortsClose, 0, 0},
    {"SendInTheTerminalsClose", Button::Send, true, true, "50", false, EndIn::PortsClose, 0, 0},
    {"SendInTheRCBox", Button::Send, false, false, "50", false, EndIn::Box, 1, 0},
};

class PressEndedInAWait : public DownloadTest,
                          public ::testing::WithParamInterface<std::tuple<PressWait, Ending>> {
  protected:
    static constexpr int kTerminalComm = 3;

    void press_button(Button button) {
        switch (button) {
            case Button::IspProgramming:
                return press("comDownload", 0);
            case Button::ReProgramming:
                return press("comDownload", 1);
            case Button::TestOption:
                return press("comReadChipLock");
            case Button::Send:
                return press("comSendUserCode");
        }
    }

    // The next load of `path` meets a record whose checksum is wrong.
    void spoil_a_checksum(const QString& path) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray text = file.readAll();
        file.close();
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(with_first_checksum_spoiled(text));
    }

    bool in_the_countdown() { return log().contains("re-connection will continue"); }
};

TEST_P(PressEndedInAWait, NothingReachesTheChipAfterwards) {
    const auto& [row, ending] = GetParam();
    use_chip(kSeries15);
    c("combCommPort").set_list_index(kComm - 1);
    c("com_RC_frequency", 5).set_text(row.rc_target);
    set_combo(c("comDalay_ReDownLoad"), "3");
    const QString path = open_code_file(test_image(1000, 61));
    testsupport::show_painted(f());
    h_.dialogs.clear();
    h_.dialogs.hold_messages_open(300);  // a box runs the window while it is open
    platform::reset_beep_count();

    std::unique_ptr<testsupport::QueuedTerminal> terminal;
    if (row.terminal_queues) {
        terminal = std::make_unique<testsupport::QueuedTerminal>(f(), h_.settings, kTerminalComm);
        ASSERT_TRUE(terminal->ready());
    }
    if (row.reload_asks) {
        c("cekReloadFile").set_value(1);
        spoil_a_checksum(path);
        h_.dialogs.answer(platform::Answer::Ok);
        h_.dialogs.answer(platform::Answer::Yes);  // load it all the same
    }

    testsupport::PressEnd end(f(), ending, "comStop_Download");
    const auto type_50 = [this] { c("com_RC_frequency", 5).set_text("50"); };
    std::function<bool()> in_the_end_wait;
    switch (row.end_in) {
        case EndIn::PortsClose:
            in_the_end_wait = [this] { return f().port.closing(); };
            break;
        case EndIn::Box:
            in_the_end_wait = [this, &row] {
                return h_.dialogs.messages().size() == row.boxes_open;
            };
            break;
        case EndIn::Countdown:
            in_the_end_wait = [this] { return in_the_countdown(); };
            break;
    }
    bool in_the_wait = false;
    int bytes_at_end = -1;
    int boxes_at_end = -1;
    testsupport::when(
        &f().window, in_the_end_wait,
        [&] {
            in_the_wait = in_the_end_wait();
            // Typed in the very countdown the press is ended in.
            if (row.rc_50_in_countdown && row.end_in == EndIn::Countdown) type_50();
            bytes_at_end = static_cast<int>(chip().received_bytes().size());
            boxes_at_end = static_cast<int>(h_.dialogs.messages().size());
            end();
        },
        testsupport::kJobWaitMs);
    if (row.rc_50_in_countdown && row.end_in != EndIn::Countdown) {
        testsupport::when(
            &f().window, [this] { return in_the_countdown(); }, type_50, testsupport::kJobWaitMs);
    }

    within_deadline([&] { press_button(row.button); });

    ASSERT_TRUE(in_the_wait) << log().toStdString();
    EXPECT_TRUE(end.ended_as_asked());
    testsupport::let_frames_arrive();
    EXPECT_EQ(static_cast<int>(chip().received_bytes().size()), bytes_at_end)
        << "a frame went out after the " << testsupport::ending_name(ending);
    EXPECT_EQ(static_cast<int>(h_.dialogs.messages().size()), boxes_at_end)
        << "a box opened after the " << testsupport::ending_name(ending) << ": "
        << h_.dialogs.messages().join("|").toStdString();
    EXPECT_EQ(loader().exits(), row.chips_done);
    if (row.chips_done == 0) {
        EXPECT_EQ(bytes_at_end, 0);
    }
    expect_idle();
}

INSTANTIATE_TEST_SUITE_P(Presses, PressEndedInAWait,
                         ::testing::Combine(::testing::ValuesIn(kPressWaits),
                                            ::testing::Values(Ending::Stop, Ending::Close)),
                         testsupport::press_case_name<PressWait>);

// The window closed while the press's reload reads a long code file (a load
// lets the window run as it goes): the load ends there, so nothing it would
// tell after the window has gone opens a box, nothing reaches the chip, and
// the program goes. The file's end would ask, or tell once it is loaded.
struct LongFileEnd {
    const char* label;
    const char* records;  // before the end record
};

void PrintTo(const LongFileEnd& row, std::ostream* out) {
    *out << row.label;
}

class CloseInALongReload : public DownloadTest,
                           public ::testing::WithParamInterface<LongFileEnd> {};

TEST_P(CloseInALongReload, OpensNoBox) {
    use_chip(kSeries7);
    const QString path = open_code_file(test_image(1000, 63));
    // Many times the chip's image: long enough to be read in several goes.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(repeated_intel_hex(test_image(0xF000, 64), 40, GetParam().records));
    file.close();
    c("cekReloadFile").set_value(1);
    testsupport::show_painted(f());
    h_.dialogs.clear();

    bool unloaded = false;
    f().on_unloaded = [&] { unloaded = true; };
    bool closed_in_the_load = false;
    // In the load itself, once the file has been read.
    const auto loading = [this] {
        return f().buffers.load_running &&
               !f().file_watcher_threads.busy(f().buffers.code_file_path);
    };
    testsupport::when(&f().window, loading, [&] {
        closed_in_the_load = loading();
        f().window.close();
    });
    within_deadline([&] { press("comDownload", 0); });

    ASSERT_TRUE(closed_in_the_load);
    EXPECT_TRUE(testsupport::pump_until([&] { return unloaded; }, testsupport::kPeerWaitMs));
    EXPECT_TRUE(h_.dialogs.messages().isEmpty()) << h_.dialogs.messages().join("|").toStdString();
    EXPECT_TRUE(chip().received_bytes().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Ends, CloseInALongReload,
                         ::testing::Values(LongFileEnd{"ADamagedCheckSum", ":0100000011EF\r\n"},
                                           LongFileEnd{"BytesBeyondTheChip",
                                                       ":020000040002F8\r\n:0100000011EE\r\n"}),
                         [](const auto& info) { return std::string(info.param.label); });

// The window closed while Open-Code-File's read of the file blocks (a named
// pipe whose writer is slow, a slow mount): the close comes in before the
// read returns, and the load ends there, whichever way it would have ended:
// no box opens, the buffer keeps its file, and the program goes.
struct BlockedReadEnd {
    const char* label;
    const char* text;     // what the writer writes at last, then it closes the pipe
    qint64 filler_bytes;  // after the text, that many more
};

void PrintTo(const BlockedReadEnd& row, std::ostream* out) {
    *out << row.label;
}

class CloseInABlockedRead : public DownloadTest,
                            public ::testing::WithParamInterface<BlockedReadEnd> {};

TEST_P(CloseInABlockedRead, OpensNoBox) {
    const BlockedReadEnd& row = GetParam();
    use_chip(kSeries7);
    const QString old_path = open_code_file(test_image(1000, 65));
    testsupport::show_painted(f());
    h_.dialogs.clear();
    const QString pipe = files_.filePath("pipe.hex");
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);

    bool unloaded = false;
    f().on_unloaded = [&] { unloaded = true; };
    QWidget* window = &f().window;
    std::atomic<bool> writer_came{false};
    std::thread writer([&] {
        // Once the program has opened the pipe to read it (or gave up).
        int fd = -1;
        QElapsedTimer waited;
        waited.start();
        while (fd < 0 && waited.elapsed() < testsupport::kPeerWaitMs) {
            fd = ::open(QFile::encodeName(pipe).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd < 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        if (fd < 0) return;
        writer_came = true;
        ::fcntl(fd, F_SETFL, 0);
        // The close is queued before any byte comes, and waits there: the
        // read holds the window's thread until the data come. The read is
        // kept waiting far longer than a load lets the window stay away
        // (20 ms), and a loaded machine only lengthens that, so the window
        // runs its events once the read returns.
        QMetaObject::invokeMethod(
            window, [window] { window->close(); }, Qt::QueuedConnection);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        QByteArray bytes(row.text);
        bytes.append(row.filler_bytes, 'x');
        for (qsizetype at = 0; at < bytes.size();) {
            const ssize_t n = ::write(fd, bytes.constData() + at, bytes.size() - at);
            if (n <= 0) break;
            at += n;
        }
        ::close(fd);
    });
    h_.dialogs.choose_file(pipe);
    within_deadline([this] { press("comLoadFile"); });
    writer.join();

    ASSERT_TRUE(writer_came) << "the pipe was never opened to be read";
    EXPECT_TRUE(testsupport::pump_until([&] { return unloaded; }, testsupport::kPeerWaitMs));
    EXPECT_TRUE(h_.dialogs.messages().isEmpty()) << h_.dialogs.messages().join("|").toStdString();
    EXPECT_EQ(f().buffers.code_file_path, old_path);
}

INSTANTIATE_TEST_SUITE_P(Ends, CloseInABlockedRead,
                         ::testing::Values(BlockedReadEnd{"Empty", "", 0},
                                           BlockedReadEnd{"ABrokenRecord", ":0400000001\r\n", 0},
                                           BlockedReadEnd{"TooBig", "", kLargestImageFile + 1}),
                         [](const auto& info) { return std::string(info.param.label); });

// The window closed while the chip is being connected, in the pause before
// it is asked to try a faster rate: the steps the job still takes before it
// sees the close would open the port again for their frames; none reaches
// the chip, no box opens, and the program goes.
TEST_F(DownloadTest, AfterACloseInAnExchangeNothingReachesTheChip) {
    use_chip(kSeries7);
    open_code_file(test_image(1000, 62));
    testsupport::show_painted(f());
    h_.dialogs.clear();

    bool unloaded = false;
    f().on_unloaded = [&] { unloaded = true; };
    int bytes_at_close = -1;
    QString log_at_close;
    platform::set_timeout_hook([&](int ms) {
        if (ms == 50 && bytes_at_close < 0) {
            bytes_at_close = 0;
            after(20, [&] {  // inside the pause, with what came before it received
                bytes_at_close = static_cast<int>(chip().received_bytes().size());
                log_at_close = log();
                f().window.close();
            });
        }
        return ms;
    });
    within_deadline([&] { press("comDownload", 0); });

    ASSERT_TRUE(log_at_close.contains("MCU Clock:"))
        << "not closed after the chip answered: " << log_at_close.toStdString();
    EXPECT_TRUE(testsupport::pump_until([&] { return unloaded; }, testsupport::kPeerWaitMs));
    testsupport::let_frames_arrive();
    EXPECT_EQ(static_cast<int>(chip().received_bytes().size()), bytes_at_close)
        << "a frame went out after the close";
    EXPECT_TRUE(h_.dialogs.messages().isEmpty()) << h_.dialogs.messages().join("|").toStdString();
}

// The reload box ticked and the code file on a FUSE mount (bindfs) whose
// daemon stops answering, as an sshfs whose server went away does not
// answer: the press waits for the file with the window running, so Stop and
// a close of the window end it there, and no chip hears anything; the next
// press waits for the read the stopped one left.
class ReloadFromASilentMount : public DownloadTest {
  protected:
    void SetUp() override {
        DownloadTest::SetUp();
        mount_.emplace(files_.path());
        if (!mount_->ok()) GTEST_SKIP() << mount_->skip_reason();
        use_chip(kSeries7);
        path_ = open_code_file(test_image(2000, 66), "mount/fw.hex");
        c("cekReloadFile").set_value(1);
        testsupport::show_painted(f());
        h_.dialogs.clear();
    }

    std::optional<testsupport::BindMount> mount_;
    // Continued (reset) by whatever step lets the file system answer again.
    std::optional<testsupport::StoppedDaemon> stopped_;
    QString path_;
};

TEST_F(ReloadFromASilentMount, StopEndsThePressBeforeTheChipHearsAnything) {
    const QString silent =
        "The file system of the code file does not answer; the reload waits for it (Stop ends "
        "the wait): " +
        QDir::toNativeSeparators(path_);
    const testsupport::LongestEventGap gap;
    stopped_.emplace(*mount_, testsupport::kStoppedDaemonCapMs);
    // Once the log has told the user why nothing happens.
    testsupport::when(
        &f().window, [&] { return logged(silent); }, [this] { press("comStop_Download"); },
        testsupport::kPeerWaitMs);
    within_deadline([this] { press("comDownload", 0); });
    EXPECT_EQ(lines_starting(silent), 1) << log().toStdString();
    EXPECT_TRUE(logged("Operation stopped. ")) << log().toStdString();
    EXPECT_LT(gap.ms(), 2000) << "ms without an event served, the file system silent";
    expect_idle();
    testsupport::let_frames_arrive();
    EXPECT_TRUE(chip().received_bytes().isEmpty());
    EXPECT_TRUE(h_.dialogs.messages().isEmpty()) << h_.dialogs.messages().join("|").toStdString();

    // Pressed again while the stopped press's read still waits on the
    // silent file system: the press waits for that read, and once the file
    // system answers (a new build written then), reads the file as it is.
    const std::vector<std::uint8_t> build = test_image(2000, 67);
    testsupport::when(
        &f().window, [this] { return f().buffers.load_running; },
        [this, build] {
            stopped_.reset();
            write_hex_file(build, "mount/fw.hex");
        },
        testsupport::kPeerWaitMs);
    within_deadline([this] { press("comDownload", 0); });
    EXPECT_EQ(loader().exits(), 1) << log().toStdString();
    EXPECT_TRUE(flash_holds(build));
    expect_idle();
}

TEST_F(ReloadFromASilentMount, AClosedWindowGoesWithoutWaitingForTheFileSystem) {
    const testsupport::StoppedDaemon stopped(*mount_, testsupport::kStoppedDaemonCapMs);
    testsupport::OwnTime since_press;
    qint64 unloaded_after = -1;
    bool unloaded_while_silent = false;
    f().on_unloaded = [&] {
        unloaded_after = since_press.ms();
        unloaded_while_silent = stopped.stopped();
    };
    after(500, [this] { f().window.close(); });
    since_press.restart();
    within_deadline([this] { press("comDownload", 0); });
    EXPECT_TRUE(
        testsupport::pump_until([&] { return unloaded_after >= 0; }, testsupport::kPeerWaitMs));
    EXPECT_TRUE(unloaded_while_silent) << "the program ended once the file system answered again";
    // Closed half a second after the press.
    EXPECT_LT(unloaded_after, 3000) << "ms from the press until the program ended";
    EXPECT_TRUE(chip().received_bytes().isEmpty());
    EXPECT_TRUE(h_.dialogs.messages().isEmpty()) << h_.dialogs.messages().join("|").toStdString();
}

}  // namespace
}  // namespace vrq
