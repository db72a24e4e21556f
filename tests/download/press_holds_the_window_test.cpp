// From the moment a press is accepted until its job ends, nothing the job
// reads changes under it, and nothing a load reads or writes changes under
// the load. A series-15 chip, its RC target, a code and an EEPROM file: the
// user changes something, as the user does it (a click, a key), while ISP
// Programming waits before its job (its reload stalled, or parsing a long
// build) or waits for the user's own load of the code file. The chip then
// gets exactly what a press made after the change gives (its RC trim, the
// EEPROM image, the series' block size, the options), or nothing; a change
// the window holds off leaves no trace once the job has ended.
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <atomic>
#include <chrono>
#include <set>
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
        c("cekReloadFile").set_value(1);
        std::function<bool()> waits;
        if (wait == Wait::ReloadStalled) {
            // A read of the file that does not return until the change is
            // made: the reload waits for it before it reads the file itself.
            stalled_->store(true);
            f().code_file_reload_lanes.lane_for(f().buffers.code_file_path)
                ->worker.start([stalled = stalled_] {
                    while (stalled->load())
                        std::this_thread::sleep_for(std::chrono::milliseconds(1));
                });
            waits = [this] { return f().buffers.load_running; };
        } else {
            write_long_hex("code.hex", 6000);
            waits = [this] {
                return f().buffers.load_running && !f().code_file_reload_thread.busy();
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
