// The ISP DEMO page's Program pressed while the file watcher reads a new
// build: the press waits for the read and programs that build through the
// user program's loader. The build is the press's once a chip was
// programmed with it or failed on it (the log tells why); after either
// page's Stop it is only reloaded: nothing starts by itself.
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "demo/user_program_on_port.h"
#include "download/file_watcher_fixture.h"
#include "support/event_pump.h"

namespace vrq {
namespace {

enum class DemoChip { Programmed, Fails, PageStop, DownloadPageStopInTheFinish };

struct DemoPressOnABuild {
    const char* label;
    DemoChip chip;
    const char* run_end;  // how the log tells the run's end (the start of its line)
};

void PrintTo(const DemoPressOnABuild& row, std::ostream* out) {
    *out << row.label;
}

class DemoPressDuringTheWatchersRead : public FileWatcher,
                                       public ::testing::WithParamInterface<DemoPressOnABuild> {
  protected:
    std::unique_ptr<sim::DemoLoaderSim> program_;
};

TEST_P(DemoPressDuringTheWatchersRead, TheBuildReachesOneChipOrIsReloadedAfterAStop) {
    const DemoPressOnABuild& row = GetParam();
    // The same model's boot loader, for whatever the watcher would program;
    // the port leads to the user program until the press has ended.
    use_chip(kSeries2);
    program_ = put_user_program_on_port(f(), h_.settings, kComm, 115200);
    ASSERT_TRUE(program_->ok());
    const QString path = open_watched(test_image(2000, 621));
    const std::vector<std::uint8_t> build = test_image(2000, 622);
    bool stopped_in_the_finish = false;
    switch (row.chip) {
        case DemoChip::Programmed:
            break;
        case DemoChip::Fails:
            program_->spoil_echoes(4);  // every try of the first block
            break;
        case DemoChip::PageStop:
            // The erase goes unanswered: the page's Stop ends the wait for it.
            program_->ignore(0xB2);
            program_->on_frame = [this](const sim::DemoFrameIn& frame) {
                if (frame.command == 0xB2) after(0, [this] { press("com_Demo_Stop"); });
            };
            break;
        case DemoChip::DownloadPageStopInTheFinish:
            // Every block answered: the Download page's Stop closes the port
            // under the finish commands, and the chip is not finished.
            c("textMsg").on(platform::Event::Change, [this, &stopped_in_the_finish] {
                if (stopped_in_the_finish || !logged("Program OK ")) return;
                stopped_in_the_finish = true;
                after(0, [this] { press("comStop_Download"); });
            });
            break;
    }

    HeldReads reads(f().download.watcher);
    ASSERT_TRUE(save_into_a_held_read(path, intel_hex(build), reads));
    press("com_Demo_DownLoad");
    ASSERT_TRUE(f().shell.press_after_load) << log().toStdString();
    reads.let_go();
    ASSERT_TRUE(looks_heard());
    f().download.watcher.answer_wait_ms = testsupport::kPeerWaitMs;
    // The press has run once the user program heard from it, and ended; a
    // chip it programmed is done once the user program has read the finish.
    const bool programmed = row.chip == DemoChip::Programmed;
    within_deadline([this, programmed] {
        testsupport::pump_until(
            [this, programmed] {
                return !program_->frames().empty() && !f().shell.operation_running &&
                       program_->finished_chips().size() == (programmed ? 1u : 0u);
            },
            testsupport::kJobWaitMs);
    });
    ASSERT_FALSE(f().shell.operation_running) << log().toStdString();
    EXPECT_EQ(stopped_in_the_finish, row.chip == DemoChip::DownloadPageStopInTheFinish);
    EXPECT_EQ(lines_starting(row.run_end), 1) << log().toStdString();
    EXPECT_EQ(logged("Program OK."), programmed) << log().toStdString();
    ASSERT_EQ(program_->finished_chips().size(), programmed ? 1u : 0u) << log().toStdString();
    if (programmed) {
        EXPECT_TRUE(holds(program_->finished_chips()[0], build));
    }

    chip().install(h_.settings, kComm);
    for (int n = 0; n < 4; ++n) {
        tick();
        if (loader().exits() > 0) chip().power_on();
    }
    EXPECT_EQ(chips_programmed(), 0) << "programmed by the watcher\n" << log().toStdString();
    EXPECT_EQ(chip().sync_bytes(), 0) << "a job started by itself";
    const bool stopped =
        row.chip == DemoChip::PageStop || row.chip == DemoChip::DownloadPageStopInTheFinish;
    EXPECT_EQ(lines_starting(kReloadedLine), stopped ? 1 : 0) << log().toStdString();
    EXPECT_EQ(program_->finished_chips().size(), programmed ? 1u : 0u);
    EXPECT_TRUE(buffer_holds(build));
    expect_idle();
}

const DemoPressOnABuild kDemoPressesOnABuild[] = {
    {"Programmed", DemoChip::Programmed, "Program OK."},
    {"ItsChipFails", DemoChip::Fails, "Programing failed. (End: "},
    {"Stopped", DemoChip::PageStop, "Operation stopped. "},
    {"StoppedByTheDownloadPagesStopInTheFinish", DemoChip::DownloadPageStopInTheFinish,
     "Operation stopped. "},
};

INSTANTIATE_TEST_SUITE_P(FileWatcher, DemoPressDuringTheWatchersRead,
                         ::testing::ValuesIn(kDemoPressesOnABuild),
                         [](const ::testing::TestParamInfo<DemoPressOnABuild>& info) {
                             return std::string(info.param.label);
                         });

}  // namespace
}  // namespace vrq
