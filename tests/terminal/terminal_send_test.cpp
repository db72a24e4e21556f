// The COM Tool's sending side against a device on a pseudo-terminal: the
// exact bytes on the wire, the send counter, the automatic sends and their
// intervals, typed keys.
#include <QCoreApplication>
#include <QKeyEvent>
#include <QTemporaryDir>

#include "link/bytes.h"
#include "platform/settings_store.h"
#include "shell/lifecycle.h"
#include "sim/hex_text.h"
#include "support/qt_printers.h"
#include "support/user_input.h"
#include "terminal/terminal_send.h"
#include "terminal_fixture.h"

namespace vrq {
namespace {

QByteArray bytes_of(const char* hex) {
    return to_qbytes(sim::from_hex(hex));
}

TEST(HexSendText, ItemsAreCutTwoCharactersAtATimeFromTheLeft) {
    struct Case {
        const char* text;
        HexSendText::Status status;
        const char* bytes;
    };
    const Case cases[] = {
        {"12 34", HexSendText::Ok, "12 34"},    {"1234", HexSendText::Ok, "12 34"},
        {"1 2 3", HexSendText::Ok, "01 02 03"}, {"123", HexSendText::Ok, "12 03"},
        {"a b", HexSendText::Ok, "0A 0B"},      {"  0f  ", HexSendText::Ok, "0F"},
        {"", HexSendText::Empty, ""},           {"    ", HexSendText::Empty, ""},
        {"12 3G", HexSendText::Bad, ""},        {"12\r\n34", HexSendText::Bad, ""},
        {"12\t34", HexSendText::Bad, ""},       {"12,34", HexSendText::Bad, ""},
    };
    for (const Case& c : cases) {
        const HexSendText parsed = parse_hex_send_text(QString::fromLatin1(c.text));
        EXPECT_EQ(parsed.status, c.status) << c.text;
        EXPECT_EQ(parsed.bytes, sim::from_hex(c.bytes)) << c.text;
    }
}

TEST(HexSendText, TheTextIsCheckedAsTyped) {
    // Upper case, the ligature "ﬀ" and the sharp s would pass as hex digits.
    for (const QString& text : {QString(QChar(0xFB00)), QString("12 ") + QChar(0xFB00),
                                QString(QChar(0xFF21)), QString::fromUtf8("\xC3\x9F")}) {
        EXPECT_EQ(parse_hex_send_text(text).status, HexSendText::Bad) << text.toStdString();
    }
    EXPECT_EQ(parse_hex_send_text("aB cD").bytes, sim::from_hex("AB CD"));
}

TEST(HexSendText, NoMoreItemsThanTheBufferHolds) {
    // 4097 items fit; one more is refused whole, however it is spaced.
    const QString full = QString("AB ").repeated(4097);
    EXPECT_EQ(parse_hex_send_text(full).status, HexSendText::Ok);
    EXPECT_EQ(parse_hex_send_text(full).bytes.size(), 4097u);
    EXPECT_EQ(parse_hex_send_text(QString("AB").repeated(4097)).bytes.size(), 4097u);
    for (const QString& over : {full + "CD", full + "C", QString("AB").repeated(4098)}) {
        const HexSendText parsed = parse_hex_send_text(over);
        EXPECT_EQ(parsed.status, HexSendText::TooLong);
        EXPECT_TRUE(parsed.bytes.empty());
    }
}

// A text that counts how often the reader looks at its characters.
struct CountedText {
    QStringView text;
    mutable qint64 looks = 0;
    qsizetype size() const { return text.size(); }
    QChar at(qsizetype i) const {
        ++looks;
        return text.at(i);
    }
};

TEST(HexSendText, ALongTextIsReadInOnePass) {
    // 512 items with 2000 blanks after each, a million characters. Read in
    // one pass, each character is looked at a few times; cut item by item
    // with the rest copied or trimmed again after each cut, the rest is
    // looked at again for every item: hundreds of looks a character (and
    // seconds for a few million). The time itself is bench_hex_send's.
    const QString text = QString("AB" + QString(2000, ' ')).repeated(512);
    CountedText counted{text};
    const HexSendText parsed = read_hex_send_text(counted);
    EXPECT_EQ(parsed.status, HexSendText::Ok);
    EXPECT_EQ(parsed.bytes, Bytes(512, 0xAB));
    EXPECT_LE(counted.looks, 4 * text.size())
        << counted.looks << " looks at " << text.size() << " characters";
}

TEST_F(TerminalTest, SendsPutTheExactBytesOnTheWireAndCountThem) {
    // The sample text of a first start goes out as it stands, in the send
    // mode the page starts in.
    press("comDebugSend");
    EXPECT_EQ(receive_on_device(7), QByteArray("Hello\r\n"));
    EXPECT_TRUE(h_.dialogs.messages().isEmpty());
    press("comOpenCOM", 0);
    press("comClearCount");
    device().clear_received();

    // The port opens with the first send.
    c("texSend").set_text("12 34");
    press("comDebugSend");
    EXPECT_EQ(c("comOpenCOM", 0).caption(), "Close COM");
    EXPECT_EQ(receive_on_device(2), bytes_of("12 34"));
    EXPECT_EQ(c("labSendCount").caption(), "Send counter:2");

    c("optHexSend", 0).set_value(-1);
    device().clear_received();
    c("texSend").set_text("AB\r\n");
    press("comDebugSend");
    EXPECT_EQ(receive_on_device(4), QByteArray("AB\r\n"));
    EXPECT_EQ(c("labSendCount").caption(), "Send counter:6");

    // A character of two bytes counts as the two bytes that went out.
    device().clear_received();
    c("texSend").set_text(QString::fromUtf8("\xC3\xA9"));
    press("comDebugSend");
    EXPECT_EQ(receive_on_device(2), QByteArray("\xC3\xA9"));
    EXPECT_EQ(c("labSendCount").caption(), "Send counter:8");

    // An empty text writes nothing and shows the count again.
    c("texSend").set_text("");
    press("comDebugSend");
    EXPECT_EQ(received_before_a_marker(), QByteArray("\xC3\xA9"));
    EXPECT_EQ(c("labSendCount").caption(), "Send counter:8");
}

TEST_F(TerminalTest, RefusedHexTextSendsNothingAndEndsBothAutomaticSends) {
    open_terminal();
    c("texSpreadSend", 0).set_text("01");
    press("comAutoSend");
    press("comSpreadAutoSend");
    ASSERT_EQ(c("comAutoSend").caption(), "Stop Repeat");
    ASSERT_EQ(c("comSpreadAutoSend").caption(), "Stop Round");

    for (const QString& text :
         {QString("12 3G"), QString("AB ").repeated(4098), QString(QChar(0xFB00))}) {
        h_.dialogs.clear();
        c("texSend").set_text(text);
        press("comDebugSend");
        EXPECT_EQ(h_.dialogs.messages(), QStringList{kHexFormatMessage});
        EXPECT_EQ(c("comAutoSend").caption(), "Repeat Send");
        EXPECT_EQ(c("comSpreadAutoSend").caption(), "Round Send");
        EXPECT_FALSE(f().timers.TimerDebugAutoSend.enabled());
        EXPECT_FALSE(f().timers.TimerSpreadAutoSend.enabled());
    }
    EXPECT_EQ(c("comOpenCOM", 0).caption(), "Close COM") << "the port stays open";
    EXPECT_TRUE(received_before_a_marker().isEmpty());
    EXPECT_EQ(f().link.terminal_ring.sent_count, 0);
}

TEST_F(TerminalTest, NothingIsCountedThatWasNotWritten) {
    h_.settings.put("Ports", "COM9", "/nonexistent/tty");
    c("com_Debug_COM").set_list_index(8);
    c("texSend").set_text("12 34");
    press("comDebugSend");
    ASSERT_EQ(h_.dialogs.messages().size(), 1) << "the port's own reason, once";
    EXPECT_EQ(f().link.terminal_ring.sent_count, 0);
    EXPECT_EQ(c("comOpenCOM", 0).caption(), "Open COM");
    EXPECT_FALSE(f().link.debug_receive_mode);
}

TEST_F(TerminalTest, RepeatSendSendsWhatTheBoxHoldsAtEachTick) {
    open_terminal();
    c("texSend").set_text("AA");
    c("texSendCycle").set_text("250");
    press("comAutoSend");
    EXPECT_EQ(c("comAutoSend").caption(), "Stop Repeat");
    EXPECT_TRUE(f().timers.TimerDebugAutoSend.enabled());
    EXPECT_EQ(f().timers.TimerDebugAutoSend.interval(), 250);
    EXPECT_TRUE(device().received().isEmpty()) << "the first send comes one interval later";

    f().timers.TimerDebugAutoSend.fire();
    c("texSend").set_text("BB CC");
    f().timers.TimerDebugAutoSend.fire();
    EXPECT_EQ(receive_on_device(3), bytes_of("AA BB CC"));
    EXPECT_EQ(c("labSendCount").caption(), "Send counter:3");

    press("comAutoSend");
    EXPECT_EQ(c("comAutoSend").caption(), "Repeat Send");
    EXPECT_FALSE(f().timers.TimerDebugAutoSend.enabled());
}

// Stop Repeat or Stop Round clicked while the program stalled, the click
// still with the window system when the overdue tick runs: the tick takes
// it first and sends nothing.
TEST_F(TerminalTest, AnAutomaticSendStoppedInAStallSendsNothingMore) {
    const struct {
        const char* button;
        platform::Timer& timer;
        const char* idle;
    } sends[] = {{"comAutoSend", f().timers.TimerDebugAutoSend, "Repeat Send"},
                 {"comSpreadAutoSend", f().timers.TimerSpreadAutoSend, "Round Send"}};
    open_terminal();
    f().window.show();
    c("texSend").set_text("AA");
    c("texSpreadSend", 0).set_text("BB");
    for (const auto& send : sends) {
        press(send.button);
        ASSERT_TRUE(send.timer.enabled()) << send.button;
        testsupport::WindowSystemStandIn window_system;
        window_system.click(c(send.button).widget());
        send.timer.fire();
        EXPECT_EQ(window_system.asked_for(), 1) << send.button;
        EXPECT_EQ(c(send.button).caption(), send.idle) << send.button;
        EXPECT_FALSE(send.timer.enabled()) << send.button;
    }
    const QByteArray sent = received_before_a_marker();
    EXPECT_TRUE(sent.isEmpty()) << sent.toHex().toStdString();
    EXPECT_EQ(f().link.terminal_ring.sent_count, 0);
}

TEST_F(TerminalTest, IntervalBoxAndRunningSendAlwaysAgree) {
    constexpr int kTooSmall = 0, kTooLarge = -1;
    const struct {
        const char* box;
        int interval;  // or why it is refused
    } cases[] = {{"0", kTooSmall},
                 {"", kTooSmall},
                 {"abc", kTooSmall},
                 {"0.5", kTooSmall},
                 {"65536", kTooLarge},
                 {"65 536", kTooLarge},
                 {"1000ms", 1000},
                 {"1 000", 1000},
                 {" 2 50 ", 250},
                 {"65535", 65535},
                 // Every white-space character is a blank, as in the chip count.
                 {"1\t000", 1000},
                 {"1\u00A0000", 1000},  // a no-break space, then 000
                 {"1\u3000000", 1000},  // an ideographic space, then 000
                 {"\t2\r\n50", 250},
                 {"\t0", kTooSmall},
                 {"1,000", 1}};
    const struct {
        const char* box;
        const char* button;
        platform::Timer& timer;
        const char* idle;
        const char* running;
        const char* too_small;
    } sends[] = {{"texSendCycle", "comAutoSend", f().timers.TimerDebugAutoSend, "Repeat Send",
                  "Stop Repeat", "The interval is too small."},
                 {"texSpreadSendCycle", "comSpreadAutoSend", f().timers.TimerSpreadAutoSend,
                  "Round Send", "Stop Round", "The interval too short"}};
    c("texSpreadSend", 0).set_text("01");
    for (const auto& send : sends) {
        for (const auto& k : cases) {
            h_.dialogs.clear();
            c(send.box).set_text(k.box);
            press(send.button);
            if (k.interval <= 0) {
                const QString message = k.interval == kTooSmall
                                            ? send.too_small
                                            : "The interval is too large, at most 65535 mS.";
                EXPECT_EQ(h_.dialogs.messages(), QStringList{message}) << send.box << k.box;
                EXPECT_EQ(c(send.button).caption(), send.idle) << send.box << k.box;
                EXPECT_FALSE(send.timer.enabled()) << send.box << k.box;
            } else {
                EXPECT_TRUE(h_.dialogs.messages().isEmpty()) << send.box << k.box;
                EXPECT_EQ(c(send.button).caption(), send.running) << send.box << k.box;
                EXPECT_TRUE(send.timer.enabled()) << send.box << k.box;
                EXPECT_EQ(send.timer.interval(), k.interval) << send.box << k.box;
                press(send.button);
            }
        }
    }

    // While it runs: a new interval applies at once; one the timer cannot
    // take ends the send, caption and timer together.
    c("texSendCycle").set_text("1000");
    press("comAutoSend");
    c("texSendCycle").set_text("500");
    EXPECT_EQ(f().timers.TimerDebugAutoSend.interval(), 500);
    EXPECT_TRUE(f().timers.TimerDebugAutoSend.enabled());
    c("texSendCycle").set_text("");
    EXPECT_EQ(c("comAutoSend").caption(), "Repeat Send");
    EXPECT_FALSE(f().timers.TimerDebugAutoSend.enabled());

    c("texSendCycle").set_text("1 500");
    EXPECT_EQ(f().timers.TimerDebugAutoSend.interval(), 1500) << "so does one with a blank in it";
    c("texSendCycle").set_text("2\t500");
    EXPECT_EQ(f().timers.TimerDebugAutoSend.interval(), 2500) << "and one with a tab";
}

TEST_F(TerminalTest, RoundSendWalksThroughTheFilledPresets) {
    open_terminal();
    for (const auto& [index, text] : {std::pair{0, "01"}, {3, "04"}, {5, "06"}, {7, "08"}}) {
        c("texSpreadSend", index).set_text(text);
        c("cheSpreadHex", index).set_value(1);
    }
    c("texSpreadSend", 5).set_text("   ");  // blank until pressed by hand
    press("comSpreadAutoSend");
    ASSERT_EQ(c("comSpreadAutoSend").caption(), "Stop Round");
    for (int tick = 0; tick < 4; ++tick) f().timers.TimerSpreadAutoSend.fire();
    EXPECT_EQ(receive_on_device(4), bytes_of("01 04 08 01"));

    // A preset pressed by hand moves the round on past it.
    c("texSpreadSend", 5).set_text("06");
    press("comSpreadSendCom", 5);
    f().timers.TimerSpreadAutoSend.fire();
    EXPECT_EQ(receive_on_device(6), bytes_of("01 04 08 01 06 08"));

    // Nothing left to send ends the round at its next tick, silently.
    for (int i = 0; i < 25; ++i) c("texSpreadSend", i).set_text("");
    h_.dialogs.clear();
    f().timers.TimerSpreadAutoSend.fire();
    EXPECT_EQ(c("comSpreadAutoSend").caption(), "Round Send");
    EXPECT_FALSE(f().timers.TimerSpreadAutoSend.enabled());
    EXPECT_TRUE(h_.dialogs.messages().isEmpty());
}

TEST_F(TerminalTest, TypedKeysAreSentOnlyWhileThePortIsOpen) {
    QWidget* receive_box = c("texReceive").widget();
    auto type = [receive_box](const QString& text) {
        QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, text);
        QCoreApplication::sendEvent(receive_box, &key);
    };
    // Nothing goes out: the first bytes the line gets below are those typed
    // once the port is open.
    type("a");
    EXPECT_EQ(f().link.terminal_ring.sent_count, 0);

    open_terminal();
    type("a");
    type("\b");
    // A character outside the Basic Multilingual Plane goes out whole, its
    // four UTF-8 bytes counted as every text send counts.
    type(QString::fromUtf8("\xF0\x9F\x98\x80"));
    type(QString::fromUtf8("\xC3\xA9"));
    EXPECT_EQ(receive_on_device(8), QByteArray("a\b\xF0\x9F\x98\x80\xC3\xA9"));
    EXPECT_EQ(c("labSendCount").caption(), "Send counter:8");
    EXPECT_EQ(box(), "") << "the receive box only shows what arrives";
}

TEST_F(TerminalTest, ClearButtons) {
    open_terminal();
    c("texSend").set_text("01 02");
    press("comDebugSend");
    device().send("abc");
    ASSERT_TRUE(testsupport::pump_until(
        [&] { return c("labReceiveCount").caption() == "Receive counter:3"; },
        testsupport::kPeerWaitMs));
    ASSERT_EQ(c("labSendCount").caption(), "Send counter:2");

    // Both counts start again from 0, each label in its own form.
    press("comClearCount");
    EXPECT_EQ(c("labSendCount").caption(), "Send counter: 0");
    EXPECT_EQ(c("labReceiveCount").caption(), "Receive counter:0");
    EXPECT_EQ(f().link.terminal_ring.sent_count, 0);
    EXPECT_EQ(f().link.terminal_ring.received_count, 0);
    c("texSend").set_text("01 02 03");
    press("comDebugSend");
    EXPECT_EQ(c("labSendCount").caption(), "Send counter:3");
    device().send("de");
    EXPECT_TRUE(testsupport::pump_until(
        [&] { return c("labReceiveCount").caption() == "Receive counter:2"; },
        testsupport::kPeerWaitMs))
        << c("labReceiveCount").caption().toStdString();

    f().timers.Timer3.set_enabled(false);
    press("comClearSend");
    EXPECT_EQ(c("texSend").text(), "");
    EXPECT_TRUE(f().timers.Timer3.enabled()) << "the emptied box is stored";
}

}  // namespace
}  // namespace vrq

namespace vrq {
namespace {

TEST(AutomaticSendFailure, EndsBothSendsBeforeItsBoxOpens) {
    QTemporaryDir folder;
    platform::SettingsStore settings(folder.path());
    settings.put("Ports", "COM9", "/nonexistent/tty");
    platform::ScriptedDialogs dialogs;
    dialogs.hold_messages_open(100);  // timers go on ticking while a box is open
    Form f(settings, dialogs);
    form_load(f);
    f.c("texSendCycle").set_text("20");
    f.c("texSpreadSendCycle").set_text("30");
    sim::SerialDeviceSim device;
    device.install(settings, 3);
    // A refused text on an open port; a port that will not open.
    for (const auto& [port, text] : {std::pair{3, "12 3G"}, {9, "12 34"}}) {
        f.c("com_Debug_COM").set_list_index(port - 1);
        f.c("texSend").set_text(text);
        f.c("texSpreadSend", 0).set_text(text);
        f.c("cheSpreadHex", 0).set_value(1);
        dialogs.clear();
        f.c("comAutoSend").fire(platform::Event::Click);
        f.c("comSpreadAutoSend").fire(platform::Event::Click);
        // Seen once the box is over: a tick while it was open would have
        // opened a second one by then, and with both sends ended none comes
        // after it.
        ASSERT_TRUE(testsupport::pump_until([&] { return !dialogs.messages().isEmpty(); },
                                            testsupport::kPeerWaitMs));
        EXPECT_EQ(dialogs.messages().size(), 1) << "COM" << port;
        EXPECT_EQ(f.c("comAutoSend").caption(), "Repeat Send");
        EXPECT_EQ(f.c("comSpreadAutoSend").caption(), "Round Send");
        EXPECT_FALSE(f.timers.TimerDebugAutoSend.enabled());
        EXPECT_FALSE(f.timers.TimerSpreadAutoSend.enabled());
        f.c("comOpenCOM", 0).fire(platform::Event::Click);
    }
}

}  // namespace
}  // namespace vrq
