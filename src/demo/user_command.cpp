#include "demo/user_command.h"

namespace vrq {

namespace {

// Only blanks are trimmed: a line break stays and is dropped as a separator
// pair, with the character that follows it.
QString trim_blanks(const QString& text) {
    int first = 0;
    int last = text.size();
    while (first < last && text[first] == u' ') ++first;
    while (last > first && text[last - 1] == u' ') --last;
    return text.mid(first, last - first);
}

int hex_digit(QChar ch) {
    const char16_t c = ch.unicode();
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    return -1;
}

bool is_separator(QChar ch) {
    return ch.unicode() < u'0';
}

}  // namespace

UserCommand parse_user_command(const QString& text) {
    UserCommand command;
    bool all_hex = true;
    QString rest = trim_blanks(text);
    while (!rest.isEmpty()) {
        const QString pair = rest.left(2);
        rest = trim_blanks(rest.mid(2));
        if (is_separator(pair[0])) continue;
        int value = 0;
        for (const QChar ch : pair) {
            const int digit = hex_digit(ch);
            if (digit < 0) {
                // A character that is neither a hex digit nor a separator
                // would be dropped without a word.
                if (!is_separator(ch)) all_hex = false;
                break;
            }
            value = value * 16 + digit;
        }
        command.bytes.push_back(static_cast<std::uint8_t>(value));
    }
    command.accepted = all_hex && !command.bytes.empty();
    return command;
}

QString user_command_refusal() {
    return QStringLiteral(
        "The self-defined program command must be hex byte pairs, for example "
        "\"12 34 AB CD\". Nothing was sent.");
}

QString port_settings_text(const QString& baud, const QString& parity, const QString& data_bits,
                           const QString& stop_bits) {
    return baud.trimmed() + u',' + parity.left(1) + u',' + data_bits.trimmed() + u',' +
           stop_bits.trimmed();
}

}  // namespace vrq
