// The COM Tool's timers while a box of the program is open (a help text,
// held open in a loop of its own as a real one is): a running repeat and
// round send go on where they need no box of their own, and whatever would
// open one (a refused hex text, a port to open, a full receive box) waits
// until the box is answered, then opens its own once, not inside the first.
#include <QFile>
#include <QTemporaryDir>
#include <optional>

#include "support/qt_printers.h"
#include "terminal/com_tool_port.h"
#include "terminal_fixture.h"

namespace vrq {
namespace {

const QString kHexFormat =
    "Please input HEX format data: 0-9, A-F, a-f, a space between each two charaters.";
const QString kFull = "The display text is too long, please click the Clear Receive button.";
constexpr int kBoxOpenMs = 600;
// A look inside the box, set before the box opens and due before it is
// answered: the timers run in the order they are due, so however late a busy
// machine runs them, the look comes while the box is open.
constexpr int kLookBeforeTheBoxEnds = kBoxOpenMs - 50;

enum class Send {
    TextOnTheOpenPort,  // goes on in the box
    RefusedHexText,     // its message waits for the box
    TextOnAClosedPort,  // the green lamp closed the port; the open waits for the box
};

struct SendInABox {
    const char* label;
    Send send;
};

void PrintTo(const SendInABox& row, std::ostream* out) {
    *out << row.label;
}

class TerminalSendsInABox : public TerminalTest,
                            public ::testing::WithParamInterface<SendInABox> {};

TEST_P(TerminalSendsInABox, NothingOpensABoxInsideIt) {
    const Send send = GetParam().send;
    const bool hex = send == Send::RefusedHexText;
    const QString text = hex ? "12 3G" : "ping";
    open_terminal();
    c("optHexSend", hex ? 1 : 0).set_value(-1);
    c("texSend").set_text(text);
    c("texSendCycle").set_text("50");
    c("texSpreadSend", 0).set_text(text);
    c("cheSpreadHex", 0).set_value(hex ? 1 : 0);
    c("texSpreadSendCycle").set_text("70");
    // The green lamp closes the port; the sends stay on.
    if (send == Send::TextOnAClosedPort) c("imgOpen", 0).fire(platform::Event::Click);

    // Both sends are started from inside the help box, which then stays open:
    // until the sends have been seen going on in it, or, where nothing may
    // be sent, for a while.
    int bytes_in_the_box = -1;
    bool open_in_the_box = false;
    bool looked = false;
    std::optional<int> boxes_under_the_second;
    after(50, [&] {
        press("comAutoSend");
        press("comSpreadAutoSend");
    });
    const auto look = [&] {
        bytes_in_the_box = device().received().size();
        open_in_the_box = terminal_port_open(f());
        looked = true;
    };
    if (send == Send::TextOnTheOpenPort) {
        h_.dialogs.hold_messages_open(testsupport::kPeerWaitMs, [&] { return looked; });
        testsupport::when(
            &f().window, [this] { return device().received().size() >= 8; }, look);
    } else {
        h_.dialogs.hold_messages_open(kBoxOpenMs);
        after(kLookBeforeTheBoxEnds, look);
    }
    testsupport::when(
        &f().window, [this] { return h_.dialogs.messages().size() >= 2; },
        [&] { boxes_under_the_second = f().dialogs.open_boxes() - 1; });
    press("comHelp", 0);

    EXPECT_EQ(h_.dialogs.messages().size(), 1u) << "a box opened inside the help box";
    switch (send) {
        case Send::TextOnTheOpenPort:
            EXPECT_GE(bytes_in_the_box, 8) << "the sends stopped in the box";
            break;
        case Send::RefusedHexText:
            EXPECT_EQ(bytes_in_the_box, 0);
            ASSERT_TRUE(testsupport::pump_until([&] { return boxes_under_the_second.has_value(); },
                                                testsupport::kPeerWaitMs));
            EXPECT_EQ(h_.dialogs.messages().last(), kHexFormat);
            EXPECT_EQ(*boxes_under_the_second, 0);
            // The second box is over, and with both sends ended no tick
            // opens a third.
            EXPECT_EQ(h_.dialogs.messages().size(), 2u);
            EXPECT_EQ(c("comAutoSend").caption(), "Repeat Send");
            EXPECT_EQ(c("comSpreadAutoSend").caption(), "Round Send");
            EXPECT_FALSE(f().timers.TimerDebugAutoSend.enabled());
            EXPECT_FALSE(f().timers.TimerSpreadAutoSend.enabled());
            return;
        case Send::TextOnAClosedPort:
            EXPECT_EQ(bytes_in_the_box, 0);
            EXPECT_FALSE(open_in_the_box) << "a tick took the port inside the box";
            break;
    }
    // After the box the sends go on, on the port they hold or open.
    const int before = device().received().size();
    EXPECT_TRUE(testsupport::pump_until([&] { return device().received().size() >= before + 8; },
                                        testsupport::kPeerWaitMs));
    EXPECT_TRUE(terminal_port_open(f()));
    EXPECT_EQ(h_.dialogs.messages().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Sends, TerminalSendsInABox,
                         ::testing::Values(SendInABox{"TextOnTheOpenPort", Send::TextOnTheOpenPort},
                                           SendInABox{"RefusedHexText", Send::RefusedHexText},
                                           SendInABox{"TextOnAClosedPort",
                                                      Send::TextOnAClosedPort}),
                         [](const auto& info) { return std::string(info.param.label); });

// The receive box fills while the help box is open: the port closes at
// once, its message opens once the help box is answered.
TEST_F(TerminalTest, AFullReceiveBoxTellsItAfterAnOpenBox) {
    open_terminal();
    c("texReceive").set_text(QString(QString(98, 'a') + "\r\n").repeated(2300).left(230000 - 5));
    // The help box stays open until the port has been seen closed in it.
    bool open_in_the_box = true;
    int boxes_in_the_box = -1;
    bool looked = false;
    h_.dialogs.hold_messages_open(testsupport::kPeerWaitMs, [&] { return looked; });
    after(50, [&] { device().send("0123456789\r\n"); });
    testsupport::when(
        &f().window, [this] { return !terminal_port_open(f()); },
        [&] {
            open_in_the_box = terminal_port_open(f());
            boxes_in_the_box = h_.dialogs.messages().size();
            looked = true;
            h_.dialogs.hold_messages_open(kBoxOpenMs);  // the full box's own message
        });
    std::optional<int> boxes_under_it;
    testsupport::when(
        &f().window, [this] { return h_.dialogs.messages().size() >= 2; },
        [&] { boxes_under_it = f().dialogs.open_boxes() - 1; });
    press("comHelp", 0);

    EXPECT_FALSE(open_in_the_box) << "the full box did not stop the port";
    EXPECT_EQ(boxes_in_the_box, 1);
    ASSERT_TRUE(testsupport::pump_until([&] { return boxes_under_it.has_value(); },
                                        testsupport::kPeerWaitMs));
    EXPECT_EQ(*boxes_under_it, 0) << "its message opened inside the help box";
    EXPECT_EQ(h_.dialogs.messages().last(), kFull);
    EXPECT_EQ(h_.dialogs.messages().size(), 2u);
}

// The receive box fills while the user looks for a code file in the open
// dialog: the file chosen there is loaded as soon as the dialog closes, and
// the full box's message opens after that, not in between.
TEST_F(TerminalTest, AFullReceiveBoxTellsItOnceTheChosenFileIsLoaded) {
    QTemporaryDir dir;
    const QString path = dir.filePath("code.bin");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(256, '\x5A'));
    file.close();
    open_terminal();
    c("texReceive").set_text(QString(QString(98, 'a') + "\r\n").repeated(2300).left(230000 - 5));
    h_.dialogs.hold_file_dialogs_open(kBoxOpenMs);
    h_.dialogs.hold_messages_open(300);  // looked at while it is open
    h_.dialogs.choose_file(path);
    after(50, [&] { device().send("0123456789\r\n"); });
    std::optional<QString> caption_under_it;
    testsupport::when(
        &f().window, [this] { return !h_.dialogs.messages().isEmpty(); },
        [&] { caption_under_it = c("Frame7").caption(); });
    press("comLoadFile");

    ASSERT_TRUE(testsupport::pump_until([&] { return caption_under_it.has_value(); },
                                        testsupport::kPeerWaitMs));
    EXPECT_EQ(caption_under_it->toStdString(), ("Program File: " + path).toStdString())
        << "its message came first";
    EXPECT_EQ(h_.dialogs.messages(), QStringList{kFull});
}

}  // namespace
}  // namespace vrq
