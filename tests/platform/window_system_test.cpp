// On a real X server (Xvfb, where it is installed): a click or a close the X
// server queued while the program stood still is taken before the program
// acts again, and only then does the program wait for the X server; a mark
// another client forges ends no wait for it; neither the first catch-up,
// nor a drawing, nor a tooltip in a job waits for a stopped X server; in a
// job, a middle-button paste reaches no box. Each test runs a copy of this
// program on the display of the suite's own Xvfb; without Xvfb they skip.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QToolTip>
#include <QWidget>
#include <atomic>
#include <chrono>
#include <csignal>
#include <functional>
#include <future>
#include <memory>
#include <thread>

#include "platform/key_hold.h"
#include "platform/repaint_pace.h"
#include "platform/wait.h"
#include "platform/window_system.h"
#include "support/x_server.h"

#if VRQ_HAVE_XCB
#include <signal.h>
#include <sys/types.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#endif

namespace {

using testsupport::kXStartMs;
using testsupport::XServer;
// How long the program stands still: longer than a tenth of a second and a
// few round trips to a local X server.
constexpr int kStandStillMs = 300;

#if VRQ_HAVE_XCB

// What the user does to `window` as another client of the display sends it
// (the user's pointer, or the window manager turning Alt+F4 into a request
// to close), and a round trip of that client: once it returns, the X server
// has queued it for the program.
enum class UserAct { Click, Close };

xcb_atom_t atom_named(xcb_connection_t* connection, const char* name) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name),
        nullptr);
    const xcb_atom_t atom = reply ? reply->atom : 0;
    std::free(reply);
    return atom;
}

// A click of the left button at (x, y).
void send_click(xcb_connection_t* user, xcb_window_t window, int x, int y) {
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(user)).data;
    for (const bool press : {true, false}) {
        xcb_button_press_event_t event;
        std::memset(&event, 0, sizeof event);
        event.response_type = press ? XCB_BUTTON_PRESS : XCB_BUTTON_RELEASE;
        event.detail = 1;
        event.time = XCB_CURRENT_TIME;
        event.root = screen->root;
        event.event = window;
        event.event_x = static_cast<int16_t>(x);
        event.event_y = static_cast<int16_t>(y);
        event.state = press ? 0 : XCB_BUTTON_MASK_1;
        event.same_screen = 1;
        xcb_send_event(user, 0, window,
                       press ? XCB_EVENT_MASK_BUTTON_PRESS : XCB_EVENT_MASK_BUTTON_RELEASE,
                       reinterpret_cast<const char*>(&event));
    }
}

// WM_DELETE_WINDOW, as a window manager sends it.
void send_close(xcb_connection_t* user, xcb_window_t window) {
    xcb_client_message_event_t event;
    std::memset(&event, 0, sizeof event);
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = atom_named(user, "WM_PROTOCOLS");
    event.data.data32[0] = atom_named(user, "WM_DELETE_WINDOW");
    event.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(user, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event));
}

void act_from_another_client(const char* display, xcb_window_t window, UserAct act) {
    xcb_connection_t* user = xcb_connect(display, nullptr);
    ASSERT_EQ(xcb_connection_has_error(user), 0);
    if (act == UserAct::Click) {
        send_click(user, window, 100, 50);
    } else {
        send_close(user, window);
    }
    std::free(xcb_get_input_focus_reply(user, xcb_get_input_focus(user), nullptr));
    xcb_disconnect(user);
}

// A window that counts the requests to close it and stays, as the
// program's does in a job (the request stops the job).
class ClosingWindow : public QWidget {
  public:
    int closes = 0;

  protected:
    void closeEvent(QCloseEvent* event) override {
        ++closes;
        event->ignore();
    }
};

// The copy's part: a Stop button clicked, and the window closed, while the
// whole program stands still (stopped by a signal, its reader of the X
// connection too); each is taken as soon as the program takes input again.
// The test on the other side clicks or closes, and lets the program go on.
void take_what_the_user_did_while_standing_still() {
    ASSERT_EQ(QGuiApplication::platformName(), "xcb");
    ClosingWindow window;
    window.resize(200, 100);
    auto* stop = new QPushButton("Stop", &window);
    stop->setGeometry(0, 0, 200, 100);
    int clicks = 0;
    QObject::connect(stop, &QPushButton::clicked, [&clicks] { ++clicks; });
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, kXStartMs));
    platform::take_input_due();
    std::printf("window %llu\n", static_cast<unsigned long long>(window.winId()));

    for (int i = 1; i <= 2; ++i) {
        for (const auto& [act, count] : {std::pair{"click", &clicks}, {"close", &window.closes}}) {
            std::printf("stand still, %s\n", act);
            std::fflush(stdout);
            std::raise(SIGSTOP);
            platform::take_input_due();
            ASSERT_EQ(*count, i) << "a " << act
                                 << " made while the program stood still was not taken";
        }
    }
}

// The copy's part: frames 10 ms apart, no input coming, with the window
// shown: hardly one waits for the X server; after a stall one waits for its
// mark, which comes back: after the next stall the frame waits again, where
// a mark that never came back would have left the X server taken for
// silent.
void wait_only_after_a_stall() {
    ASSERT_EQ(QGuiApplication::platformName(), "xcb");
    QWidget window;
    window.resize(200, 100);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, kXStartMs));
    platform::take_input_due();
    constexpr int kFrames = 50;
    int waited = 0;
    for (int frame = 0; frame < kFrames; ++frame) {
        platform::wait_ms(10);
        if (platform::catch_up_with_window_system()) ++waited;
    }
    EXPECT_LT(waited, kFrames / 5) << "frames waited for the X server with no input coming";

    for (const char* stall : {"first", "second"}) {
        QThread::msleep(kStandStillMs);
        EXPECT_TRUE(platform::catch_up_with_window_system())
            << "no wait after the " << stall << " stall";
    }
}

// The copy's part: another client of the display grabs the X server, so
// the program's own mark waits there, and meanwhile sends marks of its own
// to every window at the top, every 2 ms, of the marks' type and numbered as
// the program's may be.
// The program, which stood still, takes input: its wait ends only once the
// grab is over and its own mark is back.
void wait_through_forged_marks() {
    ASSERT_EQ(QGuiApplication::platformName(), "xcb");
    platform::take_input_due();

    enum Phase { Starting, Grabbed, Ungrabbing };
    std::atomic<int> phase{Starting};
    std::thread forger([&phase] {
        xcb_connection_t* other = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(other) != 0) {
            phase = Ungrabbing;
            return;
        }
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(other)).data->root;
        xcb_query_tree_reply_t* tree =
            xcb_query_tree_reply(other, xcb_query_tree(other, root), nullptr);
        xcb_grab_server(other);
        std::free(xcb_get_input_focus_reply(other, xcb_get_input_focus(other), nullptr));
        phase = Grabbed;
        const QDeadlineTimer grab(2 * kStandStillMs);
        for (quint32 number = 0; !grab.hasExpired(); ++number) {
            const xcb_window_t* windows = xcb_query_tree_children(tree);
            for (int i = 0; tree && i < xcb_query_tree_children_length(tree); ++i) {
                xcb_client_message_event_t event;
                std::memset(&event, 0, sizeof event);
                event.response_type = XCB_CLIENT_MESSAGE;
                event.format = 32;
                event.window = windows[i];
                event.type = XCB_ATOM_INTEGER;  // the marks' own type
                for (quint32& word : event.data.data32) word = number % 64;
                xcb_send_event(other, 0, windows[i], XCB_EVENT_MASK_NO_EVENT,
                               reinterpret_cast<const char*>(&event));
            }
            xcb_flush(other);
            QThread::msleep(2);
        }
        phase = Ungrabbing;
        xcb_ungrab_server(other);
        std::free(xcb_get_input_focus_reply(other, xcb_get_input_focus(other), nullptr));
        std::free(tree);
        xcb_disconnect(other);
    });
    const QDeadlineTimer deadline(kXStartMs);
    while (phase == Starting && !deadline.hasExpired()) QThread::msleep(1);
    QThread::msleep(kStandStillMs);
    platform::take_input_due();
    const int phase_at_return = phase;
    forger.join();
    EXPECT_EQ(phase_at_return, Ungrabbing) << "a forged mark ended the wait";
}

// The copy's part: with the X server stopped, the first catch-up with it
// (where the program sets up its marks) returns within its bound, a drawing
// of a few bytes goes out without waiting for the server, and in a job a
// tooltip asked for waits for no round trip to it either: the server is
// still stopped when each returns, nor does a widget shown in the job. The
// tooltip and the widget show once the server goes on. Another thread lets the server go on after a
// time only a broken program waits out.
void wait_for_no_stopped_server() {
    ASSERT_EQ(QGuiApplication::platformName(), "xcb");
    const qint64 server = XServer::pid();
    ASSERT_GT(server, 0);
    QWidget window;
    window.resize(200, 100);
    auto* count = new QLabel("0", &window);
    count->setGeometry(0, 0, 100, 30);
    count->setToolTip("Blocks programmed");
    auto* bar = new QLabel("bar", &window);
    bar->setGeometry(0, 40, 100, 30);
    bar->hide();
    bool job = false;
    platform::pace_repaints_while(&window, [&job] { return job; });
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, kXStartMs));
    window.repaint();
    // A round trip: the server has read all that went before.
    xcb_connection_t* connection =
        qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));

    ::kill(static_cast<pid_t>(server), SIGSTOP);
    const QDeadlineTimer deadline(kXStartMs);
    while (!testsupport::process_stopped(server) && !deadline.hasExpired()) QThread::msleep(1);
    std::promise<void> seen;
    std::thread go_on([server, until = seen.get_future()] {
        until.wait_for(std::chrono::seconds(20));
        ::kill(static_cast<pid_t>(server), SIGCONT);
    });
    platform::take_input_due();
    EXPECT_TRUE(testsupport::process_stopped(server)) << "the first catch-up waited for the server";
    count->setText("1");
    count->repaint();
    EXPECT_TRUE(testsupport::process_stopped(server)) << "the drawing waited for the server";
    job = true;
    QHelpEvent tip(QEvent::ToolTip, QPoint(10, 10), count->mapToGlobal(QPoint(10, 10)));
    QCoreApplication::sendEvent(count, &tip);
    EXPECT_TRUE(testsupport::process_stopped(server)) << "the tooltip waited for the server";
    EXPECT_FALSE(QToolTip::isVisible());
    platform::set_widget_visible(bar, true);
    EXPECT_TRUE(testsupport::process_stopped(server)) << "showing a widget waited for the server";
    EXPECT_TRUE(bar->isHidden()) << "shown before the server answered";
    seen.set_value();
    go_on.join();
    EXPECT_TRUE(platform::wait_until([] { return QToolTip::isVisible(); }, kXStartMs))
        << "no tooltip once the server went on";
    EXPECT_TRUE(platform::wait_until([bar] { return !bar->isHidden(); }, kXStartMs))
        << "the widget not shown once the server went on";
    QToolTip::hideText();
}

// The copy's part: in a job, a middle-button click into a text box pastes
// nothing into it; outside one it pastes the X selection.
void paste_into_no_box_in_a_job() {
    ASSERT_EQ(QGuiApplication::platformName(), "xcb");
    QWidget window;
    window.resize(300, 200);
    auto* line = new QLineEdit(&window);
    line->setGeometry(0, 0, 300, 30);
    auto* text = new QPlainTextEdit(&window);
    text->setGeometry(0, 40, 300, 160);
    bool job = false;
    platform::hold_keys_while(&window, [&job] { return job; });
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, kXStartMs));
    QGuiApplication::clipboard()->setText(QStringLiteral("42"), QClipboard::Selection);

    const struct {
        const char* name;
        QWidget* under_the_mouse;
        std::function<QString()> text;
        std::function<void()> empty;
    } boxes[] = {{"line", line, [line] { return line->text(); }, [line] { line->clear(); }},
                 {"text", text->viewport(), [text] { return text->toPlainText(); },
                  [text] { text->clear(); }}};
    for (const bool in_a_job : {true, false}) {
        job = in_a_job;
        for (const auto& box : boxes) {
            box.empty();
            QTest::mouseClick(box.under_the_mouse, Qt::MiddleButton);
            EXPECT_EQ(box.text().toStdString(), in_a_job ? "" : "42")
                << box.name << (in_a_job ? " in a job" : " outside a job");
        }
    }
}

#endif

}  // namespace

#if VRQ_HAVE_XCB

// The suite's X server, started once.
class WindowSystemOnX : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { XServer::start(); }
    static void TearDownTestSuite() { XServer::stop(); }
};

TEST_F(WindowSystemOnX, TakeInputDueTakesAClickOrACloseMadeWhileTheProgramStoodStill) {
    if (XServer::in_copy()) return take_what_the_user_did_while_standing_still();
    if (!XServer::running()) GTEST_SKIP() << "no Xvfb";
    xcb_window_t window = 0;
    XServer::run_copy([&window](QProcess& copy, const QByteArray& line) {
        if (line.startsWith("window ")) window = line.mid(7).toUInt();
        if (!line.startsWith("stand still, ")) return;
        const QDeadlineTimer deadline(kXStartMs);
        while (!testsupport::process_stopped(copy.processId()) && !deadline.hasExpired())
            QThread::msleep(1);
        act_from_another_client(XServer::display().constData(), window,
                                line.endsWith("click") ? UserAct::Click : UserAct::Close);
        QThread::msleep(kStandStillMs);
        ::kill(static_cast<pid_t>(copy.processId()), SIGCONT);
    });
}

TEST_F(WindowSystemOnX, AFrameWaitsForTheXServerOnlyAfterAStall) {
    if (XServer::in_copy()) return wait_only_after_a_stall();
    if (!XServer::running()) GTEST_SKIP() << "no Xvfb";
    XServer::run_copy();
}

TEST_F(WindowSystemOnX, AForgedMarkEndsNoWait) {
    if (XServer::in_copy()) return wait_through_forged_marks();
    if (!XServer::running()) GTEST_SKIP() << "no Xvfb";
    XServer::run_copy();
}

TEST_F(WindowSystemOnX, NeitherTheFirstCatchUpNorADrawingNorATooltipWaitsForAStoppedServer) {
    if (XServer::in_copy()) return wait_for_no_stopped_server();
    if (!XServer::running()) GTEST_SKIP() << "no Xvfb";
    XServer::run_copy();
}

TEST_F(WindowSystemOnX, AMiddleButtonPastesIntoNoBoxInAJob) {
    if (XServer::in_copy()) return paste_into_no_box_in_a_job();
    if (!XServer::running()) GTEST_SKIP() << "no Xvfb";
    XServer::run_copy();
}

#else

TEST(WindowSystemOnX, SkippedWithoutXcb) {
    GTEST_SKIP() << "built without xcb";
}

#endif
