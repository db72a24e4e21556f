#include "platform/ini_text.h"

#include <QByteArrayView>
#include <QStringConverter>
#include <QStringList>
#include <algorithm>
#include <utility>

#include "platform/hex_digit.h"

namespace platform {

namespace {

// The characters that end a run of plain text in a line, and the blanks
// skipped before one, as QSettings' INI reader knows them.
bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool is_special(char c) {
    return c == '\n' || c == '\r' || c == '"' || c == ';' || c == '=' || c == '\\';
}

bool is_hex_digit(char16_t c) {
    return hex_digit_value(c) >= 0;
}

// One logical line of the text, as read_line finds it.
struct LineRead {
    qsizetype start = 0;
    qsizetype length = 0;
    qsizetype equals = -1;  // its first "=" outside quotes, -1 for none
    // It goes on over a line end (inside quotes, or after a backslash).
    bool runs_on = false;
    // It reaches the end of the text with a quote still open or a line end
    // still escaped: whatever follows it would join it.
    bool open = false;
};

// The next line from `pos`. Blank lines and comments (";" at a line's
// start) are skipped; a ";" later in the line ends it outside quotes, and a
// quote or a backslash carries it over a line end. False at the end of the
// text.
bool read_line(QByteArrayView data, qsizetype& pos, LineRead& line) {
    const qsizetype size = data.size();
    bool in_quotes = false;
    // Where the last escaped line end (or a backslash at the very end)
    // ended: at the text's end, the line is open.
    qsizetype escape_end = -1;
    line = LineRead();
    qsizetype start = pos;
    while (start < size && is_blank(data[start])) ++start;
    qsizetype i = start;
    while (i < size) {
        char ch = data[i];
        while (!is_special(ch)) {
            if (++i == size) goto done;
            ch = data[i];
        }
        ++i;
        if (ch == '=') {
            if (!in_quotes && line.equals == -1) line.equals = i - 1;
        } else if (ch == '\n' || ch == '\r') {
            if (i == start + 1) {
                ++start;
            } else if (!in_quotes) {
                --i;
                goto done;
            } else {
                line.runs_on = true;
            }
        } else if (ch == '\\') {
            if (i == size) {
                escape_end = i;  // a backslash at the very end
            } else {
                const char escaped = data[i++];
                if (i < size) {
                    const char next = data[i];
                    if ((escaped == '\n' && next == '\r') || (escaped == '\r' && next == '\n')) ++i;
                }
                if (escaped == '\n' || escaped == '\r') {
                    line.runs_on = true;
                    escape_end = i;
                }
            }
        } else if (ch == '"') {
            in_quotes = !in_quotes;
        } else {  // ';'
            if (i == start + 1) {
                while (i < size && data[i] != '\n' && data[i] != '\r') ++i;
                while (i < size && is_blank(data[i])) ++i;
                start = i;
            } else if (!in_quotes) {
                --i;
                goto done;
            }
        }
    }
done:
    pos = i;
    line.start = start;
    line.length = i - start;
    line.open = i == size && line.length > 0 && (in_quotes || escape_end == size);
    return line.length > 0;
}

// A key or a section name: "%XX" and "%UXXXX" give that character, a
// backslash a "/".
QString unescaped_key(QByteArrayView key) {
    const QString decoded = QString::fromUtf8(key);
    const qsizetype size = decoded.size();
    QString out;
    qsizetype i = 0;
    while (i < size) {
        const char16_t ch = decoded[i].unicode();
        if (ch == '\\') {
            out += QLatin1Char('/');
            ++i;
            continue;
        }
        if (ch != '%' || i == size - 1) {
            out += QChar(ch);
            ++i;
            continue;
        }
        int digits = 2;
        qsizetype first = i + 1;
        if (decoded[i + 1] == QLatin1Char('U')) {
            ++first;
            digits = 4;
        }
        bool ok = first + digits <= size;
        const ushort code = ok ? QStringView(decoded).sliced(first, digits).toUShort(&ok, 16) : 0;
        if (!ok) {
            out += QLatin1Char('%');
            ++i;
            continue;
        }
        out += QChar(code);
        i = first + digits;
    }
    return out;
}

void chop_trailing_blanks(QString& text, qsizetype limit) {
    qsizetype n = text.size() - 1;
    while (n >= limit && (text[n] == QLatin1Char(' ') || text[n] == QLatin1Char('\t'))) {
        text.truncate(n--);
    }
}

// A value: quotes, escapes and a comma list as QSettings reads them. True
// for a list (in `list`), else the text is in `text`.
bool unescaped_value(QByteArrayView str, QString& text, QStringList& list) {
    static const char kEscapes[][2] = {{'a', '\a'}, {'b', '\b'},  {'f', '\f'}, {'n', '\n'},
                                       {'r', '\r'}, {'t', '\t'},  {'v', '\v'}, {'"', '"'},
                                       {'?', '?'},  {'\'', '\''}, {'\\', '\\'}};
    bool is_list = false;
    bool in_quotes = false;
    bool quoted = false;
    char16_t escaped = 0;
    qsizetype i = 0;
    qsizetype chop_limit = 0;
    char ch = 0;
    QStringDecoder from_utf8(QStringDecoder::Utf8);

skip_blanks:
    while (i < str.size() && ((ch = str[i]) == ' ' || ch == '\t')) ++i;
normal:
    chop_limit = text.size();
    while (i < str.size()) {
        switch (str[i]) {
            case '\\': {
                ++i;
                if (i >= str.size()) goto end;
                ch = str[i++];
                const auto code = std::find_if(std::begin(kEscapes), std::end(kEscapes),
                                               [ch](const char(&e)[2]) { return e[0] == ch; });
                if (code != std::end(kEscapes)) {
                    text += QLatin1Char((*code)[1]);
                    goto normal;
                }
                if (ch == 'x') {
                    escaped = 0;
                    if (i >= str.size()) goto end;
                    if (is_hex_digit(static_cast<uchar>(str[i]))) goto hex_escape;
                } else if (ch >= '0' && ch <= '7') {
                    escaped = static_cast<char16_t>(ch - '0');
                    goto octal_escape;
                } else if (ch == '\n' || ch == '\r') {
                    if (i < str.size()) {
                        const char next = str[i];
                        if ((next == '\n' || next == '\r') && next != ch) ++i;
                    }
                }
                // Any other escaped character is left out.
                chop_limit = text.size();
                break;
            }
            case '"':
                ++i;
                quoted = true;
                in_quotes = !in_quotes;
                if (!in_quotes) goto skip_blanks;
                break;
            case ',':
                if (!in_quotes) {
                    if (!quoted) chop_trailing_blanks(text, chop_limit);
                    if (!is_list) {
                        is_list = true;
                        list.clear();
                    }
                    list.append(text);
                    text.clear();
                    quoted = false;
                    ++i;
                    goto skip_blanks;
                }
                [[fallthrough]];
            default: {
                qsizetype j = i + 1;
                while (j < str.size()) {
                    ch = str[j];
                    if (ch == '\\' || ch == '"' || ch == ',') break;
                    ++j;
                }
                text += from_utf8(str.sliced(i, j - i));
                i = j;
            }
        }
    }
    if (!quoted) chop_trailing_blanks(text, chop_limit);
    goto end;

hex_escape:
    if (i >= str.size()) {
        text += QChar(escaped);
        goto end;
    }
    ch = str[i];
    if (is_hex_digit(static_cast<uchar>(ch))) {
        escaped = static_cast<char16_t>((escaped << 4) + hex_digit_value(static_cast<uchar>(ch)));
        ++i;
        goto hex_escape;
    }
    text += QChar(escaped);
    goto normal;

octal_escape:
    if (i >= str.size()) {
        text += QChar(escaped);
        goto end;
    }
    ch = str[i];
    if (ch >= '0' && ch <= '7') {
        escaped = static_cast<char16_t>((escaped << 3) + (ch - '0'));
        ++i;
        goto octal_escape;
    }
    text += QChar(escaped);
    goto normal;

end:
    if (is_list) list.append(text);
    return is_list;
}

bool wrapped(const QString& text, QLatin1StringView start) {
    return text.startsWith(start) && text.endsWith(QLatin1Char(')'));
}

// A value that is not a list, as text. QSettings writes a text that starts
// with "@" with another "@" in front, one that holds a NUL as "@String(...)";
// its forms of other types (a byte array, a rectangle, a serialised
// value ...) read as the text of that type, empty where there is none.
QString single_text(const QString& text) {
    if (!text.startsWith(QLatin1Char('@'))) return text;
    if (wrapped(text, QLatin1StringView("@String("))) return text.sliced(8).chopped(1);
    if (wrapped(text, QLatin1StringView("@ByteArray(")))
        return QString::fromUtf8(text.sliced(11).chopped(1).toLatin1());
    for (const char* other : {"@Variant(", "@DateTime(", "@Rect(", "@Size(", "@Point("}) {
        if (wrapped(text, QLatin1StringView(other))) return QString();
    }
    if (text == QLatin1String("@Invalid()")) return QString();
    if (text.startsWith(QLatin1String("@@"))) return text.sliced(1);
    return text;
}

// A list's items joined by commas; a list with an item of another type
// than text (one that starts with a single "@") has no text.
QString list_text(QStringList items) {
    for (QString& item : items) {
        if (!item.startsWith(QLatin1Char('@'))) continue;
        if (item.size() < 2 || item[1] != QLatin1Char('@')) return QString();
        item.remove(0, 1);
    }
    return items.join(QLatin1Char(','));
}

QString value_text(QByteArrayView raw) {
    QString text;
    QStringList list;
    return unescaped_value(raw, text, list) ? list_text(list) : single_text(text);
}

const char kHexDigits[] = "0123456789ABCDEF";

QByteArray escaped_key(const QString& key) {
    QByteArray out;
    for (const QChar qc : key) {
        char16_t ch = qc.unicode();
        if (ch == '/') {
            out += '\\';
        } else if ((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') ||
                   (ch >= '0' && ch <= '9') || ch == '_' || ch == '-' || ch == '.') {
            out += static_cast<char>(ch);
        } else if (ch <= 0xFF) {
            out += '%';
            out += kHexDigits[ch / 16];
            out += kHexDigits[ch % 16];
        } else {
            out += "%U";
            char code[4];
            for (int j = 3; j >= 0; --j) {
                code[j] = kHexDigits[ch % 16];
                ch >>= 4;
            }
            out.append(code, 4);
        }
    }
    return out;
}

// Printable ASCII that needs no escape, quote or "@" mark: as it stands
// (a serial-number record of a few megabytes is written at every chip).
bool plain_value(const QString& value) {
    if (value.isEmpty() || value.front() == QLatin1Char('@') || value.front() == QLatin1Char(' ') ||
        value.back() == QLatin1Char(' '))
        return false;
    return std::all_of(value.begin(), value.end(), [](QChar qc) {
        const char16_t ch = qc.unicode();
        return ch >= 0x20 && ch < 0x7F && ch != '"' && ch != '\\' && ch != ';' && ch != ',' &&
               ch != '=';
    });
}

QByteArray escaped_value(const QString& value) {
    if (plain_value(value)) return value.toLatin1();
    QString text = value;
    if (text.contains(QChar::Null)) {
        text = QStringLiteral("@String(") + text + QLatin1Char(')');
    } else if (text.startsWith(QLatin1Char('@'))) {
        text.prepend(QLatin1Char('@'));
    }
    QByteArray out;
    out.reserve(text.size() + 2);
    bool needs_quotes = false;
    bool escape_hex_digit = false;
    QStringEncoder to_utf8(QStringEncoder::Utf8);
    // The encoder keeps a high surrogate until it sees what follows.
    bool high_surrogate_before = false;
    for (const QChar qc : text) {
        const char16_t ch = qc.unicode();
        const bool after_high_surrogate = std::exchange(high_surrogate_before, false);
        if (ch == ';' || ch == ',' || ch == '=') needs_quotes = true;
        // After "\x1" or "\0" a hex digit would read as part of the escape.
        if (escape_hex_digit && is_hex_digit(ch)) {
            out += "\\x" + QByteArray::number(ch, 16);
            continue;
        }
        escape_hex_digit = false;
        switch (ch) {
            case '\0':
                out += "\\0";
                escape_hex_digit = true;
                break;
            case '\a':
                out += "\\a";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\f':
                out += "\\f";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\v':
                out += "\\v";
                break;
            case '"':
            case '\\':
                out += '\\';
                out += static_cast<char>(ch);
                break;
            default:
                if (ch <= 0x1F) {
                    out += "\\x" + QByteArray::number(ch, 16);
                    escape_hex_digit = true;
                } else if (ch < 0x80 && !after_high_surrogate) {
                    // The encoder holds nothing back: the byte is the character.
                    out += static_cast<char>(ch);
                } else {
                    out += QByteArray(to_utf8(QStringView(&qc, 1)));
                    high_surrogate_before = qc.isHighSurrogate();
                }
        }
    }
    if (needs_quotes || out.startsWith(' ') || out.endsWith(' ')) out = '"' + out + '"';
    return out;
}

QByteArray heading(const QString& section) {
    const QByteArray name = escaped_key(section);
    if (name.compare("general", Qt::CaseInsensitive) == 0) return "[%General]";
    return '[' + name + ']';
}

}  // namespace

IniText::IniText(QByteArray bytes) : bytes_(std::move(bytes)) {
    parse();
}

void IniText::parse() {
    lines_.clear();
    values_.clear();
    repeated_.clear();
    unsafe_.clear();
    const QByteArrayView data(bytes_);
    // Each section's key lines in the order of the text, a section that
    // comes twice as one; QSettings reads the sections in name order.
    std::map<QString, std::vector<std::pair<QString, QByteArrayView>>> sections;
    QString section;  // "name/", empty before the first heading and in "[General]"
    qsizetype pos = data.startsWith("\xef\xbb\xbf") ? 3 : 0;
    LineRead read;
    while (read_line(data, pos, read)) {
        const qsizetype start = read.start;
        const qsizetype end = start + read.length;
        if (read.runs_on || read.open) unsafe_.push_back({start, end, read.open});
        const QByteArrayView line = data.sliced(start, read.length);
        if (line.startsWith('[')) {
            qsizetype close = line.indexOf(']');
            if (close < 0) close = read.length;
            const QByteArrayView name = line.sliced(1, close - 1).trimmed();
            if (name.compare("general", Qt::CaseInsensitive) == 0) {
                section.clear();
            } else {
                const bool percent_general = name.compare("%general", Qt::CaseInsensitive) == 0;
                section =
                    percent_general ? QString::fromLatin1(name.sliced(1)) : unescaped_key(name);
                section += QLatin1Char('/');
            }
            lines_.push_back({section.chopped(section.isEmpty() ? 0 : 1),
                              {},
                              true,
                              start,
                              end,
                              read.runs_on && read.open});
            continue;
        }
        if (read.equals < 0) continue;  // no INI line: kept, never read
        const QString key = unescaped_key(data.sliced(start, read.equals - start).trimmed());
        sections[section].emplace_back(key, data.sliced(read.equals + 1, end - read.equals - 1));
        lines_.push_back({section.chopped(section.isEmpty() ? 0 : 1), key, false, start, end,
                          read.runs_on && read.open});
    }
    for (const auto& [name, entries] : sections) {
        for (const auto& [key, raw] : entries) {
            QString value = value_text(raw);
            const QString full = name + key;
            const auto [at, first] = values_.try_emplace(full, value);
            if (first) continue;
            std::vector<QString>& all = repeated_[full];
            if (all.empty()) all.push_back(at->second);
            all.push_back(value);
            at->second = std::move(value);
        }
    }
}

std::vector<QString> IniText::values_of(const QString& section, const QString& key) const {
    const QString name = section.isEmpty() ? key : section + QLatin1Char('/') + key;
    if (const auto all = repeated_.find(name); all != repeated_.end()) return all->second;
    const auto value = values_.find(name);
    if (value == values_.end()) return {};
    return {value->second};
}

namespace {

// Where the line that holds `end` ends, past its line end; the text's size
// when it has none.
qsizetype after_line(const QByteArray& bytes, qsizetype end) {
    while (end < bytes.size() && bytes[end] != '\n' && bytes[end] != '\r') ++end;
    if (end == bytes.size()) return end;
    if (bytes[end] == '\r' && end + 1 < bytes.size() && bytes[end + 1] == '\n') return end + 2;
    return end + 1;
}

// Where the physical line that holds `start` begins.
qsizetype line_start(const QByteArray& bytes, qsizetype start) {
    const qsizetype first = bytes.startsWith("\xef\xbb\xbf") ? 3 : 0;
    while (start > first && bytes[start - 1] != '\n' && bytes[start - 1] != '\r') --start;
    return start;
}

// The number of the physical line (from 1) that holds `at`, as an editor
// counts them: "\r\n", "\n" and a lone "\r" each end one.
int line_number(const QByteArray& bytes, qsizetype at) {
    int number = 1;
    for (qsizetype i = 0; i < at && i < bytes.size(); ++i) {
        if (bytes[i] == '\n' ||
            (bytes[i] == '\r' && (i + 1 == bytes.size() || bytes[i + 1] != '\n')))
            ++number;
    }
    return number;
}

QString full_name(const QString& section, const QString& key) {
    return section + QLatin1Char('/') + key;
}

}  // namespace

bool IniText::set(const QString& section, const QString& key, const QString& value) {
    return set(Changes{{{section, key}, value}});
}

bool IniText::set(const Changes& changes) {
    unreadable_line_ = 0;
    // Every change as a piece of text put at a place of the text as it is:
    // `start` to `end` replaced (an insertion where they meet). Pieces at
    // one place go in name order, insertions before a replacement.
    struct Piece {
        qsizetype start;
        qsizetype end;
        QString section;
        QString key;
        QByteArray text;
        bool new_section = false;
    };
    std::vector<Piece> pieces;
    std::map<QString, QByteArray> new_sections;  // their key lines, in name order
    const qsizetype size = bytes_.size();
    for (const auto& [name, value] : changes) {
        const auto& [section, key] = name;
        const QByteArray line = escaped_key(key) + '=' + escaped_value(value);
        const auto in_section = [&section](const Line& l) { return l.section == section; };
        // Every line that names the key holds the value from now on: one
        // left as it was would be read by whatever reads the first of them.
        bool named = false;
        for (const Line& own : lines_) {
            if (own.heading || !in_section(own) || own.key != key) continue;
            named = true;
            // A line that runs on to the end of the text holds everything
            // after it: written anew, it would take those lines with it.
            if (own.swallows_rest) {
                unreadable_line_ = line_number(bytes_, own.start);
                return false;
            }
            // The blanks before a comment on the line stay too.
            qsizetype end = own.end;
            while (end > own.start && (bytes_[end - 1] == ' ' || bytes_[end - 1] == '\t')) --end;
            pieces.push_back({own.start, end, section, key, line});
        }
        if (named) continue;
        // After the section's last heading, before its first key that comes
        // later by name, else after its last key.
        const auto head = std::find_if(lines_.rbegin(), lines_.rend(),
                                       [&](const Line& l) { return l.heading && in_section(l); });
        if (head == lines_.rend()) {
            new_sections[section] += line + '\n';
            continue;
        }
        const Line* after = &*head;
        qsizetype at = -1;
        for (auto l = head.base(); l != lines_.end() && !l->heading; ++l) {
            if (key < l->key) {
                at = line_start(bytes_, l->start);
                break;
            }
            after = &*l;
        }
        if (at < 0) at = after_line(bytes_, after->end);
        pieces.push_back({at, at, section, key, line + '\n'});
    }
    // A new section goes before the first that comes later by name.
    for (const auto& [section, lines] : new_sections) {
        const QByteArray block = heading(section) + '\n' + lines;
        const auto later = std::find_if(lines_.begin(), lines_.end(), [&](const Line& l) {
            return l.heading && !l.section.isEmpty() && section < l.section;
        });
        if (later != lines_.end()) {
            const qsizetype at = line_start(bytes_, later->start);
            pieces.push_back({at, at, section, {}, block + '\n', true});
        } else {
            pieces.push_back({size, size, section, {}, block, true});
        }
    }
    std::sort(pieces.begin(), pieces.end(), [](const Piece& a, const Piece& b) {
        if (a.start != b.start) return a.start < b.start;
        if ((a.end > a.start) != (b.end > b.start)) return b.end > b.start;
        if (a.section != b.section) return a.section < b.section;
        return a.key < b.key;
    });

    QByteArray text;
    text.reserve(size + 64 * static_cast<qsizetype>(changes.size()));
    qsizetype done = 0;
    bool at_end = false;
    for (const Piece& piece : pieces) {
        text += QByteArrayView(bytes_).sliced(done, piece.start - done);
        done = piece.end;
        if (piece.start == size && !at_end) {
            at_end = true;
            // An open last line gets its line end before anything follows.
            if (!text.isEmpty() && !text.endsWith('\n') && !text.endsWith('\r')) text += '\n';
        }
        // A section added at the end stands apart from what comes before.
        if (piece.new_section && piece.start == size && !text.isEmpty()) text += '\n';
        text += piece.text;
    }
    text += QByteArrayView(bytes_).sliced(done);

    // Kept only when every value put reads back as put and no other value
    // has changed: a line edited by hand that runs on (a quote left open, a
    // backslash at its end) would swallow a line put after it.
    IniText changed(std::move(text));
    std::map<QString, QString> expected = values_;
    for (const auto& [name, value] : changes) {
        expected[full_name(name.first, name.second)] = value_text(escaped_value(value));
    }
    if (changed.values_ != expected) {
        std::vector<qsizetype> places;
        for (const Piece& piece : pieces) places.push_back(piece.start);
        unreadable_line_ = line_that_runs_on(places);
        return false;
    }
    *this = std::move(changed);
    return true;
}

int IniText::line_that_hides(const QString& section, const QString& key) const {
    const QString name = full_name(section, key);
    if (values_.count(name) != 0) return 0;
    for (const Unsafe& line : unsafe_) {
        // The text with that line's first physical line emptied: where the
        // key reads then, that line took it in.
        const qsizetype first_end = after_line(bytes_, line.start);
        QByteArray without = bytes_;
        without.remove(line.start, first_end - line.start);
        if (IniText(std::move(without)).values_.count(name) != 0)
            return line_number(bytes_, line.start);
    }
    return 0;
}

int IniText::line_that_runs_on(const std::vector<qsizetype>& places) const {
    const auto holds = [this, &places](const Unsafe& line) {
        const qsizetype last = line.open ? bytes_.size() : line.end;
        return std::any_of(places.begin(), places.end(),
                           [&](qsizetype at) { return at > line.start && at <= last; });
    };
    auto found = std::find_if(unsafe_.begin(), unsafe_.end(), holds);
    if (found == unsafe_.end())
        found =
            std::find_if(unsafe_.begin(), unsafe_.end(), [](const Unsafe& l) { return l.open; });
    if (found == unsafe_.end()) found = unsafe_.begin();
    return found == unsafe_.end() ? 0 : line_number(bytes_, found->start);
}

}  // namespace platform
