/*
 * Builds and parses boot-loader frames from the simulated chip's side. chip_frame assembles a
 * chip-to-PC frame. PcFrameDecoder takes the PC's bytes one at a time through a state machine and
 * keeps the last complete frame. clock_counts_for spreads a clock into the timer counts the chip
 * reports, using the per-rate value from timing_factor_for_rate. The decoder's state, raw bytes
 * and expected length persist between feed calls, so bytes must arrive in wire order.
 */
#include "sim/boot_wire.h"

#include <algorithm>
#include <cmath>

namespace sim {

Bytes chip_frame(std::uint8_t code, const Bytes& data, bool sum16) {
    // The length counts the direction byte, both length bytes, the code, the data, the sum and the
    // end byte. For example, two data bytes with a one-byte sum give 8, and the frame is 10 bytes
    // long because the two bytes before the direction byte are not counted.
    const int length = 3 + 1 + static_cast<int>(data.size()) + (sum16 ? 2 : 1) + 1;
    Bytes frame;
    frame.reserve(static_cast<std::size_t>(length) + 2);
    for (const std::uint8_t b :
         {std::uint8_t{0x46}, std::uint8_t{0xB9}, std::uint8_t{0x68},
          static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length & 0xFF), code})
        frame.push_back(b);
    frame.insert(frame.end(), data.begin(), data.end());
    unsigned sum = 0;
    for (std::size_t i = 2; i < frame.size(); ++i) sum += frame[i];
    if (sum16) frame.push_back(static_cast<std::uint8_t>((sum >> 8) & 0xFF));
    frame.push_back(static_cast<std::uint8_t>(sum & 0xFF));
    frame.push_back(0x16);
    return frame;
}

PcFrameDecoder::Outcome PcFrameDecoder::feed(std::uint8_t byte) {
    switch (state_) {
        case State::Idle:
            if (byte != 0x46) return Outcome::OutsideByte;
            raw_ = {byte};
            state_ = State::Got46;
            return Outcome::None;
        case State::Got46:
            if (byte != 0xB9) {
                state_ = State::Idle;
                // A mismatching byte ends the partial start. If that byte is 46h, it is fed again
                // from Idle so it can begin a new frame instead of being lost.
                return byte == 0x46 ? feed(byte) : Outcome::OutsideByte;
            }
            raw_.push_back(byte);
            state_ = State::GotB9;
            return Outcome::None;
        case State::GotB9:
            if (byte != 0x6A) {
                state_ = State::Idle;
                return byte == 0x46 ? feed(byte) : Outcome::OutsideByte;
            }
            raw_.push_back(byte);
            state_ = State::LenHi;
            return Outcome::None;
        case State::LenHi:
            raw_.push_back(byte);
            length_ = byte * 256;
            state_ = State::LenLo;
            return Outcome::None;
        case State::LenLo: {
            raw_.push_back(byte);
            length_ += byte;
            // Direction, two length bytes, command, checksum and end byte at least.
            const int smallest = 3 + 1 + (sum16_ ? 2 : 1) + 1;
            // The length is checked as soon as both length bytes are in. When it is out of range,
            // last_frame holds command 0, no data and the five raw bytes.
            if (length_ < smallest || length_ > 4096) {
                frame_ = PcFrame{0, {}, raw_};
                state_ = State::Idle;
                return Outcome::BadFrame;
            }
            state_ = State::Body;
            return Outcome::None;
        }
        case State::Body: {
            raw_.push_back(byte);
            // The frame is complete once the raw bytes reach the length plus the two leading bytes
            // it leaves out; for example, a length of 8 ends at the tenth byte.
            if (static_cast<int>(raw_.size()) < length_ + 2) return Outcome::None;
            state_ = State::Idle;
            const int sum_bytes = sum16_ ? 2 : 1;
            const std::size_t end = raw_.size() - 1;
            const std::size_t sum_at = end - sum_bytes;
            unsigned sum = 0;
            for (std::size_t i = 2; i < sum_at; ++i) sum += raw_[i];
            const unsigned sent = sum16_ ? raw_[sum_at] * 256u + raw_[sum_at + 1] : raw_[sum_at];
            const unsigned expected = sum16_ ? (sum & 0xFFFF) : (sum & 0xFF);
            // last_frame is filled before the end byte and the sum are checked, so a bad frame's
            // command and data remain visible.
            frame_ = PcFrame{raw_[5], Bytes(raw_.begin() + 6, raw_.begin() + sum_at), raw_};
            if (raw_[end] != 0x16 || sent != expected) return Outcome::BadFrame;
            return Outcome::Frame;
        }
    }
    return Outcome::None;
}

int timing_factor_for_rate(int rate) {
    switch (rate) {
        case 115200:
            return 2101;
        case 57600:
            return 2080;
        case 38400:
            return 2075;
        case 28800:
            return 2072;
        case 19200:
            return 2070;
        case 14400:
            return 2068;
        case 9600:
            return 2068;
        case 4800:
            return 2066;
        case 2400:
            return 2063;
        default:
            return 2061;
    }
}

std::vector<std::uint16_t> clock_counts_for(double clock_hz, int rate, bool four_counts) {
    const int n = four_counts ? 4 : 8;
    std::vector<std::uint16_t> counts(8, 0);
    // k grows with the rate in steps of 1200 baud and is at least 1; for example, 9600 gives 8 and
    // 2400 gives 2.
    const double k = std::max(1.0, std::nearbyint(rate / 1200.0));
    const double m = clock_hz / timing_factor_for_rate(rate) - 6.0;
    // Eight counts: m = k S / 8; four counts: m = k 2 S / 8 = k S / 4.
    const double total = std::max(0.0, std::nearbyint(m * (four_counts ? 4.0 : 8.0) / k));
    const long long whole = static_cast<long long>(total);
    for (int i = 0; i < n; ++i) {
        // The rounded total is spread evenly, with the remainder going to the first counts. For
        // example, a total of 10 over four counts gives 3, 3, 2, 2, which sum back to the total.
        // Each count is capped at FFFFh.
        const long long share = whole / n + (i < whole % n ? 1 : 0);
        counts[i] = static_cast<std::uint16_t>(std::min<long long>(share, 0xFFFF));
    }
    return counts;
}

}  // namespace sim
