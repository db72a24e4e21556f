// A code file that the range rules clear whole as it loads programs no chip,
// on any press and on the file watcher's job, whatever else the buffer holds
// and however the file came in; the same file put where the code area takes
// it is programmed.
#include <QFile>
#include <QTimer>
#include <memory>
#include <string>
#include <vector>

#include "download/download_fixture.h"
#include "download/stop.h"
#include "sim/offline_board_sim.h"
#include "sim/user_program_sim.h"
#include "support/event_pump.h"

namespace vrq {
namespace {

const QString kNothingOfTheFile =
    "Nothing of the code file lies in the code area, so nothing would be programmed. Check "
    "Start(HEX) and the model, then open the file again.";
const QString kCleared =
    "The file is over the valid scope, and the exceeding part has been cleared.";

// The press, or the file watcher's job for the button its box names.
enum class Job {
    IspProgramming,
    ReProgramming,
    Send,
    DemoProgram,
    DemoReProgram,
    OffLineBoard,
    WatcherIsp,
    WatcherSend
};

// What else the buffer holds when the press comes, or how the file came in.
enum class Around {
    Nothing,
    // An earlier file in the code area, "Clear Buffer before" unticked.
    EarlierFile,
    // The code serial field ticked after the load (before the change, for
    // the watcher, whose load keeps it ticked).
    SerialField,
    // "Reload the target program file ... before ISP-Programming" ticked:
    // the buffer holds the file at Start(HEX) 0 until the press reloads it.
    PressReload,
};

struct ClearedCase {
    std::string label;
    Job job;
    Around around;
};

void PrintTo(const ClearedCase& k, std::ostream* out) {
    *out << k.label;
}

bool by_watcher(Job job) {
    return job == Job::WatcherIsp || job == Job::WatcherSend;
}

bool sends_command(Job job) {
    return job == Job::Send || job == Job::WatcherSend;
}

// VRQ49M8K71D9: code to 1FFFh, its data flash loaded from a file of its own.
const std::vector<std::uint8_t> kFile = test_image(0x100, 81);
const std::vector<std::uint8_t> kEarlier = test_image(0x400, 82);
// The file as rebuilt, for the watcher.
const std::vector<std::uint8_t> kRebuilt = test_image(0x100, 83);

class ClearedCodeFile : public DownloadTest, public ::testing::WithParamInterface<ClearedCase> {
  protected:
    static constexpr int kBoardComm = 5;

    void SetUp() override {
        DownloadTest::SetUp();
        use_chip(kSeries7);
        c("txtWrite_OK_Count").set_text("0");
        const Job job = GetParam().job;
        if (sends_command(job)) {
            program_ = std::make_unique<sim::BootEntryProgram>(chip(), sim::Bytes{0x12, 0x34, 0xAB},
                                                               19200);
            c("txtUserCode").set_text("12 34 AB");
            set_combo(c("cobUserCodeBaud"), "19200");
        }
        if (job == Job::OffLineBoard) {
            board_ = std::make_unique<sim::OfflineBoardSim>();
            ASSERT_TRUE(board_->ok());
            board_->install(h_.settings, kBoardComm);
            board_->power_on();
            c("combCommPort").set_list_index(kBoardComm - 1);
            c("txt_download_max").set_text("10");
        }
    }

    void open(const QString& path) {
        h_.dialogs.choose_file(path);
        press("comLoadFile");
        ASSERT_TRUE(f().buffers.file_loaded);
    }

    // The file put at 2000h, past the code area, by the case's road; what
    // the load said is left in the dialogs.
    QString put_past_the_code_area() {
        const ClearedCase& k = GetParam();
        const QString path = write_hex_file(kFile, "fw.hex");
        c("cheClearAP_Buffer").set_value(k.around == Around::EarlierFile ? 0 : 1);
        c("txtAP_FileStart").set_text("");
        if (by_watcher(k.job)) {
            open(path);  // the build before, in the code area
            if (k.around == Around::SerialField) use_serial_numbers();
            c(k.job == Job::WatcherSend ? "cekReloadFileWhileFileChange1"
                                        : "cekReloadFileWhileFileChange")
                .set_value(1);
            f().timers.Timer12.fire();  // the baseline
            c("txtAP_FileStart").set_text("2000");
            rewrite_code_file(path, kRebuilt, 5);
            f().timers.Timer12.fire();  // seen; taken once it stays so for a tick
            h_.dialogs.clear();
            return path;
        }
        switch (k.around) {
            case Around::Nothing:
                c("txtAP_FileStart").set_text("2000");
                open(path);
                break;
            case Around::EarlierFile:
                open(write_hex_file(kEarlier, "earlier.hex"));
                c("txtAP_FileStart").set_text("2000");
                open(path);
                break;
            case Around::SerialField:
                c("txtAP_FileStart").set_text("2000");
                open(path);
                use_serial_numbers();
                EXPECT_TRUE(f().buffers.code_auto_increase.valid);
                break;
            case Around::PressReload:
                open(path);
                c("txtAP_FileStart").set_text("2000");
                c("cekReloadFile").set_value(1);
                break;
        }
        EXPECT_EQ(h_.dialogs.messages(),
                  k.around == Around::PressReload ? QStringList{} : QStringList{kCleared});
        h_.dialogs.clear();
        return path;
    }

    // The case's press, or the watcher's tick that takes the change.
    void start_job() {
        switch (GetParam().job) {
            case Job::IspProgramming:
                press("comDownload", 0);
                break;
            case Job::ReProgramming:
                press("comDownload", 1);
                break;
            case Job::Send:
                press("comSendUserCode");
                break;
            case Job::DemoProgram:
                press("com_Demo_DownLoad");
                break;
            case Job::DemoReProgram:
                press("com_Demo_Re_DownLoad");
                break;
            case Job::OffLineBoard:
                press("comTJXZ");
                break;
            case Job::WatcherIsp:
            case Job::WatcherSend:
                f().timers.Timer12.fire();
                break;
        }
    }

    // Whether a chip, the board or the user program has heard a byte.
    bool anything_sent() {
        sim::PtyPair::hand_over_written();
        return !chip().received_bytes().isEmpty() || (program_ && !program_->arrivals().empty()) ||
               (board_ && !board_->frames().empty());
    }

    // The job, which must be refused: one that starts all the same is
    // stopped at its first byte, so the test fails at once instead of
    // waiting for chips that do not answer.
    void start_refused_job() {
        QTimer first_byte;
        QObject::connect(&first_byte, &QTimer::timeout, [this] {
            if (f().shell.operation_running && anything_sent()) comStop_Download_click(f());
        });
        first_byte.start(20);
        within_deadline([this] { start_job(); });
    }

    std::unique_ptr<sim::BootEntryProgram> program_;
    std::unique_ptr<sim::OfflineBoardSim> board_;
};

TEST_P(ClearedCodeFile, ProgramsNoChipUntilAFileInTheCodeAreaIsLoaded) {
    const ClearedCase& k = GetParam();
    const QString path = put_past_the_code_area();

    start_refused_job();
    // The reload and the watcher's load say what they cleared first.
    const bool loads_now = by_watcher(k.job) || k.around == Around::PressReload;
    const QStringList said =
        loads_now ? QStringList{kCleared, kNothingOfTheFile} : QStringList{kNothingOfTheFile};
    EXPECT_EQ(h_.dialogs.messages(), said);
    EXPECT_FALSE(anything_sent());
    if (k.around != Around::EarlierFile) {
        EXPECT_EQ(c("txtFileCheckSum").text(), "0000000H       ");
    }
    EXPECT_EQ(c("txtWrite_OK_Count").text(), "0");
    if (k.around == Around::SerialField) {
        EXPECT_EQ(c("texAuto_Increase", 2).text(), "100") << "a number was given out";
    }
    expect_idle();
    if (HasFailure()) return;

    // The ISP DEMO page programs only its own models, and no code file can
    // be put past their code area: they take their data flash with it.
    if (k.job == Job::DemoProgram || k.job == Job::DemoReProgram) return;

    // The same file at 200h is programmed: the next load, however it comes,
    // ends the refusal.
    h_.dialogs.clear();
    c("txtAP_FileStart").set_text("200");
    std::vector<std::uint8_t> programmed = kFile;
    if (by_watcher(k.job)) {
        programmed = test_image(0x100, 84);
        rewrite_code_file(path, programmed, 10);
        f().timers.Timer12.fire();
    } else if (k.around != Around::PressReload) {
        open(path);
    }
    if (k.job == Job::ReProgramming) {
        set_combo(c("comDalay_ReDownLoad"), "3");
        loader().on_exit = [this] {
            testsupport::when(
                &f().window, [this] { return log().contains("re-connection will continue"); },
                [this] { press("comStop_Download"); });
        };
    }
    within_deadline([this] { start_job(); });
    EXPECT_TRUE(h_.dialogs.messages().isEmpty()) << h_.dialogs.messages().join("|").toStdString();
    if (k.job == Job::OffLineBoard) {
        EXPECT_EQ(log_lines().last(), "Download OK. / 下载成功。");
        // The board keeps the code from 4000h on.
        for (std::size_t i = 0; i < programmed.size(); ++i) {
            ASSERT_EQ(board_->memory(1)[0x4200 + i], programmed[i]) << "at " << i;
        }
    } else {
        EXPECT_TRUE(flash_holds(programmed, 0x200));
        EXPECT_TRUE(logged("Encrypt OK"));
        EXPECT_EQ(chips_programmed(), 1);
        EXPECT_EQ(c("txtWrite_OK_Count").text(), " 1");
        if (program_) {
            EXPECT_EQ(program_->entries(), 1);
        }
    }
    expect_idle();
}

std::vector<ClearedCase> cleared_cases() {
    const struct {
        const char* name;
        Job job;
        bool reloads;  // the press reloads the file itself where the box asks
    } jobs[] = {
        {"IspProgramming", Job::IspProgramming, true},
        {"ReProgramming", Job::ReProgramming, true},
        {"Send", Job::Send, true},
        {"DemoProgram", Job::DemoProgram, false},
        {"DemoReProgram", Job::DemoReProgram, false},
        {"OffLineBoard", Job::OffLineBoard, false},
        {"WatcherIsp", Job::WatcherIsp, false},
        {"WatcherSend", Job::WatcherSend, false},
    };
    const struct {
        const char* name;
        Around around;
    } arounds[] = {
        {"Alone", Around::Nothing},
        {"OverAnEarlierFile", Around::EarlierFile},
        {"SerialFieldTicked", Around::SerialField},
        {"ByThePressesReload", Around::PressReload},
    };
    std::vector<ClearedCase> cases;
    for (const auto& job : jobs) {
        for (const auto& around : arounds) {
            if (around.around == Around::PressReload && !job.reloads) continue;
            cases.push_back({std::string(job.name) + "_" + around.name, job.job, around.around});
        }
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Presses, ClearedCodeFile, ::testing::ValuesIn(cleared_cases()),
                         [](const ::testing::TestParamInfo<ClearedCase>& info) {
                             return info.param.label;
                         });

// A project keeps an image, not the load that made it: Save Project File
// refuses a buffer that holds nothing of the file last loaded, and a
// project opened over such a load is programmed.
TEST_F(DownloadTest, AProjectIsNotMadeOfACodeFileClearedWhole) {
    use_chip(kSeries7);
    const QString path = write_hex_file(kFile, "fw.hex");
    const auto load_at = [this, &path](const char* start) {
        c("txtAP_FileStart").set_text(start);
        h_.dialogs.choose_file(path);
        press("comLoadFile");
    };
    const auto save_as = [this](const QString& project) {
        h_.dialogs.choose_file(project);
        press("comSaveBatchFile");
    };
    load_at("200");
    const QString project = files_.filePath("line.VRQ");
    save_as(project);
    ASSERT_TRUE(QFile::exists(project));

    load_at("2000");
    h_.dialogs.clear();
    press("comSaveBatchFile");
    // The refusal alone: no save dialog.
    ASSERT_EQ(h_.dialogs.shown().size(), 1u);
    EXPECT_EQ(h_.dialogs.messages(), QStringList{kNothingOfTheFile});

    h_.dialogs.clear();
    h_.dialogs.choose_file(project);
    press("comOpenBatchFile", 0);
    within_deadline([this] { press("comDownload", 0); });
    EXPECT_TRUE(h_.dialogs.messages().isEmpty()) << h_.dialogs.messages().join("|").toStdString();
    EXPECT_TRUE(flash_holds(kFile, 0x200));
    EXPECT_TRUE(logged("Encrypt OK"));
    EXPECT_EQ(f().shell.ui_state, 2) << "the project's options locked again";
}

}  // namespace
}  // namespace vrq
