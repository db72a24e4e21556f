// A Stop, or a close of the window, while the off-line board's button waits
// for the port it takes from the COM Tool: no frame reaches the board, and
// the count the board would refuse opens no box after the end.
#include "board_fixture.h"
#include "platform/system.h"
#include "support/event_pump.h"
#include "support/press_endings.h"

namespace vrq {
namespace {

using testsupport::Ending;

class BoardPressEnded : public BoardTest, public ::testing::WithParamInterface<Ending> {};

TEST_P(BoardPressEnded, InTheTerminalsCloseNothingReachesTheBoard) {
    const Ending ending = GetParam();
    load_code(test_image(2000, 63));
    c("txt_download_max").set_text("0");  // refused, with its box, if the job went on
    testsupport::show_painted(f());
    testsupport::QueuedTerminal terminal(f(), h_.settings, 3);
    ASSERT_TRUE(terminal.ready());
    platform::reset_beep_count();
    h_.dialogs.clear();

    testsupport::PressEnd end(f(), ending, "comStop_Download");
    bool in_the_wait = false;
    testsupport::when(
        &f().window, [this] { return f().port.closing(); },
        [&] {
            in_the_wait = f().port.closing() && messages().isEmpty();
            end();
        });
    press("comTJXZ");

    ASSERT_TRUE(in_the_wait);
    EXPECT_TRUE(end.ended_as_asked());
    testsupport::let_frames_arrive();
    EXPECT_TRUE(board().frames().empty()) << "the board heard the job";
    EXPECT_TRUE(messages().isEmpty()) << messages().join("|").toStdString();
    expect_idle();
}

INSTANTIATE_TEST_SUITE_P(Endings, BoardPressEnded, ::testing::Values(Ending::Stop, Ending::Close),
                         [](const auto& info) { return testsupport::ending_name(info.param); });

}  // namespace
}  // namespace vrq
