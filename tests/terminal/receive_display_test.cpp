// The COM Tool's receive box: hex and text display of what a device sends,
// in whatever pieces it arrives, the receive ring between the receiver and
// the display, and the stop at 230000 characters.
#include <QTextBlock>

#include "link/receiver.h"
#include "platform/long_line_edit.h"
#include "shell/press.h"
#include "terminal/com_tool_port.h"
#include "terminal/terminal_display.h"
#include "terminal/terminal_state.h"
#include "terminal_fixture.h"

namespace vrq {
namespace {

const QString kPlaceholder = QString(QChar(0x25AF));
const QString kReplacement = QString(QChar(0xFFFD));

QString shown(TerminalState& state, const QByteArray& bytes) {
    return text_display(state, from_qbytes(bytes));
}

TEST(TextDisplay, JoinsWhatArrivesInPiecesAndShowsControlCharacters) {
    TerminalState state;
    EXPECT_EQ(shown(state, "AB\xC3"), "AB");  // half an é waits for its second byte
    EXPECT_EQ(shown(state, "\xA9\r"), QString::fromUtf8("\xC3\xA9"));  // a CR waits for an LF
    EXPECT_EQ(shown(state, QByteArray("\nC\0D\x1B\x7F", 6)),
              "\r\nC" + kPlaceholder + "D" + kPlaceholder + kPlaceholder);
    EXPECT_EQ(shown(state, "x\ry\nz\tw"), "x\r\ny\r\nz\tw") << "every line break shows as one";
    // A character of four bytes, one byte a step.
    for (const char* byte : {"\xF0", "\x9F", "\x98"}) EXPECT_EQ(shown(state, byte), "");
    EXPECT_EQ(shown(state, "\x80"), QString::fromUtf8("\xF0\x9F\x98\x80"));
    EXPECT_TRUE(state.receive_held.empty());
}

TEST(TextDisplay, EachByteThatFitsNoCharacterIsOneReplacementAndTheNextIsReadAfresh) {
    struct Case {
        const char* bytes;
        QString text;
    };
    const QString r = kReplacement;
    const Case cases[] = {
        {"\xC4"
         "A",
         r + "A"},  // a lead byte, then no continuation
        {"\x80"
         "A",
         r + "A"},                            // a continuation byte alone
        {"\xC0\xAF", r + r},                  // an overlong form
        {"\xE0\x80\x80", r + r + r},          // an overlong form of three bytes
        {"\xED\xA0\x80", r + r + r},          // a surrogate
        {"\xF4\x90\x80\x80", r + r + r + r},  // past U+10FFFF
        {"\xFF\xFE"
         "B",
         r + r + "B"},
        {"\xE2\x82"
         "C",
         r + r + "C"},  // a character cut short
        {"\xE2\x82\xAC", QString::fromUtf8("\xE2\x82\xAC")},
        // Separators the box would take for a line break.
        {"\xE2\x80\xA8", kPlaceholder},
        {"\xE2\x80\xA9", kPlaceholder},
        {"\xEF\xB7\x90", kPlaceholder},
        {"\xEF\xB7\x91", kPlaceholder},
        {"\xEF\xB7\x92", QString(QChar(0xFDD2))},
    };
    for (const Case& c : cases) {
        TerminalState state;
        EXPECT_EQ(shown(state, c.bytes), c.text) << QByteArray(c.bytes).toHex().toStdString();
        EXPECT_TRUE(state.receive_held.empty());
    }
    // The unfinished character of one read and the next read: no byte lost.
    TerminalState state;
    EXPECT_EQ(shown(state, "\x78\xC4"), "x");
    EXPECT_EQ(shown(state, "\x41\x42\x0D\x0A"), r + "AB\r\n");
}

TEST(TextDisplay, WhatTheTextDisplayHeldBackComesFirstInHex) {
    TerminalState state;
    EXPECT_EQ(shown(state, "x\r"), "x");
    EXPECT_EQ(hex_display(state, Bytes{0x41}), "0D 41 ");
    EXPECT_EQ(shown(state, "y\xE2\x82"), "y");
    EXPECT_EQ(hex_display(state, Bytes{}), "E2 82 ");
    EXPECT_EQ(shown(state, "\xAC"), kReplacement) << "shown once, in hex only";
    EXPECT_EQ(hex_display(state, Bytes{0x41, 0x0D, 0x0A, 0x00}), "41 0D 0A 00 ");

    // A CR that nothing followed is a line break after all.
    EXPECT_EQ(shown(state, "z\r"), "z");
    EXPECT_EQ(release_held_line_break(state), "\r\n");
    EXPECT_EQ(release_held_line_break(state), "");
    EXPECT_EQ(shown(state, "\xC3"), "");
    EXPECT_EQ(release_held_line_break(state), "") << "half a character waits for the rest";
    EXPECT_EQ(shown(state, "\xA9"), QString::fromUtf8("\xC3\xA9"));
}

TEST(ReceiveRing, WrapsAfterPosition244999AndKeepsOneSlotFree) {
    ReceiveState rx;
    set_receive_mode(rx, ReceiveMode::Terminal);
    TerminalRing& ring = rx.terminal_ring;
    // Near the end of the ring: the bytes run on at position 0.
    ring.read_position = ring.write_position = 244990;
    Bytes bytes(20);
    for (int i = 0; i < 20; ++i) bytes[i] = static_cast<std::uint8_t>(i + 1);
    receive_bytes(rx, bytes, false);
    EXPECT_EQ(ring.write_position, 10);
    EXPECT_EQ(ring.data[244999], 10);
    EXPECT_EQ(ring.data[0], 11);
    EXPECT_EQ(take_pending_bytes(ring), bytes);
    EXPECT_EQ(ring.read_position, 10);
    EXPECT_TRUE(take_pending_bytes(ring).empty());

    // Full at 244999 pending bytes: the rest is counted, not stored.
    for (const int read : {0, 1, 120000}) {
        ring.read_position = ring.write_position = read;
        ring.received_count = 0;
        receive_bytes(rx, Bytes(245000, 0x5A), false);
        EXPECT_TRUE(ring.full()) << read;
        EXPECT_EQ(ring.write_position, (read + 244999) % 245000) << read;
        EXPECT_EQ(ring.received_count, 245000) << read;
        receive_bytes(rx, Bytes{0x01}, false);
        EXPECT_EQ(ring.received_count, 245001) << read;
        EXPECT_EQ(take_pending_bytes(ring).size(), 244999u) << read;
        EXPECT_EQ(ring.read_position, ring.write_position) << read;
    }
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

    // The byte after an unfinished character is not lost.
    c("texReceive").set_text("");
    device().send("\x78\xC4");
    ASSERT_TRUE(box_shows("x")) << box().toStdString();
    device().send("\x41\x42\x0D\x0A");
    EXPECT_TRUE(box_shows("x" + kReplacement + "AB\r\n")) << box().toStdString();
    EXPECT_EQ(c("labReceiveCount").caption(), "Receive counter:15");
}

TEST_F(TerminalTest, ATrailingCRShowsWhenNothingFollowsIt) {
    open_terminal();
    c("optReceiveHex", 0).set_value(-1);
    device().send("A\r");
    EXPECT_TRUE(box_shows("A\r\n")) << box().toStdString();
    // Its LF, late, completes that line break; a later LF is a line of its own.
    device().send("\nB");
    EXPECT_TRUE(box_shows("A\r\nB")) << box().toStdString();
    device().send("\r");
    ASSERT_TRUE(box_shows("A\r\nB\r\n")) << box().toStdString();
    device().send("C\n");
    EXPECT_TRUE(box_shows("A\r\nB\r\nC\r\n")) << box().toStdString();
}

TEST_F(TerminalTest, SwitchingTheDisplayShowsWhatTheOtherHeldBackOnceAndInOrder) {
    open_terminal();
    c("optReceiveHex", 0).set_value(-1);
    device().send("A\r");
    ASSERT_TRUE(box_shows("A")) << box().toStdString();
    c("optReceiveHex", 1).set_value(-1);  // before the CR's own step
    EXPECT_TRUE(box_shows("A0D ")) << box().toStdString();
    device().send("\x42");
    ASSERT_TRUE(box_shows("A0D 42 ")) << box().toStdString();

    c("optReceiveHex", 0).set_value(-1);
    device().send("C\xE2\x82");
    ASSERT_TRUE(box_shows("A0D 42 C")) << box().toStdString();
    c("optReceiveHex", 1).set_value(-1);
    EXPECT_TRUE(box_shows("A0D 42 CE2 82 ")) << box().toStdString();
    c("optReceiveHex", 0).set_value(-1);
    device().send("D");
    EXPECT_TRUE(box_shows("A0D 42 CE2 82 D")) << box().toStdString();
}

TEST_F(TerminalTest, ASteadyStreamIsShownWhileItLasts) {
    open_terminal();
    c("optReceiveHex", 0).set_value(-1);
    device().send_in_pieces(QByteArray(200, 'x'), 4, 20);  // 50 pieces over a second
    // The first text shown must be part of the stream, not all of it: a time
    // bound here would fail on a busy machine.
    ASSERT_TRUE(testsupport::pump_until([&] { return !box().isEmpty(); },
                                        testsupport::kPeerWaitMs));
    EXPECT_LT(box().size(), 200)
        << "the display steps run between the pieces, not only after the last";
    EXPECT_TRUE(box_shows(QString(200, 'x')));
}

TEST_F(TerminalTest, HexTextIsLaidOutInPiecesHoweverLongItGrows) {
    open_terminal();
    QByteArray stream;
    for (int i = 0; i < 3000; ++i) stream += static_cast<char>(i);
    device().send_in_pieces(stream, 500, 10);
    ASSERT_TRUE(box_shows(QString::fromLatin1(stream.toHex(' ').toUpper()) + " "));
    const auto* edit = static_cast<platform::LongLineEdit*>(c("texReceive").widget());
    int longest = 0;
    for (QTextBlock b = edit->document()->begin(); b.isValid(); b = b.next())
        longest = std::max(longest, static_cast<int>(b.text().size()));
    EXPECT_LE(longest, platform::LongLineEdit::kLinePiece)
        << "a step lays out one piece, not the whole line";
}

TEST_F(TerminalTest, TheBoxHolds230000CharactersAndStopsPastThem) {
    open_terminal();
    c("optReceiveHex", 0).set_value(-1);
    c("texSendCycle").set_text("1000");
    press("comAutoSend");
    // Lines of 100 characters, the last one cut 20 characters short.
    const QString lines = QString(QString(98, 'a') + "\r\n").repeated(2300);
    c("texReceive").set_text(lines.left(230000 - 20));

    // Exactly up to the limit: no stop.
    device().send(QByteArray(20, 'b'));
    ASSERT_TRUE(box_shows(lines.left(230000 - 20) + QString(20, 'b')));
    // The step that showed them is over, and a stop at the limit comes in
    // it; one that came later would close the port before the next byte,
    // which the counter below then misses.
    EXPECT_TRUE(h_.dialogs.messages().isEmpty());
    EXPECT_EQ(c("comOpenCOM", 0).caption(), "Close COM");

    // One past it: nothing inserted, the stop.
    device().send("c");
    ASSERT_TRUE(testsupport::pump_until([&] { return !h_.dialogs.messages().isEmpty(); },
                                        testsupport::kPeerWaitMs));
    EXPECT_EQ(h_.dialogs.messages(), QStringList{kFullMessage});
    EXPECT_EQ(box().size(), 230000);
    EXPECT_TRUE(box().endsWith(QString(20, 'b')));
    EXPECT_EQ(c("comOpenCOM", 0).caption(), "Open COM");
    EXPECT_EQ(receive_mode(f().link), ReceiveMode::BootLoader);
    EXPECT_EQ(c("comAutoSend").caption(), "Repeat Send");
    EXPECT_EQ(c("labReceiveCount").caption(), "Receive counter:21");

    // Ten short of it, twenty arriving: ten are inserted, then the stop.
    h_.dialogs.clear();
    c("texReceive").set_text(lines.left(230000 - 10));
    open_terminal();
    device().send(QByteArray(20, 'd'));
    ASSERT_TRUE(testsupport::pump_until([&] { return !h_.dialogs.messages().isEmpty(); },
                                        testsupport::kPeerWaitMs));
    EXPECT_EQ(box().size(), 230000);
    EXPECT_TRUE(box().endsWith(QString(10, 'd')));
    EXPECT_EQ(c("comOpenCOM", 0).caption(), "Open COM");
}

// U+FDD0 and U+FDD1, which the box's text document would take for block
// ends, show as one character each: the box stops at 230000, not past it.
TEST_F(TerminalTest, ReceivedSeparatorsAreOneCharacterEachUpToTheLimit) {
    open_terminal();
    c("optReceiveHex", 0).set_value(-1);
    const QString lines = QString(QString(98, 'a') + "\r\n").repeated(2300).left(230000 - 3);
    c("texReceive").set_text(lines);
    device().send("\xEF\xB7\x90\xEF\xB7\x91\xE2\x80\xA9\xEF\xB7\x90");
    ASSERT_TRUE(testsupport::pump_until([&] { return !h_.dialogs.messages().isEmpty(); },
                                        testsupport::kPeerWaitMs));
    EXPECT_EQ(h_.dialogs.messages(), QStringList{kFullMessage});
    EXPECT_TRUE(box().startsWith(lines));
    EXPECT_EQ(box().mid(lines.size()), kPlaceholder.repeated(3));
    EXPECT_EQ(c("texReceive").text_length(), 230000);
}

TEST_F(TerminalTest, AFullBoxEndsBothSendsBeforeItsMessageOpens) {
    // A real box: the window's timers run while the user reads it.
    h_.dialogs.hold_messages_open(600);
    // It answers every send; past a third box it falls silent, so that a
    // pile of boxes ends and the test fails instead of stacking them forever.
    device().on_received([this](const QByteArray&) {
        if (h_.dialogs.messages().size() < 3) device().send("pong\r\n");
    });
    c("texReceive").set_text(QString(QString(98, 'a') + "\r\n").repeated(2300).left(230000 - 5));
    c("optHexSend", 0).set_value(-1);
    c("texSend").set_text("ping");
    c("texSendCycle").set_text("50");
    c("texSpreadSend", 0).set_text("ping");
    c("texSpreadSendCycle").set_text("50");
    press("comAutoSend");
    press("comSpreadAutoSend");

    ASSERT_TRUE(testsupport::pump_until([&] { return !h_.dialogs.messages().isEmpty(); },
                                        testsupport::kPeerWaitMs));
    // Seen once the box is over: a box a tick brought meanwhile waits for
    // it, and opens before a marker asked for now; with both sends ended,
    // none comes after it.
    QObject scope;  // the marker goes with this test
    bool after_the_boxes = false;
    f().dialogs.when_no_box(&scope, [&] { after_the_boxes = true; });
    ASSERT_TRUE(testsupport::pump_until([&] { return after_the_boxes; }, testsupport::kPeerWaitMs));
    EXPECT_EQ(h_.dialogs.messages(), QStringList{kFullMessage}) << "one box, not a pile of them";
    EXPECT_EQ(c("comAutoSend").caption(), "Repeat Send");
    EXPECT_EQ(c("comSpreadAutoSend").caption(), "Round Send");
    EXPECT_FALSE(f().timers.TimerDebugAutoSend.enabled());
    EXPECT_FALSE(f().timers.TimerSpreadAutoSend.enabled());
    EXPECT_EQ(c("comOpenCOM", 0).caption(), "Open COM");
}

TEST_F(TerminalTest, AFullBoxOpensNoMessageWhileAJobHoldsThePort) {
    open_terminal();
    c("texReceive").set_text(QString(QString(98, 'a') + "\r\n").repeated(2300).left(230000));
    f().timers.TimerDebugDisplay.on_timer([] {});  // the step comes later, during the job
    device().send("late");
    ASSERT_TRUE(testsupport::pump_until([&] { return f().link.terminal_ring.write_position == 4; },
                                        testsupport::kPeerWaitMs));
    release_terminal_port(f());  // as every job does first
    const Press job(f(), c("comDownload", 0), PressJob::ProgramsAChip);
    show_terminal_received(f());
    EXPECT_TRUE(h_.dialogs.messages().isEmpty());
    EXPECT_EQ(box().size(), 230000);
    EXPECT_FALSE(f().timers.TimerDebugDisplay.enabled());
}

TEST_F(TerminalTest, ClearReceiveBufferDropsWhatIsStillWaiting) {
    open_terminal();
    f().timers.TimerDebugDisplay.on_timer([] {});  // nothing is shown meanwhile
    device().send("pending");
    ASSERT_TRUE(testsupport::pump_until([&] { return f().link.terminal_ring.write_position == 7; },
                                        testsupport::kPeerWaitMs));
    c("texReceive").set_text("old");
    press("comDebugClear", 0);
    EXPECT_EQ(box(), "");
    EXPECT_EQ(f().link.terminal_ring.read_position, 0);
    EXPECT_EQ(f().link.terminal_ring.write_position, 0);
    EXPECT_EQ(f().link.terminal_ring.received_count, 7) << "the counters keep their values";
}

}  // namespace
}  // namespace vrq
