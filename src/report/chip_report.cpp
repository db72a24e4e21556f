#include "report/chip_report.h"

namespace vrq {

void report_chip_info(Form&, int, int) {}

void show_test_option_panel(Form&, int, int, int, int) {}

}  // namespace vrq
