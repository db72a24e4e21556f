// A Stop the user clicked while the program stalled comes in together with
// the chip's answer to a frame: the wait for the answer ends first, and the
// click is still queued. It counts from its click all the same: the frame
// that would follow (and change the chip) never goes out, and the press
// ends as after any Stop.
#include "download_fixture.h"
#include "support/press_endings.h"

namespace vrq {
namespace {

// The answer the click comes with, and the frame that would have followed.
struct AnswerRow {
    const char* label;
    const ChipCase* chip;
    int answered;  // the command whose first answer brings the click
};

void PrintTo(const AnswerRow& row, std::ostream* out) {
    *out << row.label;
}

const AnswerRow kAnswers[] = {
    // The RC setting frame, answered at the top rate: the erase would follow.
    {"Series15RCSettingBeforeTheErase", &kSeries15, 0x8E},
    // The erase: the first data block would follow.
    {"Series7EraseBeforeTheFirstBlock", &kSeries7, 0x84},
    // The first data block: the second would follow.
    {"Series7BlockBeforeTheNext", &kSeries7, 0x00},
};

class StopWithAnAnswer : public DownloadTest, public ::testing::WithParamInterface<AnswerRow> {};

TEST_P(StopWithAnAnswer, SendsNothingMoreAndEndsAsAStop) {
    const AnswerRow& row = GetParam();
    use_chip(*row.chip);
    if (row.chip == &kSeries15) c("com_RC_frequency", 5).set_text("11.0592");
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
            bytes_at_click = chip().received_bytes().size();
            beeps_at_click = platform::beep_count();
        });
    within_deadline([this] { press("comDownload", 0); });

    ASSERT_TRUE(stop.clicked()) << log().toStdString();
    testsupport::let_frames_arrive();
    EXPECT_EQ(chip().received_bytes().size(), bytes_at_click) << "a frame went out after the Stop";
    EXPECT_EQ(log_lines().last(), "Operation stopped. ") << log().toStdString();
    EXPECT_EQ(platform::beep_count() - beeps_at_click, 1);
    EXPECT_EQ(chips_programmed(), 0);
    EXPECT_EQ(c("txtWrite_OK_Count").text(), "0");
    expect_idle();
}

INSTANTIATE_TEST_SUITE_P(Frames, StopWithAnAnswer, ::testing::ValuesIn(kAnswers),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace vrq
