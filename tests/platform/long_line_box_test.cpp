// A text box for lines of any length: appended text is kept in pieces of
// bounded length, which the program never sees in the text, its length, its
// positions or the clipboard.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QTextBlock>
#include <QWidget>

#include "platform/control.h"
#include "platform/long_line_edit.h"

using platform::Control;
using platform::Kind;
using platform::LongLineEdit;

namespace {

class LongLineBoxTest : public ::testing::Test {
  protected:
    QWidget window;
    Control box{"rx", -1, Kind::TextBox, &window,
                platform::kMultiLine | platform::kLocked | platform::kLongLines};

    LongLineEdit& edit() { return *static_cast<LongLineEdit*>(box.widget()); }
    // Appends at the end, as the terminal's display step does.
    void append(const QString& text) {
        box.set_sel_start(box.text_length());
        box.set_sel_text(text);
    }
    QStringList blocks() {
        QStringList out;
        for (QTextBlock b = edit().document()->begin(); b.isValid(); b = b.next()) out << b.text();
        return out;
    }
};

TEST_F(LongLineBoxTest, ALongLineGrowsInPiecesThatCutNoHexPair) {
    QString expected;
    for (int step = 0; step < 400; ++step) {
        const QString hex = QString("41 0D 0A ").repeated(1 + step % 5);
        append(hex);
        expected += hex;
    }
    ASSERT_GT(expected.size(), 5 * LongLineEdit::kLinePiece);
    EXPECT_EQ(box.text(), expected);
    EXPECT_EQ(box.text_length(), expected.size());
    const QStringList pieces = blocks();
    ASSERT_GT(pieces.size(), 5);
    for (int i = 0; i < pieces.size(); ++i) {
        EXPECT_LE(pieces[i].size(), LongLineEdit::kLinePiece) << i;
        if (i + 1 < pieces.size()) {
            EXPECT_TRUE(pieces[i].endsWith(' ')) << i;
        }
    }

    // Line breaks stay line breaks beside the pieces; a text without a blank
    // is cut where the piece is full.
    append("\r\nend\r\n" + QString(3000, 'x'));
    expected += "\r\nend\r\n" + QString(3000, 'x');
    EXPECT_EQ(box.text(), expected);
    EXPECT_EQ(box.text_length(), expected.size());
    EXPECT_EQ(blocks().back().size(), 3000 % LongLineEdit::kLinePiece);
}

TEST_F(LongLineBoxTest, PositionsAndReplacementsSeeEachLineWhole) {
    const QString start = "abc\r\n" + QString(2500, 'x') + "\r\nend";
    struct Case {
        int start, length;
    };
    // Within a piece, across a piece's start, across a line break, up to the end.
    const Case cases[] = {{1, 2}, {1020, 10}, {2000, 507}, {3, 4}, {2504, 3}, {0, 2510}, {2510, 0}};
    for (const Case& k : cases) {
        box.set_text(start);
        ASSERT_EQ(box.text(), start);
        box.set_selection(k.start, k.length);
        EXPECT_EQ(box.sel_start(), k.start) << k.start;
        EXPECT_EQ(box.sel_length(), k.length) << k.start;
        box.set_sel_text("<Y>");
        QString expected = start;
        expected.replace(k.start, k.length, "<Y>");
        EXPECT_EQ(box.text(), expected) << k.start;
        EXPECT_EQ(box.text_length(), expected.size()) << k.start;
        EXPECT_EQ(box.sel_start(), k.start + 3) << "the caret behind the new text";
    }
    box.set_text("");
    EXPECT_EQ(box.text(), "");
    EXPECT_EQ(box.text_length(), 0);
}

TEST_F(LongLineBoxTest, CopyingJoinsThePieces) {
    const QString line = QString("0123456789 ").repeated(300);
    box.set_text(line + "\r\nnext");
    ASSERT_GT(blocks().size(), 3);
    edit().selectAll();
    edit().copy();
    EXPECT_EQ(QApplication::clipboard()->text(), line + "\nnext");
}

}  // namespace
