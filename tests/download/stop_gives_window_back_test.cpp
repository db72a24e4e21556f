// A Stop clicked in a job gives the window back at once, while the job still
// unwinds through its waits: the buttons that start a job are enabled again,
// the Stop buttons grey, and the options a project locked are locked again.
#include "download_fixture.h"
#include "shell/ui_state.h"
#include "support/user_input.h"

namespace vrq {
namespace {

struct StoppedJob {
    const char* label;
    const char* button;
    int index;
    const char* stop;
    bool project;  // an opened project holds the options
};

void PrintTo(const StoppedJob& row, std::ostream* out) {
    *out << row.label;
}

const StoppedJob kStoppedJobs[] = {
    {"IspProgramming", "comDownload", 0, "comStop_Download", false},
    {"IspProgrammingOfAProject", "comDownload", 0, "comStop_Download", true},
    {"DemoProgram", "com_Demo_DownLoad", -1, "com_Demo_Stop", false},
    {"DemoProgramOfAProject", "com_Demo_DownLoad", -1, "com_Demo_Stop", true},
};

// The window right after the Stop's click, the job still on the stack.
struct AfterTheStop {
    bool job_unwinds = false;
    int ui_state = -1;
    bool buttons_back = false;
    bool stops_grey = false;
};

class StopInAJob : public DownloadTest, public ::testing::WithParamInterface<StoppedJob> {};

TEST_P(StopInAJob, GivesTheWindowBackAtOnce) {
    const StoppedJob& row = GetParam();
    use_chip(kSeries7);
    open_code_file(test_image(600, 91));
    if (row.project) {
        const QString project = files_.filePath("locks.VRQ");
        h_.dialogs.choose_file(project);
        press("comSaveBatchFile");
        h_.dialogs.choose_file(project);
        press("comOpenBatchFile", 0);
        ASSERT_TRUE(f().project.project_locked) << h_.dialogs.messages().join("|").toStdString();
    }
    const int idle_state = row.project ? 2 : 0;
    ASSERT_EQ(f().shell.ui_state, idle_state);
    testsupport::show_painted(f());
    // Unpowered, the chip leaves the job waiting for it until the Stop.
    chip().power_off();

    AfterTheStop after;
    testsupport::when(
        &f().window, [this] { return job_running(f()); },
        [&] {
            testsupport::click_as_user(c(row.stop).widget());
            after.job_unwinds = f().shell.operation_running;
            after.ui_state = f().shell.ui_state;
            after.buttons_back = c("comDownload", 0).enabled() && c("comDownload", 1).enabled() &&
                                 c("com_Demo_DownLoad").enabled();
            after.stops_grey = !c("comStop_Download").enabled() && !c("com_Demo_Stop").enabled();
        },
        testsupport::kJobWaitMs);
    within_deadline([&] { press(row.button, row.index); });

    ASSERT_TRUE(after.job_unwinds) << "the Stop came after the job";
    EXPECT_EQ(after.ui_state, idle_state);
    EXPECT_TRUE(after.buttons_back);
    EXPECT_TRUE(after.stops_grey);
    EXPECT_EQ(f().shell.ui_state, idle_state);
    EXPECT_EQ(f().project.project_locked, row.project);
    EXPECT_FALSE(job_running(f()));
}

INSTANTIATE_TEST_SUITE_P(Jobs, StopInAJob, ::testing::ValuesIn(kStoppedJobs),
                         [](const auto& info) { return std::string(info.param.label); });

// A button clicked right after a Stop, its job given the window back and
// still unwinding: the press does not run, and the log says why.
struct ButtonAfterAStop {
    const char* label;
    const char* button;
    int index;
    const char* line;
};

void PrintTo(const ButtonAfterAStop& row, std::ostream* out) {
    *out << row.label;
}

class PressWhileAStoppedJobEnds : public DownloadTest,
                                  public ::testing::WithParamInterface<ButtonAfterAStop> {};

TEST_P(PressWhileAStoppedJobEnds, IsToldNotStarted) {
    const ButtonAfterAStop& row = GetParam();
    use_chip(kSeries7);
    open_code_file(test_image(600, 92));
    testsupport::show_painted(f());
    chip().power_off();
    bool unwinding = false;
    testsupport::when(
        &f().window, [this] { return job_running(f()); },
        [&] {
            testsupport::click_as_user(c("comStop_Download").widget());
            unwinding = f().shell.operation_running;
            testsupport::click_as_user(c(row.button, row.index).widget());
        },
        testsupport::kJobWaitMs);
    within_deadline([this] { press("comDownload", 0); });
    ASSERT_TRUE(unwinding) << "the Stop came after the job";
    EXPECT_EQ(lines_starting(row.line), 1) << log().toStdString();
    expect_idle();
}

INSTANTIATE_TEST_SUITE_P(
    Jobs, PressWhileAStoppedJobEnds,
    ::testing::Values(ButtonAfterAStop{"IspProgramming", "comDownload", 0,
                                       "A job is still ending: ISP Programming is not started."},
                      ButtonAfterAStop{"ReProgramming", "comDownload", 1,
                                       "A job is still ending: Re-Programming is not started."}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace vrq
