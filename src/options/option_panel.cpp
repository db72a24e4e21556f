#include "options/option_panel.h"

#include "chipdb/chipdb_form.h"
#include "options/fixed_options.h"
#include "options/option_binding.h"
#include "options/option_tables.h"
#include "options/option_thresholds.h"
#include "options/rc_pin_controls.h"
#include "project/settings.h"
#include "shell/form.h"
#include "shell/help_texts.h"
#include "shell/ui_state.h"

namespace vrq {

namespace {

using platform::Control;

constexpr int kLargeCodeArea = 0x3800;    // series 3..5: five Step 4 rows from here on
constexpr int kRCClockCodeArea = 0x3400;  // series 3..5: below it the on-chip clock is usual

void show(Form& f, const char* name, int index = -1) {
    f.c(name, index).set_visible(true);
}
void hide(Form& f, const char* name, int index = -1) {
    f.c(name, index).set_visible(false);
}

// Picture2(8..13) lie on the options page, the others in the Step 4 frame.
constexpr int kFirstOptionsPageRow = 8;
constexpr int kLastOptionsPageRow = 13;

int options_page_width(Form& f) {
    return f.c("Frame12").width();
}

// ---- The reset every layout starts with --------------------------------

void reset_panel(Form& f) {
    f.c("textMsg").set_text(QString());
    set_default_min_baud(f);

    for (int i = 0; i <= 4; ++i) hide(f, "Label8", i);
    for (int i = 0; i <= 3; ++i) hide(f, "com_RC_frequency", i);
    hide(f, "txt_RC_frequency");
    f.c("com_RC_frequency", 5).set_visible(f.shell.series_15_to_17);
    f.c("com_RC_frequency", 4).set_visible(f.shell.series_15_or_16);

    hide(f, "LabOptionC", 0);
    hide(f, "LabOptionC", 1);

    // The Step 4 buttons start cleared and hidden; the series' table shows and
    // selects the ones it uses. The third buttons of rows 3 and 5 keep their
    // Value, and the options-page buttons are hidden with their rows.
    static const struct {
        const char* name;
        int last_index;
    } kStep4Buttons[] = {{"Option0", 1}, {"Option1", 1}, {"Option2", 2}, {"Option3", 1},
                         {"Option4", 1}, {"Option5", 1}, {"Option6", 1}, {"Option7", 1}};
    for (const auto& buttons : kStep4Buttons) {
        for (int i = 0; i <= buttons.last_index; ++i) {
            Control& button = f.c(buttons.name, i);
            button.set_value(0);
            button.set_visible(false);
        }
    }
    hide(f, "Option3", 2);
    hide(f, "Option5", 2);
    f.c("Option12", 2).set_value(0);

    for (int i = 0; i <= 13; ++i) {
        Control& row = f.c("Picture2", i);
        row.set_visible(false);
        row.set_border_style(0);
    }
    for (const char* group : {"Frame15", "Frame20", "Frame23", "Picture4", "Picture7"}) {
        hide(f, group);
    }
    hide(f, "comWDT_Prescalar", 0);
    hide(f, "comWDT_Prescalar", 1);
    f.c("comWDT_Prescalar", 1).set_left(4200);
    hide(f, "Label20");
}

// ---- Steps the series blocks share ---------------------------------------

// Rows 0..last of the Step 4 frame, `pitch` twips apart from `top`.
void place_step4_rows(Form& f, int last, int top, int pitch) {
    for (int i = 0; i <= last; ++i) {
        Control& row = f.c("Picture2", i);
        row.set_visible(true);
        row.set_width(5400);
        row.set_top(i == 0 ? top : f.c("Picture2", i - 1).top() + pitch);
        row.set_left(100);
        Control& label = f.c("LabOption", i);
        label.set_top(0);
        label.set_left(0);
        label.set_visible(true);
    }
}

// Rows 8..last of the options page: row 9 sits `pitch_to_9` below row 8,
// every later row `pitch` below the one before. The rows are all placed
// first and shown afterwards.
void place_options_page_rows(Form& f, int last, int top, int pitch_to_9, int pitch) {
    for (int i = 8; i <= last; ++i) {
        Control& row = f.c("Picture2", i);
        row.set_visible(false);
        row.set_top(i == 8 ? top : f.c("Picture2", i - 1).top() + (i == 9 ? pitch_to_9 : pitch));
        row.set_left(200);
        Control& label = f.c("LabOption", i);
        label.set_top(0);
        label.set_left(0);
        label.set_visible(true);
    }
    fit_options_page_rows(f);
    for (int i = 8; i <= last; ++i) show(f, "Picture2", i);
}

void show_pin_and_reprogram_group(Form& f) {
    for (const char* name :
         {"Lab_485_pin", "comb_485_pin", "Label6", "comDalay_ReDownLoad", "picBeep"}) {
        show(f, name);
    }
    show(f, "opt_485_pin", 0);
    show(f, "opt_485_pin", 1);
    show(f, "Label2", 25);
}

// Row 9 moves up a little; its buttons only come back where the table shows
// them.
void shift_row_9(Form& f) {
    Control& row = f.c("Picture2", 9);
    row.set_top(row.top() - 130);
    for (int i = 0; i <= 2; ++i) hide(f, "Option12", i);
}

void place_frame16(Form& f, int top, int border) {
    Control& frame = f.c("Frame16");
    frame.set_top(top);
    frame.set_border_style(border);
    frame.set_left(15);
    frame.set_width(options_page_width(f) - 30);
}

// The RS-485 groups and the frame of the re-program delay and beep.
void place_tail(Form& f) {
    Control& pin = f.c("Picture4");
    pin.set_top(100);
    pin.set_left(500);
    pin.set_visible(true);
    Control& logic = f.c("Picture7");
    logic.set_top(pin.top() + 280);
    logic.set_left(pin.left());
    logic.set_visible(true);
    place_frame16(f, 2970, 1);
}

// The walk span's last row of a table.
int last_row_of(int table) {
    return option_table_span(table) - 1;
}

void apply_table(Form& f, int table) {
    apply_option_rows(f, table, last_row_of(table), table);
}

// ---- Series blocks ---------------------------------------------------------

void layout_series_0(Form& f) {
    place_frame16(f, 1000, 0);
    Control& row = f.c("Picture2", 0);
    row.set_visible(true);
    row.set_top(650);
    row.set_left(400);
    row.set_width(4600);
    Control& label = f.c("LabOption", 0);
    label.set_top(0);
    label.set_left(0);
    label.set_width(2600);
    label.set_caption(QStringLiteral("         Double speed:"));
    label.set_enabled(true);
    label.set_visible(true);
    // Table 0 gives the places, table 2 the English captions and the choice.
    apply_option_rows(f, 0, last_row_of(0), 2);
    Control& note = f.c("LabOptionC", 0);
    Control& note2 = f.c("LabOptionC", 1);
    note.set_top(1200);
    note.set_left(150);
    note2.set_left(note.left());
    note2.set_top(note.top());
    note.set_caption(QStringLiteral("注:一旦烧录双倍速,由编程器擦除整个芯片才可恢复为单倍速"));
    note.set_width(5400);
    note2.set_caption(QStringLiteral("整个芯片才可恢复为单倍速。"));
    note.set_enabled(true);
    note2.set_enabled(true);
    note.set_visible(true);
    note2.set_visible(false);
    note.bring_to_front();
    hide(f, "Label7", 0);
}

void layout_series_1(Form& f) {
    Control& row = f.c("Picture2", 0);
    row.set_visible(true);
    row.set_top(850);
    row.set_left(800);
    row.set_width(4000);
    Control& label = f.c("LabOption", 0);
    label.set_top(0);
    label.set_left(0);
    label.set_width(3600);
    label.set_caption(QStringLiteral("双倍速、加密位只能由编程器擦除、读、写。"));
    label.set_enabled(true);
    label.set_visible(true);
    hide(f, "Label7", 0);
    place_frame16(f, 1500, 0);
}

void layout_series_2(Form& f) {
    show_P10_P11_help(f);
    show(f, "Frame16");
    hide(f, "Label20");
    hide(f, "comWDT_Prescalar", 0);
    show_pin_and_reprogram_group(f);
    hide(f, "Label7", 0);
    place_step4_rows(f, 5, 290, 290);
    place_options_page_rows(f, 10, 600, 650, 320);
    // The whole walk span, so the last choice (the ALE pin) starts selected too.
    apply_table(f, 2);
    place_tail(f);
}

void layout_series_3_to_5(Form& f) {
    const ModelRecord& model = f.chipdb.selected_model;
    show_P10_P11_help(f);
    show(f, "Frame16");
    show_pin_and_reprogram_group(f);
    hide(f, "Label7", 0);
    if (model.AP_end >= kLargeCodeArea) {
        place_step4_rows(f, 4, 350, 320);
    } else {
        place_step4_rows(f, 2, 500, 460);
    }
    place_options_page_rows(f, 12, 400, 430, 430);
    shift_row_9(f);
    show(f, "Label20");
    write_threshold_texts(f.options, model.series, model.MCU_type);
    apply_table(f, 4);
    place_tail(f);
    show(f, "comWDT_Prescalar", 0);
    show(f, "Label20");
    // Small models usually run from the on-chip clock: Option0(0) is the
    // "Interior_Oscillate" choice of this table.
    if (model.AP_end < kRCClockCodeArea) f.c("Option0", 0).set_value(-1);
}

// Series 6 and 7: the same block on tables 5 and 6.
void layout_series_6_7(Form& f, int table, int last_step4_row, int top, int pitch) {
    const ModelRecord& model = f.chipdb.selected_model;
    show_P10_P11_help(f);
    show(f, "Frame16");
    hide(f, "Label7", 0);
    place_step4_rows(f, last_step4_row, top, pitch);
    place_options_page_rows(f, 12, 450, 400, 400);
    shift_row_9(f);
    show(f, "Label20");
    write_threshold_texts(f.options, model.series, model.MCU_type);
    apply_table(f, table);
    place_tail(f);
    show(f, "comWDT_Prescalar", 0);
    show(f, "Label20");
}

void layout_series_8_17(Form& f) {
    const ModelRecord& model = f.chipdb.selected_model;
    show_P10_P11_help(f);
    show(f, "Frame16");
    hide(f, "Label7", 0);
    place_step4_rows(f, 5, 260, 280);
    place_options_page_rows(f, 12, 450, 400, 400);
    hide(f, "Picture2", 9);  // these series have no row 9
    shift_row_9(f);
    // The RC boxes stay hidden; they are only lined up under row 8.
    Control& first_label = f.c("Label8", 0);
    first_label.set_top(f.c("Picture2", 8).top() + 380);
    for (int i = 1; i <= 3; ++i) f.c("Label8", i).set_top(first_label.top());
    for (int i = 0; i <= 3; ++i) f.c("Label8", i).bring_to_front();
    Control& first_box = f.c("com_RC_frequency", 0);
    first_box.set_top(first_label.top() - 60);
    for (int i = 1; i <= 3; ++i) f.c("com_RC_frequency", i).set_top(first_box.top());
    f.c("txt_RC_frequency").set_top(first_box.top());
    write_threshold_texts(f.options, model.series, model.MCU_type);
    show(f, "Label20");
    apply_table(f, 7);
    place_tail(f);
    show(f, "comWDT_Prescalar", 0);
    show(f, "Label20");
}

void layout_series_15_16(Form& f) {
    show_P10_P11_help(f);
    show(f, "Frame16");
    hide(f, "Label7", 0);
    place_step4_rows(f, 5, 350, 280);
    Control& target = f.c("com_RC_frequency", 5);
    target.set_top(f.c("Picture2", 0).top() - 50);
    place_options_page_rows(f, 13, 380, 380, 380);
    hide(f, "Option10", 0);
    hide(f, "Option10", 1);

    Control& levels = f.c("com_RC_frequency", 4);
    levels.set_visible(true);
    fill_low_voltage_levels(f);
    levels.set_top(f.c("Picture2", 10).top() - 80);

    Control& label0 = f.c("Label8", 0);
    label0.set_top(f.c("Picture2", 8).top() + 380);
    f.c("com_RC_frequency", 0).set_top(label0.top() - 60);
    Control& label1 = f.c("Label8", 1);
    label1.set_top(f.c("Picture2", 13).top() + 380);
    f.c("Label8", 2).set_top(label1.top());
    f.c("com_RC_frequency", 1).set_top(label1.top() - 50);
    f.c("txt_RC_frequency").set_top(label1.top() - 50);
    Control& label3 = f.c("Label8", 3);
    label3.set_top(label1.top() + 380);
    f.c("Label8", 4).set_top(label3.top());
    f.c("com_RC_frequency", 2).set_top(label3.top() - 50);
    f.c("com_RC_frequency", 3).set_top(label3.top() - 50);

    sync_RC_frequency_combos(f);
    f.c("com_RC_frequency", 2).set_list_index(0);
    for (int i = 0; i <= 3; ++i) f.c("Label8", i).bring_to_front();
    hide(f, "Option12", 2);
    show(f, "Label20");
    apply_table(f, 10);
    place_tail(f);
    show(f, "comWDT_Prescalar", 0);
    hide(f, "comWDT_Prescalar", 1);
    show(f, "Label20");
}

// Series 9 and 10: the same block on tables 8 and 9.
void layout_series_9_10(Form& f, int table) {
    const ModelRecord& model = f.chipdb.selected_model;
    show_P10_P11_help(f);
    show(f, "Frame16");
    hide(f, "Label7", 0);
    place_step4_rows(f, 7, 220, 220);
    f.c("comWDT_Prescalar", 1).set_top(f.c("Picture2", 6).top() + 50);
    place_options_page_rows(f, 12, 450, 400, 400);
    // Row 13 stays hidden from the reset.
    shift_row_9(f);
    write_threshold_texts(f.options, model.series, model.MCU_type);
    show(f, "Label20");
    apply_table(f, table);
    place_tail(f);
    show(f, "comWDT_Prescalar", 0);
    show(f, "comWDT_Prescalar", 1);
    show(f, "Label20");
}

void layout_series_block(Form& f) {
    const int series = f.chipdb.selected_model.series;
    if (series == 0) {
        layout_series_0(f);
    } else if (series == 1) {
        layout_series_1(f);
    } else if (series == 2 || is_series_11_to_13(f)) {
        layout_series_2(f);
    } else if (series >= 3 && series <= 5) {
        layout_series_3_to_5(f);
    } else if (series == 6) {
        layout_series_6_7(f, 5, 4, 350, 320);
    } else if (series == 7) {
        layout_series_6_7(f, 6, 5, 260, 280);
    } else if (series == 8 || series == 17) {
        layout_series_8_17(f);
    } else if (series == 15 || series == 16) {
        layout_series_15_16(f);
    } else if (series == 9) {
        layout_series_9_10(f, 8);
    } else if (series == 10) {
        layout_series_9_10(f, 9);
    }
    // Series 14 and 18..20 have no option panel: the reset panel stays.
}

}  // namespace

void fit_options_page_rows(Form& f) {
    for (int i = kFirstOptionsPageRow; i <= kLastOptionsPageRow; ++i) {
        f.c("Picture2", i).set_width(options_page_width(f) - 300);
    }
}

void layout_option_panel(Form& f) {
    reset_panel(f);
    if (f.chipdb.selected_model.fixed_options) {
        f.c("FrameX", 3).set_caption(QStringLiteral("Step4: Options"));
        show_fixed_options(f);
        return;
    }
    f.c("FrameX", 3)
        .set_caption(
            QStringLiteral("Step4: Active following options after Next-PowerUp/Cold Reset"));
    layout_series_block(f);
    enable_option_controls(f);
}

}  // namespace vrq
