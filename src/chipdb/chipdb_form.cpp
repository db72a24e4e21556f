#include "chipdb/chipdb_form.h"

#include "chipdb/chip_lookup.h"
#include "shell/form.h"

namespace vrq {

void load_chip_table(Form& f) {
    load_chip_table(f.chipdb.chip_table);
}

bool lookup_MCU_by_type(Form& f, const QString& name, ModelRecord& record) {
    if (lookup_MCU_by_type(f.chipdb.chip_table, name, record, f.chipdb.chip_block_size))
        return true;
    // A row that carries the name but does not convert is no unknown model,
    // and an empty model box names no model at all: the user is told only
    // about names the table does not hold.
    if (!name.isEmpty() && !find_MCU_type(f.chipdb.chip_table, name)) {
        f.dialogs.message(QStringLiteral("Can not find the MCU type: ") + f.c("txtDevice").text());
    }
    return false;
}

bool is_series_11_to_13(const Form& f) {
    return is_series_11_to_13(f.chipdb.selected_model.series);
}

}  // namespace vrq
