#pragma once
// Facts that follow from the boot loader's firmware version and letter.
//
// The version is kept as text, major and minor digit joined by a point
// ("5.7"); where it is compared as a number the version in tenths is used:
// the whole part of ten times the text's leading number plus one half, so
// "5.7" gives 57, "" gives 0 and "5.A" (reading stops at the letter) gives 50.

#include <QString>
#include <cstddef>
#include <cstdint>

namespace vrq {

struct ReceiveState;

// The version text of the information frame's version byte: its two
// upper-case hex digits joined by a point (35h gives "3.5", 6Ah "6.A"); the
// byte 00h gives the empty text.
QString firmware_version_text(int version_byte);

// The version in tenths (see above).
int firmware_version_tenths(const QString& firmware_version);

// 1 when the boot loader reports its option bytes in the newer order (letter
// "D", "E" or "F" from version 5.5 on, "G" from 5.8 on), with MCU_type := 5;
// else 0 with MCU_type := 0. Letters compare exactly.
int Option_Orde(const QString& firmware_letter, const QString& firmware_version, int& MCU_type);

// The option layout rule shared by the handshake, the option reading and the
// option setting: Option_Orde, or letter "H" from version 5.8 on.
bool newer_option_order(const QString& firmware_letter, const QString& firmware_version);

// For versions 0.0 to 3.9: the code size an older boot loader accepts (1024
// for 1.9 to 2.4 and 2.6, else 2048). Later versions leave the limit alone.
void get_firmware_size_limit(const QString& firmware_version, int& firmware_size_limit);

// For versions 0.0 to 3.9 (boot loaders that do not report it): no sync hunt,
// both hunt flags down. Later versions change nothing.
void set_sync_mode_by_firmware(const QString& firmware_version, ReceiveState& rx,
                               bool& info_sync_flag);

// The chip's factory serial number from an erase reply (stored from its 68h
// byte): bytes 4 to 10 as 14 upper-case hex digits. Empty when the reply does
// not hold those bytes.
QString factory_serial_number_text(const std::uint8_t* reply, std::size_t count);

}  // namespace vrq
