#pragma once
// The chip report: what the tool found when it read a chip, in the log and
// on the Test Option page. Both the handshake (after it has parsed the
// information frame, identified the chip and filled the option bytes) and
// the read of the options (after it has taken the options and the version
// from the reply) call report_chip_info and then show_test_option_panel.
//
// Besides `chip` the report reads the form's records:
//   f.link.detected_model_name     the model the chip's code names ("" unknown)
//   f.chipdb.detected_model        its chip-table row (fixed_options, series)
//   f.chipdb.selected_model        the model the user picked (series, name)
//   f.options.chip_option_bytes    the chip's 17 option bytes
// and it changes the option table it decodes into, the log `textMsg` and the
// `LabLock` labels of the Test Option page.

#include "report/chip_report_facts.h"

namespace vrq {

class Form;

// Logs "MCU Type is: <model>" (when the model is known) and "MCU Firmware
// Version: <version><letter>", then reports the options: the fixed list for
// a model whose options cannot be set, the double-speed line for letters A
// and B, or the option report the letter chooses. The caret ends at the end
// of the log.
//
// `letter_byte` is not read (the letter comes from `chip`); `option_byte` is
// the single option byte of the letters below "D" (information frame byte
// 22, or byte 13 of a read-options reply), read for letter A only.
// `chip_double_speed` is set for letters A (bit 3 of `option_byte`) and B
// (false) and left alone otherwise. `info_sync_flag` and the receiver's hunt
// state in f.link are cleared for boot loaders older than 4.0 when the frame
// carried no flags byte and the selected model is not of series 0.
void report_chip_info(Form& f, const ChipReportFacts& chip, int letter_byte, int option_byte,
                      bool& chip_double_speed, bool& info_sync_flag);

// Lays the Test Option page out for boot loaders whose letter sorts below
// "C" (A, B and anything below): the page is reset, its heading shown, and
// for A and B the model, version and double-speed lines are placed. Letters
// from "C" on leave the page as the report left it. Only `option_byte` is
// read; the other three arguments are taken as the callers pass them.
void show_test_option_panel(Form& f, const ChipReportFacts& chip, int version_byte, int letter_byte,
                            int option_byte, bool panel_flag);

}  // namespace vrq
