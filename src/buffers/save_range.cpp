/*
 * Turns the two Save File boxes into a start and a length, then copies that range out of a buffer.
 * parse_save_range stops at the first refusal, so at most one message is set.
 */
#include "buffers/save_range.h"

#include <algorithm>

#include "buffers/number_text.h"

namespace vrq {

SaveRange parse_save_range(const QString& start_text, const QString& length_text) {
    SaveRange r;
    // Any non-hex character in the last four characters gives -1 and the start refusal.
    r.start = fixed_width_hex(start_text, 4);
    if (r.start < 0) {
        r.refusal = QStringLiteral("The start address is too small.");
        return r;
    }
    r.length = fixed_width_hex(length_text, 5);
    // A length of 0 is refused as well.
    if (r.length <= 0) {
        r.refusal = QStringLiteral("The file size is too small.");
        return r;
    }
    // With start 0xFFF0 and length 0x20 the range ends at 0x1000F and is refused; start and length
    // stay filled.
    if (r.start + r.length - 1 > 0xFFFF) r.refusal = QStringLiteral("The file size is too big.");
    return r;
}

QByteArray range_bytes(const FileBuffer& buffer, std::int32_t start, std::int32_t length) {
    const std::int64_t first = std::max<std::int64_t>(start, 0);
    const std::int64_t end = std::min<std::int64_t>(static_cast<std::int64_t>(start) + length,
                                                    static_cast<std::int64_t>(buffer.data.size()));
    // The result is empty when the start lies at or past the end of the buffer.
    if (end <= first) return {};
    return QByteArray(reinterpret_cast<const char*>(buffer.data.data() + first),
                      static_cast<qsizetype>(end - first));
}

}  // namespace vrq
