// The COM Tool's receive box: hex and text display of what a device sends,
// in whatever pieces it arrives, and the stop at 230000 characters.
#include "terminal/terminal_display.h"
#include "terminal/terminal_state.h"
#include "terminal_fixture.h"

namespace vrq {
namespace {

const QString kPlaceholder = QString(QChar(0x25AF));

TEST(TextDisplay, JoinsWhatArrivesInPiecesAndShowsControlCharacters) {
    TerminalState state;
    const auto show = [&state](const char* bytes, int n) {
        return text_display(state, Bytes(bytes, bytes + n));
    };
    EXPECT_EQ(show("AB\xC3", 3), "AB");  // half an é waits for its second byte
    EXPECT_EQ(show("\xA9\r", 2), QString::fromUtf8("\xC3\xA9"));  // a CR waits for an LF
    EXPECT_EQ(show("\nC\0D\x1B\x7F", 6),
              "\r\nC" + kPlaceholder + "D" + kPlaceholder + kPlaceholder);
    EXPECT_EQ(show("x\ry\nz\tw", 7), "x\r\ny\r\nz\tw") << "every line break shows as one";
    EXPECT_EQ(hex_display_text(Bytes{0x41, 0x0D, 0x0A, 0x00}), "41 0D 0A 00 ");
}

TEST_F(TerminalTest, HexDisplayShowsEveryByteWhateverTheReads) {
    open_terminal();
    ASSERT_EQ(c("optReceiveHex", 1).value(), -1) << "hex display is chosen at every start";
    device().send_in_pieces(QByteArray("A\r\n\0", 4), 1, 20);
    EXPECT_TRUE(box_shows("41 0D 0A 00 ")) << box().toStdString();
    EXPECT_EQ(c("labReceiveCount").caption(), "Receive counter:4");
}

TEST_F(TerminalTest, TextDisplayJoinsCharactersAndLineBreaksSplitBetweenReads) {
    open_terminal();
    c("optReceiveHex", 0).set_value(-1);
    device().send_in_pieces(QByteArray("AB\xC3\xA9\r\nCD\0", 9), 3, 60);
    EXPECT_TRUE(box_shows(QString::fromUtf8("AB\xC3\xA9\r\nCD") + kPlaceholder))
        << box().toStdString();

    // Bytes still waiting take the format chosen when they are shown.
    c("optReceiveHex", 1).set_value(-1);
    device().send("\x01");
    EXPECT_TRUE(box_shows(QString::fromUtf8("AB\xC3\xA9\r\nCD") + kPlaceholder + "01 "));
}

TEST_F(TerminalTest, ASteadyStreamIsShownWhileItLasts) {
    open_terminal();
    c("optReceiveHex", 0).set_value(-1);
    device().send_in_pieces(QByteArray(200, 'x'), 4, 20);  // 50 pieces over a second
    ASSERT_TRUE(testsupport::pump_until([&] { return !box().isEmpty(); }, 600))
        << "the display steps run between the pieces, not only after the last";
    EXPECT_TRUE(box_shows(QString(200, 'x'), 3000));
}

TEST_F(TerminalTest, TheBoxStopsAt230000Characters) {
    open_terminal();
    c("optReceiveHex", 0).set_value(-1);
    c("texSendCycle").set_text("1000");
    press("comAutoSend");
    // Lines of 100 characters, the last one cut 10 characters short.
    c("texReceive")
        .set_text(QString(QString(98, 'a') + "\r\n")
                      .repeated(kReceiveBoxLimit / 100)
                      .left(kReceiveBoxLimit - 10));
    device().send(QByteArray(20, 'b'));
    ASSERT_TRUE(testsupport::pump_until([&] { return !h_.dialogs.messages().isEmpty(); }, 2000));
    EXPECT_EQ(h_.dialogs.messages(),
              QStringList{"The display text is too long, please click the Clear Receive button."});
    EXPECT_EQ(box().size(), kReceiveBoxLimit);
    EXPECT_TRUE(box().endsWith(QString(10, 'b')));
    EXPECT_EQ(c("comOpenCOM", 0).caption(), "Open COM");
    EXPECT_EQ(receive_mode(f().link), ReceiveMode::BootLoader);
    EXPECT_EQ(c("comAutoSend").caption(), "Repeat Send");
    EXPECT_EQ(c("labReceiveCount").caption(), "Receive counter:20");

    // Full: the next byte inserts nothing and stops again.
    h_.dialogs.clear();
    open_terminal();
    device().send("c");
    ASSERT_TRUE(testsupport::pump_until([&] { return !h_.dialogs.messages().isEmpty(); }, 2000));
    EXPECT_EQ(box().size(), kReceiveBoxLimit);
    EXPECT_EQ(c("comOpenCOM", 0).caption(), "Open COM");
}

TEST_F(TerminalTest, ClearReceiveBufferDropsWhatIsStillWaiting) {
    open_terminal();
    f().timers.TimerDebugDisplay.on_timer([] {});  // nothing is shown meanwhile
    device().send("pending");
    ASSERT_TRUE(
        testsupport::pump_until([&] { return f().link.terminal_ring.write_position == 7; }, 2000));
    c("texReceive").set_text("old");
    press("comDebugClear", 0);
    EXPECT_EQ(box(), "");
    EXPECT_EQ(f().link.terminal_ring.read_position, 0);
    EXPECT_EQ(f().link.terminal_ring.write_position, 0);
    EXPECT_EQ(f().link.terminal_ring.received_count, 7) << "the counters keep their values";
}

}  // namespace
}  // namespace vrq
