// From the moment a press is accepted until its job ends, nothing the job
// reads changes under it, and nothing a load reads or writes changes under
// the load. A series-15 chip, its RC target, a code and an EEPROM file: the
// user changes something, as the user does it (a click, a key), while ISP
// Programming waits before its job (its reload stalled, or parsing a long
// build), waits for the user's own load of the code file, or waits for the
// chip to be switched on. The chip then gets exactly what a press made
// after the change gives (its RC trim, the EEPROM image, the series' block
// size, the options), or nothing; a change the window holds off leaves no
// trace once the job has ended.
#include <QComboBox>
#include <QLineEdit>
#include <QTabBar>
#include <QTest>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <iterator>
#include <set>
#include <sstream>
#include <thread>

#include "download_fixture.h"
#include "shell/ui_state.h"
#include "support/press_endings.h"
#include "support/user_input.h"

namespace vrq {
namespace {

// Far beyond a job's time on a loaded machine: only a broken path waits it out.
constexpr int kJobMs = 120000;

// What a chip took in programming: the data blocks' sizes, the flash it
// left its boot loader with, its option writes and RC settings.
struct ChipRecord {
    std::vector<int> block_sizes;
    std::vector<std::vector<std::uint8_t>> finished;
    std::vector<std::array<int, 16>> option_writes;
    std::vector<std::array<int, 7>> rc_settings;

    bool empty() const {
        return block_sizes.empty() && finished.empty() && option_writes.empty() &&
               rc_settings.empty();
    }
    bool operator==(const ChipRecord& o) const {
        return block_sizes == o.block_sizes && finished == o.finished &&
               option_writes == o.option_writes && rc_settings == o.rc_settings;
    }
};

std::ostream& operator<<(std::ostream& out, const ChipRecord& r) {
    out << r.block_sizes.size() << " blocks (";
    for (const int size : std::set<int>(r.block_sizes.begin(), r.block_sizes.end()))
        out << size << " ";
    out << "bytes), " << r.finished.size() << " finished, " << r.option_writes.size()
        << " option writes";
    for (const auto& bytes : r.option_writes) {
        out << " [";
        for (const int b : bytes) out << b << " ";
        out << "]";
    }
    return out << ", " << r.rc_settings.size() << " RC settings";
}

// The user's change.
enum class What {
    PickTheSameModel,
    PickAnotherSeriesAndBack,
    OpenAnotherEEPROMFile,
    ChooseAnOption,
    TypeAnRCTarget,
    TickASerialNumber,
    ChooseAnotherPort,
    ChooseAnotherTopRate,
};

// Where ISP Programming is when it comes.
enum class Wait {
    ReloadStalled,  // its reload waits for a file system that does not answer
    ReloadParse,    // its reload parses a long build
    OwnLoad,        // it waits for the code file the user is opening
    ChipPower,      // it waits for the chip to be switched on
};

struct Case {
    const char* label;
    Wait wait;
    What what;
    // Whether the change stands once the job has ended: a change the window
    // holds off (greyed, or refused) leaves none. A change made while a
    // press waits for the user's own load is the window's: the press runs
    // once the load has ended and reads it then.
    bool kept;
};

void PrintTo(const Case& row, std::ostream* out) {
    *out << row.label;
}

const Case kCases[] = {
    {"ReloadStalledPickTheSameModel", Wait::ReloadStalled, What::PickTheSameModel, false},
    {"ReloadStalledPickAnotherSeriesAndBack", Wait::ReloadStalled, What::PickAnotherSeriesAndBack,
     false},
    {"ReloadStalledOpenAnotherEEPROMFile", Wait::ReloadStalled, What::OpenAnotherEEPROMFile, false},
    {"ReloadStalledChooseAnOption", Wait::ReloadStalled, What::ChooseAnOption, false},
    // Read at each chip, after every wait before it.
    {"ReloadStalledTypeAnRCTarget", Wait::ReloadStalled, What::TypeAnRCTarget, true},
    {"ReloadStalledTickASerialNumber", Wait::ReloadStalled, What::TickASerialNumber, false},
    {"ReloadStalledChooseAnotherPort", Wait::ReloadStalled, What::ChooseAnotherPort, false},
    {"ReloadStalledChooseAnotherTopRate", Wait::ReloadStalled, What::ChooseAnotherTopRate, false},
    {"ReloadParsePickAnotherSeriesAndBack", Wait::ReloadParse, What::PickAnotherSeriesAndBack,
     false},
    {"OwnLoadPickTheSameModel", Wait::OwnLoad, What::PickTheSameModel, false},
    // Refused: ISP Programming waits for the load already.
    {"OwnLoadOpenAnotherEEPROMFile", Wait::OwnLoad, What::OpenAnotherEEPROMFile, false},
    {"OwnLoadChooseAnOption", Wait::OwnLoad, What::ChooseAnOption, true},
    // The longest wait of all: the chip takes its target once it answers.
    {"ChipPowerTypeAnRCTarget", Wait::ChipPower, What::TypeAnRCTarget, true},
};

class ChangeWhileAPressWaits : public DownloadTest, public ::testing::WithParamInterface<Case> {
  protected:
    void SetUp() override {
        DownloadTest::SetUp();
        use_chip(kSeries15);
        c("com_RC_frequency", 5).set_text("30");
        open_code_file(code_image_, "code.hex");
        open_data_file(data_image_, "data.hex");
        other_data_path_ = write_hex_file(test_image(512, 72), "other.hex");
        // The serial-number field is filled in, not ticked.
        c("texAuto_Increase", 0).set_text("0102");
        c("texAuto_Increase", 1).set_text("3");
        c("texAuto_Increase", 2).set_text("100");
        c("texAuto_Increase", 3).set_text("1");
        c("optAuto_Increase", 2).set_value(-1);
        option_at_start_ = c("Option2", 0).value() != 0 ? 0 : 1;
        top_rate_at_start_ = c("cobBaudMax").text();
        show_active_window();
        c("textMsg").set_text("");
        h_.dialogs.clear();
    }

    void TearDown() override {
        stalled_->store(false);
        DownloadTest::TearDown();
    }

    // Picks each model in turn as the user does: a click on the model box
    // opens the tree (unless the box is greyed), a click on the model's node
    // chooses it.
    void pick_as_user(std::initializer_list<const char*> models) {
        for (const char* model : models) {
            testsupport::click_as_user(c("txtDevice").widget());
            if (c("TreeViewDevice").visible()) click_tree_node(model);
        }
    }

    void make(What what) {
        switch (what) {
            case What::PickTheSameModel:
                return pick_as_user({"VRQ48N474"});
            case What::PickAnotherSeriesAndBack:
                return pick_as_user({"VRQ44N79", "VRQ48N474"});
            case What::OpenAnotherEEPROMFile:
                h_.dialogs.choose_file(other_data_path_);
                return testsupport::click_as_user(c("comLoadDataFile").widget());
            case What::ChooseAnOption: {
                // On its round button: the middle of a wide one holds no text.
                QWidget* button = c("Option2", 1 - option_at_start_).widget();
                return QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier,
                                         QPoint(6, button->height() / 2));
            }
            case What::TypeAnRCTarget: {
                QLineEdit* edit =
                    qobject_cast<QComboBox*>(c("com_RC_frequency", 5).widget())->lineEdit();
                QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
                return QTest::keyClicks(edit, "24");
            }
            case What::TickASerialNumber:
                return testsupport::click_as_user(c("cheAuto_Increase").widget());
            case What::ChooseAnotherPort:
                return QTest::keyClick(c("combCommPort").widget(), Qt::Key_Down);
            case What::ChooseAnotherTopRate:
                return QTest::keyClick(c("cobBaudMax").widget(), Qt::Key_Down);
        }
    }

    bool kept(What what) {
        switch (what) {
            case What::PickTheSameModel:
            case What::PickAnotherSeriesAndBack:
                // A model picked empties both buffers.
                return !f().buffers.EEPROM_file.loaded;
            case What::OpenAnotherEEPROMFile:
                return f().buffers.data_file_path == other_data_path_;
            case What::ChooseAnOption:
                return c("Option2", option_at_start_).value() == 0;
            case What::TypeAnRCTarget:
                return c("com_RC_frequency", 5).text() == "24";
            case What::TickASerialNumber:
                return c("cheAuto_Increase").value() == 1;
            case What::ChooseAnotherPort:
                return c("combCommPort").list_index() != kComm - 1;
            case What::ChooseAnotherTopRate:
                return c("cobBaudMax").text() != top_rate_at_start_;
        }
        return false;
    }

    // ISP Programming with the change made in its wait.
    void press_and_change_in(Wait wait, What what) {
        if (wait == Wait::OwnLoad) {
            // In the load's first yield: the click, which waits for the load,
            // then the change.
            h_.dialogs.choose_file(write_long_hex("long.hex", 6000));
            QTimer::singleShot(0, &f().window, [this, what] {
                changed_in_the_wait_ = f().buffers.load_running;
                testsupport::click_as_user(c("comDownload", 0).widget());
                make(what);
            });
            within_deadline([this] { press("comLoadFile"); }, kJobMs);
            let_the_waiting_press_run();
            return;
        }
        if (wait == Wait::ChipPower) {
            // Sync bytes go out, and nothing answers them.
            chip().power_off();
            const auto waits = [this] { return !chip().received_bytes().isEmpty(); };
            testsupport::when(&f().window, waits, [this, waits, what] {
                changed_in_the_wait_ = waits() && f().port.is_open();
                make(what);
                chip().power_on();
            });
            within_deadline([this] { press("comDownload", 0); }, kJobMs);
            return;
        }
        c("cekReloadFile").set_value(1);
        std::function<bool()> waits;
        if (wait == Wait::ReloadStalled) {
            // A read of the file that does not return until the change is
            // made: the reload waits for it before it reads the file itself.
            stalled_->store(true);
            f().file_watcher_threads.start(f().buffers.code_file_path, [stalled = stalled_] {
                while (stalled->load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            });
            waits = [this] { return f().buffers.load_running; };
        } else {
            write_long_hex("code.hex", 6000);
            waits = [this] {
                return f().buffers.load_running &&
                       !f().file_watcher_threads.busy(f().buffers.code_file_path);
            };
        }
        testsupport::when(&f().window, waits, [this, waits, what] {
            changed_in_the_wait_ = waits();
            make(what);
            stalled_->store(false);
        });
        within_deadline([this] { press("comDownload", 0); }, kJobMs);
    }

    // The code image as a HEX file whose records come `repeats` times over:
    // the same image, in a load that lets the window run as it goes.
    QString write_long_hex(const QString& name, int repeats) {
        const QString path = files_.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(repeated_intel_hex(code_image_, repeats));
        return path;
    }

    // The press that waited for the load runs once the load's caller has
    // returned; until it has ended.
    void let_the_waiting_press_run() {
        QObject context;
        bool came = false;
        QTimer::singleShot(0, &context, [&came] { came = true; });
        within_deadline(
            [&] {
                EXPECT_TRUE(
                    testsupport::pump_until([&] { return came && !job_running(f()); }, kJobMs));
            },
            kJobMs);
    }

    // What the chip takes in a press of `press`, made now.
    ChipRecord what_the_chip_takes(const std::function<void()>& press) {
        const sim::OptionCommands& options = chip().option_commands();
        const std::size_t blocks = loader().blocks().size();
        const std::size_t finished = loader().finished_chips().size();
        const std::size_t writes = options.writes.size();
        const std::size_t settings = options.settings.size();
        press();
        testsupport::let_frames_arrive();
        ChipRecord r;
        for (std::size_t i = blocks; i < loader().blocks().size(); ++i)
            r.block_sizes.push_back(loader().blocks()[i].count);
        for (std::size_t i = finished; i < loader().finished_chips().size(); ++i) {
            std::vector<std::uint8_t> flash = loader().finished_chips()[i];
            // Each chip gets a serial number of its own.
            std::fill(flash.begin() + 0x100, flash.begin() + 0x103, 0);
            r.finished.push_back(flash);
        }
        for (std::size_t i = writes; i < options.writes.size(); ++i)
            r.option_writes.push_back(options.writes[i].bytes);
        for (std::size_t i = settings; i < options.settings.size(); ++i)
            r.rc_settings.push_back(options.settings[i].b);
        return r;
    }

    const std::vector<std::uint8_t> code_image_ = test_image(1000, 70);
    const std::vector<std::uint8_t> data_image_ = test_image(512, 71);
    QString other_data_path_;
    int option_at_start_ = 0;
    QString top_rate_at_start_;
    bool changed_in_the_wait_ = false;
    std::shared_ptr<std::atomic<bool>> stalled_ = std::make_shared<std::atomic<bool>>(false);
};

TEST_P(ChangeWhileAPressWaits, TheChipGetsWhatAPressAfterItGives) {
    const Case& row = GetParam();
    const ChipRecord chip_in_the_wait =
        what_the_chip_takes([&] { press_and_change_in(row.wait, row.what); });
    ASSERT_TRUE(changed_in_the_wait_) << "the change came outside the wait";
    EXPECT_EQ(kept(row.what), row.kept);
    expect_idle();
    const bool encrypted = logged("Encrypt OK");

    chip().power_on();
    const ChipRecord chip_after =
        what_the_chip_takes([&] { within_deadline([this] { press("comDownload", 0); }, kJobMs); });
    EXPECT_FALSE(chip_after.empty()) << log().toStdString();
    if (!chip_in_the_wait.empty()) {
        EXPECT_EQ(chip_in_the_wait, chip_after);
    } else {
        EXPECT_FALSE(encrypted);
    }
}

INSTANTIATE_TEST_SUITE_P(Changes, ChangeWhileAPressWaits, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.label); });

// A digit typed into the code buffer's view while the chip is being
// programmed (at its first block, on a byte of a later one) edits nothing:
// the chip gets the image the press found, whole.
TEST_F(DownloadTest, ADigitTypedWhileTheChipIsProgrammedChangesNothing) {
    use_chip(kSeries7);
    const std::vector<std::uint8_t> image = test_image(1000, 73);
    open_code_file(image);
    show_active_window();
    platform::Control& view = c("txtBuffer2");
    c("vscFile", 0).set_value(c("vscFile", 0).maximum());  // the image's last lines in view
    bool typed = false;
    loader().on_block = [&](const sim::DownloadCommands::BlockRequest& block) {
        if (block.address != 0) return;
        // The high digit of byte 3E0h, in a later block.
        const qsizetype line = view.text().indexOf(" 0003E0   ");
        if (line < 0) return;
        typed = true;
        view.set_selection(static_cast<int>(line) + 10, 1);
        h_.dialogs.answer(platform::Answer::Yes);  // "Update the buffer ?"
        QTest::keyClick(view.widget(), Qt::Key_A);
    };
    within_deadline([this] { press("comDownload", 0); }, kJobMs);
    testsupport::let_frames_arrive();

    ASSERT_TRUE(typed) << view.text().toStdString();
    EXPECT_TRUE(logged("A job is running: the buffer is not changed.")) << log().toStdString();
    EXPECT_EQ(chips_programmed(), 1) << log().toStdString();
    EXPECT_TRUE(flash_holds(image));
    EXPECT_TRUE(buffer_holds(image));
}

}  // namespace
}  // namespace vrq

namespace vrq {
namespace {

// Every control the user can reach in the window now, on any tab of either
// strip, that takes input: by name and index.
std::set<QString> live_controls(Form& f) {
    using platform::Kind;
    std::set<QString> live;
    const auto look = [&f, &live] {
        for (const auto& control : f.controls.all()) {
            const Kind kind = control->kind();
            if (kind == Kind::Label || kind == Kind::Picture || kind == Kind::Frame ||
                kind == Kind::ProgressBar)
                continue;
            const QWidget* widget = control->widget();
            if (widget->isVisible() && widget->isEnabled()) live.insert(control->full_name());
        }
    };
    for (const char* name : {"TabStrip1", "TabStrip2"}) {
        QTabBar* bar = f.c(name).tab_bar();
        const int shown = bar->currentIndex();
        for (int i = 0; i < bar->count(); ++i) {
            bar->setCurrentIndex(i);
            look();
        }
        bar->setCurrentIndex(shown);
    }
    return live;
}

// The controls a job's wait leaves live for a series-15 model, each with the
// step where a job reads it: after every wait before that step, or never
// while a job runs.
struct LiveControl {
    const char* name;
    int first;  // -1 outside a control array
    int last;
    const char* read;
};

const LiveControl kLiveInAJobsWaits[] = {
    {"com_RC_frequency", 5, 5, "as each chip is trimmed, once it has answered"},
    {"txtWrite_OK_Count", -1, -1, "at each chip counted"},
    {"comClear_OK_Count", -1, -1, "at each chip counted"},
    {"optBeepYes", -1, -1, "at each chip counted"},
    {"optBeepNo", -1, -1, "at each chip counted"},
    {"comDalay_ReDownLoad", -1, -1, "at each countdown between chips"},
    {"che_AutoOpenPort", -1, -1, "at the job's end"},
    {"com_Debug_COM", -1, -1, "as the COM Tool opens, at the job's end"},
    {"com_Debug_Baud", -1, -1, "as the COM Tool opens, at the job's end"},
    {"com_Debug_ParityCheck", -1, -1, "as the COM Tool opens, at the job's end"},
    {"com_Debug_DataBits", -1, -1, "as the COM Tool opens, at the job's end"},
    {"com_Debug_StopBits", -1, -1, "as the COM Tool opens, at the job's end"},
    {"cekReloadFile", -1, -1, "at a press, before its waits"},
    {"txtUserCode", -1, -1, "at Send's start, after the port's release"},
    {"cobUserCodeBaud", -1, -1, "at Send's start, after the port's release"},
    {"cobUserCodeParity", -1, -1, "at Send's start, after the port's release"},
    {"cobUserCodeDataBits", -1, -1, "at Send's start, after the port's release"},
    {"cobUserCodeStopBits", -1, -1, "at Send's start, after the port's release"},
    {"che_Demo_DownLoad", -1, -1, "at an ISP DEMO run's start, after the port's release"},
    {"txt_DEMO_UserCode", -1, -1, "at an ISP DEMO run's start, after the port's release"},
    {"cob_DEMO_UserCode_Baud", -1, -1, "at an ISP DEMO run's start, after the port's release"},
    {"cob_DEMO_UserCode_Parity", -1, -1, "at an ISP DEMO run's start, after the port's release"},
    {"cob_DEMO_UserCode_DataBits", -1, -1, "at an ISP DEMO run's start, after the port's release"},
    {"cob_DEMO_UserCode_StopBits", -1, -1, "at an ISP DEMO run's start, after the port's release"},
    // Read by no job.
    {"comStop_Download", -1, -1, "never: ends the job"},
    {"com_Demo_Stop", -1, -1, "never: ends the job"},
    {"imgOpen_sys", -1, -1, "never: ends the port's use"},
    {"imgNotOpen_sys", -1, -1, "never: ends the port's use"},
    {"imgOpen", 0, 2, "never: ends the port's use"},
    {"TabStrip1", -1, -1, "never"},
    {"TabStrip2", -1, -1, "never"},
    {"textMsg", -1, -1, "never"},
    {"Command1", -1, -1, "never: help"},
    {"comHelp", 0, 1, "never: help"},
    {"com_TJXZ_help", -1, -1, "never: help"},
    {"comDebugHelp", 0, 0, "never: help"},
    {"cekReloadFileWhileFileChange", -1, -1, "never: the watcher's press is refused"},
    {"cekReloadFileWhileFileChange1", -1, -1, "never: the watcher's press is refused"},
    {"txtBuffer2", -1, -1, "never: a digit typed is refused"},
    {"tetDataFlash2", -1, -1, "never: a digit typed is refused"},
    {"vscFile", 0, 1, "never"},
    {"txtBufferAddress", 0, 3, "never"},
    {"optFillbyte", 2, 3, "never: Save is refused"},
    {"txt_Start_Address", -1, -1, "never: Save is refused"},
    {"txt_length", -1, -1, "never: Save is refused"},
    {"texBatchFileName", -1, -1, "never: Save Project File is refused"},
    // The COM Tool's own: its sends are refused while a job holds the port.
    {"texSend", -1, -1, "never"},
    {"optHexSend", 0, 1, "never"},
    {"comClearSend", -1, -1, "never"},
    {"texSendCycle", -1, -1, "never"},
    {"texSpreadSend", 0, 24, "never"},
    {"cheSpreadHex", 0, 24, "never"},
    {"comSpreadSendCom", 0, 24, "never"},
    {"vscSpreadSend", -1, -1, "never"},
    {"comSpreadAutoSend", -1, -1, "never"},
    {"texSpreadSendCycle", -1, -1, "never"},
    {"texReceive", -1, -1, "never"},
    {"optReceiveHex", 0, 1, "never"},
    {"comClearCount", -1, -1, "never"},
    {"comDebugClear", 0, 0, "never"},
    {"che_disable_Debug_SFR_232", -1, -1, "never"},
    {"ImgSplitter", -1, -1, "never"},
    {"lst_debug1", -1, -1, "never"},
    {"lst_debug2", -1, -1, "never"},
    {"lst_debug3", -1, -1, "never"},
    {"lst_debug4", -1, -1, "never"},
};

std::set<QString> expected_live() {
    std::set<QString> names;
    for (const LiveControl& row : kLiveInAJobsWaits) {
        if (row.first < 0) {
            names.insert(row.name);
            continue;
        }
        for (int i = row.first; i <= row.last; ++i)
            names.insert(QStringLiteral("%1(%2)").arg(row.name).arg(i));
    }
    return names;
}

// A job's waits for a chip: the first chip's power, and the countdown and
// power of the next chip in Re-Programming.
enum class JobWait { FirstChipsPower, Countdown, NextChipsPower };

void PrintTo(JobWait wait, std::ostream* out) {
    *out << (wait == JobWait::FirstChipsPower ? "FirstChipsPower"
             : wait == JobWait::Countdown     ? "Countdown"
                                              : "NextChipsPower");
}

class WhatAJobsWaitLeavesLive : public DownloadTest,
                                public ::testing::WithParamInterface<JobWait> {};

// Both serial-number fields unticked (the job runs their boxes' handler
// before its first chip, which must leave their fields greyed), an EEPROM
// file loaded: in the wait, the user reaches only the controls of the
// table, on whichever page.
TEST_P(WhatAJobsWaitLeavesLive, OnlyWhatIsReadAfterItOrNever) {
    const JobWait wait = GetParam();
    use_chip(kSeries15);
    open_code_file(test_image(1000, 74));
    open_data_file(test_image(256, 75));
    set_combo(c("comDalay_ReDownLoad"), "1");
    show_active_window();
    const QString counting = "re-connection will continue";
    std::set<QString> live;
    bool in_the_wait = false;
    std::size_t heard_by_the_first = 0;
    const auto look_and_stop = [&] {
        live = live_controls(f());
        press("comStop_Download");
    };
    if (wait == JobWait::FirstChipsPower) {
        chip().power_off();
        testsupport::when(
            &f().window, [this] { return !chip().received_bytes().isEmpty(); },
            [&] {
                in_the_wait = f().port.is_open() && chips_programmed() == 0;
                look_and_stop();
            });
    } else {
        loader().on_exit = [&] {
            chip().power_off();
            heard_by_the_first = chip().received_bytes().size();
            testsupport::when(
                &f().window,
                [&] {
                    return wait == JobWait::Countdown
                               ? log().contains(counting)
                               : static_cast<std::size_t>(chip().received_bytes().size()) >
                                         heard_by_the_first &&
                                     !log().contains(counting);
                },
                [&] {
                    in_the_wait = chips_programmed() == 1;
                    look_and_stop();
                });
        };
    }
    within_deadline([&] { press("comDownload", wait == JobWait::FirstChipsPower ? 0 : 1); });

    ASSERT_TRUE(in_the_wait);
    const std::set<QString> expected = expected_live();
    std::vector<QString> unexpected;
    std::set_difference(live.begin(), live.end(), expected.begin(), expected.end(),
                        std::back_inserter(unexpected));
    EXPECT_TRUE(unexpected.empty())
        << QStringList(unexpected.begin(), unexpected.end()).join(" ").toStdString();
    expect_idle();
}

INSTANTIATE_TEST_SUITE_P(Waits, WhatAJobsWaitLeavesLive,
                         ::testing::Values(JobWait::FirstChipsPower, JobWait::Countdown,
                                           JobWait::NextChipsPower),
                         [](const auto& info) {
                             std::ostringstream name;
                             PrintTo(info.param, &name);
                             return name.str();
                         });

}  // namespace
}  // namespace vrq
