#pragma once
// The text of an INI file in the format QSettings reads and writes, read
// and changed in memory. Values are texts: a comma list reads as its items
// joined by commas, as QSettings' list joined would. Changing a key writes
// its line anew (or adds one where QSettings would put it: keys and
// sections in name order) and keeps every other byte of the text as it is,
// also lines that are no INI at all. A change is made only when the text
// reads back with every value as put and every other as it was: a line
// edited by hand that runs on over the lines after it (a quote left open,
// a backslash at its end) would swallow a line put after it.

#include <QByteArray>
#include <QString>
#include <map>
#include <utility>
#include <vector>

namespace platform {

class IniText {
  public:
    explicit IniText(QByteArray bytes = QByteArray());

    // Every value by "section/key" (a key before the first section, or in
    // "[General]", by its key alone). Where a key is there twice, the last
    // one counts.
    const std::map<QString, QString>& values() const { return values_; }
    // Every value of a key in a section, in the text's order: more than one
    // where the key is there twice (in the section, or in the section's
    // heading written twice); none where it is not there.
    std::vector<QString> values_of(const QString& section, const QString& key) const;
    // Each (section, key) (neither empty) holds its value from now on, in
    // every line that names it: the text is read once for all of them, and
    // once more to check it. False,
    // with the text as it was, where the text would not read back so;
    // unreadable_line() then says where it runs on.
    using Changes = std::map<std::pair<QString, QString>, QString>;
    bool set(const Changes& changes);
    bool set(const QString& section, const QString& key, const QString& value);
    // The line (from 1) that runs on over the lines after it and kept the
    // last change from reading back; 0 when no line does.
    int unreadable_line() const { return unreadable_line_; }
    // The line (from 1) that runs on over the lines after it and so takes
    // in the line of (section, key), which would hold a value without it;
    // 0 when no line does.
    int line_that_hides(const QString& section, const QString& key) const;
    const QByteArray& bytes() const { return bytes_; }

  private:
    // One line of the text that holds a key, or a section's heading.
    struct Line {
        QString section;  // as the program names it
        QString key;
        bool heading = false;
        qsizetype start = 0;
        qsizetype end = 0;  // before the line's end
        // It runs on over line ends to the end of the text, still open.
        bool swallows_rest = false;
    };
    // A line that runs on over a line end, or is left open at the end.
    struct Unsafe {
        qsizetype start = 0;
        qsizetype end = 0;
        bool open = false;
    };
    void parse();
    // The line that runs on over one of `places` (or, failing that, the
    // first that runs on at all); 0 for none.
    int line_that_runs_on(const std::vector<qsizetype>& places) const;

    QByteArray bytes_;
    std::vector<Line> lines_;
    std::vector<Unsafe> unsafe_;
    std::map<QString, QString> values_;
    // Every value of the keys that are there more than once, by their name.
    std::map<QString, std::vector<QString>> repeated_;
    int unreadable_line_ = 0;
};

}  // namespace platform
