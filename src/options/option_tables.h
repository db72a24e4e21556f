#pragma once
// Building the option tables, the series-to-table map and the lookups by key.
//
// The tables are filled once at start-up from their literal rows and then
// stay fixed, except current_value (cleared here, written by the readers and
// decoders) and a few texts rewritten at run time by the layout and the
// report. Everything here is pure: it works on OptionsState alone.

#include <QString>

#include "options/options_state.h"

namespace vrq {

// The option table of a series: 0 -> 0, 1 -> 1, 2/11/12/13 -> 2, 3/4/5 -> 4,
// 6 -> 5, 7 -> 6, 8/17 -> 7, 9 -> 8, 10 -> 9, 15/16 -> 10. Series 14, 18, 19,
// 20 and any number outside 0..20 give kNoOptionTable. No series uses table 3
// or tables 11 to 19; table 20 is searched by key, never chosen by series.
int option_table_for_series(int series);

// The walk span of a table: its rows 0 .. span-1 are the rows its builder
// writes and its per-table procedures visit. 0 for a table that has no rows
// (1, 3, 11..19) and for a number outside 0..20.
int option_table_span(int table);

// A literal cell as the tables store it: leading and trailing blanks cut,
// inner runs of blanks kept (they align the report's lines). Only blanks are
// cut, as the literal rows hold no other white space.
QString trim_option_cell(const QString& text);

// Writes one column of a table's walk span: each literal row's cell cut of
// leading and trailing blanks (inner blanks stay), and the empty text on the
// rows of the span after the last literal row. Writes nothing else. False,
// and nothing written, for a column outside 0..18 or a table outside 0..20.
// This one procedure is every table's builder (build_option_table_0 ...
// build_option_table_10, build_option_tables_3_4 for table 4,
// build_option_table_20): they differ only in their rows.
bool build_option_table(OptionsState& options, int table, int column);

// Builds every column of one table, 0 to 18 in order (the fill_option_table_<k>
// family).
void fill_option_table(OptionsState& options, int table);

// Start-up: fills tables 0, 1, 2, 4, 5, 6, 7, 8, 9, 10 and last 20.
void build_all_option_tables(OptionsState& options);

// Empties current_value on every row of the walk span of the series' table
// and changes nothing else (texts rewritten at run time stay). A series
// without a table changes nothing; table 20 is never cleared.
void clear_current_option_values(OptionsState& options, int series);

// Row `row` of table `table`, or nullptr when either is out of range.
OptionRow* option_row(OptionsState& options, int table, int row);
const OptionRow* option_row(const OptionsState& options, int table, int row);

// The first row in first_row..last_row (clipped to 0..67) of the table whose
// key equals `key` exactly (case counts, no trimming); -1 when none does, when
// the table is out of range, or when the key is empty (empty rows hold no key).
int find_option_row(const OptionsState& options, int table, const QString& key, int first_row = 0,
                    int last_row = kOptionRowsPerTable - 1);

// Whether any of the 68 rows of the table has this key (as find_option_row).
bool has_option_key(const OptionsState& options, int table, const QString& key);

}  // namespace vrq
