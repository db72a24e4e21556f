#pragma once
// The literal rows of the series and the procedures that copy them into the
// chip table at start-up. Each series file (series_00.cpp ... series_18.cpp)
// holds its rows, its table procedure getMCU_AP_ISP_range_xyN and its loader
// setMCU_AP_ISP_range_N. The procedure number equals the series number
// except that procedure 14 serves series 17 and procedure 17 serves series 18.

#include <cstddef>

#include "chipdb/chip_table.h"

namespace vrq {

// One literal row: its row number within the series and its values for
// columns 0 to 20. A null value means the row has no value for that column,
// and its cell is left as it is (empty after start-up).
struct ChipRowLiteral {
    int row;
    const char* values[ChipTable::kColumnCount];
};

struct SeriesLiteral {
    int series;
    int declared_rows;  // rows 0 .. declared_rows - 1 are written
    const ChipRowLiteral* rows;
    std::size_t row_count;
};

// A table procedure: writes column `column` of rows 0 .. y_max - 1 of its
// series (a declared row without literal values as the empty text, each
// value trimmed) and reports the declared row count in `y_max` and the last
// column number (20) in `x_max`. False, with nothing written, for a column
// outside 0 to 20.
using TableProcedure = bool (*)(ChipTable& table, int column, int& y_max, int& x_max);

bool store_series_column(ChipTable& table, const SeriesLiteral& data, int column, int& y_max,
                         int& x_max);

// A series loader: asks its table procedure for column 0, which reports the
// last column, then for every further column. A failing column is skipped.
void load_series(ChipTable& table, TableProcedure procedure);

bool getMCU_AP_ISP_range_xy0(ChipTable& table, int column, int& y_max, int& x_max);
bool getMCU_AP_ISP_range_xy1(ChipTable& table, int column, int& y_max, int& x_max);
bool getMCU_AP_ISP_range_xy2(ChipTable& table, int column, int& y_max, int& x_max);
bool getMCU_AP_ISP_range_xy3(ChipTable& table, int column, int& y_max, int& x_max);
bool getMCU_AP_ISP_range_xy4(ChipTable& table, int column, int& y_max, int& x_max);
bool getMCU_AP_ISP_range_xy5(ChipTable& table, int column, int& y_max, int& x_max);
bool getMCU_AP_ISP_range_xy6(ChipTable& table, int column, int& y_max, int& x_max);
bool getMCU_AP_ISP_range_xy7(ChipTable& table, int column, int& y_max, int& x_max);
bool getMCU_AP_ISP_range_xy8(ChipTable& table, int column, int& y_max, int& x_max);
bool getMCU_AP_ISP_range_xy9(ChipTable& table, int column, int& y_max, int& x_max);
bool getMCU_AP_ISP_range_xy10(ChipTable& table, int column, int& y_max, int& x_max);
bool getMCU_AP_ISP_range_xy11(ChipTable& table, int column, int& y_max, int& x_max);
bool getMCU_AP_ISP_range_xy12(ChipTable& table, int column, int& y_max, int& x_max);
bool getMCU_AP_ISP_range_xy13(ChipTable& table, int column, int& y_max, int& x_max);
bool getMCU_AP_ISP_range_xy14(ChipTable& table, int column, int& y_max, int& x_max);  // series 17
bool getMCU_AP_ISP_range_xy15(ChipTable& table, int column, int& y_max, int& x_max);
bool getMCU_AP_ISP_range_xy16(ChipTable& table, int column, int& y_max, int& x_max);
bool getMCU_AP_ISP_range_xy17(ChipTable& table, int column, int& y_max, int& x_max);  // series 18

void setMCU_AP_ISP_range_0(ChipTable& table);
void setMCU_AP_ISP_range_1(ChipTable& table);
void setMCU_AP_ISP_range_2(ChipTable& table);
void setMCU_AP_ISP_range_3(ChipTable& table);
void setMCU_AP_ISP_range_4(ChipTable& table);
void setMCU_AP_ISP_range_5(ChipTable& table);
void setMCU_AP_ISP_range_6(ChipTable& table);
void setMCU_AP_ISP_range_7(ChipTable& table);
void setMCU_AP_ISP_range_8(ChipTable& table);
void setMCU_AP_ISP_range_9(ChipTable& table);
void setMCU_AP_ISP_range_10(ChipTable& table);
void setMCU_AP_ISP_range_11(ChipTable& table);
void setMCU_AP_ISP_range_12(ChipTable& table);
void setMCU_AP_ISP_range_13(ChipTable& table);
void setMCU_AP_ISP_range_14(ChipTable& table);  // series 17
void setMCU_AP_ISP_range_15(ChipTable& table);
void setMCU_AP_ISP_range_16(ChipTable& table);
void setMCU_AP_ISP_range_17(ChipTable& table);  // series 18

}  // namespace vrq
