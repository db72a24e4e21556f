#include "demo/user_command.h"

#include "buffers/number_text.h"

namespace vrq {

namespace {

bool is_hex_digit(QChar ch) {
    return QStringLiteral("0123456789ABCDEFabcdef").contains(ch);
}

bool is_separator(QChar ch) {
    return ch.unicode() < u'0';
}

}  // namespace

UserCommand parse_user_command(const QString& text) {
    UserCommand command;
    bool all_hex = true;
    // A line break survives the trims and is dropped as a separator pair,
    // with the character that follows it.
    QString rest = trim_blanks(text);
    while (!rest.isEmpty()) {
        const QString pair = rest.left(2);
        rest = trim_blanks(rest.mid(2));
        if (is_separator(pair[0])) continue;
        // A character that is neither a hex digit nor a separator would be
        // dropped (or read as 0) without a word.
        for (const QChar ch : pair) {
            if (is_hex_digit(ch)) continue;
            if (!is_separator(ch)) all_hex = false;
            break;
        }
        // Reading stops at the first character that is no hex digit.
        const auto value = leading_hex_value(pair);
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

}  // namespace vrq
