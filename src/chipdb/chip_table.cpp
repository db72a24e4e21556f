/*
 * Stores every cell in one flat vector, series by series, then row by row, then column by column.
 * element() computes (series × 141 + row) × 21 + column. Reads outside the table return a shared
 * empty text, and writes outside it are refused.
 */
#include "chipdb/chip_table.h"

namespace vrq {

namespace {
const QString kEmpty;
}  // namespace

// Holds 21 × 141 × 21 = 62181 empty texts from the start.
ChipTable::ChipTable() : cells_(kSeriesCount * kRowCount * kColumnCount) {}

bool ChipTable::contains(int series_index, int row, int column) {
    return series_index >= 0 && series_index < kSeriesCount && row >= 0 && row < kRowCount &&
           column >= 0 && column < kColumnCount;
}

const QString& ChipTable::cell(int series_index, int row, int column) const {
    // Returns a static empty text, so the reference stays valid.
    if (!contains(series_index, row, column)) return kEmpty;
    return cells_[element(series_index, row, column)];
}

bool ChipTable::set_cell(int series_index, int row, int column, const QString& text) {
    if (!contains(series_index, row, column)) return false;
    cells_[element(series_index, row, column)] = text;
    return true;
}

void ChipTable::clear() {
    for (QString& text : cells_) text.clear();
}

}  // namespace vrq
