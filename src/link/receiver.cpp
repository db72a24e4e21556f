#include "link/receiver.h"

#include <algorithm>

#include "link/boot_frame.h"
#include "link/checksums.h"

namespace vrq {
namespace {

// reply_count keeps counting bytes beyond the buffer; it stops here so that
// an endless stream behind a held reply cannot overflow it.
constexpr int kCountCap = 1 << 30;

void take_byte(ReceiveState& rx, std::uint8_t byte) {
    if (rx.reply_count >= 0 && rx.reply_count < kReplyBufferSize)
        rx.reply_buffer[rx.reply_count] = byte;
    if (rx.reply_count < kCountCap) ++rx.reply_count;
}

// The first `length` bytes of the frame in hand, as far as they are held.
Bytes held_bytes(const ReceiveState& rx, int length) {
    const int held = std::clamp(std::min(length, rx.reply_count), 0, kReplyBufferSize);
    return Bytes(rx.reply_buffer.begin(), rx.reply_buffer.begin() + held);
}

void add_event(ReceiveResult& result, ReceiveEventKind kind, Bytes bytes,
               DropReason reason = DropReason::None) {
    result.events.push_back(ReceiveEvent{kind, std::move(bytes), reason});
}

void boot_drop(ReceiveState& rx, ReceiveResult& result, DropReason reason) {
    add_event(result, ReceiveEventKind::BootReplyDropped, held_bytes(rx, rx.reply_count), reason);
    rx.reply_buffer[0] = 0;
    clear_receive_state(rx);
}

void boot_loader_steps(ReceiveState& rx, const std::uint8_t* data, std::size_t size,
                       bool checksum16, ReceiveResult& result) {
    std::size_t pos = 0;
    // With the sync hunt a reply counts only after 46h B9h; both are read one
    // byte at a time, and a wrong second byte is not taken as a new 46h.
    if (rx.sync_hunt_mode && rx.reply_count == 0) {
        while (!(rx.sync1_seen && rx.sync2_seen)) {
            if (pos >= size) return;
            const std::uint8_t byte = data[pos++];
            if (!rx.sync1_seen) {
                if (byte == kFrameStart1) {
                    rx.sync1_seen = true;
                    rx.sync2_seen = false;
                }
            } else if (byte == kFrameStart2) {
                rx.sync2_seen = true;
            } else {
                rx.sync1_seen = false;
                rx.sync2_seen = false;
            }
        }
    }
    if (!rx.ISP_receive_enabled) return;

    const int count_before = rx.reply_count;
    if (rx.reply_count == 0) {
        const std::uint8_t* first = std::find(data + pos, data + size, kFromChip);
        if (first == data + size) return;  // no frame start in this chunk
        pos = static_cast<std::size_t>(first - data);
    }
    for (; pos < size; ++pos) take_byte(rx, data[pos]);

    // Nothing is judged before the length field has arrived: a reply that
    // comes in pieces of one or two bytes must not be thrown away.
    if (rx.reply_count < 3) return;
    rx.expected_length = rx.reply_buffer[2];
    const int length = rx.expected_length;
    const ChecksumKind kind = frame_checksum_kind(rx.CRC_mode, checksum16);
    // Replies are at most 255 bytes, so the length's high byte is 0; a length
    // too short for code, checksum and end byte cannot be a reply either.
    if (rx.reply_buffer[1] != 0 || length < min_boot_reply_length(kind)) {
        boot_drop(rx, result, DropReason::BadLength);
        return;
    }
    if (rx.reply_count < length) return;

    const bool newly_complete = count_before < length;
    if (rx.reply_buffer[length - 1] != kFrameEnd) {
        boot_drop(rx, result, DropReason::BadEndByte);
        return;
    }
    if (boot_reply_checksum_ok(rx.reply_buffer.data(), length, kind)) {
        rx.reply_ready = true;
        // A board reply (CRC) leaves the hunt flags as they are.
        if (kind != ChecksumKind::CRC16) {
            rx.sync1_seen = false;
            rx.sync2_seen = false;
        }
        if (newly_complete) add_event(result, ReceiveEventKind::BootReply, held_bytes(rx, length));
    } else {
        rx.reply_error = true;
        if (newly_complete)
            add_event(result, ReceiveEventKind::BootReplyBadChecksum, held_bytes(rx, length));
        // A board reply stays in the buffer until the next reset of the link.
        if (kind != ChecksumKind::CRC16) clear_receive_state(rx);
    }
}

void demo_bad_frame(ReceiveState& rx, ReceiveResult& result, DropReason reason) {
    add_event(result, ReceiveEventKind::DemoReplyDropped, held_bytes(rx, rx.reply_count), reason);
    result.reset_link_requested = true;
    reset_receive_state(rx);
    rx.reply_buffer[0] = 0;
    rx.reply_count = 0;
    clear_receive_state(rx);
}

void demo_steps(ReceiveState& rx, const std::uint8_t* data, std::size_t size,
                ReceiveResult& result) {
    std::size_t pos = 0;
    while (pos < size) {
        if (rx.reply_count <= 0) {
            rx.reply_count = 0;
            const std::uint8_t byte = data[pos++];
            if (byte == kDemoStart1) {
                rx.reply_buffer[0] = byte;
                rx.reply_count = 1;
            } else {
                rx.reply_buffer[0] = 0;
            }
            continue;
        }
        if (rx.reply_count == 1) {
            const std::uint8_t byte = data[pos++];
            if (byte == kDemoStart2) {
                rx.reply_buffer[1] = byte;
                rx.reply_count = 2;
            } else {
                // The byte is not looked at again as a 5Ah.
                rx.reply_buffer[0] = 0;
                rx.reply_buffer[1] = 0;
                rx.reply_count = 0;
            }
            continue;
        }

        const int count_before = rx.reply_count;
        for (; pos < size; ++pos) take_byte(rx, data[pos]);
        if (rx.reply_count < 4) return;  // the length field has not arrived yet
        rx.expected_length = rx.reply_buffer[2] * 256 + rx.reply_buffer[3];
        const int length = rx.expected_length;
        if (length < kMinDemoFrame || length > kReplyBufferSize) {
            demo_bad_frame(rx, result, DropReason::BadLength);
            return;
        }
        if (rx.reply_count < length) return;
        if (rx.reply_buffer[length - 1] != kFrameEnd) {
            demo_bad_frame(rx, result, DropReason::BadEndByte);
            return;
        }
        const std::uint32_t sum = byte_sum(rx.reply_buffer.data(), length - 3);
        if (rx.reply_buffer[length - 3] == ((sum >> 8) & 0xFF) &&
            rx.reply_buffer[length - 2] == (sum & 0xFF)) {
            rx.demo_reply_ready = true;
            if (count_before < length)
                add_event(result, ReceiveEventKind::DemoReply, held_bytes(rx, length));
        } else {
            add_event(result, ReceiveEventKind::DemoReplyDropped, held_bytes(rx, length),
                      DropReason::BadSum);
            clear_receive_state(rx);
        }
        return;
    }
}

void store_in_rings(ReceiveState& rx, const std::uint8_t* data, std::size_t size) {
    TerminalRing& ring = rx.terminal_ring;
    for (std::size_t i = 0; i < size; ++i) {
        if (ring.write_position < 0 || ring.write_position >= kRingPositions) break;
        if (ring.full()) break;  // the rest of the chunk is only counted
        ring.data[ring.write_position] = data[i];
        if (++ring.write_position >= kRingPositions) ring.write_position = 0;
    }
    CompareRing& capture = rx.compare_ring;
    for (std::size_t i = 0; i < size; ++i) {
        if (capture.write_position < 0 || capture.write_position >= kRingPositions) break;
        // A full capture keeps overwriting its last position with the newest byte.
        const bool full = capture.full();
        capture.data[capture.write_position] = data[i];
        if (!full && ++capture.write_position >= kRingPositions) capture.write_position = 0;
    }
}

// The debug frame in hand is done with: the hunt starts again at A5h.
void restart_debug_hunt(ReceiveState& rx) {
    rx.sync1_seen = false;
    rx.sync2_seen = false;
    rx.reply_count = 0;
}

// A frame that cannot be shown: the hunt starts again at once with the
// next byte, and the debug-frame timer asks for the frame again.
void debug_drop(ReceiveState& rx, ReceiveResult& result, ReceiveEventKind kind, DropReason reason,
                int length) {
    add_event(result, kind, held_bytes(rx, length), reason);
    restart_debug_hunt(rx);
    rx.debug_retry_count = 3;
    rx.debug_repeat_owed = true;
}

void terminal_steps(ReceiveState& rx, const std::uint8_t* data, std::size_t size,
                    ReceiveResult& result) {
    rx.debug_retry_count = 3;
    rx.terminal_ring.received_count += static_cast<qint64>(size);
    store_in_rings(rx, data, size);
    add_event(result, ReceiveEventKind::TerminalBytes, Bytes(data, data + size));

    std::size_t p = 0;
    while (p < size) {
        if (!rx.sync1_seen) {
            rx.reply_count = 0;
            const std::uint8_t* found = std::find(data + p, data + size, std::uint8_t{0xA5});
            if (found == data + size) break;
            rx.sync1_seen = true;
            rx.sync2_seen = false;
            p = static_cast<std::size_t>(found - data) + 1;
            continue;
        }
        if (!rx.sync2_seen) {
            if (data[p] == 0x5A) {
                rx.sync2_seen = true;
                ++p;
            } else {
                // That byte may itself be an A5h: the hunt goes on at it.
                rx.sync1_seen = false;
            }
            continue;
        }
        if (rx.reply_count == 0 && data[p] != 0xAA) {
            rx.sync1_seen = false;
            rx.sync2_seen = false;
            continue;
        }
        // Only the frame's own bytes: what follows it is hunted again.
        const int wanted =
            rx.reply_count < 3 ? 3 - rx.reply_count : rx.expected_length - rx.reply_count;
        const std::size_t take = std::min(static_cast<std::size_t>(std::max(wanted, 1)), size - p);
        for (std::size_t i = 0; i < take; ++i) take_byte(rx, data[p++]);
        if (rx.reply_count < 3) continue;

        rx.expected_length = rx.reply_buffer[1] * 256 + rx.reply_buffer[2];
        const int length = rx.expected_length;
        if (length < kMinDebugFrame || length > kMaxDebugFrame) {
            debug_drop(rx, result, ReceiveEventKind::DebugFrameDropped, DropReason::BadLength,
                       rx.reply_count);
            continue;
        }
        if (rx.reply_count < length) continue;
        const std::uint32_t sum = byte_sum(rx.reply_buffer.data(), length - 1);
        if ((sum & 0xFF) != rx.reply_buffer[length - 1]) {
            debug_drop(rx, result, ReceiveEventKind::DebugFrameBadCheck, DropReason::BadSum,
                       length);
            continue;
        }
        Bytes frame = held_bytes(rx, length);
        if (!debug_frame_fits(frame)) {
            debug_drop(rx, result, ReceiveEventKind::DebugFrameDropped, DropReason::BadLength,
                       length);
            continue;
        }
        add_event(result, ReceiveEventKind::DebugFrame, std::move(frame));
        rx.reply_buffer[0] = 0;
        rx.reply_buffer[1] = 0;
        restart_debug_hunt(rx);
        rx.debug_repeat_owed = false;
    }
    // Bytes that only look like the start bytes (a device's text may end in
    // A5h 5Ah) do not wake the timer: only a frame that has begun, or a
    // repeat still owed, is asked for when the target falls silent.
    result.debug_timer_on = rx.reply_count > 0 || rx.debug_repeat_owed;
    result.display_timer_on = true;
}

}  // namespace

bool TerminalRing::full() const {
    return write_position + 1 == read_position ||
           (write_position == kRingPositions - 1 && read_position == 0);
}

bool CompareRing::full() const {
    return write_position + 1 == start_position ||
           (start_position == 0 && write_position == kRingPositions - 1);
}

ReceiveResult receive_bytes(ReceiveState& rx, const std::uint8_t* data, std::size_t size,
                            bool checksum16) {
    ReceiveResult result;
    if (size == 0 || data == nullptr) return result;
    if (rx.demo_mode) {
        demo_steps(rx, data, size, result);
    } else if (rx.debug_receive_mode) {
        terminal_steps(rx, data, size, result);
    } else {
        boot_loader_steps(rx, data, size, checksum16, result);
    }
    return result;
}

void reset_receive_state(ReceiveState& rx) {
    rx.reply_count = 0;
    rx.reply_ready = false;
    rx.sync1_seen = false;
}

void clear_receive_state(ReceiveState& rx) {
    rx.reply_ready = false;
    rx.demo_reply_ready = false;
    rx.reply_count = 0;
    rx.sync1_seen = false;
    rx.sync2_seen = false;
}

bool debug_frame_fits(const Bytes& frame) {
    const int data = static_cast<int>(frame.size()) - kMinDebugFrame;
    if (data < 0) return false;
    switch (frame[3]) {
        case 0:
            return data <= 128;
        case 1:
            return data == 256;
        case 2:
            return data <= 1024;
        case 3:
            return data == 512;
        default:
            return true;
    }
}

void drop_debug_frame(ReceiveState& rx) {
    restart_debug_hunt(rx);
    rx.debug_repeat_owed = false;
}

void set_receive_mode(ReceiveState& rx, ReceiveMode mode) {
    clear_receive_state(rx);
    rx.reply_error = false;
    rx.expected_length = 0;
    rx.debug_retry_count = 0;
    rx.debug_repeat_owed = false;
    rx.demo_mode = mode == ReceiveMode::Demo;
    rx.debug_receive_mode = mode == ReceiveMode::Terminal;
}

ReceiveMode receive_mode(const ReceiveState& rx) {
    if (rx.demo_mode) return ReceiveMode::Demo;
    if (rx.debug_receive_mode) return ReceiveMode::Terminal;
    return ReceiveMode::BootLoader;
}

Bytes copy_reply_frame(const ReceiveState& rx, int& count) {
    count = std::clamp(rx.reply_count, 0, kReplyBufferSize);
    return Bytes(rx.reply_buffer.begin(), rx.reply_buffer.end());
}

}  // namespace vrq
