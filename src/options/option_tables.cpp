/*
 * Builds the option tables from their literal rows, maps series numbers to tables and looks rows
 * up by key. Three constant arrays drive it: where each table's literal rows come from, which
 * table each series uses, and how many rows each table's builder writes. build_all_option_tables
 * fills each listed table one column at a time through build_option_table.
 * clear_current_option_values reuses that builder on the current-value column only. option_row
 * checks both the table and the row number before indexing, and find_option_row scans rows through
 * it for an exact key.
 */
#include "options/option_tables.h"

#include "options/option_literals.h"

namespace vrq {

namespace {

// Every entry point checks a table number here before it indexes one of the three arrays sized
// kOptionTableCount.
bool valid_table(int table) {
    return table >= 0 && table < kOptionTableCount;
}

}  // namespace

// clang-format off

// The literal rows of tables 0..20; none for tables 3 and 11..19.
constexpr OptionLiteralTable (*kLiteralsOfTable[kOptionTableCount])() = {
    option_literals_00, option_literals_01, option_literals_02, nullptr,
    option_literals_04, option_literals_05, option_literals_06, option_literals_07,
    option_literals_08, option_literals_09, option_literals_10,
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    option_literals_20,
};

// Option table of series 0..20. 14, 19 and 20 hold no models; 18 has models
// but no option panel of its own, so it must not borrow (or clear) another
// series' table.
constexpr int kTableOfSeries[21] = {
    0, 1, 2, 4, 4, 4, 5, 6, 7, 8,                     // series 0..9
    9, 2, 2, 2,                                       // series 10..13
    kNoOptionTable, 10, 10, 7,                        // series 14..17
    kNoOptionTable, kNoOptionTable, kNoOptionTable,   // series 18..20
};

// Walk span of tables 0..20: table 1 has no rows; 3 and 11..19 are never used.
constexpr int kSpanOfTable[kOptionTableCount] = {
    5, 0, 50, 0, 56, 56, 56, 56, 67, 67, 61,  // tables 0..10
    0, 0, 0, 0, 0, 0, 0, 0, 0,                // tables 11..19
    21,                                       // table 20, the general controls
};

// clang-format on

QString trim_option_cell(const QString& text) {
    // The two indices close in from both ends past blanks. For example, "  A  B " gives first 2
    // and last 6, so mid(2, 4) is "A  B" with its inner pair kept. An all-blank text ends with
    // first equal to last and yields an empty string.
    int first = 0;
    int last = text.size();
    while (first < last && text.at(first) == QLatin1Char(' ')) ++first;
    while (last > first && text.at(last - 1) == QLatin1Char(' ')) --last;
    return text.mid(first, last - first);
}

OptionLiteralTable option_literals(int table) {
    // Tables 3 and 11..19 get a zero-count result, so any row of their span would be written with
    // empty text; their spans are 0, so nothing is written.
    if (!valid_table(table) || kLiteralsOfTable[table] == nullptr) return {nullptr, 0};
    return kLiteralsOfTable[table]();
}

int option_table_for_series(int series) {
    // kTableOfSeries has 21 entries, so any other series number is rejected before the index.
    if (series < 0 || series > 20) return kNoOptionTable;
    return kTableOfSeries[series];
}

int option_table_span(int table) {
    return valid_table(table) ? kSpanOfTable[table] : 0;
}

bool build_option_table(OptionsState& options, int table, int column) {
    // Both checks come before any write, so a false return leaves options unchanged.
    if (!valid_table(table) || column < 0 || column >= OptionRow::kColumnCount) return false;
    // If the vector does not hold kOptionTableCount tables, it is resized first, so indexing by
    // table below stays in bounds.
    if (options.option_table.size() != static_cast<size_t>(kOptionTableCount)) {
        options.option_table.resize(kOptionTableCount);
    }
    const OptionLiteralTable literals = option_literals(table);
    const int span = option_table_span(table);
    OptionTable& rows = options.option_table[static_cast<size_t>(table)];
    // Rows at or past the span are never touched. For example, with span 56 and 50 literal rows,
    // rows 50..55 get empty text and rows 56..67 keep whatever they hold.
    for (int r = 0; r < span; ++r) {
        QString* cell = rows[static_cast<size_t>(r)].cell(column);
        *cell = r < literals.row_count
                    ? trim_option_cell(QString::fromUtf8(literals.rows[r].cells[column]))
                    : QString();
    }
    return true;
}

void fill_option_table(OptionsState& options, int table) {
    for (int column = 0; column < OptionRow::kColumnCount; ++column) {
        // The return value is ignored: table validity is the same for every column, and the loop
        // keeps the column in range.
        build_option_table(options, table, column);
    }
}

void build_all_option_tables(OptionsState& options) {
    // Table 20 is built last. Tables 3 and 11..19 are skipped, so their cells stay as constructed.
    for (int table : {0, 1, 2, 4, 5, 6, 7, 8, 9, 10, kGeneralControlsTable}) {
        fill_option_table(options, table);
    }
}

void clear_current_option_values(OptionsState& options, int series) {
    const int table = option_table_for_series(series);
    // Series 14 and 18..20 stop here. Table 20 is never cleared, because no series maps to it.
    if (table == kNoOptionTable) return;
    // Only the current-value column is rewritten over the span, so texts rewritten at run time in
    // other columns survive.
    build_option_table(options, table, OptionRow::kCurrentValueColumn);
}

OptionRow* option_row(OptionsState& options, int table, int row) {
    if (!valid_table(table) || row < 0 || row >= kOptionRowsPerTable) return nullptr;
    // A vector holding fewer tables than the number asked for gives nullptr instead of indexing
    // out of range.
    if (static_cast<size_t>(table) >= options.option_table.size()) return nullptr;
    return &options.option_table[static_cast<size_t>(table)][static_cast<size_t>(row)];
}

const OptionRow* option_row(const OptionsState& options, int table, int row) {
    // The const_cast only reuses the bounds checks; the pointer returned is const, so nothing is
    // written through it.
    return option_row(const_cast<OptionsState&>(options), table, row);
}

int find_option_row(const OptionsState& options, int table, const QString& key, int first_row,
                    int last_row) {
    if (key.isEmpty()) return -1;
    if (first_row < 0) first_row = 0;
    // last_row is only lowered, never raised. A last_row below first_row makes the loop run zero
    // times and return -1.
    if (last_row > kOptionRowsPerTable - 1) last_row = kOptionRowsPerTable - 1;
    for (int r = first_row; r <= last_row; ++r) {
        const OptionRow* row = option_row(options, table, r);
        // A nullptr here comes from a bad table number or a short vector, which would hold for
        // every row, so the scan stops at once.
        if (row == nullptr) return -1;
        if (row->key == key) return r;
    }
    return -1;
}

bool has_option_key(const OptionsState& options, int table, const QString& key) {
    return find_option_row(options, table, key) >= 0;
}

}  // namespace vrq
