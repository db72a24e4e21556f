#pragma once
// One row of an option table and the shape of the tables.
//
// An option table describes one series' Step 4 option panel row by row: the
// control a row drives, what it starts with, where it sits, when it is
// enabled, the text that reports the choice and the option bit it stands for.
// Every cell is a text, as the panel, the project files and the chip report
// exchange them: flags are "1"/"0", numbers decimal texts, and an empty cell
// means the row sets nothing in that column.

#include <QString>
#include <array>
#include <optional>

namespace vrq {

struct OptionRow {
    QString key;             // 0: option key (also the project-file key), "...Clew" or "Clew"
    QString control;         // 1: name of the window control or control array
    QString control_type;    // 2: "Label", "OptionButton", "ComboBox", ... (descriptive only)
    QString control_index;   // 3: control-array element as decimal text; empty: no array
    QString property;        // 4: "Caption", "Value" or "Text"
    QString initial_value;   // 5: what the layout writes into the property
    QString current_value;   // 6: run-time value; empty in every built row
    QString visible;         // 7
    QString enabled_idle;    // 8: Enabled in UI state 0
    QString visible_busy;    // 9: same as visible; nobody reads it
    QString enabled_busy;    // 10: Enabled in UI state 1
    QString visible_locked;  // 11: same as visible; nobody reads it
    QString enabled_locked;  // 12: Enabled in UI states 2 and 3
    QString height;          // 13: twips
    QString width;           // 14: twips
    QString top;             // 15: twips inside the option strip
    QString left;            // 16: twips inside the option strip; 90000 parks the control
    QString summary;         // 17: the text that reports the choice
    QString bit_code;        // 18: "RRBP": option-byte row, bit, bit value of this choice

    static constexpr int kColumnCount = 19;
    static constexpr int kCurrentValueColumn = 6;

    // A cell by its column number; nullptr for a column outside 0..18.
    QString* cell(int column);
    const QString* cell(int column) const;

    bool operator==(const OptionRow& other) const;
    bool operator!=(const OptionRow& other) const { return !(*this == other); }
};

constexpr int kOptionRowsPerTable = 68;
constexpr int kOptionTableCount = 21;
// The general controls outside the option panel whose values project files store.
constexpr int kGeneralControlsTable = 20;
// What the series-to-table map gives for a series without an option table.
constexpr int kNoOptionTable = -1;

using OptionTable = std::array<OptionRow, kOptionRowsPerTable>;

// A bit code "RRBP" taken apart: choosing the row makes bit `bit` of option
// byte `byte_row` equal to `value`.
struct OptionBitCode {
    int byte_row;  // 0..16
    int bit;       // 0..7
    int value;     // 0 or 1
};

// The parts of a bit code, or nothing when the text is not four digits naming
// option byte 0..16, bit 0..7 and value 0 or 1 (an empty bit code included).
std::optional<OptionBitCode> parse_bit_code(const QString& bit_code);

}  // namespace vrq
