#include "terminal/debug_monitor.h"

#include "shell/form.h"

namespace vrq {

void fill_SFR_list(Form&) {}

void fill_RAM_address_list(Form& f) {
    QStringList lines;
    for (int address = 0; address <= 0xF8; address += 8) {
        lines << QStringLiteral("%1H ").arg(address, 2, 16, QLatin1Char('0')).toUpper();
    }
    f.c("lst_debug2").set_items(lines);
}

void fill_XRAM_address_list(Form& f) {
    QStringList lines;
    for (int address = 0; address <= 0x3F8; address += 8) {
        lines << QStringLiteral(" %1").arg(address, 4, 16, QLatin1Char('0')).toUpper();
    }
    f.c("lst_debug3").set_items(lines);
}

}  // namespace vrq
