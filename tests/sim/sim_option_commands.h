#pragma once
// The simulated chip's option commands, from the chip's side:
//
//   8Dh set options. The frame's size tells the family: 1 data byte (series
//       0: the one option byte), 4 (series 2, 11 to 13: byte 1, the baud
//       reload pair, byte 8), 32 (series 3 to 6: bytes 2, 3, 8, 10 and 0 or
//       11, the clock, bytes 0 to 15, the clock again, FFh x 3) or 20 (series
//       7 to 10 and 15 to 17: bytes 0 to 15 and the clock). Writing takes
//       `write_time_ms`; the chip then stores the bytes and answers: an older
//       boot loader with 80h (or 81h: "send it again", nothing stored), a
//       newer one with 50h carrying its options as the read-options reply
//       does. Series 0, 2 and 11 to 13 answer 80h (the PC does not look at
//       that code).
//   65h RC measurement. The chip measures each requested setting (FRQS code,
//       trim) of its internal oscillator, timing it against the 7Fh filler
//       bytes that follow the request (one filler per setting by default),
//       and answers 65h with, per setting, the code, the trim and the count
//       its timer took: count = (f / factor - 6) / k at the rate it
//       synchronised on (factor and k as for the clock counts).
//   8Eh RC setting, 20-byte form (series 15, 16): b0 b1 the oscillator
//       setting to run from, b2 b3 the UART prescaler and reload, b4..b6,
//       the divider code, k, FFh and 00h. The chip moves to the rate its
//       oscillator gives with that divider, f / (max(b2, 1) x (256 - b3)),
//       and answers there. The 5-byte 8Eh (baud set) keeps its own handler.
//
// Where a chip reports its option bytes (ChipProfile::option_bytes, the
// read-options reply's indexes 13 to 28) depends on its family and firmware:
// `series` names the family, so a write shows in the next read-back.

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "sim/boot_wire.h"

namespace sim {

class BootLoaderSim;

enum class OptionReport {
    SingleByte,     // series 0, 1: the one byte (profile option_byte and position 0)
    Byte1,          // series 2, 11 to 13: byte 1 at position 0
    SixBytes,       // series 7 to 10: bytes 0, 1, 2, 3, 8, 9 at positions 0 to 5
    SixBytesAtSix,  // series 3 to 6, newer layout: bytes 0, 1, 2, 3, 8, 9 at 6 to 11
    FiveBytes,      // series 3 to 6, older layout: bytes 2, 3, 8, 10, 11 at 0 to 4
    SixteenBytes,   // series 15 to 17: bytes 0 to 15 at 0 to 15
};

// One 8Dh frame as the chip took it apart.
struct OptionWrite {
    char group = '?';                    // 'A', 'B', 'C' or 'D'
    Bytes data;                          // the frame's data
    std::array<int, 16> bytes{};         // option byte n, -1 when the frame does not carry it
    std::uint32_t clock = 0;             // C and D
    std::uint32_t clock_again = 0;       // C: the second copy
    int reload_TH = -1, reload_TL = -1;  // B
    bool stored = false;
    std::uint8_t reply_code = 0;
};

// One 65h request.
struct RCMeasureRequest {
    std::array<int, 7> baud_setup{};
    int filler_delay = 0;
    struct Point {
        int frqs_code = 0;
        int trim = 0;
        int change_delay = 0;
    };
    std::vector<Point> points;
    int fillers_seen = 0;  // 7Fh bytes that followed it
};

// One 20-byte 8Eh frame.
struct RCSetting {
    std::array<int, 7> b{};
    int divider_code = 0;
    int k = 0;
    double oscillator_hz = 0;
    int rate = 0;
};

class OptionCommands {
  public:
    explicit OptionCommands(BootLoaderSim& chip);

    // ---- Set options ----
    // The family of the chip's boot loader, as a series number.
    int series = 15;
    // Where it reports its bytes: by the family, and for series 3 to 6 by
    // the firmware (the newer layout for letters D, E, F from 5.5 and G, H
    // from 5.8).
    OptionReport report() const;
    // The second-generation boot loaders (series 5 to 11, 15 to 17) answer
    // 50h with their options; the others 80h.
    bool newer_loader() const;
    int write_time_ms = 0;  // from the frame to the reply
    // Codes for the next answers, used up first (81h asks for the frame
    // again; any other code is sent as it is); nothing is stored with them.
    std::deque<std::uint8_t> next_codes;
    // The next this many writes are answered as usual but do not take.
    int unstored_writes = 0;

    // ---- RC trimming ----
    // The oscillator: Hz for an FRQS code and a trim.
    std::function<double(int frqs_code, int trim)> oscillator;
    static double default_oscillator(int frqs_code, int trim);
    int fillers_per_point = 1;
    std::uint8_t measure_code = 0x65;
    // Changes the data of the answer to request `index` (from position 4 on)
    // before it goes out.
    std::function<void(int index, Bytes& data)> tamper_measure;
    int setting_reply_delay_ms = 300;
    std::uint8_t setting_reply_code = 0x84;

    // ---- What happened ----
    std::vector<OptionWrite> writes;
    std::vector<RCMeasureRequest> measures;
    std::vector<RCSetting> settings;
    // "8D", "8D written" / "8D not written" (the answer going out), "50":
    // the order of the set-options exchange as the chip saw it.
    std::vector<std::string> trace;

    // The chip's option bytes 0..15 as its report layout shows them now
    // (bytes the layout does not carry: -1).
    std::array<int, 16> reported_bytes() const;
    // Makes the chip hold these option bytes (-1: keep), as a stored write
    // would leave them.
    void hold(const std::array<int, 16>& bytes);
    // Drops this many bytes from the end of the options carried by a 50h
    // answer to 8Dh (a reply too short for its layout).
    int options_reply_cut = 0;

  private:
    void on_set_options(const OptionWrite& write);
    void store(const OptionWrite& write);
    void on_outside_byte(std::uint8_t byte);
    void answer_measure();

    BootLoaderSim& chip_;
    bool measuring_ = false;
    int fillers_needed_ = 0;
};

}  // namespace sim
