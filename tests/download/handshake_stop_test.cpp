// A Stop while ISP Programming waits for the chip's answer in the
// connection (the chip has fallen silent after one of the program's frames)
// ends the press as every other Stop does: "Operation stopped. " with its one
// beep, no "Connection failed." line, and nothing more on the line.
#include "download_fixture.h"
#include "support/press_endings.h"
#include "support/user_input.h"

namespace vrq {
namespace {

// The frame the chip leaves unanswered, and the chip that gets it.
struct SilentAfter {
    const char* label;
    const ChipCase* chip;
    int command;  // as the simulated chip records it
    // A good chip answers this frame again and again (the link check is
    // tried three times): it stays silent to every one.
    bool every_time;
};

void PrintTo(const SilentAfter& row, std::ostream* out) {
    *out << row.label;
}

const SilentAfter kSilences[] = {
    // Series 15: the 80h confirmation, the 50h link check, the RC survey
    // (65h) and the RC setting frame, after which the program has moved to
    // the top rate and waits there.
    {"Series15Confirmation", &kSeries15, 0x80, false},
    {"Series15LinkCheck", &kSeries15, 0x50, true},
    {"Series15RCSurvey", &kSeries15, 0x65, false},
    {"Series15RCSetting", &kSeries15, 0x8E, false},
    // Series 7: the baud test and the baud set.
    {"Series7BaudTest", &kSeries7, 0x8F, true},
    {"Series7BaudSet", &kSeries7, 0x8E, true},
};

class StopInTheHandshake : public DownloadTest,
                           public ::testing::WithParamInterface<SilentAfter> {};

TEST_P(StopInTheHandshake, SaysOperationStopped) {
    const SilentAfter& row = GetParam();
    use_chip(*row.chip);
    if (row.chip == &kSeries15) c("com_RC_frequency", 5).set_text("11.0592");
    open_code_file(test_image(600, 71));
    testsupport::show_painted(f());
    h_.dialogs.clear();
    chip().inject(sim::BootLoaderSim::Fault::NoAnswer, row.command, row.every_time ? -1 : 1);
    platform::reset_beep_count();

    testsupport::PressEnd end(f(), testsupport::Ending::Stop, "comStop_Download");
    int lines_at_stop = -1;
    int bytes_at_stop = -1;
    testsupport::when(
        &f().window, [&] { return !chip().frames_with(row.command).empty(); },
        [&] {
            lines_at_stop = log_lines().size();
            bytes_at_stop = bytes_sent_so_far();
            end();
        },
        testsupport::kJobWaitMs);
    within_deadline([this] { press("comDownload", 0); });

    ASSERT_TRUE(end.came()) << log().toStdString();
    EXPECT_TRUE(end.ended_as_asked());
    const QStringList after_stop = log_lines().mid(std::max(lines_at_stop - 1, 0));
    for (const QString& line : after_stop)
        EXPECT_FALSE(line.startsWith("Connection failed")) << log().toStdString();
    testsupport::let_frames_arrive();
    EXPECT_EQ(chip().received_bytes().size(), bytes_at_stop) << "a frame went out after the Stop";
    EXPECT_EQ(chips_programmed(), 0);
    EXPECT_TRUE(h_.dialogs.messages().isEmpty()) << h_.dialogs.messages().join("|").toStdString();
    expect_idle();
}

INSTANTIATE_TEST_SUITE_P(Frames, StopInTheHandshake, ::testing::ValuesIn(kSilences),
                         [](const auto& info) { return std::string(info.param.label); });

// A Stop clicked in the 30 ms pause between the RC refinement's answer and
// the RC setting frame, on either page: the frame, which trims the chip's
// oscillator, never goes out (the ISP DEMO page's Stop leaves the port
// open).
class StopInThePauseBeforeTheRCSetting : public DownloadTest,
                                         public ::testing::WithParamInterface<const char*> {};

TEST_P(StopInThePauseBeforeTheRCSetting, KeepsTheFrameBack) {
    use_chip(kSeries15);
    c("com_RC_frequency", 5).set_text("11.0592");
    open_code_file(test_image(600, 71));
    testsupport::show_painted(f());
    platform::reset_beep_count();

    bool in_the_pause = false;
    platform::set_timeout_hook([&](int ms) {
        if (ms == 30 && !in_the_pause && chip().frames_with(0x65).size() == 2) {
            in_the_pause = true;
            testsupport::post_click(c(GetParam()).widget());
        }
        return ms;
    });
    within_deadline([this] { press("comDownload", 0); });

    ASSERT_TRUE(in_the_pause) << log().toStdString();
    testsupport::let_frames_arrive();
    EXPECT_TRUE(chip().frames_with(0x8E).empty()) << "the RC setting frame went out";
    EXPECT_EQ(log_lines().last(), "Operation stopped. ") << log().toStdString();
    EXPECT_EQ(platform::beep_count(), 1);
    expect_idle();
}

INSTANTIATE_TEST_SUITE_P(Frames, StopInThePauseBeforeTheRCSetting,
                         ::testing::Values("comStop_Download", "com_Demo_Stop"),
                         [](const auto& info) { return std::string(info.param); });

// The user clicked Stop in the confirmation's wait, but the program, late
// on a busy machine, takes the click only as it tells the chip's silence
// (at its first beep): the press has one ending, the failure as told
// without a Stop, with no stop line and no third beep after it.
TEST_F(DownloadTest, AStopTakenAsTheConfirmationsSilenceIsToldAddsNoSecondEnding) {
    use_chip(kSeries15);
    c("com_RC_frequency", 5).set_text("11.0592");
    open_code_file(test_image(600, 71));
    testsupport::show_painted(f());
    chip().inject(sim::BootLoaderSim::Fault::NoAnswer, 0x80, 1);
    platform::reset_beep_count();

    int bytes_at_stop = -1;
    testsupport::when(
        &f().window,
        [this] { return !chip().frames_with(0x80).empty() && platform::beep_count() > 0; },
        [&] {
            bytes_at_stop = bytes_sent_so_far();
            testsupport::click_as_user(c("comStop_Download").widget());
        },
        testsupport::kJobWaitMs);
    within_deadline([this] { press("comDownload", 0); });

    ASSERT_NE(bytes_at_stop, -1) << log().toStdString();
    const QStringList lines = log_lines();
    ASSERT_GE(lines.size(), 2);
    EXPECT_TRUE(matches(R"(Connection failed\.\(End: \d\d:\d\d:\d\d\))", lines[lines.size() - 2]))
        << log().toStdString();
    EXPECT_EQ(lines.last(), "Connection failed!");
    EXPECT_FALSE(logged("Operation stopped. ")) << log().toStdString();
    EXPECT_EQ(platform::beep_count(), 2);
    testsupport::let_frames_arrive();
    EXPECT_EQ(chip().received_bytes().size(), bytes_at_stop) << "a frame went out after the Stop";
    EXPECT_EQ(chips_programmed(), 0);
    expect_idle();

    // The next press is a connection of its own: a Stop in its confirmation's
    // wait is told as one.
    chip().power_on();
    chip().inject(sim::BootLoaderSim::Fault::NoAnswer, 0x80, 1);
    testsupport::PressEnd end(f(), testsupport::Ending::Stop, "comStop_Download");
    testsupport::when(
        &f().window, [this] { return chip().frames_with(0x80).size() == 2; }, [&] { end(); },
        testsupport::kJobWaitMs);
    within_deadline([this] { press("comDownload", 0); });
    ASSERT_TRUE(end.came()) << log().toStdString();
    EXPECT_TRUE(end.ended_as_asked());
}

}  // namespace
}  // namespace vrq
