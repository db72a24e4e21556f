/*
 * Derives chip facts from the boot loader's version byte or text and its letter. The byte becomes
 * "major.minor" text; comparisons read that text back as tenths through a parse that imitates Val,
 * stopping at the first character it cannot use. From the tenths and letter come the option order,
 * the size limit of old loaders and their sync mode. The two out-parameter setters leave their
 * targets untouched for tenths outside 0..39. The factory serial number is read as hex from fixed
 * bytes of a reply.
 */
#include "link/firmware_facts.h"

#include <cmath>

#include "link/bytes.h"
#include "link/receiver.h"

namespace vrq {
namespace {

// The leading number of a text, as the runtime's Val reads it: blanks, a
// sign, digits and one decimal point; anything else ends the number.
double leading_number(const QString& text) {
    int i = 0;
    const int n = text.size();
    while (i < n && (text[i] == ' ' || text[i] == '\t')) ++i;
    bool negative = false;
    // Only '-' negates; a '+' is consumed and leaves the value positive.
    if (i < n && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    double value = 0.0;
    double scale = 0.0;  // 0 before the point, then 0.1, 0.01 ...
    for (; i < n; ++i) {
        const QChar ch = text[i];
        // Once the point is seen, scale never returns to 0, so a second point ends the number:
        // "1.2.3" reads as 1.2.
        if (ch == '.' && scale == 0.0) {
            scale = 0.1;
        } else if (ch >= '0' && ch <= '9') {
            const int digit = ch.unicode() - u'0';
            if (scale == 0.0) {
                value = value * 10 + digit;
            } else {
                value += digit * scale;
                scale /= 10;
            }
        } else {
            break;
        }
    }
    return negative ? -value : value;
}

}  // namespace

QString firmware_version_text(int version_byte) {
    const QString digits = hex_byte(version_byte);
    // hex_byte always gives two digits, so 35h becomes "35" and then "3.5".
    const QString text = digits.left(1) + QLatin1Char('.') + digits.mid(1, 1);
    // A 00h byte gives "0.0", which is turned into the empty text.
    return text == QLatin1String("0.0") ? QString() : text;
}

int firmware_version_tenths(const QString& firmware_version) {
    // "5.7" gives 5.7·10 + 0.5 = 57.5, floored to 57. The added half also absorbs binary error
    // such as 56.99999.
    return static_cast<int>(std::floor(leading_number(firmware_version) * 10 + 0.5));
}

int Option_Orde(const QString& firmware_letter, const QString& firmware_version, int& MCU_type) {
    MCU_type = 0;
    const int v = firmware_version_tenths(firmware_version);
    const bool d_to_f = firmware_letter == QLatin1String("D") ||
                        firmware_letter == QLatin1String("E") ||
                        firmware_letter == QLatin1String("F");
    // For example, letter "F" with "5.5" is 55, which passes, giving MCU_type 5; letter "G" with
    // "5.7" is 57, which fails the 58 bound.
    if ((d_to_f && v >= 55) || (firmware_letter == QLatin1String("G") && v >= 58)) {
        MCU_type = 5;
        return 1;
    }
    return 0;
}

bool newer_option_order(const QString& firmware_letter, const QString& firmware_version) {
    int unused = 0;
    if (Option_Orde(firmware_letter, firmware_version, unused) == 1) return true;
    // Letter "H" takes this path only, so MCU_type is not set for it.
    return firmware_letter == QLatin1String("H") && firmware_version_tenths(firmware_version) >= 58;
}

void get_firmware_size_limit(const QString& firmware_version, int& firmware_size_limit) {
    const int v = firmware_version_tenths(firmware_version);
    if (v < 0 || v > 39) return;
    // For example, "2.5" is 25, giving 2048, and "2.6" is 26, giving 1024.
    firmware_size_limit = ((v >= 19 && v <= 24) || v == 26) ? 1024 : 2048;
}

void set_sync_mode_by_firmware(const QString& firmware_version, ReceiveState& rx,
                               bool& info_sync_flag) {
    const int v = firmware_version_tenths(firmware_version);
    if (v < 0 || v > 39) return;
    // None of these boot loaders precedes its replies with 46h B9h.
    info_sync_flag = false;
    rx.sync_hunt_mode = false;
    rx.sync1_seen = false;
    rx.sync2_seen = false;
}

QString factory_serial_number_text(const std::uint8_t* reply, std::size_t count) {
    if (reply == nullptr || count < 11) return {};
    QString text;
    // Bytes 4 through 10 are seven bytes, so the text has 14 digits; the count check above keeps
    // index 10 inside the reply.
    for (int i = 4; i <= 10; ++i) text += hex_byte(reply[i]);
    return text;
}

}  // namespace vrq
