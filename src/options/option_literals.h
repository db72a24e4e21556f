#pragma once
// The literal rows of the option tables, one data file per table
// (table_00.cpp ...). Cells are in OptionRow column order.

namespace vrq {

struct OptionLiteralRow {
    const char* cells[19];  // UTF-8
};

// A row a table holds in place of its base table's row `row`.
struct OptionOwnRow {
    int row;
    OptionLiteralRow cells;
};

struct OptionLiteralTable {
    const OptionLiteralRow* rows;
    int row_count;
};

OptionLiteralTable option_literals_00();
OptionLiteralTable option_literals_01();
OptionLiteralTable option_literals_02();
OptionLiteralTable option_literals_04();
OptionLiteralTable option_literals_05();
OptionLiteralTable option_literals_06();
OptionLiteralTable option_literals_07();
OptionLiteralTable option_literals_08();
OptionLiteralTable option_literals_09();
OptionLiteralTable option_literals_10();
OptionLiteralTable option_literals_20();

// The literal rows of table `table`; no rows for a table that has none.
OptionLiteralTable option_literals(int table);

}  // namespace vrq
