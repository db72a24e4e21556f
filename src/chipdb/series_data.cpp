/*
 * Copies a series' literal rows into the chip table column by column: a loader asks its table
 * procedure for column 0 to learn the last column, then for each further one.
 */
#include "chipdb/series_data.h"

namespace vrq {

bool store_series_column(ChipTable& table, const SeriesLiteral& data, int column, int& y_max,
                         int& x_max) {
    y_max = data.declared_rows;
    x_max = ChipTable::kColumnCount - 1;
    if (column < 0 || column >= ChipTable::kColumnCount) return false;

    // Declared rows that the series lists no values for read as empty.
    std::vector<const ChipRowLiteral*> by_row(static_cast<std::size_t>(data.declared_rows),
                                              nullptr);
    // Rows are indexed by their own numbers, so literals may come in any order; a number outside
    // the declared range is ignored, and a duplicate keeps the later literal.
    for (std::size_t i = 0; i < data.row_count; ++i) {
        const ChipRowLiteral& literal = data.rows[i];
        if (literal.row >= 0 && literal.row < data.declared_rows) by_row[literal.row] = &literal;
    }
    for (int row = 0; row < data.declared_rows; ++row) {
        const ChipRowLiteral* literal = by_row[static_cast<std::size_t>(row)];
        if (!literal) {
            table.set_cell(data.series, row, column, QString());
            continue;
        }
        const char* value = literal->values[column];
        if (!value) continue;  // the row has no value for this column
        table.set_cell(data.series, row, column, QString::fromLatin1(value).trimmed());
    }
    return true;
}

void load_series(ChipTable& table, TableProcedure procedure) {
    int y_max = 0;
    int x_max = 0;
    // A refused column 0 stops the whole series; later columns run with fresh outputs, and their
    // failures are ignored.
    if (!procedure(table, 0, y_max, x_max)) return;
    const int last_column = x_max;
    for (int column = 1; column <= last_column; ++column) {
        y_max = 0;
        x_max = 0;
        procedure(table, column, y_max, x_max);
    }
}

}  // namespace vrq
