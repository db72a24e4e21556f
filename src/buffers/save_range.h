#pragma once
// The range Save File writes: start and length as the user typed them.

#include <QByteArray>
#include <QString>
#include <cstdint>

#include "buffers/buffers_state.h"

namespace vrq {

struct SaveRange {
    // Empty when the range is good; else the message that refuses it.
    QString refusal;
    std::int32_t start = 0;
    std::int32_t length = 0;
};

// Start: the last four characters as hex; length: the last five. The range
// must lie within 0 to 0xFFFF.
SaveRange parse_save_range(const QString& start_text, const QString& length_text);

// The buffer's bytes of the range, bounded by the buffer.
QByteArray range_bytes(const FileBuffer& buffer, std::int32_t start, std::int32_t length);

}  // namespace vrq
