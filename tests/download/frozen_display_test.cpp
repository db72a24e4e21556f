// A download with the window on an X server that stops answering for five
// seconds (Xvfb stopped by a signal), with the pointer over the window as
// the user left it on the button: once the chip has been erased (before the
// progress bar shows again) or once it has the first block, the job goes on
// at its pace, and the window shows its end once the server answers again. The
// test runs a copy of this program on the display of the suite's own Xvfb
// and stops the server as the copy says; without Xvfb it skips.
#include <signal.h>

#include <QCursor>
#include <QEvent>
#include <QImage>
#include <QThread>
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <ostream>
#include <string>

#include "download_fixture.h"
#include "shell/layout.h"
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

// Whether the toolkit has had the pointer moving over, or entering, a
// widget of `window`: it then knows the pointer is there, and showing or
// hiding a widget of the window asks the server where the pointer is now.
class PointerSeen : public QObject {
  public:
    explicit PointerSeen(QWidget& window) : window_(window) {
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~PointerSeen() override { QCoreApplication::instance()->removeEventFilter(this); }
    PointerSeen(const PointerSeen&) = delete;
    PointerSeen& operator=(const PointerSeen&) = delete;
    bool seen() const { return seen_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if ((event->type() == QEvent::Enter || event->type() == QEvent::MouseMove) &&
            watched->isWidgetType() && static_cast<QWidget*>(watched)->window() == &window_) {
            seen_ = true;
        }
        return false;
    }

  private:
    QWidget& window_;
    bool seen_ = false;
};

// The frame the server stops at: the erase (the progress bar not shown yet)
// or the first block.
enum class StopAt { Erase, FirstBlock };

const char* stop_name(StopAt stop_at) {
    return stop_at == StopAt::Erase ? "AfterTheErase" : "AfterTheFirstBlock";
}

void PrintTo(StopAt stop_at, std::ostream* out) {
    *out << stop_name(stop_at);
}

// Whether the X server shows `window` as it is now: it has read every
// drawing of it so far.
bool shown_as_it_is(QWidget& window) {
    return shown_on_the_server(window) ==
           window.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

class FrozenDisplayTest : public DownloadTest, public ::testing::WithParamInterface<StopAt> {
  protected:
    static void SetUpTestSuite() { XServer::start(); }
    static void TearDownTestSuite() { XServer::stop(); }

    void download_while_the_server_stops();
};

// The copy's part: a code and an EEPROM file, 320 blocks.
void FrozenDisplayTest::download_while_the_server_stops() {
    ASSERT_EQ(QGuiApplication::platformName(), "xcb");
    const qint64 server = XServer::pid();
    ASSERT_GT(server, 0);
    use_chip(kSeries7);
    const auto code = test_image(8 * 1024, 1);
    const auto data = test_image(32 * 1024, 2);
    open_code_file(code);
    open_data_file(data);
    // Each block answered 30 ms late until the server has stopped and gone
    // on again, so the job outlasts the stop on any machine.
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
    // The frame the server stops at is answered only once the server shows
    // the window as it is (a drawing larger than the connection holds,
    // caught half read, would still wait: repaint_pace.h) and has then been
    // seen stopped twice, the event loop run in between: the window has
    // taken all the server answered before it stopped, and the job goes on
    // into a silent server.
    const std::uint8_t stop_command = GetParam() == StopAt::Erase ? 0x84 : 0x00;
    std::vector<qint64> times;  // as the erase and each block are answered
    bool stop_told = false;
    const auto erase = chip().handler(0x84);
    for (const std::uint8_t command : {std::uint8_t{0x84}, std::uint8_t{0x00}}) {
        const sim::BootLoaderSim::Handler answer_of = chip().handler(command);
        chip().set_handler(command, [&, command, answer_of](sim::BootLoaderSim& sim,
                                                            const sim::ReceivedFrame& frame) {
            std::optional<sim::Reply> reply = answer_of(sim, frame);
            if (!reply || command != stop_command || stop_told) {
                if (reply) times.push_back(platform::tick_ms());
                return reply;
            }
            stop_told = true;
            const auto answer = [&sim, &times, server, command, reply] {
                EXPECT_TRUE(testsupport::process_stopped(server)) << "the server was not stopped";
                times.push_back(platform::tick_ms());
                sim.send_reply(command, reply->code, reply->data);
            };
            testsupport::when(
                &f().window, [this] { return shown_as_it_is(f().window); },
                [this, server, answer] {
                    EXPECT_TRUE(shown_as_it_is(f().window)) << "the window was never drawn";
                    std::printf("stop the server\n");
                    std::fflush(stdout);
                    auto seen_stopped = std::make_shared<int>(0);
                    testsupport::when(
                        &f().window,
                        [server, seen_stopped] {
                            if (testsupport::process_stopped(server)) ++*seen_stopped;
                            return *seen_stopped >= 2;
                        },
                        answer);
                });
            return std::optional<sim::Reply>();
        });
    }
    // As the chip before left it: the progress bar hidden, shown again as
    // this one is programmed.
    set_progress_mode(f(), "HIDE");
    testsupport::show_painted(f());
    QWidget* button = c("comDownload", 0).widget();
    const PointerSeen pointer(f().window);
    QCursor::setPos(button->mapToGlobal(button->rect().center()));
    ASSERT_TRUE(
        testsupport::pump_until([&pointer] { return pointer.seen(); }, testsupport::kPeerWaitMs))
        << "the pointer never came over the window";

    within_deadline([this] { press("comDownload", 0); });
    chip().set_handler(0x84, erase);
    chip().set_handler(0x00, block);
    EXPECT_TRUE(flash_holds(code));
    EXPECT_TRUE(flash_holds(data, 0x2000));
    EXPECT_TRUE(going_again) << "the job ended before the X server went on";
    qint64 longest = 0;
    for (std::size_t i = 1; i < times.size(); ++i)
        longest = std::max(longest, times[i] - times[i - 1]);
    // One bound of a second for the first frame that finds the server
    // silent, and as much again for a loaded machine.
    EXPECT_LT(longest, 2000) << "between two of " << times.size()
                             << " frames (the erase's answer, then each block)";

    // Drawn once the server answered: the window as it is now.
    EXPECT_TRUE(testsupport::pump_until([this] { return shown_as_it_is(f().window); },
                                        testsupport::kPeerWaitMs))
        << "the X server does not show the window as the job left it";
}

TEST_P(FrozenDisplayTest, ADownloadGoesOnWhileTheXServerStopsAndItsEndIsShownAfter) {
    if (XServer::in_copy()) return download_while_the_server_stops();
    if (!XServer::running()) GTEST_SKIP() << "no Xvfb";
    XServer::run_copy([](QProcess&, const QByteArray& line) {
        if (line != "stop the server") return;
        ::kill(static_cast<pid_t>(XServer::pid()), SIGSTOP);
        QThread::msleep(kFrozenMs);
        ::kill(static_cast<pid_t>(XServer::pid()), SIGCONT);
    });
}

INSTANTIATE_TEST_SUITE_P(StoppedServer, FrozenDisplayTest,
                         ::testing::Values(StopAt::Erase, StopAt::FirstBlock),
                         [](const ::testing::TestParamInfo<StopAt>& info) {
                             return std::string(stop_name(info.param));
                         });

#else

TEST(FrozenDisplayTest, SkippedWithoutXcb) {
    GTEST_SKIP() << "built without xcb";
}

#endif

}  // namespace
}  // namespace vrq
