/*
 * Writes the report on a connected chip to the log and to the Test Option page's LabLock labels,
 * from ChipReportFacts and the form's link, chip-table and option records. report_chip_info logs
 * the model and firmware, then picks one report by firmware letter: the fixed option list when the
 * detected model's row asks for it, the double-speed bit for "A", an unknown speed for "B", or a
 * numbered option table. For "A" and "B", show_test_option_panel lays out heading, model, version
 * and double-speed labels on the page, using the same option bit.
 */
#include "report/chip_report.h"

#include "link/firmware_facts.h"
#include "options/option_codec.h"
#include "report/fixed_option_texts.h"
#include "report/option_reports.h"
#include "shell/log.h"
#include "report/test_option_page.h"
#include "shell/form.h"

namespace vrq {

namespace {

// The value 8 masks the option byte's double-speed bit.
constexpr int kDoubleSpeedBit = 8;

// The version read as a number, as the sync-mode rule needs it: nothing
// when the text is empty or not a number ("6.A").
bool version_is_a_number(const QString& firmware_version) {
    bool ok = false;
    firmware_version.trimmed().toDouble(&ok);
    return ok;
}

const QString kDoubleSpeedCaption = QStringLiteral("Double speed (6 clock) / 双倍速:");

QString blanks(int count) {
    return QString(count, QLatin1Char(' '));
}

platform::Control& label(Form& f, int index) {
    return f.c(QStringLiteral("LabLock"), index);
}

}  // namespace

void report_chip_info(Form& f, const ChipReportFacts& chip, int letter_byte, int option_byte,
                      bool& chip_double_speed, bool& info_sync_flag) {
    Q_UNUSED(letter_byte);
    // The firmware sets the sync mode only when the selected model's series is not 0, the
    // information frame carried no flags byte, and the version reads as a number. In any other
    // case, info_sync_flag is left as it came in.
    if (f.chipdb.selected_model.series != 0 && !chip.info_flags_valid &&
        version_is_a_number(chip.firmware_version)) {
        set_sync_mode_by_firmware(chip.firmware_version, f.link, info_sync_flag);
    }

    const QString& model_name = f.link.detected_model_name;
    if (!model_name.isEmpty()) append_log(f, QStringLiteral("MCU Type is: ") + model_name);
    append_log(
        f, QStringLiteral("MCU Firmware Version: ") + chip.firmware_version + chip.firmware_letter);
    move_log_caret_to_end(f);

    // A model name the chip table lacks has no row, so no flag of a record
    // left from an earlier chip can route this one to the fixed list.
    if (!model_name.isEmpty() && f.chipdb.detected_model.fixed_options) {
        show_fixed_option_texts(f, chip);
    } else if (chip.firmware_letter == QLatin1String("A")) {
        // An option byte of 0x0C has bit 8 set and reports Yes; 0x04 reports No.
        chip_double_speed = (option_byte & kDoubleSpeedBit) != 0;
        append_log(f, chip_double_speed ? QStringLiteral("Double speed: Yes")
                                                : QStringLiteral("Double speed: No"));
    } else if (chip.firmware_letter == QLatin1String("B")) {
        // A "B" boot loader gives no speed to read, so chip_double_speed is cleared, not left as
        // it was.
        chip_double_speed = false;
        append_log(f, QStringLiteral("Double speed: Unknown"));
    } else if (chip.firmware_letter == QLatin1String("Q") ||
               chip.firmware_letter == QLatin1String("R")) {
        // These boot loaders send the byte that option table 10 calls byte 8
        // in place 12.
        report_chip_options(f, 10, chip, bytes_for_class_4_decoding(f.options.chip_option_bytes));
    } else {
        // A negative table number means this letter has no option report: only the firmware lines
        // are logged.
        const int table = option_report_table(chip.firmware_letter);
        if (table >= 0) report_chip_options(f, table, chip, f.options.chip_option_bytes);
    }
    move_log_caret_to_end(f);
}

void show_test_option_panel(Form& f, const ChipReportFacts& chip, int version_byte, int letter_byte,
                            int option_byte, bool panel_flag) {
    Q_UNUSED(version_byte);
    Q_UNUSED(letter_byte);
    Q_UNUSED(panel_flag);
    const QString& letter = chip.firmware_letter;
    // QString comparison by character code: "A" and "B" pass, and so do an empty letter and
    // letters sorting before "A", such as "@". Any of these resets the panel and shows the
    // heading.
    if (!(letter < QLatin1String("C"))) return;

    reset_test_option_panel(f);
    platform::Control& heading = label(f, 0);
    heading.set_enabled(true);
    heading.set_visible(true);
    heading.set_left(800);
    label(f, 15).set_visible(true);

    const bool letter_a = letter == QLatin1String("A");
    // Letters other than "A" and "B" end here, with only the heading and label 15 shown.
    if (!letter_a && letter != QLatin1String("B")) return;

    const QString& model_name = f.link.detected_model_name;
    if (!model_name.isEmpty()) {
        platform::Control& model = label(f, 1);
        model.set_top(800);
        model.set_left(heading.left());
        model.set_width(5000);
        model.set_caption(QStringLiteral("MCU Type is:") + blanks(22) + model_name);
        model.set_enabled(true);
        model.set_visible(true);
    }
    if (!chip.firmware_version.isEmpty()) {
        platform::Control& version = label(f, 2);
        // Placed 230 below label 1's top. Label 1's top is set to 800 only when a model name is
        // known, otherwise it keeps its earlier position.
        version.set_top(label(f, 1).top() + 230);
        version.set_left(heading.left());
        version.set_width(4000);
        version.set_caption((letter_a ? QStringLiteral("MCU Firmware Version : ")
                                      : QStringLiteral("MCU Firmware Version: ")) +
                            chip.firmware_version + chip.firmware_letter);
        version.set_enabled(true);
        version.set_visible(true);
    }
    platform::Control& speed = label(f, 3);
    speed.set_top(1500);
    if (!letter_a) {
        // Only an "A" chip's option byte is read. Any other letter reaching this point is "B" and
        // gets Unknown.
        speed.set_caption(kDoubleSpeedCaption + blanks(5) + QStringLiteral("Unknown"));
    } else if ((option_byte & kDoubleSpeedBit) != 0) {
        speed.set_caption(kDoubleSpeedCaption + blanks(7) + QStringLiteral("Yes"));
    } else {
        speed.set_caption(kDoubleSpeedCaption + blanks(7) + QStringLiteral("No"));
    }
    speed.set_left(heading.left());
    speed.set_width(5000);
    speed.set_enabled(true);
    speed.set_visible(true);
}

}  // namespace vrq
