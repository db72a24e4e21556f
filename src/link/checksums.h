#pragma once
// The checksums of the boot-loader, board and ISP DEMO frames: byte sums and
// CRC-16/MODBUS in its two-table form.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "link/bytes.h"

namespace vrq {

// Low and high byte of the CRC-16/MODBUS table entry for index 0..255; an
// index outside the table gives 0.
std::uint8_t GetCRCLo(int index);
std::uint8_t GetCRCHi(int index);

// CRC-16/MODBUS (reflected polynomial A001h, start FFFFh, no final XOR) of
// data[first] .. data[first + count - 1]: {low byte, high byte}. A count of 0
// gives FFh FFh. A range that does not lie inside `data` gives nothing.
std::optional<std::array<std::uint8_t, 2>> CRC16_table(const std::uint8_t* data, std::size_t size,
                                                       long first, int count);
inline std::optional<std::array<std::uint8_t, 2>> CRC16_table(const Bytes& data, long first,
                                                              int count) {
    return CRC16_table(data.data(), data.size(), first, count);
}

// The plain sum of `count` bytes (no modulus applied).
std::uint32_t byte_sum(const std::uint8_t* data, std::size_t count);

}  // namespace vrq
