#pragma once
// The two frame formats of the programming port.
//
// BootFrame (boot loader and off-line board), both directions:
//   46h B9h, direction (6Ah from the PC, 68h from the chip), length (two bytes,
//   high first: the bytes from the direction byte to the end byte, both
//   included), command or reply code, data, checksum, end byte 16h.
//   The checksum covers the direction byte up to the last data byte: the low
//   byte of the sum, the 16-bit sum (high byte first) or CRC-16/MODBUS (low
//   byte first).
//
// DemoFrame (a user program running the ISP DEMO loader), both directions:
//   5Ah A5h, length of the whole frame (two bytes, high first), command or
//   reply code, data, 16-bit sum of every byte before it (high first), 16h.

#include <QString>
#include <array>
#include <cstdint>
#include <optional>

#include "link/bytes.h"

namespace vrq {

constexpr std::uint8_t kFrameStart1 = 0x46;
constexpr std::uint8_t kFrameStart2 = 0xB9;
constexpr std::uint8_t kFromPC = 0x6A;
constexpr std::uint8_t kFromChip = 0x68;
constexpr std::uint8_t kFrameEnd = 0x16;
constexpr std::uint8_t kDemoStart1 = 0x5A;
constexpr std::uint8_t kDemoStart2 = 0xA5;

enum class ChecksumKind { Sum8, Sum16, CRC16 };

// The board's CRC wins over the model's 16-bit sum, which wins over the
// one-byte sum.
ChecksumKind frame_checksum_kind(bool CRC_mode, bool checksum16);
int checksum_size(ChecksumKind kind);

// A BootFrame from the PC carrying `data` after `command`. Empty when the
// data is too long for the 16-bit length field.
Bytes build_boot_frame(std::uint8_t command, const Bytes& data, ChecksumKind kind);

// The two model-code bytes of the command frame. A two-character code goes
// out as its value and FFh. A longer one is the selected model's code, or its
// alternative code when the chip reported that one (`chip_code_1` followed by
// `chip_code_2`) and not the selected code (an empty alternative never
// counts as reported); it is padded on the left with F to
// four hex digits, so an empty code gives FFh FFh.
std::array<std::uint8_t, 2> command_frame_model_code(const QString& MCU_code,
                                                     const QString& alt_MCU_code,
                                                     const QString& chip_code_1,
                                                     const QString& chip_code_2);

// The command frame of send_command_frame: command, series, parameter, 36h,
// 01h and the model code. A command, series or parameter outside 0..255 goes
// out as 0. 14 bytes with a one-byte sum, 15 otherwise.
Bytes build_command_frame(int command, int series, int parameter,
                          const std::array<std::uint8_t, 2>& model_code, ChecksumKind kind);

// The short form of send_short_command: four FEh wake-up bytes and a BootFrame
// without data, for the commands 80h, 81h, 82h, 8Ah and 95h only (nothing for
// any other command). Never a CRC.
std::optional<Bytes> build_short_command(int command, bool checksum16);

// A DemoFrame carrying `data` after `command`; empty when too long.
Bytes build_demo_frame(std::uint8_t command, const Bytes& data);
// The 8-byte command form of send_demo_command (a command outside 0..255
// goes out as 0).
Bytes build_demo_command(int command);
// The data-block form: the block's address (32 bits), its byte count (16
// bits) and the bytes. Empty when the block is too long for the frame.
Bytes build_demo_data_frame(std::uint8_t command, std::uint32_t address, const std::uint8_t* data,
                            std::size_t count);
// Whether a DemoFrame held from its 5Ah byte (`count` bytes in hand) is whole
// and long enough to carry byte `index` ahead of its sum and end byte: in a
// bare 8-byte answer, bytes 5 and 6 are its own sum.
bool demo_frame_carries(const std::uint8_t* frame, int count, int index);

// Smallest length byte of a chip reply that can hold its reply code, its
// checksum and its end byte (68h, length, code, checksum, 16h).
int min_boot_reply_length(ChecksumKind kind);

// Whether the checksum of the chip reply `frame` (stored from its 68h byte,
// `length` bytes up to and including the end byte) matches. False for a
// length below min_boot_reply_length.
bool boot_reply_checksum_ok(const std::uint8_t* frame, int length, ChecksumKind kind);

}  // namespace vrq
