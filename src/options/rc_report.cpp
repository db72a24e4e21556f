/*
 * Turns the RC trim state and the boot loader's reply bytes into log lines, beep counts and yes/no
 * decisions, and writes nothing itself. report_next_RC_frequency reads the entry chosen by
 * choose_RC_entry and the error stored with it. The two remaining functions inspect fixed byte
 * positions of a reply to decide whether frequency output applies.
 */
#include "options/rc_report.h"

#include <cstdlib>

#include "options/option_numbers.h"

namespace vrq {

namespace {

constexpr int kWarningBeeps = 3;
constexpr int kLowestReportedRcFrequency = 2000000;

// kHz of a frequency in Hz, rounded half to even.
double khz(int hz) {
    // Rounding to whole kHz and then dividing by 1000 gives MHz to three places: 11,059,200 Hz
    // becomes 11059.2, then 11059, then 11.059.
    return round_half_even(hz / 1000.0);
}

std::int32_t big_endian_32(const std::uint8_t* bytes) {
    // Reads high byte first. The cast to a signed type makes any value with the top bit set
    // negative, so that value fails the 2,000,000 test below.
    const std::uint32_t u = (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) |
                            (std::uint32_t{bytes[2]} << 8) | std::uint32_t{bytes[3]};
    return static_cast<std::int32_t>(u);
}

}  // namespace

QString rc_trimming_failed_line() {
    return QStringLiteral("RC oscillator trimming failed: no frequency setting was chosen.");
}

RcFrequencyReport report_next_RC_frequency(const RcTrimState& rc) {
    RcFrequencyReport report;
    // Also covers the "no entry" value that drop_choice stores, since that value lies outside the
    // table.
    if (rc.rc_chosen_entry < 0 || rc.rc_chosen_entry >= kRcTableSize) {
        report.lines << rc_trimming_failed_line();
        report.beeps = kWarningBeeps;
        return report;
    }
    const RCEntry& entry = rc.rc_table[static_cast<size_t>(rc.rc_chosen_entry)];
    report.lines << QString() << QStringLiteral("   Next time the RC oscillator frequency: ")
                 << QString(16, QLatin1Char(' ')) +
                        report_number_text(khz(entry.frequency) / 1000) +
                        QStringLiteral("MHz (For reference only)")
                 << QStringLiteral("   Frequency error:") +
                        report_number_text(rc.rc_frequency_error / 100.0) +
                        QStringLiteral("%   (For reference only)");
    // An error of -26 warns just as +26 does. The warning returns before ok is set, so a warned
    // chip is not a success.
    if (std::abs(rc.rc_frequency_error) >= kRcErrorWarningLimit) {
        report.beeps = kWarningBeeps;
        report.lines << QStringLiteral("You set the frequency of the RC oscillator frequency")
                     << QStringLiteral("may be blind in this MCU\uFF0C")
                     << QStringLiteral("The frequency blind\uFF1A") +
                            report_number_text(khz(rc.rc_blind_zone_low) / 1000) +
                            QStringLiteral("MHz ~") +
                            report_number_text(khz(rc.rc_blind_zone_high) / 1000) +
                            QStringLiteral("MHz");
        return report;
    }
    report.ok = true;
    return report;
}

bool enable_disp_RC_frequency(int index, const QString& firmware_version, const std::uint8_t* reply,
                              int reply_count) {
    if (index != 0 && index != 1) return false;
    if (reply == nullptr || reply_count <= 2) return false;
    // Compared as texts by character codes, as the boot loader writes them.
    if (QString::compare(firmware_version, QLatin1String("6.3"), Qt::CaseSensitive) < 0) {
        return false;
    }
    // A reply of exactly three bytes is enough to reach position 2, which is why the test above is
    // <= 2.
    return reply[2] > (index == 0 ? 56 : 13);
}

int factory_RC_frequency_line_breaks(const std::uint8_t* reply, int reply_count) {
    // Position 53 is the last byte of the second field, so at least 54 bytes are needed.
    if (reply == nullptr || reply_count <= 53) return 0;
    if (big_endian_32(reply + 46) < kLowestReportedRcFrequency) return 0;
    if (big_endian_32(reply + 50) < kLowestReportedRcFrequency) return 0;
    return 2;
}

}  // namespace vrq
