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

// A removal joins the pieces on both sides of it into one block, so a
// line's block can hold up to three pieces' worth after two removals; an
// insert into it still cuts pieces of at most kLinePiece characters before
// the caret and loses or repeats nothing.
TEST_F(LongLineBoxTest, AnInsertIntoAJoinedBlockKeepsTheText) {
    // The blank lies in the first half of its piece, so it cuts no piece of
    // its own; after the removals it sits in the first half of the joined block.
    QString line(6000, 'x');
    line[1524] = ' ';
    const QString inserts[] = {"<Y>", QString("z ").repeated(1500) + "\r\nnext"};
    for (const int at : {2900, 2560, 3000, 1500, 10}) {
        for (const QString& insert : inserts) {
            box.set_text(line);
            QString expected = line;
            for (const int from : {1020, 2030}) {
                box.set_selection(from, 10);
                box.set_sel_text("");
                expected.remove(from, 10);
            }
            ASSERT_EQ(box.text(), expected);
            ASSERT_GT(blocks().front().size(), 2 * LongLineEdit::kLinePiece)
                << "two removals make one block of three pieces";

            box.set_selection(at, 0);
            box.set_sel_text(insert);
            expected.insert(at, insert);
            EXPECT_EQ(box.text(), expected) << at;
            EXPECT_EQ(box.text_length(), expected.size()) << at;
            EXPECT_EQ(box.sel_start(), at + insert.size()) << at;
        }
    }
}

// A line without blanks near a piece's end is cut where the piece is full;
// a character of two UTF-16 units there goes to the next piece whole.
TEST_F(LongLineBoxTest, NoPieceEndsInsideASurrogatePair) {
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
    for (const int lead : {0, 1}) {
        box.set_text("");
        QString expected(lead, 'x');
        append(expected);
        const QString at_once = emoji.repeated(1500);
        append(at_once);
        expected += at_once;
        for (int step = 0; step < 400; ++step) {
            const QString more = emoji.repeated(1 + step % 4) + (step % 7 == 0 ? "y" : "");
            append(more);
            expected += more;
        }
        EXPECT_EQ(box.text(), expected) << lead;
        const QStringList pieces = blocks();
        ASSERT_GE(pieces.size(), 5);
        for (int i = 0; i < pieces.size(); ++i) {
            EXPECT_LE(pieces[i].size(), LongLineEdit::kLinePiece) << lead << " " << i;
            EXPECT_FALSE(pieces[i].back().isHighSurrogate()) << lead << " " << i;
            EXPECT_FALSE(pieces[i].front().isLowSurrogate()) << lead << " " << i;
        }
    }
}

// The text document takes U+2029, U+FDD0 and U+FDD1 for the end of a block:
// in the box each stays one character of its line (shown as "▯"), so the
// text, its length and the line breaks are what the caller inserted.
TEST_F(LongLineBoxTest, TheDocumentsOwnSeparatorsBreakNoLine) {
    const QString shown(QChar(0x25AF));
    const QChar separators[] = {QChar(0x2029), QChar(0xFDD0), QChar(0xFDD1)};
    box.set_text(QString("a") + separators[0] + "b" + separators[1] + "c" + separators[2] + "d");
    EXPECT_EQ(box.text(), "a" + shown + "b" + shown + "c" + shown + "d");
    EXPECT_EQ(box.text_length(), 7);
    EXPECT_EQ(blocks().size(), 1);

    QString expected = box.text();
    for (const QChar separator : separators) {
        append(QString(separator).repeated(1500) + "\r\n");
        expected += shown.repeated(1500) + "\r\n";
    }
    EXPECT_EQ(box.text(), expected);
    EXPECT_EQ(box.text_length(), expected.size());
    box.set_selection(expected.size() - 2, 0);
    EXPECT_EQ(box.sel_start(), expected.size() - 2);

    // The line separator makes no block: it stays as it is.
    const QString line_separator(QChar(0x2028));
    box.set_text("e" + line_separator + "f");
    EXPECT_EQ(box.text(), "e" + line_separator + "f");
    EXPECT_EQ(box.text_length(), 3);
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
