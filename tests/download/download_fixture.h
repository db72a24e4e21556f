#pragma once
// The real window, headless, with its programming port on a pseudo-terminal
// whose other end is the simulated boot loader with its download commands,
// and a code file written as Intel HEX into a folder of the test's own.

#include <gtest/gtest.h>

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <map>
#include <memory>
#include <ostream>

#include "platform/system.h"
#include "platform/wait.h"
#include "shell/form.h"
#include "shell/model_selection.h"
#include "sim/boot_loader_sim.h"
#include "sim/sim_download_commands.h"
#include "sim/sim_option_commands.h"
#include "support/event_pump.h"
#include "support/form_fixture.h"
#include "support/test_image.h"

namespace vrq {

// A chip as the simulator plays it: the model to select, what its boot
// loader reports, and the rates of the link.
struct ChipCase {
    const char* label;
    const char* model;
    int series;  // the boot loader's family: where it reports its option bytes
    sim::Bytes code;
    std::uint8_t version;
    char letter;
    bool newer_loader;
    bool sum16;
    bool ack80_first;
    bool reload16;
    double clock_hz;
    const char* lowest;
    const char* highest;
};

// A series-4 chip with the older boot loader (a model the tree does not list).
extern const ChipCase kSeries4;

// The chip most flow tests use: a series-7 model with the newer boot loader.
inline const ChipCase kSeries7{"Series7NewerLoader",
                               "VRQ49M8K71D9",
                               7,
                               {0xD1, 0x64},
                               0x61,
                               'I',
                               true,
                               true,
                               false,
                               false,
                               22118400,
                               "9600",
                               "57600"};

// A series-2 chip: letter C, the 16-bit reload.
inline const ChipCase kSeries2{
    "Series2Reload16", "VRQ16M89SM", 2,       {0xF0, 0x02}, 0x45, 'C', false, false, false, true,
    11059200,          "9600",       "115200"};

// A series-15 chip: the internal RC oscillator trimmed to the RC target box.
inline const ChipCase kSeries15{"Series15", "VRQ48N474", 15,    {0xF2, 0x81}, 0x63,   'Q',     true,
                                true,       true,        false, 11059200,     "4800", "115200"};

// Test names and failure lines show a case by its label.
inline void PrintTo(const ChipCase& chip_case, std::ostream* out) {
    *out << chip_case.label;
}

// The box an RC frequency above the chip's ceiling opens.
inline const QString kAboveTheCeiling = "RC 振荡器频率必须小于等于 45MHz";

using testsupport::intel_hex;

// The records of intel_hex(bytes) `repeats` times over, then `last_records`,
// then the end record: the same image in a file that takes its time to load.
QByteArray repeated_intel_hex(const std::vector<std::uint8_t>& bytes, int repeats,
                              const QByteArray& last_records = {});

// `hex` with the check sum of its first record wrong.
QByteArray with_first_checksum_spoiled(QByteArray hex);

using testsupport::test_image;

// Gives the file both its access and modification time `time` at once, as
// touch and cp -p do (the modification time alone reads to the folder's
// watch as a write of the file that nobody closed).
void set_file_time(const QString& path, const QDateTime& time);

// A simulated chip behind port COM`comm` of a window's settings, with its
// download commands.
struct ChipOnPort {
    std::unique_ptr<sim::BootLoaderSim> chip;
    std::unique_ptr<sim::DownloadCommands> loader;
};
// Puts a fresh chip for the case on COM`comm` and selects its model, rates
// and port in the window.
ChipOnPort put_chip_on_port(Form& f, platform::SettingsStore& settings, const ChipCase& chip_case,
                            int comm);

class DownloadTest : public ::testing::Test {
  public:
    static void set_combo(platform::Control& combo, const QString& item);

  protected:
    static constexpr int kComm = 6;

    void SetUp() override;
    void TearDown() override;

    Form& f() { return *h_.form; }
    platform::Control& c(const QString& name, int index = -1) { return f().c(name, index); }
    sim::BootLoaderSim& chip() { return *chip_; }
    // How many bytes the chip has of all the program wrote so far: what went
    // out before a click counts as before it, however late the chip's own
    // notice would have read it on a loaded machine.
    int bytes_sent_so_far();
    sim::DownloadCommands& loader() { return *loader_; }
    // The chips that left their boot loader programmed.
    int chips_programmed() { return static_cast<int>(loader().finished_chips().size()); }

    // A fresh simulated chip for the case, the model selected, the rates set.
    void use_chip(const ChipCase& chip_case);
    // Writes `bytes` as a HEX file and opens it through the Open button.
    QString open_code_file(const std::vector<std::uint8_t>& bytes,
                           const QString& name = "code.hex");
    // The same for the EEPROM file, through its own Open button.
    QString open_data_file(const std::vector<std::uint8_t>& bytes,
                           const QString& name = "data.hex");
    void rewrite_code_file(const QString& path, const std::vector<std::uint8_t>& bytes,
                           int seconds_later);

    // The window shown and active, as the user's window is: it takes real
    // clicks and keys, and the focus moves as it does for the user.
    void show_active_window();
    // Presses a button as the user does (a disabled button ignores it).
    void press(const QString& name, int index = -1);
    // Clicks the node of `model` in the open device tree as the user does.
    void click_tree_node(const QString& model);
    // Runs `action` `ms` from now, inside whatever wait is running then.
    void after(int ms, std::function<void()> action);
    // Runs `action` (a press or a watcher tick that may start a job); a job
    // still running `deadline_ms` later (and each `deadline_ms` after) fails
    // the test and is stopped, so a broken path fails instead of hanging
    // until the test's time-out. Then the peers take what the job sent.
    void within_deadline(const std::function<void()>& action,
                         int deadline_ms = testsupport::kJobWaitMs);
    // The same for a job of another window.
    void within_deadline(Form& form, const std::function<void()>& action,
                         int deadline_ms = testsupport::kJobWaitMs);
    // Serial numbers in the code: three ASCII digits from "100" on, the
    // last at 0102h; serial_of() reads the one a chip's flash took.
    void use_serial_numbers();
    static QByteArray serial_of(const std::vector<std::uint8_t>& flash);
    // From now on every wait that asks for one of `long_ms` (a time-out the
    // chip lets pass) ends after `short_ms`; waits_asked() counts how often
    // the program asked for each time-out since.
    void shorten_waits(std::vector<int> long_ms, int short_ms = 100);
    int waits_asked(int ms) const;

    QStringList log_lines() { return c("textMsg").text().split("\r\n"); }
    QString log() { return c("textMsg").text(); }
    bool logged(const QString& line) { return log_lines().contains(line); }
    int lines_starting(const QString& start);
    // The file's bytes are in the chip's flash, programmed after its erase.
    ::testing::AssertionResult flash_holds(const std::vector<std::uint8_t>& bytes,
                                           std::uint32_t address = 0);
    // The code buffer holds `image` from address 0 on.
    ::testing::AssertionResult buffer_holds(const std::vector<std::uint8_t>& image);
    // One tick of the file watcher's timer, within the deadline of a job.
    void tick();
    // Idle, port closed, Stop disabled, no run on the stack.
    void expect_idle();

    QString write_hex_file(const std::vector<std::uint8_t>& bytes, const QString& name);

    std::map<int, int> waits_asked_;
    QTemporaryDir files_;
    std::unique_ptr<sim::BootLoaderSim> chip_;
    std::unique_ptr<sim::DownloadCommands> loader_;
    testsupport::FormHarness h_;
};

// The success lines of a download, from "Program OK" on.
QStringList success_tail(bool series_15_to_17, bool erase_timed);

// Whether the whole of `line` matches the regular expression `pattern`.
bool matches(const QString& pattern, const QString& line);

}  // namespace vrq
