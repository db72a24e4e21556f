/*
 * Holds the fixed item lists of the RC oscillator boxes and the event handlers that keep those
 * boxes consistent. fill_RC_frequency_lists loads every list once, when the window is built. After
 * that, the focus handler resyncs box 3 from box 1 and checks the trimming target in box 5. Box 5
 * is also checked again before a job takes its text. fill_low_voltage_levels replaces box 4's
 * placeholder list with the levels of the selected model. The pin-clash check only warns.
 */
#include "options/rc_pin_controls.h"

#include "options/option_numbers.h"
#include "options/option_thresholds.h"
#include "platform/dialogs.h"
#include "platform/system.h"
#include "project/settings.h"
#include "shell/form.h"

namespace vrq {

namespace {

// Both bounds are inclusive, so numbers(0, 7) gives eight strings; a first above last gives an
// empty list.
QStringList numbers(int first, int last) {
    QStringList out;
    for (int i = first; i <= last; ++i) out << QString::number(i);
    return out;
}

const QString kRCTitle = QStringLiteral("更改 RC 振荡器频率");

}  // namespace

// The lowest and highest entries match kLowestRCTarget and kHighestRCTarget, which are the texts
// check_RC_target_frequency writes back when it clamps.
QStringList RC_target_frequencies() {
    return {"4.5000",  "4.8000",  "5.0000",  "5.7270",  "5.9400",  "6.0000",  "6.1440",  "6.4000",
            "7.3800",  "8.0000",  "8.1920",  "8.3880",  "8.6000",  "8.7190",  "9.0000",  "9.6000",
            "10.0000", "10.2400", "11.0592", "11.1500", "12.0000", "12.2800", "13.5000", "13.5200",
            "13.5600", "14.3182", "14.7456", "15.0000", "15.3600", "16.0000", "16.3800", "16.9344",
            "17.7344", "18.4320", "20.0000", "22.1184", "23.0400", "24.0000", "24.5760", "25.0000",
            "26.6900", "27.0000", "28.2240", "29.4912", "29.4993", "30.0000", "32.0000", "32.7680",
            "33.0000", "35.4690", "38.0000", "40.0000", "45.0000"};
}

QStringList RC_frequency_list_0() {
    QStringList list = {"2.4576", "2.5000", "3.0000", "3.2768", "3.5795", "3.5800",
                        "3.6864", "4.0000", "4.0960", "4.1940", "4.3320", "4.4336"};
    // Copies the targets up to and including "30.0000", which is the 46th of them, so the list
    // holds 12 + 46 = 58 entries.
    for (const QString& target : RC_target_frequencies()) {
        list << target;
        if (target == QLatin1String("30.0000")) break;
    }
    // The trailing blank is appended after the copy, so the shared target list itself stays
    // unpadded.
    for (QString& entry : list) entry += QLatin1Char(' ');
    return list;
}

QStringList RC_centre_frequencies() {
    return {"5.50", "11.0592", "22.1184", "33.0"};
}

QStringList RC_step_list() {
    return numbers(0, 7);
}

QStringList RC_level_slots() {
    return numbers(0, 15);
}

void fill_RC_frequency_lists(Form& f) {
    f.c("com_RC_frequency", 0).set_items(RC_frequency_list_0());
    f.c("com_RC_frequency", 1).set_items(RC_centre_frequencies());
    f.c("com_RC_frequency", 2).set_items(RC_step_list());
    f.c("com_RC_frequency", 3).set_items(RC_step_list());
    f.c("com_RC_frequency", 4).set_items(RC_level_slots());
    f.c("com_RC_frequency", 5).set_items(RC_target_frequencies());
}

// The deferred save is armed before the derived box changes, so the derived value is part of what
// gets saved.
void sync_RC_frequency_combos(Form& f) {
    arm_deferred_save(f);
    const int centre = f.c("com_RC_frequency", 1).list_index();
    // Centre index 2 or 3 gives 4, while 0, 1 or no selection (-1) gives 3.
    f.c("com_RC_frequency", 3).set_list_index(centre >= 2 ? 4 : 3);
}

void com_RC_frequency_lost_focus(Form& f, int index) {
    // Every box's focus loss resyncs box 3, but only box 5 carries a target to check.
    sync_RC_frequency_combos(f);
    if (index != 5) return;
    // A click may move the focus inside a close's wait (the focus goes
    // before the click is dropped), and a box opened there would hold the
    // close until answered: the check comes once the close is over.
    f.port.when_not_closing([&f] { check_RC_target_frequency(f); });
}

bool check_RC_target_frequency(Form& f) {
    // Nor while the program quits, even for a check held back by a close.
    if (f.shell.window_closing) return false;
    // The checks below test against kLowestRCTarget and kHighestRCTarget. Each one rereads the
    // text, so after a reset to "4.5000" the upper check passes.
    platform::Control& target = f.c("com_RC_frequency", 5);
    // A number past what a double holds lies above the range, not at 0.
    if (read_box_number(target.text()).value < kLowestRCTarget) {
        platform::beep();
        f.dialogs.message(QStringLiteral("RC 振荡器频率必须大于等于 4.5MHz"), platform::Buttons::Ok,
                          kRCTitle);
        target.set_text(QStringLiteral("4.5000"));
    }
    if (read_box_number(target.text()).value > kHighestRCTarget) {
        platform::beep();
        f.dialogs.message(QStringLiteral("RC 振荡器频率必须小于等于 45MHz"), platform::Buttons::Ok,
                          kRCTitle);
        target.set_text(QStringLiteral("45.0000"));
    }
    // A corrected target still returns true, because the text now holds a limit a job may use.
    return true;
}

void check_485_WDT_pin_clash(Form& f) {
    // Compares the visible texts exactly, so two spellings of one pin are not caught.
    if (f.c("comb_External_WDT").text() == f.c("comb_485_pin").text()) {
        f.dialogs.message(QStringLiteral("请不要用同一个 I/O 口线控制 485 和 外部看门狗。"));
    }
}

void fill_low_voltage_levels(Form& f) {
    platform::Control& levels = f.c("com_RC_frequency", 4);
    levels.clear_list();
    const ModelRecord& model = f.chipdb.selected_model;
    // Only series 15 and 16 get levels. The two six-item lists are chosen by one character of the
    // type name.
    if (model.series == 15 || model.series == 16) {
        const QStringList list = sixth_character_is(model.MCU_type, QLatin1Char('N'))
                                     ? QStringList{"4.05", "3.82", "3.61", "3.43", "3.28", "3.14"}
                                     : QStringList{"2.61", "2.42", "2.26", "2.12", "2.00", "1.89"};
        for (const QString& level : list) levels.add_item(level);
    }
    // Runs for every series, so the first level is selected right after a refill.
    levels.set_list_index(0);
}

}  // namespace vrq
