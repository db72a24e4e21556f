#pragma once
// The information frame: the boot loader's first reply, which tells the
// chip's clock (as timing counts), firmware version and letter, option bytes,
// model code and flags. Byte numbers count from the 68h byte, as the frame
// lies in reply_buffer; multi-byte values are big-endian. Which fields a frame
// carries is decided by its length byte L alone:
//
//   4..19   eight 16-bit clock counts (series 15 to 17 use the first four)
//   20      version (major and minor nibble)              L > 24
//   21      letter (one ASCII character)                  L > 24
//   22      the single option byte of letters below "D"   L > 24
//   23      model code, first byte (one-byte code below D1h)  L > 24
//   24      model code, second byte (byte 23 >= D1h)      L > 25
//   25      flags: bit 7 sync hunt, bit 5 clock doubled, bits 1..0 size limit
//                                                         L > 27, version > 25h
//   26..41  option bytes (placed by option class and letter)  L > 24
//   46..49  factory RC frequency (Hz), 50..53 last RC frequency (Hz)
//   54      status: bit 0 the boot loader could not read the chip's ID
//                                      L > 57 with parity, L > 56 without
//   54..60  baud setup bytes (series 15 and 16)
//   55..56  extended model code                           L > 58, byte 55 not 0
//
// A byte the frame does not hold reads as 0 and is never taken from an
// earlier frame; the option bytes and baud setup bytes that lie beyond the
// frame keep their previous values.

#include <QString>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace vrq {

constexpr int kInfoBytes = 64;  // the part of the frame the fields live in
constexpr int kChipOptionBytes = 17;

struct InfoFrame {
    std::array<std::uint8_t, kInfoBytes> raw{};  // 0 where the frame holds nothing
    int length = 0;                              // L, the length byte (index 2)
    int held = 0;                                // bytes of the frame held: min(L, received)

    std::uint8_t reply_code = 0;
    std::array<std::uint16_t, 8> clock_counts{};

    bool has_identity = false;  // L > 24: version, letter, option byte, model code byte 1
    std::uint8_t version = 0;
    std::uint8_t letter = 0;
    std::uint8_t option_byte = 0;
    std::uint8_t model_code_1 = 0;

    bool has_model_lookup = false;  // L > 25: the model code is looked up
    bool two_byte_code = false;     // ... and it has a second byte (byte 23 >= D1h)
    std::uint8_t model_code_2 = 0;

    bool has_flags = false;  // L > 27 and version above 25h
    std::uint8_t flags = 0;

    bool has_extended_code = false;  // L > 58 and byte 55 not 0
    std::uint16_t extended_model_code = 0;

    std::uint32_t factory_RC_frequency = 0;  // bytes 46..49
    std::uint32_t last_RC_frequency = 0;     // bytes 50..53
    std::uint8_t status = 0;                 // byte 54

    bool holds(int index) const { return index >= 0 && index < held && index < kInfoBytes; }
    std::uint8_t byte(int index) const { return holds(index) ? raw[index] : 0; }

    // Texts of the chip facts.
    QString firmware_version() const;  // "5.7"; "" for version 00h
    QString firmware_letter() const;   // one character
    QString chip_code_1() const;       // byte 23 as two upper-case hex digits
    QString chip_code_2() const;       // byte 24 for a two-byte code, else ""
    QString chip_code_ext() const;     // bytes 55..56 as four hex digits, or ""

    // From the flags byte (meaningful with has_flags).
    bool sync_flag() const { return (flags & 0x80) != 0; }
    int clock_doubled() const { return flags & 0x20; }  // 0 or 32
    int flags_size_limit() const;                       // 1024, 1536, 2048, 2560

    // The boot loader reports that it could not read the chip's ID.
    bool id_read_error(bool serial_parity_on) const;

    // Copies bytes 54..60 into the seven baud setup cells; cells whose byte
    // the frame does not hold keep their values.
    void copy_baud_setup(std::array<int, 7>& baud_setup_bytes) const;
};

// Takes the frame as the receiver left it: `count` bytes from the 68h byte
// (reply_count), of which the first L are the frame.
InfoFrame parse_info_frame(const std::uint8_t* frame, std::size_t count);

// The chip's clock in Hz from the clock counts:
//   k = starting rate / 1200, rounded half to even;
//   S = sum of counts 0..7, m = k * S / 8 (series 15 to 17: counts 0..3,
//   m = k * 2 * S / 8), rounded half to even;
//   clock = (m + 6) * clock_factor, computed in 64 bits.
// Nothing (a failed measurement) when the frame does not hold the counts, the
// rate (rounded) or the factor is not positive, or the clock lies beyond the
// signed 32-bit range that every later step works in.
std::optional<std::uint32_t> measure_MCU_clock(const InfoFrame& info, bool series_15_to_17,
                                               int current_baud, int clock_factor);

// Fills chip_option_bytes from the frame (a frame with has_identity):
//   entry 16 := option_table_row16 (the value just encoded from the panel);
//   option class 4: entries 0..15 := bytes 26..41;
//   letter "C": entry 1 := byte 22; other letters below "D": entry 0 := byte 22;
//   letters from "I" on: entries 0..3 := 26..29, 8 := 30, 9 := 31;
//   "D".."H" in the newer order: entries 0..3 := 32..35, 8 := 36, 9 := 37;
//   other "D".."H": 2 := 26, 3 := 27, 8 := 28, 10 := 29, 11 := 30, and
//   0 := byte 31 for "H", 255 for the others.
// Entries not named keep their values.
void fill_chip_option_bytes(const InfoFrame& info, int detected_option_class,
                            int option_table_row16,
                            std::array<int, kChipOptionBytes>& chip_option_bytes);

}  // namespace vrq
