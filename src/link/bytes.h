#pragma once
// Byte strings of the wire. The protocol code works on unsigned bytes; the
// port takes and gives QByteArray, so two small conversions sit here, and
// the way a byte is written for the user.

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <vector>

namespace vrq {

using Bytes = std::vector<std::uint8_t>;

inline QByteArray to_qbytes(const Bytes& bytes) {
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<int>(bytes.size()));
}

inline Bytes from_qbytes(const QByteArray& bytes) {
    const auto* first = reinterpret_cast<const std::uint8_t*>(bytes.constData());
    return Bytes(first, first + bytes.size());
}

// A byte as two upper-case hex digits ("0A"); only the low 8 bits of `value` count.
inline QString hex_byte(int value) {
    return QStringLiteral("%1").arg(value & 0xFF, 2, 16, QLatin1Char('0')).toUpper();
}

// A number as at least four upper-case hex digits ("03FF", "1A000").
inline QString hex_word(int value) {
    return QStringLiteral("%1").arg(value, 4, 16, QLatin1Char('0')).toUpper();
}

}  // namespace vrq
