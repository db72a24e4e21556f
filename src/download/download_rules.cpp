/*
 * Makes the download flow's yes-or-no decisions from plain inputs. Firmware version texts are
 * turned back into their byte, or read by their leading number. The chip-type check dispatches on
 * the boot loader's letter. The code-only top address comes from the series and version. A
 * read-options reply is mapped byte by byte into the chip's option bytes, after checking the reply
 * is long enough.
 */
#include "download/download_rules.h"

#include <algorithm>
#include <initializer_list>
#include <optional>
#include <utility>
#include <vector>

#include "link/firmware_facts.h"
#include "options/option_numbers.h"
#include "platform/hex_digit.h"

namespace vrq {

namespace {

int hex_digit(QChar c) {
    return platform::hex_digit_value(c.unicode());
}

// An empty alternative code never matches, even against an empty chip code.
bool code_or_alt(const ChipTypeFacts& c) {
    return c.chip_code == c.selected_MCU_code ||
           (!c.selected_alt_MCU_code.isEmpty() && c.chip_code == c.selected_alt_MCU_code);
}

}  // namespace

bool firmware_gate_passes(const QString& firmware_letter, const QString& firmware_version) {
    // Both comparisons are on text, by character code: "4.9" passes "4.0", and "A.1" passes "5.0".
    const QString lowest =
        firmware_letter > QLatin1String("C") ? QStringLiteral("5.0") : QStringLiteral("4.0");
    return firmware_version >= lowest;
}

// For example, "3.A" gives 3 × 16 + 10 = 58 (3Ah). A text of any other length, or without "." in
// the middle, gives -1.
int firmware_version_byte(const QString& firmware_version) {
    if (firmware_version.isEmpty()) return 0;
    if (firmware_version.size() != 3 || firmware_version[1] != QLatin1Char('.')) return -1;
    const int major = hex_digit(firmware_version[0]);
    const int minor = hex_digit(firmware_version[2]);
    if (major < 0 || minor < 0) return -1;
    return major * 16 + minor;
}

bool erase_supported(const QString& firmware_version) {
    const int byte = firmware_version_byte(firmware_version);
    // "0.3" gives byte 3 and is erased; "0.2" gives 2 and is not. Texts that are not of the byte
    // form fall back to their leading number.
    if (byte >= 0) return byte > 0x02;
    return leading_number(firmware_version).value_or(0) > 0.2;
}

bool chip_type_matches(const ChipTypeFacts& c) {
    const QString& L = c.firmware_letter;
    const int s = c.selected_series;
    // Letter "A" checks only that the chip's block size equals the PC's block size.
    if (L == QLatin1String("A")) return c.chip_block_size == c.pc_block_size;
    if (L == QLatin1String("B")) {
        if (s != 1) return false;
        const auto low_voltage = [](const QString& n) {
            return n == QLatin1String("VRQ16RJ843L9") || n == QLatin1String("VRQ16RJ843KT");
        };
        // The two low-voltage names accept each other. Any other detected name must be empty or
        // equal the device box text.
        if (low_voltage(c.detected_model_name)) return low_voltage(c.device_box_text);
        return c.detected_model_name.isEmpty() || c.detected_model_name == c.device_box_text;
    }
    if (L == QLatin1String("C"))
        return (s == 2 || s == 11 || s == 12 || s == 13) && c.chip_code == c.selected_MCU_code;
    if (L == QLatin1String("D")) return s == 3 && c.chip_code == c.selected_MCU_code;
    if (L == QLatin1String("E")) return s == 4 && c.detected_MCU_type == c.selected_MCU_type;
    if (L == QLatin1String("F")) {
        const QString& name = c.detected_model_name;
        if (!name.startsWith(QLatin1String("VRQ49M")) && !name.startsWith(QLatin1String("VRQ49RJ")))
            return false;
        // The digits of these model names are no sizes (VRQ49M8291KT holds
        // 28 KB): the size is the chip table's code area of the model.
        if (c.detected_AP_end < 0) return false;
        // The byte count is rounded up to whole KB: an AP_end of 0x6FFF gives 28, and 0x3FFF gives
        // 16.
        const int kb = (c.detected_AP_end + 1 + 1023) / 1024;
        return kb >= 16 && kb <= 30;
    }
    struct CodeRule {
        const char* letter;
        int series;
        bool alternative;
    };
    static const CodeRule kRules[] = {
        {"G", 5, false},  {"H", 6, false},  {"I", 7, false},  {"J", 8, true},   {"K", 9, false},
        {"L", 10, false}, {"M", 11, false}, {"N", 12, false}, {"O", 13, false}, {"Q", 15, true},
        {"R", 16, true},  {"S", 17, true},  {"Z", 18, false}};
    // A listed letter with the wrong series fails outright. Letters J, Q, R and S also accept the
    // alternative model code.
    for (const CodeRule& rule : kRules) {
        if (L != QLatin1String(rule.letter)) continue;
        if (s != rule.series) return false;
        return rule.alternative ? code_or_alt(c) : c.chip_code == c.selected_MCU_code;
    }
    return true;  // a letter without a test
}

std::int32_t code_range_top(int series, const QString& firmware_version, bool extended_AP,
                            std::int32_t AP_end) {
    // Only a leading number above 5.0 counts as newer: "5.1" does, "5.0" does not.
    const bool newer = leading_number(firmware_version).value_or(0) > 5.0;
    switch (series) {
        case 3:
            return newer ? 0x5DFF : 0x13FF;
        case 4:
            return newer ? (AP_end >= 0x3C00 ? 0x6FFF : 0x5DFF) : 0x2FFF;
        case 5:
            return newer ? (extended_AP ? 0x77FF : 0x6FFF) : 0x2FFF;
        case 6:
        case 9:
        case 15:
        case 16:
            return newer ? (extended_AP ? 0x17FF : 0x13FF) : 0x2FFF;
        case 7:
        case 10:
            return newer ? (extended_AP ? 0xF7FF : 0xF3FF) : 0x2FFF;
        case 8:
        case 17:
            return newer ? (extended_AP ? 0x37FF : 0x33FF) : 0x2FFF;
        default:
            return -1;
    }
}

std::optional<bool> place_option_bytes(const std::uint8_t* reply, int data_count,
                                       const OptionPlacement& in, ChipOptionBytes& bytes) {
    // Chip byte <- reply index, by the layout of the series and boot loader.
    std::vector<std::pair<int, int>> places;
    // Each listed element takes consecutive reply indexes: ({2, 3}, 13) places 2 from 13 and 3
    // from 14.
    auto from = [&places](std::initializer_list<int> elements, int first_index) {
        int index = first_index;
        for (const int element : elements) places.emplace_back(element, index++);
    };
    bool decode_states = true;
    bool byte_0_unused = false;
    const int s = in.selected_series;
    if (in.detected_option_class == 4) {
        from({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}, 13);
        decode_states = false;
    } else if (s == 2 || s == 11 || s == 12 || s == 13) {
        from({1}, 13);
    } else if (s == 0 || s == 1) {
        // Series 0 and 1 place no bytes, but the reply must still reach index 13.
        decode_states = false;
    } else if (s >= 7) {
        from({0, 1, 2, 3, 8, 9}, 13);
    } else {
        int model_type = 0;
        const bool newer = Option_Orde(in.firmware_letter, in.firmware_version, model_type) == 1 ||
                           (in.firmware_letter == QLatin1String("H") &&
                            firmware_version_tenths(in.firmware_version) >= 58);
        // This layout reads six bytes from index 19, so it needs a data_count of at least 25.
        if (newer) {
            from({0, 1, 2, 3, 8, 9}, 19);
        } else {
            from({2, 3, 8, 10, 11}, 13);
            byte_0_unused = true;
        }
    }
    // Every layout's report reads index 13 as well.
    int last_index = kFirstOptionReplyIndex;
    for (const auto& place : places) last_index = std::max(last_index, place.second);
    // The reply must reach the highest index read: the 16-byte layout reads up to 28, so it needs
    // at least 29 data bytes.
    if (!reply || last_index >= data_count) return std::nullopt;
    for (const auto& [element, index] : places) {
        bytes[static_cast<std::size_t>(element)] = reply[index];
    }
    // The older layout carries no byte 0, so 255 stands in its place.
    if (byte_0_unused) bytes[0] = 255;
    return decode_states;
}

QString kilobyte_text(std::int64_t bytes) {
    // For example, 2048 bytes give "2.000K", and 512 give "0.500", trimmed to ".500K".
    QString text = QString::number(static_cast<double>(bytes) / 1024.0, 'f', 3);
    if (text.startsWith(QLatin1String("0."))) text.remove(0, 1);
    return text + QLatin1Char('K');
}

}  // namespace vrq
