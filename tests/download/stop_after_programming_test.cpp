// A Stop once the image is on the chip, before its options are set (the
// pause after the last block, or the wait for the options frame's reply):
// the user ended the job, the chip did not fail, and the log says that.
#include "download_fixture.h"
#include "support/press_endings.h"
#include "support/user_input.h"

namespace vrq {
namespace {

// The two moments a Stop can land in: the pause after the last data block, or the wait for an
// answer to the 0x8D frame, which carries the options.
enum class When { PauseAfterTheLastBlock, OptionsFramesWait };

struct StopRow {
    const char* label;
    const ChipCase* chip;
    When when;
};

// This lets the test runner show a row by its label.
void PrintTo(const StopRow& row, std::ostream* out) {
    *out << row.label;
}

const StopRow kStopRows[] = {
    {"Series15InThePause", &kSeries15, When::PauseAfterTheLastBlock},
    {"Series15InTheOptionsWait", &kSeries15, When::OptionsFramesWait},
    {"Series7InTheOptionsWait", &kSeries7, When::OptionsFramesWait},
};

class StopAfterProgramming : public DownloadTest, public ::testing::WithParamInterface<StopRow> {};

TEST_P(StopAfterProgramming, LogsTheStopAndNoFailureOfTheChip) {
    const StopRow& row = GetParam();
    use_chip(*row.chip);
    open_code_file(test_image(1500, 41));
    c("txtWrite_OK_Count").set_text("0");
    testsupport::show_painted(f());
    platform::reset_beep_count();
    // This is the trigger for the click. In the pause, it turns true once programming is marked
    // ok. In the options wait, it turns true once the chip has received a 0x8D frame.
    const std::function<bool()> now =
        row.when == When::PauseAfterTheLastBlock
            ? std::function<bool()>([this] { return f().download.program_ok; })
            : std::function<bool()>([this] { return !chip().frames_with(0x8D).empty(); });
    // The chip does not answer the 0x8D frame, so the job stays in that wait until the Stop.
    if (row.when == When::OptionsFramesWait)
        chip().inject(sim::BootLoaderSim::Fault::NoAnswer, 0x8D, -1);
    bool in_time = false;
    // in_time is read in the same callback as the click, so it records what the Stop actually
    // interrupted: the image programmed and the options not yet set.
    testsupport::when(&f().window, now, [&] {
        in_time = now() && f().download.program_ok && !f().download.options_ok;
        testsupport::click_as_user(c("comStop_Download").widget());
    });

    // The press runs the whole job. The click above happens from inside it, as soon as now() turns
    // true.
    within_deadline([this] { press("comDownload", 0); });
    testsupport::let_frames_arrive();

    ASSERT_TRUE(in_time) << log().toStdString();
    EXPECT_EQ(log_lines().last(), "Operation stopped. ");
    EXPECT_FALSE(logged("Setting options failed!")) << log().toStdString();
    EXPECT_EQ(platform::beep_count(), 1)
        << "the Stop's beep, none of a failure: " << log().toStdString();
    // In the options wait, exactly the one 0x8D frame that was already awaited went out. In the
    // pause, none went out, because the Stop came before it.
    EXPECT_EQ(chip().frames_with(0x8D).size(), row.when == When::OptionsFramesWait ? 1u : 0u)
        << "an options frame went out after the Stop";
    EXPECT_EQ(c("txtWrite_OK_Count").text(), "0");
    expect_idle();
}

INSTANTIATE_TEST_SUITE_P(Stops, StopAfterProgramming, ::testing::ValuesIn(kStopRows),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace vrq
