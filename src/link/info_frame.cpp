/*
 * Decodes the boot loader's information frame into an InfoFrame, then derives its texts, the
 * chip's measured clock and the placement of its option bytes. parse_info_frame keeps a
 * zero-padded copy of the frame's first 64 bytes and fills each field group only when the length
 * byte admits it. The other functions read what it stored. Because byte() reads 0 for anything the
 * frame does not hold, a short frame yields zero fields rather than stale ones.
 */
#include "link/info_frame.h"

#include <algorithm>
#include <limits>

#include "link/bytes.h"
#include "link/firmware_facts.h"

namespace vrq {
namespace {

// numerator / denominator rounded to the nearest integer, halves to the even
// neighbour (numerator >= 0, denominator > 0).
std::int64_t round_half_even(std::int64_t numerator, std::int64_t denominator) {
    // Example: 1800 / 1200 gives quotient 1 and rest 600. Twice the rest equals the denominator
    // and the quotient is odd, so the result is 2. For 3000 / 1200 the quotient 2 is even and
    // stays 2.
    std::int64_t quotient = numerator / denominator;
    const std::int64_t twice_rest = 2 * (numerator % denominator);
    if (twice_rest > denominator || (twice_rest == denominator && (quotient & 1) != 0)) ++quotient;
    return quotient;
}

}  // namespace

QString InfoFrame::firmware_version() const {
    return firmware_version_text(version);
}

QString InfoFrame::firmware_letter() const {
    return QString(QChar::fromLatin1(static_cast<char>(letter)));
}

QString InfoFrame::chip_code_1() const {
    return hex_byte(model_code_1);
}

QString InfoFrame::chip_code_2() const {
    return two_byte_code ? hex_byte(model_code_2) : QString();
}

QString InfoFrame::chip_code_ext() const {
    return has_extended_code
               ? QStringLiteral("%1").arg(extended_model_code, 4, 16, QLatin1Char('0')).toUpper()
               : QString();
}

int InfoFrame::flags_size_limit() const {
    static constexpr int kLimits[4] = {1024, 1536, 2048, 2560};
    // Only bits 1..0 index the table: flags 0x23 gives index 3, which is 2560.
    return kLimits[flags & 0x03];
}

bool InfoFrame::id_read_error(bool serial_parity_on) const {
    // With parity the status byte counts only in a frame one byte longer than without.
    const bool carried = serial_parity_on ? length > 57 : length > 56;
    return carried && holds(54) && (status & 0x01) != 0;
}

void InfoFrame::copy_baud_setup(std::array<int, 7>& baud_setup_bytes) const {
    // Only held indexes are copied, so a frame ending at byte 57 fills cells 0..3 and leaves 4..6
    // as they were.
    for (int i = 0; i < 7; ++i)
        if (holds(54 + i)) baud_setup_bytes[i] = raw[54 + i];
}

InfoFrame parse_info_frame(const std::uint8_t* frame, std::size_t count) {
    InfoFrame info;
    // Null or under three bytes: the default InfoFrame with held 0, so every byte() reads 0 and no
    // has_ flag is set.
    if (frame == nullptr || count < 3) return info;
    info.length = frame[2];
    // A length byte larger than what arrived holds only the received bytes, and bytes received
    // past L are ignored.
    info.held =
        static_cast<int>(std::min<std::size_t>(count, static_cast<std::size_t>(info.length)));
    // held may reach 255, but at most 64 bytes are copied; holds() caps at kInfoBytes as well.
    std::copy_n(frame, std::min(info.held, kInfoBytes), info.raw.begin());

    info.reply_code = info.byte(3);
    // Big-endian pairs at bytes 4..19; for example 01h 2Ch gives 300.
    for (int i = 0; i < 8; ++i)
        info.clock_counts[i] =
            static_cast<std::uint16_t>(info.byte(4 + 2 * i) * 256 + info.byte(5 + 2 * i));

    const int L = info.length;
    if (L > 24) {
        info.has_identity = true;
        info.version = info.byte(20);
        info.letter = info.byte(21);
        info.option_byte = info.byte(22);
        info.model_code_1 = info.byte(23);
    }
    if (L > 25) {
        info.has_model_lookup = true;
        info.two_byte_code = info.model_code_1 >= 0xD1;
        if (info.two_byte_code) info.model_code_2 = info.byte(24);
    }
    // Reads the raw version byte again, so a version of 25h or below never yields flags.
    if (L > 27 && info.byte(20) > 0x25) {
        info.has_flags = true;
        info.flags = info.byte(25);
    }
    if (L > 58 && info.byte(55) != 0) {
        info.has_extended_code = true;
        info.extended_model_code = static_cast<std::uint16_t>(info.byte(55) * 256 + info.byte(56));
    }
    // Big-endian; bytes the frame does not hold contribute 0, so a frame ending inside 46..53
    // gives a partial value.
    auto u32 = [&info](int first) {
        return static_cast<std::uint32_t>(info.byte(first)) << 24 |
               static_cast<std::uint32_t>(info.byte(first + 1)) << 16 |
               static_cast<std::uint32_t>(info.byte(first + 2)) << 8 | info.byte(first + 3);
    };
    info.factory_RC_frequency = u32(46);
    info.last_RC_frequency = u32(50);
    info.status = info.byte(54);
    return info;
}

std::optional<std::uint32_t> measure_MCU_clock(const InfoFrame& info, bool series_15_to_17,
                                               int current_baud, int clock_factor) {
    const int counts = series_15_to_17 ? 4 : 8;
    // The last count byte must be held: index 11 for four counts, 19 for eight.
    if (!info.holds(4 + 2 * counts - 1)) return std::nullopt;
    if (current_baud <= 0 || clock_factor <= 0) return std::nullopt;
    // Example: a starting rate of 9600 gives k = 8; 1000 gives 1, and 500 rounds to 0, which is
    // rejected.
    const std::int64_t k = round_half_even(current_baud, 1200);
    if (k <= 0) return std::nullopt;
    std::int64_t sum = 0;
    for (int i = 0; i < counts; ++i) sum += info.clock_counts[i];
    // Example: k = 8 with eight counts summing 4000 gives m = 8 * 4000 / 8 = 4000. The clock is
    // then 4006 * clock_factor.
    const std::int64_t m = round_half_even(k * (series_15_to_17 ? 2 : 1) * sum, 8);
    const std::int64_t clock = (m + 6) * static_cast<std::int64_t>(clock_factor);
    // The bound is the signed 32-bit maximum although the return type is unsigned.
    if (clock > std::numeric_limits<std::int32_t>::max()) return std::nullopt;
    return static_cast<std::uint32_t>(clock);
}

void fill_chip_option_bytes(const InfoFrame& info, int detected_option_class,
                            int option_table_row16,
                            std::array<int, kChipOptionBytes>& chip_option_bytes) {
    // Entry 16 is written even for a frame without identity.
    chip_option_bytes[16] = option_table_row16;
    if (!info.has_identity) return;
    auto take = [&](int entry, int index) {
        if (info.holds(index)) chip_option_bytes[entry] = info.raw[index];
    };
    const std::uint8_t letter = info.letter;
    // Option class 4 takes precedence over any letter.
    if (detected_option_class == 4) {
        for (int i = 0; i < 16; ++i) take(i, 26 + i);
    } else if (letter < 'D') {
        // The single option byte of the early boot loaders.
        chip_option_bytes[letter == 'C' ? 1 : 0] = info.option_byte;
    } else if (letter >= 'I') {
        for (int i = 0; i < 4; ++i) take(i, 26 + i);
        take(8, 30);
        take(9, 31);
    } else if (newer_option_order(info.firmware_letter(), info.firmware_version())) {
        for (int i = 0; i < 4; ++i) take(i, 32 + i);
        take(8, 36);
        take(9, 37);
    } else {
        take(2, 26);
        take(3, 27);
        take(8, 28);
        take(10, 29);
        take(11, 30);
        if (letter == 'H') {
            take(0, 31);
        } else {
            // Letters D..G in the older order carry no byte for entry 0.
            chip_option_bytes[0] = 255;
        }
    }
}

}  // namespace vrq
