// A download with the window on an X server that stops answering for five
// seconds (Xvfb stopped by a signal) once the chip has the first block: the
// job goes on at its pace, and the window shows its end once the server
// answers again. The test runs a copy of this program on the display of the
// suite's own Xvfb and stops the server as the copy says; without Xvfb it
// skips.
#include <signal.h>

#include <QImage>
#include <QThread>
#include <algorithm>
#include <cstdlib>

#include "download_fixture.h"
#include "support/x_server.h"

#if VRQ_HAVE_XCB
#include <xcb/xcb.h>
#endif

namespace vrq {
namespace {

using testsupport::XServer;

#if VRQ_HAVE_XCB

constexpr int kFrozenMs = 5000;

// What the X server shows of `window` now, asked on a connection of its own.
QImage shown_on_the_server(QWidget& window) {
    xcb_connection_t* other = xcb_connect(nullptr, nullptr);
    QImage shown;
    if (xcb_connection_has_error(other) == 0) {
        const QSize size = window.size();
        xcb_get_image_reply_t* image = xcb_get_image_reply(
            other,
            xcb_get_image(
                other, XCB_IMAGE_FORMAT_Z_PIXMAP, static_cast<xcb_drawable_t>(window.winId()), 0, 0,
                static_cast<uint16_t>(size.width()), static_cast<uint16_t>(size.height()), ~0u),
            nullptr);
        if (image && image->depth == 24 &&
            xcb_get_image_data_length(image) == size.width() * size.height() * 4) {
            shown =
                QImage(xcb_get_image_data(image), size.width(), size.height(), QImage::Format_RGB32)
                    .copy();
        }
        std::free(image);
    }
    xcb_disconnect(other);
    return shown;
}

class FrozenDisplayTest : public DownloadTest {
  protected:
    static void SetUpTestSuite() { XServer::start(); }
    static void TearDownTestSuite() { XServer::stop(); }

    void download_while_the_server_stops();
};

// The copy's part: a code and an EEPROM file, 320 blocks, each answered
// 30 ms late until the server has stopped and gone on again (so the job
// outlasts the stop on any machine), then at once.
void FrozenDisplayTest::download_while_the_server_stops() {
    ASSERT_EQ(QGuiApplication::platformName(), "xcb");
    const qint64 server = XServer::pid();
    ASSERT_GT(server, 0);
    use_chip(kSeries7);
    const auto code = test_image(8 * 1024, 1);
    const auto data = test_image(32 * 1024, 2);
    open_code_file(code);
    open_data_file(data);
    bool stopped = false;
    bool going_again = false;
    const auto block = chip().handler(0x00);
    chip().set_handler(0x00, [&, block](sim::BootLoaderSim& sim, const sim::ReceivedFrame& frame) {
        std::optional<sim::Reply> reply = block(sim, frame);
        if (testsupport::process_stopped(server)) {
            stopped = true;
        } else if (stopped) {
            going_again = true;
        }
        if (reply && !going_again) reply->delay_ms = 30;
        return reply;
    });
    std::vector<qint64> times;
    loader().on_block = [&times](const sim::DownloadCommands::BlockRequest&) {
        times.push_back(platform::tick_ms());
        if (times.size() > 1) return;
        std::printf("stop the server\n");
        std::fflush(stdout);
    };
    testsupport::show_painted(f());

    within_deadline([this] { press("comDownload", 0); });
    chip().set_handler(0x00, block);
    loader().on_block = nullptr;
    EXPECT_TRUE(flash_holds(code));
    EXPECT_TRUE(flash_holds(data, 0x2000));
    EXPECT_TRUE(going_again) << "the job ended before the X server went on";
    qint64 longest = 0;
    for (std::size_t i = 1; i < times.size(); ++i)
        longest = std::max(longest, times[i] - times[i - 1]);
    // One bound of a second for the first frame that finds the server
    // silent, and as much again for a loaded machine.
    EXPECT_LT(longest, 2000) << "between two of " << times.size() << " blocks";

    // Drawn once the server answered: the window as it is now.
    EXPECT_TRUE(testsupport::pump_until(
        [this] {
            return shown_on_the_server(f().window) ==
                   f().window.grab().toImage().convertToFormat(QImage::Format_RGB32);
        },
        testsupport::kPeerWaitMs))
        << "the X server does not show the window as the job left it";
}

TEST_F(FrozenDisplayTest, ADownloadGoesOnWhileTheXServerStopsAndItsEndIsShownAfter) {
    if (XServer::in_copy()) return download_while_the_server_stops();
    if (!XServer::running()) GTEST_SKIP() << "no Xvfb";
    XServer::run_copy([](QProcess&, const QByteArray& line) {
        if (line != "stop the server") return;
        ::kill(static_cast<pid_t>(XServer::pid()), SIGSTOP);
        QThread::msleep(kFrozenMs);
        ::kill(static_cast<pid_t>(XServer::pid()), SIGCONT);
    });
}

#else

TEST(FrozenDisplayTest, SkippedWithoutXcb) {
    GTEST_SKIP() << "built without xcb";
}

#endif

}  // namespace
}  // namespace vrq
