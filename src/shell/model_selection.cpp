/*
 * Turns the model box's text into the applied model. set_MCU_type looks the name up in the chip
 * table, then derives series flags, option and link classes, file limit, tab captions and EEPROM
 * controls from the record. apply_model wraps it, putting the box's old text back on refusal and
 * emptying both buffers on success.
 */
#include "shell/model_selection.h"

#include "buffers/buffers_form.h"
#include "chipdb/chipdb_form.h"
#include "chipdb/model_rules.h"
#include "options/option_panel.h"
#include "report/test_option_page.h"
#include "shell/form.h"
#include "shell/press.h"
#include "shell/tab_pages.h"
#include "terminal/debug_monitor.h"

namespace vrq {

namespace {

// Four upper-case hex digits, zero-padded from the left: 0x3C00 gives "3C00", 0x1F gives "001F"; a
// longer value keeps only its last four digits.
QString range_text(qint64 address) {
    return (QStringLiteral("0000") + QString::number(address, 16).toUpper()).right(4);
}

void set_tab_caption(Form& f, const char* strip, const char* key, const QString& caption) {
    f.c(strip).set_tab_caption(key, caption);
}

}  // namespace

QString set_MCU_type(Form& f) {
    ModelRecord& model = f.chipdb.selected_model;
    const QString name = f.c("txtDevice").text().trimmed();
    if (!lookup_MCU_by_type(f, name, model)) return {};

    f.link.serial_even_parity = model.even_parity;
    enable_EEPROM_file_controls(f, false);

    const int series = model.series;
    f.shell.series_15_to_17 = series >= 15 && series <= 17;
    f.shell.series_15_or_16 = series == 15 || series == 16;
    // The value is 1 for series 15 and 16, else 0; series 17 sets only series_15_to_17.
    f.shell.small_block_series = f.shell.series_15_or_16 ? 1 : 0;
    // Every path that applies a model (tree, project, stored model) gets
    // current classes and file limit at once, not 500 ms later.
    set_option_class(f);
    set_link_class(f);
    update_file_limit(f);

    // Series 1 to 18 get the demo, off-line and COM Tool captions; any other series, 0 included,
    // gets both TabStrip1 tabs withdrawn and TabStrip1_click runs.
    if (series >= 1 && series <= 18) {
        set_tab_caption(f, "TabStrip1", "ISP_DEMO", "ISP DEMO");
        set_tab_caption(f, "TabStrip1", "TJXZ", "Off-Line-ISP");
        set_tab_caption(f, "TabStrip2", "Debug_COM", "COM Tool");
        fill_SFR_list(f);
    } else {
        set_tab_caption(f, "TabStrip1", "ISP_DEMO", kWithdrawnTab);
        set_tab_caption(f, "TabStrip1", "TJXZ", kWithdrawnTab);
        TabStrip1_click(f);
    }

    // The tab is withdrawn and the data auto-increase box cleared first, so only a model with an
    // EEPROM buffer turns them back on.
    set_tab_caption(f, "TabStrip2", "EEPROM_File", kWithdrawnTab);
    f.c("cheData_Auto_Increase").set_value(0);
    if (has_EEPROM_buffer(f)) {
        set_tab_caption(f, "TabStrip2", "EEPROM_File", "EEPROM File Buffer");
        fill_SFR_list(f);
        enable_EEPROM_file_controls(f, true);
    } else {
        TabStrip1_click(f);
        TabStrip2_click(f);  // the EEPROM page may have been the one shown
    }

    reset_test_option_panel(f);
    f.timers.Timer3.set_enabled(true);
    layout_option_panel(f);
    return name;
}

bool apply_model(Form& f, const QString& name) {
    platform::Control& box = f.c("txtDevice");
    // Kept before the box is overwritten, since set_MCU_type reads the name from the box itself.
    const QString applied = box.text();
    box.set_text(name);
    if (set_MCU_type(f).isEmpty()) {
        // Refused: the box goes back to the model still applied, whose
        // buffers are untouched.
        box.set_text(applied);
        return false;
    }
    f.options.RC_adjust_mode = false;
    reset_file_buffer(f, 0, f.buffers.code_file);
    reset_file_buffer(f, 0, f.buffers.EEPROM_file);
    // The code file is watched no more: a press that waited for the
    // watcher's read of it waits for nothing now.
    watcher_read_ended(f, false);
    return true;
}

bool has_EEPROM_buffer(const Form& f) {
    return has_EEPROM_buffer(f.chipdb.selected_model);
}

void enable_EEPROM_file_controls(Form& f, bool enable) {
    for (const char* name : {"comLoadDataFile", "txtDataFileStart", "txtDataFileCheckSum",
                             "cheClearDataBuffer", "cheData_Auto_Increase"}) {
        f.c(name).set_enabled(enable);
    }
    const bool boxes = enable && f.c("cheData_Auto_Increase").value() == 0;
    for (int i = 0; i <= 3; ++i) f.c("texData_Auto_Increase", i).set_enabled(boxes);
    for (int i = 0; i <= 2; ++i) f.c("optData_Auto_Increase", i).set_enabled(boxes);
}

// Series 11 to 14, 19 and up, and negatives fall through to class 0; series 7 gives 2, series 18
// gives 3.
int get_option_class(int series) {
    if (series >= 0 && series <= 2) return 0;
    if (series >= 3 && series <= 5) return 1;
    if (series >= 6 && series <= 10) return 2;
    if (series >= 15 && series <= 17) return 4;
    if (series == 18) return 3;
    return 0;
}

void set_option_class(Form& f) {
    f.shell.option_class = get_option_class(f.chipdb.selected_model.series);
}

void set_detected_option_class(Form& f) {
    f.shell.detected_option_class = get_option_class(f.chipdb.detected_model.series);
}

void set_link_class(Form& f) {
    const int series = f.chipdb.selected_model.series;
    // 4 for series 15 to 17, as their option class is; 0 otherwise.
    f.shell.link_class = series >= 15 && series <= 17 ? 4 : 0;
}

void update_file_limit(Form& f) {
    ModelRecord& model = f.chipdb.selected_model;
    // The limit depends on both the record and the box text; the labels then show AP_start and the
    // limit's shown end.
    const CodeAreaLimits limits = code_area_limits(model, f.c("txtDevice").text());
    model.file_limit = limits.file_limit;
    f.c("LabISP_reange", 0).set_caption(range_text(model.AP_start));
    f.c("LabISP_reange", 1).set_caption(range_text(limits.shown_end));
}

}  // namespace vrq
