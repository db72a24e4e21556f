#pragma once
// Encoding the option panel's choices into the option bytes to program, and
// decoding the chip's option bytes back into an option table.
//
// Both work on plain data. The encoder takes what the panel shows through
// OptionPanelReadings and the option table's current_value column (written
// by the panel's reader); the caller reads the controls and encodes in one
// go, with no event in between, so nothing can change the panel meanwhile.

#include <QString>
#include <QStringList>
#include <optional>

#include "options/options_state.h"

namespace vrq {

// What the encoder reads from the panel besides the option table.
struct OptionPanelReadings {
    // The text shown by the combo that the "WDT_Prescalar" row names (its
    // control and control_index; see option_row_control). Empty when it
    // cannot be read: that counts as a text outside the list (code 7).
    QString wdt_prescaler_text;
    // The text shown by the combo of the "RC30K_Divder" row (series 9, 10).
    // Empty when it cannot be read (code 3).
    QString wake_up_count_text;
    // List index of com_RC_frequency(4), the low-voltage level (series 15,
    // 16); -1 when nothing is selected.
    int low_voltage_index = -1;
    // List indexes of com_RC_frequency(1) (4 centre frequencies) and
    // com_RC_frequency(2) (8 steps), and the text of txt_RC_frequency: the RC
    // setting of series 17.
    int rc_centre_index = -1;
    int rc_step_index = -1;
    QString rc_trim_text;
};

// The outcome of one encode.
struct OptionEncoding {
    // A member ran: false for a series without option bytes (14, 18..20),
    // whose option_byte_table is left as it was.
    bool encoded = false;
    // The panel holds an RC setting the chip cannot take (series 17); the
    // bytes concerned keep their defaults and the caller must not program.
    bool refused = false;
    QString refusal;  // the message to show when refused
};

// The entries of com_RC_frequency(1) and (2), series 17.
constexpr int kRcCentreChoices = 4;
constexpr int kRcStepChoices = 8;

// A control named by an option row: its name and array index (-1: none).
struct OptionControlRef {
    QString control;
    int index = -1;
};

// The control named by the first row of the series' table with this key (for
// the combos of "WDT_Prescalar", "RC30K_Divder", "Low_Voltage_detector").
// Nothing when the table has no such row or its control cell is empty or its
// index cell is not a number.
std::optional<OptionControlRef> option_row_control(const OptionsState& options, int series,
                                                   const QString& key);

// The watchdog prescaler code of a combo text: "2" 0 ... "256" 7, anything
// else 7 (exact comparison).
int wdt_prescaler_code(const QString& text);
// The wake-up clock count code: "4096" 0, "8192" 1, "16384" 2, anything else 3.
int wake_up_count_code(const QString& text);
// The low-voltage level code of a list index: 7 - (index + 2) while index + 2
// lies in 0..7, else 5. Entries 0..5 give 5..0, no selection (-1) gives 6.
int low_voltage_code(int list_index);

// Rebuilds option_byte_table for the series: its default set, the generic
// rule over the current values of its table (a row whose current_value is
// exactly "True" sets or clears the bit its bit code names), then the
// member's fixed steps (prescaler, wake-up count, low-voltage level, RC
// setting), then new_option_states; and for option class 4 the byte that
// the rows address as byte 8 moves to row 12 and row 8 becomes 255 (after
// the states, which describe the bytes as encoded).
// `option_class` is the class of the applied model (the caller keeps it
// current at every apply). The RC setting of series 15 and 16 comes from
// options.rc (rc_chosen_entry, rc_table).
OptionEncoding encode_options(OptionsState& options, int series, int option_class,
                              const OptionPanelReadings& panel);

// The low-voltage levels of com_RC_frequency(4) as the panel fills it: six
// levels, highest first, for series 15 and 16 (by the 6th character of the
// model name, "N" or not), none for every other series.
QStringList low_voltage_levels(int series, const QString& model_name);

// The chip's bytes as a class-4 report hands them to the decoder: byte 12 in
// the place of byte 8, and 255 at 12 (firmware letters Q and R).
ChipOptionBytes bytes_for_class_4_decoding(const ChipOptionBytes& bytes);

// The text the decoder shows for a low-voltage field it cannot name.
QString unknown_low_voltage_text();

// Decodes `bytes` into option table `table` (2, 4..10; the
// decode_option_bytes_<k> family): empties current_value on that table's
// rows (not on another series' table), marks every row with a bit code "1"
// when the bit holds the row's choice and "0" otherwise, then fills the
// special rows: "Low_Voltage_detector" (table 10, entry 5 - v of
// `low_voltage_levels`, the list as the panel holds it), "WDT_Prescalar"
// (tables 4..10) and "RC30K_Divder" (tables 8, 9), each with current_value
// "1" and its summary text. A level v of 7, or one the list lacks, shows as
// unknown. False, and nothing written, for a table without a decoder.
bool decode_option_bytes(OptionsState& options, int table, const ChipOptionBytes& bytes,
                         const QStringList& low_voltage_levels);

}  // namespace vrq
