/*
 * Converts between byte vectors and space-separated hex text for test tables.
 */
#pragma once
// Byte strings written as hex text ("46 B9 6A"), for readable test tables.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace sim {

inline std::vector<std::uint8_t> from_hex(std::string_view text) {
    std::vector<std::uint8_t> bytes;
    int high = -1;
    for (const char ch : text) {
        int digit = -1;
        if (ch >= '0' && ch <= '9') digit = ch - '0';
        if (ch >= 'A' && ch <= 'F') digit = ch - 'A' + 10;
        if (ch >= 'a' && ch <= 'f') digit = ch - 'a' + 10;
        // Any character that is not a hex digit is skipped, so spacing is free. Digits pair up in
        // order, and an odd final digit is dropped.
        if (digit < 0) continue;
        if (high < 0) {
            high = digit;
        } else {
            bytes.push_back(static_cast<std::uint8_t>(high * 16 + digit));
            high = -1;
        }
    }
    return bytes;
}

inline std::string to_hex(const std::vector<std::uint8_t>& bytes) {
    static const char* const kDigits = "0123456789ABCDEF";
    std::string text;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Writes upper-case pairs separated by single spaces; an empty vector gives an empty
        // string.
        if (i) text += ' ';
        text += kDigits[bytes[i] >> 4];
        text += kDigits[bytes[i] & 0x0F];
    }
    return text;
}

}  // namespace sim
