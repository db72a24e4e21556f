/*
 * Makes reproducible byte images and writes them as Intel HEX text, one record per line with CRLF
 * endings; intel_hex frames every record through one lambda that also computes its checksum.
 */
#include "support/test_image.h"

#include <algorithm>
#include <random>

namespace testsupport {

std::vector<std::uint8_t> test_image(std::size_t size, unsigned seed) {
    // Each byte is the low 8 bits of one Mersenne Twister output, so a given size and seed always
    // give the same bytes.
    std::mt19937 random(seed);
    std::vector<std::uint8_t> bytes(size);
    for (auto& b : bytes) b = static_cast<std::uint8_t>(random() & 0xFF);
    return bytes;
}

QByteArray intel_hex(const std::vector<std::uint8_t>& bytes, std::uint32_t address) {
    QByteArray text;
    auto record = [&text](int type, std::uint16_t at, const std::vector<std::uint8_t>& data) {
        int sum = static_cast<int>(data.size()) + (at >> 8) + (at & 0xFF) + type;
        QByteArray line =
            QByteArray(":") +
            QByteArray::number(static_cast<int>(data.size()), 16).rightJustified(2, '0') +
            QByteArray::number(at, 16).rightJustified(4, '0') +
            QByteArray::number(type, 16).rightJustified(2, '0');
        for (const std::uint8_t b : data) {
            line += QByteArray::number(b, 16).rightJustified(2, '0');
            sum += b;
        }
        // The checksum is the two's complement of the byte sum, so the end record's sum of 1 gives
        // FF and the line :00000001FF.
        line += QByteArray::number((0x100 - (sum & 0xFF)) & 0xFF, 16).rightJustified(2, '0');
        text += line.toUpper() + "\r\n";
    };
    std::uint32_t upper = 0;
    for (std::size_t i = 0; i < bytes.size(); i += 16) {
        const std::uint32_t at = address + static_cast<std::uint32_t>(i);
        // upper starts at 0, so images below 0x10000 get no type-4 record; at 0x08000000 the first
        // record is :020000040800F2.
        if ((at >> 16) != upper) {
            upper = at >> 16;
            record(4, 0, {static_cast<std::uint8_t>(upper >> 8), static_cast<std::uint8_t>(upper)});
        }
        // The last record holds the rest: 40 bytes give records of 16, 16 and 8.
        const std::size_t n = std::min<std::size_t>(16, bytes.size() - i);
        record(0, static_cast<std::uint16_t>(at & 0xFFFF),
               std::vector<std::uint8_t>(bytes.begin() + i, bytes.begin() + i + n));
    }
    record(1, 0, {});
    return text;
}

}  // namespace testsupport
