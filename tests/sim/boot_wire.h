#pragma once
// The simulated chip's own view of the boot-loader wire, written from the
// chip's side and kept apart from the program's frame code on purpose, so a
// fault in one is not mirrored by the other.
//
//   PC to chip:  46 B9 6A  len_hi len_lo  command  data...  sum  16
//   chip to PC:  46 B9 68  len_hi len_lo  code     data...  sum  16
// The length counts from the direction byte to the end byte; the sum covers
// the direction byte up to the last data byte, as one byte (sum mod 256) or,
// for chips with the 16-bit sum, two bytes high first.

#include <cstdint>
#include <optional>
#include <vector>

namespace sim {

using Bytes = std::vector<std::uint8_t>;

// A whole frame as the chip sends it.
Bytes chip_frame(std::uint8_t code, const Bytes& data, bool sum16);

struct PcFrame {
    std::uint8_t command = 0;
    Bytes data;  // between the command and the checksum
    Bytes raw;   // the whole frame from 46h
};

// Picks PC frames out of the byte stream the chip receives. Bytes outside a
// frame are classified for the caller (sync bytes 7Fh, wake-up bytes FEh,
// other noise).
class PcFrameDecoder {
  public:
    explicit PcFrameDecoder(bool sum16) : sum16_(sum16) {}
    void set_sum16(bool sum16) { sum16_ = sum16; }

    enum class Outcome { None, OutsideByte, Frame, BadFrame };
    // Takes one byte; a complete frame (good or bad) is in last_frame().
    Outcome feed(std::uint8_t byte);
    const PcFrame& last_frame() const { return frame_; }
    bool in_frame() const { return state_ != State::Idle; }

  private:
    enum class State { Idle, Got46, GotB9, LenHi, LenLo, Body };
    bool sum16_;
    State state_ = State::Idle;
    int length_ = 0;
    Bytes raw_;
    PcFrame frame_;
};

// The chip's clock counts for a clock, as its timer measures the sync bytes
// at `rate`: counts whose sum the program turns back into the clock (within
// one step of its calibration factor). Four counts for the internal-RC chips
// (the rest stay 0), eight otherwise.
std::vector<std::uint16_t> clock_counts_for(double clock_hz, int rate, bool four_counts);

// The chip's bit-time calibration at the rate it synchronised on.
int timing_factor_for_rate(int rate);

}  // namespace sim
