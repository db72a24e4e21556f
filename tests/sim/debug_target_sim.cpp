/*
 * Simulates a target's debug routine on a serial line. The frame builders pack the public register
 * and memory fields into debug frames. report sends a frame, optionally spoiled or cut once, and
 * keeps the unaltered copy. take parses the PC's commands byte by byte, logs the valid ones and
 * answers a repeat request with the kept frame. pending_command_ carries a partial command across
 * received chunks.
 */
#include "sim/debug_target_sim.h"

#include <algorithm>

namespace sim {

namespace {

constexpr std::uint8_t kRepeat = 0x52;

QByteArray to_q(const Bytes& bytes) {
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<int>(bytes.size()));
}

}  // namespace

DebugTargetSim::DebugTargetSim() {
    // Every chunk the line receives goes to take, so commands are parsed as they arrive.
    line_.on_received([this](const QByteArray& bytes) { take(bytes); });
}

Bytes DebugTargetSim::frame(std::uint8_t type, int address, const Bytes& data) const {
    // The length counts the sixteen header bytes from AAh, the data and the sum; for example, the
    // RAM frame's 256 data bytes give 273 (0111h).
    const int length = 16 + static_cast<int>(data.size()) + 1;
    const std::uint8_t head[] = {0xA5,
                                 0x5A,
                                 0xAA,
                                 static_cast<std::uint8_t>(length >> 8),
                                 static_cast<std::uint8_t>(length & 0xFF),
                                 type,
                                 0x00,
                                 static_cast<std::uint8_t>((address >> 8) & 0xFF),
                                 static_cast<std::uint8_t>(address & 0xFF),
                                 psw,
                                 acc,
                                 tcon,
                                 t2con,
                                 ccon,
                                 ie,
                                 sp,
                                 r1,
                                 r0};
    Bytes wire(sizeof head + data.size() + 1);
    std::copy(std::begin(head), std::end(head), wire.begin());
    std::copy(data.begin(), data.end(), wire.begin() + sizeof head);
    // The sum covers the frame from AAh on, not the two start bytes.
    unsigned sum = 0;
    for (std::size_t i = 2; i + 1 < wire.size(); ++i) sum += wire[i];
    wire.back() = static_cast<std::uint8_t>(sum & 0xFF);
    return wire;
}

Bytes DebugTargetSim::SFR_frame(int first, int count) const {
    Bytes data;
    for (int k = 0; k < count; ++k)
        data.push_back(sfr[static_cast<std::size_t>((first + k) & 0xFF)]);
    return frame(0, first, data);
}

Bytes DebugTargetSim::RAM_frame() const {
    return frame(1, 0, Bytes(ram.begin(), ram.end()));
}

Bytes DebugTargetSim::XRAM_frame(int count) const {
    return frame(2, 0, Bytes(xram.begin(), xram.begin() + std::clamp(count, 0, 1024)));
}

Bytes DebugTargetSim::EEPROM_frame(int address) const {
    // The address is rounded down to its 512-byte block. For example, address 0345h sends 0200h to
    // 03FFh, while the header still names 0345h.
    const int base = address / 512 * 512;
    return frame(3, address, Bytes(eeprom.begin() + base, eeprom.begin() + base + 512));
}

void DebugTargetSim::report(const Bytes& wire) {
    // The unaltered frame is kept, so a repeat request resends it whole and with a good sum even
    // when this send was spoiled or cut; both faults then reset and affect only this one report.
    last_report_ = wire;
    Bytes sent = wire;
    if (spoil_next_) sent.back() ^= 0xFF;
    if (cut_next_ >= 0) sent.resize(std::min(sent.size(), static_cast<std::size_t>(cut_next_)));
    spoil_next_ = false;
    cut_next_ = -1;
    transmit(sent);
}

void DebugTargetSim::transmit(const Bytes& wire) {
    if (piece_ > 0) {
        line_.send_in_pieces(to_q(wire), piece_, gap_ms_);
    } else {
        line_.send(to_q(wire));
    }
}

int DebugTargetSim::count(std::uint8_t command) const {
    return static_cast<int>(std::count(commands_.begin(), commands_.end(), command));
}

void DebugTargetSim::take(const QByteArray& bytes) {
    for (const char ch : bytes) {
        const auto byte = static_cast<std::uint8_t>(ch);
        // A command starts with FEh AAh; anything else resynchronises.
        if (pending_command_.empty() && byte != 0xFE) continue;
        // A second byte other than AAh drops the partial command, and a FEh in that position
        // starts a new one.
        if (pending_command_.size() == 1 && byte != 0xAA) {
            pending_command_.clear();
            if (byte == 0xFE) pending_command_.push_back(byte);
            continue;
        }
        pending_command_.push_back(byte);
        if (pending_command_.size() < 4) continue;
        const std::uint8_t command = pending_command_[2];
        // The fourth byte must equal AAh plus the command, mod 256; for example, 50h needs FAh. A
        // command that fails this check is dropped without being logged.
        const bool good = static_cast<std::uint8_t>(0xAA + command) == pending_command_[3];
        pending_command_.clear();
        if (!good) continue;
        commands_.push_back(command);
        if (command == kRepeat && answer_repeats_ && !last_report_.empty()) {
            // The repeat goes out through transmit, so the piece settings apply but spoil and cut
            // do not.
            transmit(last_report_);
        }
    }
}

}  // namespace sim
