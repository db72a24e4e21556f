// A Stop the user clicked while the program stalled comes in together with
// the chip's answer to a frame: the wait for the answer ends first, and the
// click is still queued, by the toolkit or still by the window system. It
// counts from its click all the same: the frame that would follow (and
// change the chip) never goes out, and the press ends as after any Stop.
#include <algorithm>

#include "download_fixture.h"
#include "link/receive_event.h"
#include "platform/window_system.h"
#include "support/press_endings.h"
#include "support/user_input.h"

namespace vrq {
namespace {

// A series-16 chip: the RC oscillator trimmed, 64-byte blocks.
const ChipCase kSeries16{"Series16", "VRQ48N974K", 16,    {0xF3, 0x81}, 0x63,   'R',     true,
                         true,       true,         false, 11059200,     "4800", "115200"};

using testsupport::ClickWaits;

// The answer the click comes with, and the frame that would have followed.
struct AnswerRow {
    const char* label;
    const ChipCase* chip;
    int answered;  // the command whose first answer brings the click
    ClickWaits where;
};

void PrintTo(const AnswerRow& row, std::ostream* out) {
    *out << row.label;
}

const AnswerRow kAnswers[] = {
    // The RC setting frame, answered at the top rate: the erase would follow.
    {"Series15RCSettingBeforeTheErase", &kSeries15, 0x8E, ClickWaits::InTheToolkit},
    // The erase: the first data block would follow.
    {"Series7EraseBeforeTheFirstBlock", &kSeries7, 0x84, ClickWaits::InTheToolkit},
    // The first data block: the second would follow.
    {"Series7BlockBeforeTheNext", &kSeries7, 0x00, ClickWaits::InTheToolkit},
    // The click still with the window system when the answer is read: the
    // program asks for it before the next frame.
    {"Series16BlockBeforeTheNextClickInTheWindowSystem", &kSeries16, 0x00,
     ClickWaits::InTheWindowSystem},
    {"Series7BlockBeforeTheNextClickInTheWindowSystem", &kSeries7, 0x00,
     ClickWaits::InTheWindowSystem},
    {"Series15RCSettingBeforeTheEraseClickInTheWindowSystem", &kSeries15, 0x8E,
     ClickWaits::InTheWindowSystem},
    // The baud set: the erase would follow, and its line with it.
    {"Series7BaudSetBeforeTheEraseClickInTheWindowSystem", &kSeries7, 0x8E,
     ClickWaits::InTheWindowSystem},
};

class StopWithAnAnswer : public DownloadTest, public ::testing::WithParamInterface<AnswerRow> {};

TEST_P(StopWithAnAnswer, SendsNothingMoreAndEndsAsAStop) {
    const AnswerRow& row = GetParam();
    use_chip(*row.chip);
    if (row.chip->series >= 15) c("com_RC_frequency", 5).set_text("11.0592");
    open_code_file(test_image(600, 73));
    c("txtWrite_OK_Count").set_text("0");
    testsupport::show_painted(f());
    platform::reset_beep_count();

    int bytes_at_click = -1;
    int beeps_at_click = -1;
    const testsupport::StopWithAnswer stop(
        f(), "comStop_Download",
        [this, &row] {
            return f().link.reply_ready && !chip().frames().empty() &&
                   chip().frames().back().command == row.answered;
        },
        [&] {
            bytes_at_click = bytes_sent_so_far();
            beeps_at_click = platform::beep_count();
        },
        row.where);
    within_deadline([this] { press("comDownload", 0); });

    ASSERT_TRUE(stop.clicked()) << log().toStdString();
    testsupport::let_frames_arrive();
    EXPECT_EQ(chip().received_bytes().size(), bytes_at_click) << "a frame went out after the Stop";
    EXPECT_EQ(log_lines().last(), "Operation stopped. ") << log().toStdString();
    // The log tells the erase only when its frame went out.
    const bool erase_sent = std::any_of(chip().frames().begin(), chip().frames().end(),
                                        [](const auto& frame) { return frame.command == 0x84; });
    EXPECT_EQ(log().contains("We are erasing MCU flash..."), erase_sent) << log().toStdString();
    EXPECT_EQ(platform::beep_count() - beeps_at_click, 1);
    EXPECT_EQ(chips_programmed(), 0);
    EXPECT_EQ(c("txtWrite_OK_Count").text(), "0");
    expect_idle();
}

INSTANTIATE_TEST_SUITE_P(Frames, StopWithAnAnswer, ::testing::ValuesIn(kAnswers),
                         [](const auto& info) { return std::string(info.param.label); });

// An older boot loader: the connection ends with the line of the new baud
// rate, and the erase follows. A Stop clicked as that line comes, still
// held by the window system when the erase frame would go, is taken before
// it: the erase is not sent, and the log does not tell it.
TEST_F(DownloadTest, AStopTakenBeforeAnOlderLoadersEraseFrameLeavesOutItsLine) {
    use_chip(kSeries4);
    open_code_file(test_image(600, 74));
    testsupport::show_painted(f());
    testsupport::WindowSystemStandIn window_system;
    bool clicked = false;
    c("textMsg").on(platform::Event::Change, [&] {
        if (clicked || !log().contains("Current Baud is: ")) return;
        clicked = true;
        window_system.click(c("comStop_Download").widget());
    });
    within_deadline([this] { press("comDownload", 0); });

    ASSERT_TRUE(clicked) << log().toStdString();
    EXPECT_EQ(window_system.asked_for(), 1) << "the Stop was not taken before the erase";
    testsupport::let_frames_arrive();
    EXPECT_TRUE(loader().erases().empty());
    EXPECT_FALSE(log().contains("We are erasing MCU flash...")) << log().toStdString();
    EXPECT_EQ(log_lines().last(), "Operation stopped. ") << log().toStdString();
    expect_idle();
}

// The window closed while a block's answer is awaited: the job ends with no
// beep and no line, and nothing more reaches the chip.
TEST_F(DownloadTest, ClosingTheWindowWhileABlockIsAnsweredEndsTheJobSilently) {
    use_chip(kSeries7);
    open_code_file(test_image(1500, 29));
    f().window.show();
    platform::reset_beep_count();
    testsupport::PressEnd end(f(), testsupport::Ending::Close, "comStop_Download");
    // As the answer to the second block comes in (every frame written so far
    // has reached the chip), the window is closed: the close is queued
    // behind the answer.
    std::size_t bytes_at_close = 0;
    bool closing = false;
    f().port.on_receive([&] {
        MSComm1_OnComm(f());
        if (closing || !f().link.reply_ready ||
            std::count_if(chip().frames().begin(), chip().frames().end(),
                          [](const auto& frame) { return frame.command == 0x00; }) != 2)
            return;
        closing = true;
        bytes_at_close = bytes_sent_so_far();
        QMetaObject::invokeMethod(
            &f().window, [&end] { end(); }, Qt::QueuedConnection);
    });
    within_deadline([this] { press("comDownload", 0); });
    f().port.on_receive([this] { MSComm1_OnComm(f()); });

    EXPECT_TRUE(end.ended_as_asked());
    testsupport::let_frames_arrive();
    EXPECT_EQ(chip().received_bytes().size(), bytes_at_close);
    EXPECT_EQ(chips_programmed(), 0);
}

// The window system stops answering: a job waits for it once, for the
// limit, and then programs the chip as where it answers. Each wait sends a
// mark of its own, and a silent window system answers none, so the marks
// the job sent count its waits.
TEST_F(DownloadTest, ASilentWindowSystemCostsAJobOneLimitAtMost) {
    use_chip(kSeries7);
    open_code_file(test_image(2000, 11));
    testsupport::WindowSystemStandIn window_system;
    window_system.set_silent(true);
    within_deadline([this] { press("comDownload", 0); });
    EXPECT_EQ(chips_programmed(), 1) << log().toStdString();
    EXPECT_EQ(window_system.marks(), 1) << "a wait for more than one frame";
}

}  // namespace
}  // namespace vrq
