#include "platform/long_line_edit.h"

#include <QMimeData>
#include <QTextBlock>
#include <QTextCursor>
#include <algorithm>

namespace platform {

namespace {

// A block's user state: a new line (Qt's default) or the next piece of the
// line before it.
constexpr int kNewLine = -1;
constexpr int kContinued = 1;

// Characters in text() between the end of a block and the start of `next`.
int break_width(const QTextBlock& next) {
    return next.isValid() && next.userState() != kContinued ? 2 : 0;
}

// Ends the block at the cursor; the rest of the text starts a new line or,
// with `continued`, the line's next piece.
void break_block(QTextCursor& cursor, bool continued) {
    const int state = cursor.block().userState();
    cursor.insertBlock();
    cursor.block().previous().setUserState(state);
    cursor.block().setUserState(continued ? kContinued : kNewLine);
}

// Ends a full piece within the first kLinePiece characters of the cursor's
// block, before the cursor, and starts the next one: after the last blank of
// its second half, so that a word or a hex pair is not cut, else where it is
// full; never between the two halves of a surrogate pair.
void start_piece(QTextCursor& cursor) {
    const QTextBlock piece = cursor.block();
    const QString text = piece.text();
    const int end = std::min(cursor.positionInBlock(), static_cast<int>(LongLineEdit::kLinePiece));
    int cut = text.lastIndexOf(QLatin1Char(' '), end - 1) + 1;
    if (cut <= end / 2) cut = end;
    // The low half may not be in the document yet: a high half never ends a piece.
    if (text.at(cut - 1).isHighSurrogate()) --cut;
    QTextCursor at(cursor);
    at.setPosition(piece.position() + cut);
    break_block(at, true);
}

// What the box keeps instead of a character that would end a block.
constexpr char16_t kShownSeparator = 0x25AF;

}  // namespace

bool LongLineEdit::ends_block(char32_t code) {
    return code == 0x2029 || code == 0xFDD0 || code == 0xFDD1;
}

LongLineEdit::LongLineEdit(QWidget* parent) : QPlainTextEdit(parent) {
    // A stream's box keeps no undo history: it would hold every text ever shown.
    setUndoRedoEnabled(false);
}

QString LongLineEdit::text() const {
    return text_between(0, document()->characterCount() - 1, QStringLiteral("\r\n"));
}

int LongLineEdit::text_length() const {
    // Every block separator counts one in the document; in text() a line
    // break counts two and a piece's start none.
    const QTextDocument* doc = document();
    return doc->characterCount() + doc->blockCount() - 2 - 2 * pieces_;
}

void LongLineEdit::set_text(const QString& text) {
    if (text == this->text()) return;
    QTextCursor cursor(document());
    cursor.select(QTextCursor::Document);
    insert_text(cursor, text);
    // As a new text does: the caret at the start.
    setTextCursor(QTextCursor(document()));
}

int LongLineEdit::text_position(int document_position) const {
    int text = 0;
    for (QTextBlock b = document()->begin(); b.isValid(); b = b.next()) {
        const int length = b.length() - 1;
        if (document_position <= b.position() + length)
            return text + std::max(document_position - b.position(), 0);
        text += length + break_width(b.next());
    }
    return text;
}

int LongLineEdit::document_position(int text_position) const {
    const int end = document()->characterCount() - 1;
    if (text_position >= text_length()) return end;
    int text = 0;
    for (QTextBlock b = document()->begin(); b.isValid(); b = b.next()) {
        const int length = b.length() - 1;
        if (text_position <= text + length) return b.position() + std::max(text_position - text, 0);
        text += length;
        const int width = break_width(b.next());
        // Between the CR and the LF of a line break: before the break.
        if (text_position < text + width) return b.position() + length;
        text += width;
    }
    return end;
}

void LongLineEdit::insert_text(QTextCursor& cursor, const QString& text) {
    QString plain = text;
    plain.replace(QLatin1String("\r\n"), QLatin1String("\n"))
        .replace(QLatin1Char('\r'), QLatin1Char('\n'));
    for (QChar& c : plain)
        if (ends_block(c.unicode())) c = QChar(kShownSeparator);
    cursor.beginEditBlock();
    const bool removing = cursor.hasSelection();
    if (removing) {
        // Removing a line break or a piece's start joins two blocks into
        // one, which keeps the later block's state: it is the earlier one's.
        const int state = document()->findBlock(cursor.selectionStart()).userState();
        cursor.removeSelectedText();
        cursor.block().setUserState(state);
    }
    int column = cursor.positionInBlock();
    for (int i = 0; i < plain.size();) {
        if (plain.at(i) == QLatin1Char('\n')) {
            break_block(cursor, false);
            column = 0;
            ++i;
            continue;
        }
        // A removal may have joined pieces into a block of any length: the
        // text before the cursor is cut into pieces until the cursor's piece
        // has room.
        while (column >= kLinePiece) {
            start_piece(cursor);
            ++pieces_;
            column = cursor.positionInBlock();
        }
        int line_end = plain.indexOf(QLatin1Char('\n'), i);
        if (line_end < 0) line_end = plain.size();
        const int take = std::min(line_end - i, kLinePiece - column);
        cursor.insertText(plain.mid(i, take));
        i += take;
        column += take;
    }
    cursor.endEditBlock();
    // What was removed may have held pieces.
    if (removing) pieces_ = count_pieces();
}

QMimeData* LongLineEdit::createMimeDataFromSelection() const {
    const QTextCursor cursor = textCursor();
    auto* data = new QMimeData;
    data->setText(
        text_between(cursor.selectionStart(), cursor.selectionEnd(), QStringLiteral("\n")));
    return data;
}

QString LongLineEdit::text_between(int from, int to, const QString& line_break) const {
    QString out;
    for (QTextBlock b = document()->findBlock(from); b.isValid() && b.position() <= to;
         b = b.next()) {
        // The separator before this block lies inside the range.
        if (b.position() > from && b.userState() != kContinued) out += line_break;
        const QString block = b.text();
        const int start = std::max(from - b.position(), 0);
        const int end = std::min(to - b.position(), static_cast<int>(block.size()));
        if (end > start) out += QStringView(block).mid(start, end - start);
    }
    return out;
}

int LongLineEdit::count_pieces() const {
    int pieces = 0;
    for (QTextBlock b = document()->begin(); b.isValid(); b = b.next())
        pieces += b.userState() == kContinued;
    return pieces;
}

}  // namespace platform
