// The self-defined command end to end: a running user program hears it at
// its own format, restarts the chip into the simulated boot loader, and the
// download follows; from the Send button and from the file watcher.
#include "demo/user_command.h"
#include "download/download_fixture.h"
#include "sim/hex_text.h"
#include "sim/user_program_sim.h"

namespace vrq {
namespace {

class SelfDefinedCommand : public DownloadTest {
  protected:
    // The chip runs a user program that enters the boot loader on 12 34 AB
    // at 19200 baud; the page is set to send just that.
    void SetUp() override {
        DownloadTest::SetUp();
        use_chip(kSeries7);
        program_ =
            std::make_unique<sim::BootEntryProgram>(chip(), sim::Bytes{0x12, 0x34, 0xAB}, 19200);
        c("txtUserCode").set_text("12 34 AB");
        set_combo(c("cobUserCodeBaud"), "19200");
    }
    sim::BootEntryProgram& program() { return *program_; }

    void expect_command_then_download(const std::vector<std::uint8_t>& image) {
        ASSERT_FALSE(program().arrivals().empty());
        EXPECT_EQ(sim::to_hex(program().arrivals()[0].bytes), "12 34 AB");
        EXPECT_EQ(program().arrivals()[0].line_rate, 19200);
        EXPECT_EQ(program().entries(), 1);
        EXPECT_TRUE(flash_holds(image));
        EXPECT_TRUE(logged("Encrypt OK"));
        EXPECT_EQ(loader().exits(), 1);
        expect_idle();
    }

    std::unique_ptr<sim::BootEntryProgram> program_;
};

TEST_F(SelfDefinedCommand, SendBringsTheRunningProgramIntoTheBootLoaderAndDownloads) {
    const std::vector<std::uint8_t> image = test_image(2500, 31);
    open_code_file(image);
    press("comSendUserCode");
    expect_command_then_download(image);
}

TEST_F(SelfDefinedCommand, TheWatcherSendsItForAChangedFile) {
    const QString path = open_code_file(test_image(2000, 32));
    // With both boxes ticked the command goes first; the download follows it.
    c("cekReloadFileWhileFileChange").set_value(1);
    c("cekReloadFileWhileFileChange1").set_value(1);
    f().timers.Timer12.fire();  // the baseline
    EXPECT_TRUE(program().arrivals().empty());

    const std::vector<std::uint8_t> changed = test_image(2000, 33);
    rewrite_code_file(path, changed, 5);
    f().timers.Timer12.fire();  // seen; taken once it stays so for a tick
    EXPECT_TRUE(program().arrivals().empty());
    f().timers.Timer12.fire();
    expect_command_then_download(changed);
}

TEST_F(SelfDefinedCommand, NothingGoesOutWithoutAFileOrAHexCommand) {
    press("comSendUserCode");
    EXPECT_EQ(h_.dialogs.messages(), QStringList{"Please open code file."});

    open_code_file(test_image(1000, 34));
    for (const char* text : {"", "  ", "GZ", "12 XY"}) {
        h_.dialogs.clear();
        c("txtUserCode").set_text(text);
        press("comSendUserCode");
        ASSERT_EQ(h_.dialogs.shown().size(), 1u) << text;
        EXPECT_EQ(h_.dialogs.shown()[0].text, user_command_refusal()) << text;
    }
    EXPECT_TRUE(program().arrivals().empty());
    EXPECT_EQ(chip().sync_bytes(), 0) << "no download either";
    expect_idle();
}

TEST_F(SelfDefinedCommand, APortThatWillNotOpenStopsBeforeTheDownload) {
    open_code_file(test_image(1000, 35));
    // A format the port refuses: a message, the port left closed.
    c("cobUserCodeBaud").set_list_index(-1);
    press("comSendUserCode");
    ASSERT_EQ(h_.dialogs.messages().size(), 1);
    EXPECT_TRUE(h_.dialogs.messages()[0].startsWith("Invalid port settings"));

    // A device that is not there: three beeps and the three lines.
    set_combo(c("cobUserCodeBaud"), "19200");
    const QString missing = files_.filePath("no-such-tty");
    h_.settings.put("Ports", QStringLiteral("COM%1").arg(kComm), missing);
    press("comSendUserCode");
    EXPECT_EQ(
        log_lines().mid(log_lines().size() - 3),
        (QStringList{
            "Open COM port failed!",
            "The COM port is opened by another Program or the COM port does not "
            "exist.",
            QStringLiteral("COM%1 (%2): No such file or directory").arg(kComm).arg(missing)}));
    EXPECT_EQ(platform::beep_count(), 3);
    EXPECT_TRUE(program().arrivals().empty());
    EXPECT_EQ(chip().sync_bytes(), 0);
    expect_idle();
}

// The serial port cannot send 1.5 stop bits: the format is refused with a
// message, and neither the command nor the download goes out.
TEST_F(SelfDefinedCommand, OneAndAHalfStopBitsAreRefused) {
    open_code_file(test_image(1000, 36));
    c("textMsg").set_text("earlier lines");
    set_combo(c("cobUserCodeStopBits"), "1.5");
    press("comSendUserCode");
    EXPECT_EQ(h_.dialogs.messages(),
              QStringList{"This serial port cannot send 1.5 stop bits. Please choose 1 or 2 "
                          "stop bits."});
    EXPECT_EQ(log(), "earlier lines");
    EXPECT_TRUE(program().arrivals().empty());
    EXPECT_EQ(chip().sync_bytes(), 0);
    EXPECT_EQ(platform::beep_count(), 0);
    expect_idle();
}

// Stop (the green lamp of Step 3) while the command goes out: it ends
// there, with no download after it.
TEST_F(SelfDefinedCommand, StopWhileTheCommandGoesOutEndsThere) {
    open_code_file(test_image(1000, 37));
    set_combo(c("cobUserCodeBaud"), "2400");
    c("txtUserCode").set_text("12 34 56 78 9A BC DE F0 12 34");
    testsupport::when(
        &f().window, [this] { return !program().arrivals().empty(); },
        [this] { c("imgOpen_sys").fire(platform::Event::Click); });
    // Should a download follow after all, it stops here, and the lines below tell.
    after(testsupport::kPeerWaitMs, [this] { c("imgOpen_sys").fire(platform::Event::Click); });

    press("comSendUserCode");

    EXPECT_EQ(log(), "\r\nOperation stopped. ");
    EXPECT_EQ(chip().sync_bytes(), 0) << "no download";
    EXPECT_EQ(platform::beep_count(), 1);
    expect_idle();
}

}  // namespace
}  // namespace vrq
