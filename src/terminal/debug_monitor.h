#pragma once
// The register monitor: the debug routine in the target reports its special
// function registers, internal RAM, XRAM and a block of EEPROM in debug
// frames; the monitor writes the values into four lists (on the two monitor
// pages), acknowledges every good frame and asks again when a frame stays
// unfinished or arrives damaged.
//
// Lists and rows (the rows are rewritten in place, so the formats bind):
//   lst_debug1  one row per register of the series' group: "E0H  ACC", the
//               value appended from character 18 on as "5AH   90";
//   lst_debug2  32 rows "00H " to "F8H ", eight cells of two hex digits from
//               character 6 on, three characters apart;
//   lst_debug3  128 rows "0000 " to "03F8 " likewise (XRAM 0000h to 03FFh);
//   lst_debug4  64 rows of the 512-byte EEPROM block shown, from its base.
//
// Frames are those the receiver hands over, from the AAh byte on, with a
// good sum and a length their type allows; the receiver drops the others and
// the retry tick asks for them again.

#include <QString>

#include "link/bytes.h"

namespace vrq {

class Form;

// The SFR list of the applied series; series 0 and 1 leave it as it is.
void fill_SFR_list(Form& f);
// 32 rows "00H " to "F8H ".
void fill_RAM_address_list(Form& f);
// 128 rows "0000 " to "03F8 ".
void fill_XRAM_address_list(Form& f);
// 64 rows from `base` rounded down to a multiple of 512, which `base` then
// holds; each row the low four hex digits of its address and a blank.
void fill_EEPROM_address_list(Form& f, int& base);

// A register row with a value: its first 17 characters, then "5AH  " and
// the value in decimal right-aligned in 3 characters.
QString SFR_row_with_value(const QString& row, int value);
// A memory row with eight cells: padded or cut to 28 characters, cell j at
// characters 3j + 6 and 3j + 7. A cell given as -1 keeps what it showed.
QString memory_row_with_cells(const QString& row, const int (&cells)[8]);

// A good frame from the receiver: shown in its list and acknowledged.
void take_debug_frame(Form& f, const Bytes& frame);

// The displays, one per frame type; each rewrites its list from the frame.
void show_SFR_frame(Form& f, const Bytes& frame);
void show_RAM_frame(Form& f, const Bytes& frame);
void show_XRAM_frame(Form& f, const Bytes& frame);
void show_EEPROM_frame(Form& f, const Bytes& frame);

// The commands to the debug routine, FE AA command sum, written only while
// the terminal holds the port.
enum DebugCommand { kDebugAcknowledge = 0x50, kDebugRepeat = 0x52, kDebugContinue = 0x54 };
bool send_debug_command(Form& f, int command);

// TimerDebug's tick: drops the frame in hand and asks for it again, up to
// three times in a row. It does nothing outside terminal mode.
void TimerDebug_timer(Form& f);

// The monitor pages' Continue button: lets the target run on.
void comDebugContinue_click(Form& f);

}  // namespace vrq
