#pragma once
// The real window, headless, with its programming port on a pseudo-terminal
// whose other end is the simulated off-line board, a series-7 model chosen
// and a code file loaded. Its message boxes keep the window's events running
// while they are open, as a real box does.

#include <gtest/gtest.h>

#include <QStringList>
#include <QTemporaryDir>
#include <memory>
#include <vector>

#include "shell/form.h"
#include "sim/offline_board_sim.h"
#include "support/form_fixture.h"
#include "support/qt_printers.h"
#include "support/test_image.h"

namespace vrq {

using testsupport::test_image;

class BoardTest : public ::testing::Test {
  protected:
    static constexpr int kComm = 5;
    static constexpr const char* kModel = "VRQ49M8K37D9";  // series 7, code 0..EFFFh

    void SetUp() override;
    void TearDown() override;

    Form& f() { return *h_.form; }
    platform::Control& c(const QString& name, int index = -1) { return f().c(name, index); }
    sim::OfflineBoardSim& board() { return *board_; }

    // A fresh board with this version, information flag and capacity.
    void use_board(std::uint8_t version, std::uint8_t flag = 0, std::uint8_t capacity_kb = 64);
    // `bytes` written as a binary file and loaded into the code buffer.
    void load_code(const std::vector<std::uint8_t>& bytes);
    // The same into the EEPROM buffer.
    void load_eeprom(const std::vector<std::uint8_t>& bytes);
    // Every frame the board leaves unanswered times out at once (the reply
    // timer's event, as if its time had passed).
    void time_out_at_once();
    // A ticked code serial-number field: four bytes ending at 81h, HEX,
    // increment 1.
    void tick_code_serial_field(const QString& next_value);
    // A button, as the user presses it.
    void press(const QString& name, int index = -1);

    QStringList log_lines() { return c("textMsg").text().split("\r\n"); }
    QStringList messages() const { return h_.dialogs.messages(); }
    // Idle, port closed, no job on the stack, the board frames' CRC off.
    void expect_idle();

    std::vector<std::uint8_t> code_;  // what the code file holds
    QTemporaryDir files_;
    // The window. Each of its message boxes stays open a while with the
    // window's events running, so whatever a timer or the port does
    // meanwhile happens.
    testsupport::FormHarness h_;
    std::unique_ptr<sim::OfflineBoardSim> board_;
};

}  // namespace vrq
