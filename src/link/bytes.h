#pragma once
// Byte strings of the wire. The protocol code works on unsigned bytes; the
// port takes and gives QByteArray, so two small conversions sit here.

#include <QByteArray>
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

}  // namespace vrq
