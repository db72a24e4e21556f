#pragma once
// A target running the debug routine, behind a pseudo-terminal. It reports
// its registers and memory to the PC in debug frames and follows the PC's
// commands, as the routine in a chip does:
//
//   frame:    A5 5A | AA len_hi len_lo type 00 addr_hi addr_lo
//                     PSW ACC TCON T2CON CCON IE SP R1 R0  data...  sum
//             (the header's registers as saved on entry, the data as read);
//             the length counts from AAh through the sum byte; the sum is
//             that of the bytes from AAh through the last data byte, mod 256;
//             types: 0 a run of SFR values from addr_lo, 1 the 256 bytes of
//             internal RAM, 2 XRAM from 0000h, 3 the 512-byte EEPROM block
//             holding addr;
//   command:  FE AA cmd (AAh + cmd) -- P (50h) the frame was taken,
//             R (52h) send it again, T (54h) run on.
//
// A repeat request sends the last frame again (whole and good, unless told
// otherwise). The next report can be spoiled (a wrong sum) or cut off after
// a number of bytes, the target then falling silent.

#include <array>
#include <cstdint>
#include <vector>

#include "sim/serial_device_sim.h"

namespace sim {

using Bytes = std::vector<std::uint8_t>;

class DebugTargetSim {
  public:
    DebugTargetSim();

    SerialDeviceSim& line() { return line_; }
    bool ok() const { return line_.ok(); }
    void install(platform::SettingsStore& store, int comm_port) const {
        line_.install(store, comm_port);
    }

    // The target's state.
    std::array<std::uint8_t, 256> sfr{};  // by register address, as the run reads them
    std::array<std::uint8_t, 256> ram{};
    // What the routine saved on entry, before its own work changed them: the
    // header carries these, so they may differ from the run's values.
    std::uint8_t psw = 0, acc = 0, tcon = 0, t2con = 0, ccon = 0, ie = 0, sp = 0;
    std::uint8_t r0 = 0, r1 = 0;  // the working registers
    std::vector<std::uint8_t> xram = std::vector<std::uint8_t>(1024);
    std::vector<std::uint8_t> eeprom = std::vector<std::uint8_t>(0x10000);

    // The frames as they go on the wire (A5 5A first).
    Bytes SFR_frame(int first, int count) const;
    Bytes RAM_frame() const;
    Bytes XRAM_frame(int count) const;
    Bytes EEPROM_frame(int address) const;
    // Any type, with `data` as its data bytes.
    Bytes frame(std::uint8_t type, int address, const Bytes& data) const;

    // Sends a frame (in pieces when set) and keeps it for a repeat request.
    void report(const Bytes& wire);
    void set_pieces(int piece, int gap_ms) {
        piece_ = piece;
        gap_ms_ = gap_ms;
    }
    // The next report only: a wrong sum byte, or only its first `bytes`.
    void spoil_next_sum() { spoil_next_ = true; }
    void cut_next_after(int bytes) { cut_next_ = bytes; }
    // Whether repeat requests are answered (default yes).
    void set_answer_repeats(bool answer) { answer_repeats_ = answer; }

    // The commands received, in order (50h, 52h, 54h); commands with a wrong
    // sum byte are not listed.
    const std::vector<std::uint8_t>& commands() const { return commands_; }
    int count(std::uint8_t command) const;
    void clear_commands() { commands_.clear(); }

  private:
    void take(const QByteArray& bytes);
    void transmit(const Bytes& wire);

    SerialDeviceSim line_;
    Bytes last_report_;
    Bytes pending_command_;
    std::vector<std::uint8_t> commands_;
    int piece_ = 0;
    int gap_ms_ = 0;
    bool spoil_next_ = false;
    int cut_next_ = -1;
    bool answer_repeats_ = true;
};

}  // namespace sim
