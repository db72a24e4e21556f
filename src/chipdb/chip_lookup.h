#pragma once
// Loading the chip table and the two lookups. Pure functions on the table:
// no window, no dialogs, and an explicit found / not-found result.

#include <optional>

#include <QString>

#include "chipdb/chip_table.h"
#include "chipdb/model_record.h"

namespace vrq {

// A row of the chip table that a lookup found.
struct ChipRowRef {
    int series = 0;
    int row = 0;
    QString MCU_type;
};

// Fills the table from the rows of every series (the table is cleared first).
void load_chip_table(ChipTable& table);

// The model whose code the boot loader reported. The code is trimmed; a code
// of exactly two characters is compared with the model codes of series 1
// only, any other code with the model codes and the alternative codes of
// series 2 to 20. Comparison is exact and case-sensitive; the first matching
// row in series and row order wins (some codes stand on several rows).
// Series 0 is never searched. An empty code finds nothing.
std::optional<ChipRowRef> lookup_MCU_by_code(const ChipTable& table, const QString& code);

// The first row, in series and row order, whose model name equals `name`
// exactly. The name is not trimmed; the empty name finds nothing.
std::optional<ChipRowRef> find_MCU_type(const ChipTable& table, const QString& name);

// Converts the row of the model `name` (see find_MCU_type) into `record`
// and sets `chip_block_size` (128 for series 0, 512 otherwise). Returns
// false, with `record` and `chip_block_size` untouched, when no row carries
// the name or when the row does not convert as a whole. `record.file_limit`
// is never touched.
bool lookup_MCU_by_type(const ChipTable& table, const QString& name, ModelRecord& record,
                        int& chip_block_size);

// Series 11, 12 and 13, which the rest of the program treats as one group.
bool is_series_11_to_13(int series);

}  // namespace vrq
