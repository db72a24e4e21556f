// The round trip to a real X server (Xvfb, where it is installed): a click
// the X server made before the program takes its input is taken then, and
// the program's mark comes back. The test runs a copy of this program on
// the X display of its own Xvfb; without Xvfb it is skipped.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>
#include <QWidget>

#include "platform/wait.h"
#include "platform/window_system.h"

#if VRQ_HAVE_XCB
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#endif

namespace {

constexpr const char* kOnXVariable = "VRQ_TEST_ON_X";
// Far beyond what starting an X server or a copy of this program takes on a
// loaded machine; only a hang waits it out.
constexpr int kStartMs = 60000;

}  // namespace

#if VRQ_HAVE_XCB

// Defined by AddressSanitizer's run-time, which only the sanitized test
// program links: this code is built once for both programs.
extern "C" void __asan_init() __attribute__((weak));

namespace {

bool under_address_sanitizer() {
    return __asan_init != nullptr;
}

// A click of the left button on `window` at (x, y), as another client of
// the display sends it (the user's pointer, for the program), and a round
// trip of that client: once it returns, the X server has queued the click
// for the program.
void click_from_another_client(xcb_window_t window, int x, int y) {
    xcb_connection_t* user = xcb_connect(nullptr, nullptr);
    ASSERT_EQ(xcb_connection_has_error(user), 0);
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
    std::free(xcb_get_input_focus_reply(user, xcb_get_input_focus(user), nullptr));
    xcb_disconnect(user);
}

// The test itself, in the copy on the X display.
void take_a_click_the_x_server_holds() {
    ASSERT_EQ(QGuiApplication::platformName(), "xcb");
    QWidget window;
    window.resize(200, 100);
    auto* stop = new QPushButton("Stop", &window);
    stop->setGeometry(0, 0, 200, 100);
    int clicks = 0;
    QObject::connect(stop, &QPushButton::clicked, [&clicks] { ++clicks; });
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, kStartMs));

    EXPECT_TRUE(platform::ask_window_system(kStartMs)) << "the mark did not come back";

    // Several times over: the toolkit's reader may have passed a click on
    // by itself, but it must not matter whether it has.
    for (int i = 1; i <= 20; ++i) {
        click_from_another_client(static_cast<xcb_window_t>(window.winId()), 100, 50);
        platform::take_input_due();
        ASSERT_EQ(clicks, i) << "the click the X server held was not taken";
    }
}

}  // namespace

#endif

TEST(WindowSystemOnX, TakeInputDueTakesAClickTheXServerHolds) {
#if !VRQ_HAVE_XCB
    GTEST_SKIP() << "built without xcb";
#else
    if (qEnvironmentVariableIsSet(kOnXVariable)) {
        take_a_click_the_x_server_holds();
        return;
    }
    const QString xvfb = QStandardPaths::findExecutable("Xvfb");
    if (xvfb.isEmpty()) GTEST_SKIP() << "no Xvfb";

    // Its display's number comes on its standard output.
    QProcess server;
    server.start(xvfb, {"-displayfd", "1", "-screen", "0", "640x480x24", "-nolisten", "tcp"});
    ASSERT_TRUE(server.waitForStarted(kStartMs));
    const QDeadlineTimer deadline(kStartMs);
    QByteArray number;
    while (!number.endsWith('\n') && !deadline.hasExpired() &&
           server.state() == QProcess::Running) {
        server.waitForReadyRead(100);
        number += server.readAllStandardOutput();
    }
    ASSERT_TRUE(number.endsWith('\n')) << server.readAllStandardError().toStdString();

    QProcess copy;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "xcb");
    environment.insert("DISPLAY", ":" + QString::fromLatin1(number.trimmed()));
    environment.insert(kOnXVariable, "1");
    // Under the sanitizers: the libraries Qt loads on a display copy a
    // keymap name with strndup from a buffer that ends at the name
    // (libxkbcommon-x11), which the strict string check reports, and leave
    // a block behind at exit (libdbus). Both are theirs; the rest is
    // checked as usual, with the options this program was given, if any.
    if (under_address_sanitizer()) {
        QString options = environment.value("ASAN_OPTIONS");
        if (!options.isEmpty()) options += ':';
        environment.insert("ASAN_OPTIONS", options + "strict_string_checks=0:detect_leaks=0");
    }
    copy.setProcessEnvironment(environment);
    copy.setProcessChannelMode(QProcess::MergedChannels);
    copy.start(QCoreApplication::applicationFilePath(),
               {"--gtest_filter=WindowSystemOnX.TakeInputDueTakesAClickTheXServerHolds"});
    const bool finished = copy.waitForFinished(kStartMs);
    const QByteArray output = copy.readAll();
    if (!finished) copy.kill();
    server.terminate();
    server.waitForFinished(kStartMs);
    ASSERT_TRUE(finished) << output.toStdString();
    EXPECT_EQ(copy.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
#endif
}
