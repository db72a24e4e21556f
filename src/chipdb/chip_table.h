#pragma once
// The chip table: every model the tool can program, one row per model,
// grouped by series. Cells are texts, exactly as the series data lists them;
// the lookups convert a row into a ModelRecord when it is needed.

#include <QString>
#include <vector>

namespace vrq {

class ChipTable {
  public:
    static constexpr int kSeriesCount = 21;  // series 0 to 20
    static constexpr int kRowCount = 141;    // rows 0 to 140 of each series
    static constexpr int kColumnCount = 21;  // columns 0 to 20 of each row

    // The columns of a row.
    static constexpr int series = 0;        // the series number, decimal
    static constexpr int MCU_code = 1;      // the code the boot loader reports, upper-case hex
    static constexpr int AP_start = 2;      // code area, first address
    static constexpr int AP_end = 3;        // code area, last address
    static constexpr int AP_end2 = 4;       // a second code-area end (series 2, 11, 12, 13)
    static constexpr int EEPROM_start = 5;  // data-flash area; a start above the end: none
    static constexpr int EEPROM_end = 6;
    static constexpr int ISP_start = 7;  // boot-loader area
    static constexpr int ISP_end = 8;
    static constexpr int MCU_type = 9;           // the model name
    static constexpr int no_file_limit = 10;     // "1": a code file is not cut at the file limit
    static constexpr int alt_MCU_code = 11;      // a second code that identifies the row
    static constexpr int ROM_file = 12;          // a ROM file name (series 0)
    static constexpr int listed_in_tree = 13;    // "1": the model picker may list the row
    static constexpr int newer_loader = 14;      // second-generation boot-loader commands
    static constexpr int use_parity = 15;        // the link carries a parity bit ...
    static constexpr int even_parity = 16;       // ... which is even
    static constexpr int checksum16 = 17;        // frames end with a 2-byte sum
    static constexpr int fixed_options = 18;     // the options cannot be set
    static constexpr int extended_AP = 19;       // the largest model of its group
    static constexpr int no_EEPROM_buffer = 20;  // "1": no EEPROM file buffer

    ChipTable();

    static bool contains(int series_index, int row, int column);
    // The cell's text; the empty text for a cell outside the table.
    const QString& cell(int series_index, int row, int column) const;
    // Writes a cell; false (and nothing written) outside the table.
    bool set_cell(int series_index, int row, int column, const QString& text);
    // Every cell back to the empty text.
    void clear();

  private:
    static int element(int series_index, int row, int column) {
        return (series_index * kRowCount + row) * kColumnCount + column;
    }
    std::vector<QString> cells_;
};

}  // namespace vrq
