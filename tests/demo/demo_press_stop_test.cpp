// A Stop of the ISP DEMO page, or a close of the window, that comes while a
// press of the page waits before its first frame (or between two chips)
// ends the press there: nothing more reaches the simulated user program.
#include "demo/user_program_on_port.h"
#include "download/download_fixture.h"
#include "sim/user_program_sim.h"
#include "support/press_endings.h"

namespace vrq {
namespace {

using testsupport::Ending;

// Checks that ending an ISP DEMO press with the Stop button or a window close, while the press
// sits in a wait, sends nothing more to the simulated user program. Each table row names the
// button, whether the self-defined command is ticked, and the wait to end in, and every row runs
// with both endings. A callback registered with testsupport::when fires once the wait shows,
// records the bytes received so far and triggers the ending. After the press returns, the test
// lets frames settle and checks that the byte count did not grow, along with the finished chips
// and the idle page.
enum class Wait {
    TerminalsClose,  // the port taken from the COM Tool lets its 2000 queued bytes go
    Countdown,       // Re-Program, between the first chip and the next
};

struct DemoPressWait {
    const char* label;
    const char* button;
    bool with_command;  // "Send self-defined program command" ticked
    Wait wait;
};

void PrintTo(const DemoPressWait& row, std::ostream* out) {
    *out << row.label;
}

const DemoPressWait kDemoPressWaits[] = {
    {"ProgramInTheTerminalsClose", "com_Demo_DownLoad", false, Wait::TerminalsClose},
    {"ProgramWithTheCommandInTheTerminalsClose", "com_Demo_DownLoad", true, Wait::TerminalsClose},
    {"ReProgramInTheTerminalsClose", "com_Demo_Re_DownLoad", false, Wait::TerminalsClose},
    {"ReProgramInTheCountdown", "com_Demo_Re_DownLoad", false, Wait::Countdown},
};

class DemoPressEndedInAWait
    : public DownloadTest,
      public ::testing::WithParamInterface<std::tuple<DemoPressWait, Ending>> {
  protected:
    static constexpr int kTerminalComm = 3;

    // Sums the sizes of every arrival the simulated program recorded, so the count at the ending
    // can be compared with the count after frames settle.
    int bytes_received() const {
        int n = 0;
        for (const sim::Arrival& arrival : program_->arrivals())
            n += static_cast<int>(arrival.bytes.size());
        return n;
    }

    std::unique_ptr<sim::DemoLoaderSim> program_;
};

TEST_P(DemoPressEndedInAWait, NothingReachesTheUserProgramAfterwards) {
    const auto& [row, ending] = GetParam();
    program_ = put_user_program_on_port(f(), h_.settings, kComm, 38400);
    ASSERT_TRUE(program_->ok());
    set_combo(c("comDalay_ReDownLoad"), "3");
    if (row.with_command) {
        c("che_Demo_DownLoad").set_value(1);
        c("txt_DEMO_UserCode").set_text("A5 5A 01");
    }
    open_code_file(test_image(600, 62));
    testsupport::show_painted(f());
    platform::reset_beep_count();

    std::unique_ptr<testsupport::QueuedTerminal> terminal;
    // Only TerminalsClose rows open the queued terminal, since its port closing is the wait those
    // rows end in.
    if (row.wait == Wait::TerminalsClose) {
        terminal = std::make_unique<testsupport::QueuedTerminal>(f(), h_.settings, kTerminalComm);
        ASSERT_TRUE(terminal->ready());
    }
    testsupport::PressEnd end(f(), ending, "com_Demo_Stop");
    bool in_the_wait = false;
    // Stays -1 if the callback never ran; the in_the_wait assertion catches that case first.
    int bytes_at_end = -1;
    const auto in_wait = [&] {
        return row.wait == Wait::TerminalsClose ? f().port.closing()
                                                : log().contains("re-connect will continue");
    };
    testsupport::when(
        &f().window, in_wait,
        [&] {
            in_the_wait = in_wait();
            // Taken before end() so it is the baseline for the later comparison.
            bytes_at_end = bytes_received();
            end();
        },
        testsupport::kJobWaitMs);

    within_deadline([&] { press(row.button); });

    ASSERT_TRUE(in_the_wait) << log().toStdString();
    EXPECT_TRUE(end.ended_as_asked());
    // Frames are let through first so that any byte sent late would show in the count.
    testsupport::let_frames_arrive();
    EXPECT_EQ(bytes_received(), bytes_at_end)
        << "bytes went out after the " << testsupport::ending_name(ending);
    // In the Countdown row one chip finished before the wait; in the other rows the press ended
    // before its first frame, so both bytes and chips are zero.
    const bool first_chip_done = row.wait == Wait::Countdown;
    EXPECT_EQ(program_->finished_chips().size(), first_chip_done ? 1u : 0u);
    if (!first_chip_done) {
        EXPECT_EQ(bytes_at_end, 0);
    }
    expect_idle();
    EXPECT_FALSE(c("com_Demo_Stop").enabled());
    EXPECT_EQ(receive_mode(f().link), ReceiveMode::BootLoader);
}

// Combines 4 rows with 2 endings, giving 8 cases named through press_case_name.
INSTANTIATE_TEST_SUITE_P(DemoPresses, DemoPressEndedInAWait,
                         ::testing::Combine(::testing::ValuesIn(kDemoPressWaits),
                                            ::testing::Values(Ending::Stop, Ending::Close)),
                         testsupport::press_case_name<DemoPressWait>);

}  // namespace
}  // namespace vrq
