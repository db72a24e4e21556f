#pragma once
// A multi-line box for a stream of text whose lines may be of any length,
// such as a terminal's receive box. A text edit lays a line out whole each
// time it changes, so appending to a line of 200000 characters would cost as
// much as laying out all of them. This box keeps a line longer than
// kLinePiece characters in pieces: blocks of the document, each marked as
// continuing the line before it, so an append lays out one piece whatever
// the length of the text.
//
// A piece ends after a blank where it can, so a word or a hex pair is not
// cut, and never inside a surrogate pair; the pieces show as a wrap at most
// every kLinePiece characters, besides the box's own wrapping. Everything
// else sees each line whole: the text, its length and positions (with
// "\r\n" between lines, as every multi-line box of the program reads), and
// what is copied to the clipboard.

#include <QPlainTextEdit>

class QTextCursor;

namespace platform {

class LongLineEdit : public QPlainTextEdit {
  public:
    static constexpr int kLinePiece = 1024;

    explicit LongLineEdit(QWidget* parent);

    // Whether the text document takes `code` for the end of a block, as it
    // takes a line break: U+2029, U+FDD0 and U+FDD1.
    static bool ends_block(char32_t code);

    // The text with "\r\n" line breaks, and its length (without building it).
    QString text() const;
    int text_length() const;
    void set_text(const QString& text);

    // A position in text() from one in the document, and back.
    int text_position(int document_position) const;
    int document_position(int text_position) const;

    // Replaces the selection of `cursor` by `text` ("\r\n", a lone CR or
    // LF is a line break too), the cursor left behind it. A character that
    // ends_block is kept as one "▯", U+25AF: only CR and LF break a line.
    void insert_text(QTextCursor& cursor, const QString& text);

  protected:
    QMimeData* createMimeDataFromSelection() const override;

  private:
    // The text between two document positions, lines joined by `line_break`.
    QString text_between(int from, int to, const QString& line_break) const;
    int count_pieces() const;

    // Blocks that continue the line before them.
    int pieces_ = 0;
};

}  // namespace platform
