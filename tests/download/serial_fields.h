#pragma once
// The two serial-number fields the serial-number tests tick on VRQ49M8K71D9,
// and readers of the bytes a chip received there.

#include <cstdint>
#include <vector>

namespace vrq {

// VRQ49M8K71D9: code to 1FFFh, the EEPROM buffer programmed from 2000h.
constexpr std::uint32_t kDataFlashStart = 0x2000;
// The code field: 4 bytes of packed BCD ending at 0FFFh.
constexpr std::uint32_t kCodeFieldLast = 0x0FFF;
constexpr int kCodeFirst = 1006;
// The EEPROM field: 4 bytes of HEX ending at 01FFh of the EEPROM buffer.
constexpr std::uint32_t kDataFieldLast = 0x01FF;
constexpr int kDataFirst = 5018;

inline std::vector<std::uint8_t> packed_bcd_4(int value) {
    std::vector<std::uint8_t> out(4);
    for (int i = 3; i >= 0; --i) {
        const int two = value % 100;
        value /= 100;
        out[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>((two / 10) << 4 | two % 10);
    }
    return out;
}

inline std::vector<std::uint8_t> big_endian_4(std::uint32_t value) {
    return {static_cast<std::uint8_t>(value >> 24), static_cast<std::uint8_t>(value >> 16),
            static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)};
}

// `count` bytes that end at `last`.
inline std::vector<std::uint8_t> bytes_at(const std::vector<std::uint8_t>& bytes,
                                          std::uint32_t last, std::uint32_t count = 4) {
    return {bytes.begin() + (last + 1 - count), bytes.begin() + last + 1};
}

}  // namespace vrq
