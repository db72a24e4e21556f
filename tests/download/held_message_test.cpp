// The COM Tool's receive box fills (a peer sends into a box about full) while
// the window is not free for a box of its own: a file loads, a press waits
// for the load, a job runs, a project is applied. The terminal's port closes
// at once, and the message "The display text is too long, ..." opens once,
// when nothing of that runs any more: a chip's session never waits on it.
#include <QTimer>

#include "download_fixture.h"
#include "shell/ui_state.h"
#include "sim/serial_device_sim.h"
#include "support/user_input.h"
#include "terminal/com_tool_port.h"

namespace vrq {
namespace {

const QString kFullBox = "The display text is too long, please click the Clear Receive button.";
const QString kSerialNumberWarning =
    "The project file has atomatic increment function. \r\nPlease check the next value whether "
    "it is correct or not(10 base).";

// What the window was doing when the full box's message opened.
struct AtTheMessage {
    bool seen = false;
    bool job = false;
    bool loading = false;
    bool press_waiting = false;
    int chips_programmed = -1;
};

class FullReceiveBox : public DownloadTest {
  protected:
    static constexpr int kTerminalComm = 3;

    void SetUp() override {
        DownloadTest::SetUp();
        use_chip(kSeries7);
        open_code_file(test_image(1500, 81), "old.hex");
        ASSERT_TRUE(peer_.ok());
        peer_.install(h_.settings, kTerminalComm);
        c("com_Debug_COM").set_list_index(kTerminalComm - 1);
        press("comOpenCOM", 0);
        ASSERT_TRUE(terminal_port_open(f())) << h_.dialogs.messages().join("|").toStdString();
        // Room for four more characters: the peer's line fills it.
        c("texReceive")
            .set_text(QString(QString(98, 'a') + "\r\n").repeated(2300).left(230000 - 4));
        show_active_window();
        c("textMsg").set_text("");
        h_.dialogs.clear();
        // Open a while, as a real box is while the user reads it: the look
        // below sees it open, and a job it held would stand still meanwhile.
        h_.dialogs.hold_messages_open(300);
        testsupport::when(
            &f().window, [this] { return h_.dialogs.messages().contains(kFullBox); },
            [this] {
                at_message_.seen = true;
                at_message_.job = job_running(f());
                at_message_.loading = f().buffers.load_running;
                at_message_.press_waiting = f().shell.press_after_load != nullptr;
                at_message_.chips_programmed = chips_programmed();
            },
            testsupport::kJobWaitMs);
    }

    // The peer fills the receive box from inside whatever runs now, and the
    // window serves its events until the terminal's port has closed (a load
    // that takes that long): true once it has.
    bool fill_the_receive_box() {
        peer_.send("0123456789\r\n");
        return testsupport::pump_until([this] { return !terminal_port_open(f()); },
                                       testsupport::kPeerWaitMs);
    }

    // The window is free again and the message has come, or a minute has passed.
    void wait_for_the_message() {
        within_deadline([this] {
            testsupport::pump_until(
                [this] {
                    return at_message_.seen && !job_running(f()) && !f().buffers.load_running &&
                           f().dialogs.open_boxes() == 0;
                },
                testsupport::kJobWaitMs);
        });
    }

    int messages_saying(const QString& text) { return h_.dialogs.messages().count(text); }

    sim::SerialDeviceSim peer_;
    AtTheMessage at_message_;
};

// How the job that waited for the load ends.
enum class HeldJobEnd { NoJob, Finishes, StopInTheCountdown, StopAtItsFirstFrame };

struct LoadThenJob {
    const char* label;
    const char* button;  // pressed in the load; none: the load alone
    int index;
    HeldJobEnd end;
};

void PrintTo(const LoadThenJob& row, std::ostream* out) {
    *out << row.label;
}

const LoadThenJob kLoadsThenJobs[] = {
    {"LoadAlone", nullptr, -1, HeldJobEnd::NoJob},
    {"IspProgramming", "comDownload", 0, HeldJobEnd::Finishes},
    {"ReProgramming", "comDownload", 1, HeldJobEnd::StopInTheCountdown},
    {"TestOption", "comReadChipLock", -1, HeldJobEnd::Finishes},
    {"OffLineBoard", "comTJXZ", -1, HeldJobEnd::StopAtItsFirstFrame},
};

class MessageDueInALoad : public FullReceiveBox,
                          public ::testing::WithParamInterface<LoadThenJob> {};

TEST_P(MessageDueInALoad, OpensAfterTheLoadAndTheJobThatWaitedForIt) {
    const LoadThenJob& row = GetParam();
    set_combo(c("comDalay_ReDownLoad"), "1");
    const QString path = files_.filePath("new.hex");
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(repeated_intel_hex(test_image(1500, 82), 3600));
    }
    h_.dialogs.choose_file(path);
    bool filled_in_the_load = false;
    bool press_waited = false;
    // The load's first yield: nothing before it lets the window run.
    QTimer::singleShot(0, &f().window, [&] {
        if (!f().buffers.load_running) return;
        if (row.button) testsupport::click_as_user(c(row.button, row.index).widget());
        press_waited = f().shell.press_after_load != nullptr;
        filled_in_the_load = fill_the_receive_box() && f().buffers.load_running;
    });
    const auto stop = [this] { testsupport::click_as_user(c("comStop_Download").widget()); };
    if (row.end == HeldJobEnd::StopInTheCountdown) {
        testsupport::when(
            &f().window, [this] { return log().contains("re-connection will continue"); }, stop,
            testsupport::kJobWaitMs);
    } else if (row.end == HeldJobEnd::StopAtItsFirstFrame) {
        testsupport::when(
            &f().window, [this] { return !chip().received_bytes().isEmpty(); }, stop,
            testsupport::kJobWaitMs);
    }
    within_deadline([this] { press("comLoadFile"); });
    wait_for_the_message();

    ASSERT_TRUE(filled_in_the_load) << "the box did not fill in the load";
    EXPECT_EQ(f().buffers.code_file_path, path);
    EXPECT_EQ(press_waited, row.button != nullptr);
    ASSERT_TRUE(at_message_.seen) << h_.dialogs.messages().join("|").toStdString();
    EXPECT_FALSE(at_message_.loading) << "it opened in the load";
    EXPECT_FALSE(at_message_.press_waiting) << "it opened before the press ran";
    EXPECT_FALSE(at_message_.job) << "it opened in the job";
    if (row.end == HeldJobEnd::Finishes && row.index == 0) {
        EXPECT_EQ(at_message_.chips_programmed, 1);
        EXPECT_TRUE(flash_holds(test_image(1500, 82)));
    }
    EXPECT_EQ(chip().received_bytes().isEmpty(), row.end == HeldJobEnd::NoJob)
        << "the press never ran, or the load alone reached the chip";
    EXPECT_EQ(messages_saying(kFullBox), 1);
    EXPECT_FALSE(terminal_port_open(f()));
    EXPECT_EQ(c("comOpenCOM", 0).caption(), "Open COM");
    expect_idle();
}

INSTANTIATE_TEST_SUITE_P(Presses, MessageDueInALoad, ::testing::ValuesIn(kLoadsThenJobs),
                         [](const auto& info) { return std::string(info.param.label); });

// A project with a serial-number field opens its box while the window is
// busy applying it; the peer fills the receive box meanwhile. The terminal's
// port closes then, and the message opens once the project has loaded.
TEST_F(FullReceiveBox, DueWhileAProjectLoadsItOpensAfterTheLoad) {
    testsupport::tick_serial_field(f(), false, "0100", "4", "1234", "3", 1);
    const QString project = files_.filePath("serial.VRQ");
    h_.dialogs.choose_file(project);
    press("comSaveBatchFile");
    ASSERT_TRUE(QFile::exists(project)) << h_.dialogs.messages().join("|").toStdString();
    h_.dialogs.clear();

    bool filled_in_the_box = false;
    bool busy_in_the_box = false;
    bool still_busy = false;
    testsupport::when(
        &f().window, [this] { return h_.dialogs.messages().contains(kSerialNumberWarning); },
        [&] {
            busy_in_the_box = job_running(f());
            filled_in_the_box = fill_the_receive_box();
            // No Stop ended the project's load: the window stays busy.
            still_busy = job_running(f());
        },
        testsupport::kJobWaitMs);
    h_.dialogs.choose_file(project);
    within_deadline([this] { press("comOpenBatchFile", 0); });
    wait_for_the_message();

    ASSERT_TRUE(busy_in_the_box) << h_.dialogs.messages().join("|").toStdString();
    EXPECT_TRUE(filled_in_the_box) << "the terminal's port stayed open";
    EXPECT_TRUE(still_busy) << "the full box stopped the project's load";
    ASSERT_TRUE(at_message_.seen) << h_.dialogs.messages().join("|").toStdString();
    EXPECT_FALSE(at_message_.job) << "it opened while the project was applied";
    EXPECT_FALSE(at_message_.loading);
    EXPECT_EQ(h_.dialogs.messages(), (QStringList{kSerialNumberWarning, kFullBox}));
    EXPECT_EQ(c("comOpenCOM", 0).caption(), "Open COM");
    EXPECT_TRUE(f().project.project_locked);
}

}  // namespace
}  // namespace vrq
