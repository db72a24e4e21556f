/*
 * Builds the test window headless and puts a simulated off-line board on its programming port.
 * SetUp chooses the model and port and powers up a version 1.7 board. A test may then swap in
 * another board with use_board, load files through the window's own loader and press buttons.
 * expect_idle checks the state every job must end in. TearDown closes the port and stops the reply
 * timer, so nothing from one test reaches the next.
 */
#include "board_fixture.h"

#include <QFile>

#include "buffers/buffers_form.h"
#include "link/port_control.h"
#include "platform/system.h"
#include "shell/model_selection.h"

namespace vrq {

void BoardTest::SetUp() {
    ASSERT_TRUE(files_.isValid());
    h_.dialogs.hold_messages_open(50);
    h_.create(true);
    f().timers.Timer12.set_enabled(false);  // no file watcher here
    c("txtDevice").set_text(kModel);
    ASSERT_EQ(set_MCU_type(f()), QString::fromLatin1(kModel));
    // The port list counts from zero, so port kComm is entry kComm - 1.
    c("combCommPort").set_list_index(kComm - 1);
    // Every test starts on a 1.7 board; a test that needs another version calls use_board again.
    use_board(0x17);
    platform::reset_beep_count();
}

void BoardTest::TearDown() {
    f().port.close();
    f().timers.Timer1.set_enabled(false);
}

void BoardTest::use_board(std::uint8_t version, std::uint8_t flag, std::uint8_t capacity_kb) {
    sim::BoardProfile profile;
    profile.version = version;
    profile.info_flag = flag;
    profile.capacity_kb = capacity_kb;
    board_ = std::make_unique<sim::OfflineBoardSim>(profile);
    // Assigning board_ drops any earlier simulator, so frames and faults from a previous board are
    // gone. The new board is installed on the settings for port kComm before it is powered on.
    ASSERT_TRUE(board_->ok());
    board_->install(h_.settings, kComm);
    board_->power_on();
}

namespace {

void load_binary(Form& f, const QString& path, const std::vector<std::uint8_t>& bytes,
                 FileBuffer& buffer) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
    file.close();
    // The bytes go through a real file so that the window's loader fills the buffer, with its own
    // address bookkeeping.
    ASSERT_EQ(load_file_into_buffer(f, path, buffer), LoadResult::Loaded);
}

}  // namespace

void BoardTest::load_code(const std::vector<std::uint8_t>& bytes) {
    load_binary(f(), files_.filePath("code.bin"), bytes, f().buffers.code_file);
    ASSERT_TRUE(f().buffers.file_loaded);
    code_ = bytes;
}

void BoardTest::load_eeprom(const std::vector<std::uint8_t>& bytes) {
    load_binary(f(), files_.filePath("eeprom.bin"), bytes, f().buffers.EEPROM_file);
    ASSERT_TRUE(f().buffers.EEPROM_file.loaded);
}

void BoardTest::time_out_at_once() {
    // Firing Timer1 at the moment a frame goes unanswered runs the window's time-out handling at
    // once, so a test never waits out a real reply time.
    board().on_unanswered = [this](const sim::BoardFrame&) { f().timers.Timer1.fire(); };
}

void BoardTest::tick_code_serial_field(const QString& next_value) {
    testsupport::tick_serial_field(f(), false, "0081", "4", next_value, "1", AutoIncrease::Hex);
    ASSERT_TRUE(f().buffers.code_auto_increase.valid) << messages().join("|").toStdString();
}

void BoardTest::press(const QString& name, int index) {
    testsupport::press(f(), name, index);
}

void BoardTest::expect_idle() {
    EXPECT_EQ(f().shell.ui_state, 0);
    EXPECT_FALSE(f().port.is_open());
    EXPECT_FALSE(port_shown_open(f()));
    EXPECT_FALSE(c("comStop_Download").enabled());
    EXPECT_TRUE(c("comTJXZ").enabled());
    EXPECT_FALSE(f().shell.operation_running);
    EXPECT_FALSE(f().link.CRC_mode);
}

}  // namespace vrq
