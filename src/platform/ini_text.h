#pragma once
// The text of an INI file in the format QSettings reads and writes, read
// and changed in memory. Values are texts: a comma list reads as its items
// joined by commas, as QSettings' list joined would. Changing a key writes
// its line anew (or adds one where QSettings would put it: keys and
// sections in name order) and keeps every other byte of the text as it is,
// whatever it holds, also lines that are no INI at all.

#include <QByteArray>
#include <QString>
#include <map>
#include <vector>

namespace platform {

class IniText {
  public:
    explicit IniText(QByteArray bytes = QByteArray());

    // Every value by "section/key" (a key before the first section, or in
    // "[General]", by its key alone). Where a key is there twice, the last
    // one counts.
    const std::map<QString, QString>& values() const { return values_; }
    // `key` of `section` (neither empty) holds `value` from now on.
    void set(const QString& section, const QString& key, const QString& value);
    const QByteArray& bytes() const { return bytes_; }

  private:
    // One line of the text that holds a key, or a section's heading.
    struct Line {
        QString section;  // as the program names it
        QString key;
        bool heading = false;
        qsizetype start = 0;
        qsizetype end = 0;  // before the line's end
    };
    void parse();

    QByteArray bytes_;
    std::vector<Line> lines_;
    std::map<QString, QString> values_;
};

}  // namespace platform
