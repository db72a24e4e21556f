/*
 * Shows the settings that a model's series fixes as greyed lines the user cannot change.
 * fixed_option_lines picks the texts for series 5 to 10 and 17, and fixed_option_line_top spaces
 * the rows for those same series. show_fixed_options puts each text into LabOption k inside row
 * Picture2 k and then places Frame16. Any other series gets no lines, and the page is then left
 * untouched.
 */
#include "options/fixed_options.h"

#include "options/option_thresholds.h"
#include "shell/form.h"

namespace vrq {

namespace {

const QString kExternalClock = QStringLiteral("Next Power-Up-Reset, use External Crystal/Clock");
const QString kResetP47 = QStringLiteral("RESET/P4.7 is used as RESET");
const QString kNoResetDelay = QStringLiteral("Power-Up do not add extra Reset-Delay-Time");
const QString kHighGain = QStringLiteral("Oscillator gain:                 High gain");
const QString kP10P11 = QStringLiteral("P1.0/P1.1 need = 0/0 when programming");
const QString kKeepEEPROMClear =
    QStringLiteral("Next ISP Programming Code,don't clear EEPROM data");
const QString kKeepEEPROMErase =
    QStringLiteral("Next ISP Programming Code,don't erase EEPROM data");
const QString kWakeUpClocks = QStringLiteral("Wait n clocks after MCU is waked up:32768");
const QString kWatchdogOff = QStringLiteral("Next Cold Start WatchDog did not start.");

// The threshold depends on the model name: for series 5, a name with M as its sixth character
// gives 3.7V and any other gives 2.4V, while series 8, 9, 10 and 17 test for N instead.
QString low_voltage_line(const QString& model_name, QChar mark, const char* when_marked,
                         const char* otherwise) {
    const bool marked = sixth_character_is(model_name, mark);
    return QStringLiteral("Low Voltage Reset, when MCU-VCC < ") +
           QString::fromLatin1(marked ? when_marked : otherwise);
}

}  // namespace

// Series 8 and 17 share one list that differs only in the low-voltage threshold, and 9 and 10
// share one that differs only in the reset line. Series 5 yields five lines, 6 yields seven, and
// the rest yield eight; 9 and 10 carry the wake-up line in place of the watchdog line.
QStringList fixed_option_lines(int series, const QString& model_name) {
    switch (series) {
        case 5:
            return {kExternalClock, kP10P11, kKeepEEPROMClear,
                    low_voltage_line(model_name, QLatin1Char('M'), "3.7V", "2.4V"), kWatchdogOff};
        case 6:
            return {kExternalClock,   kNoResetDelay,
                    kHighGain,        kP10P11,
                    kKeepEEPROMClear, QStringLiteral("P1.2/RESET2 is used as P1.2/LVD"),
                    kWatchdogOff};
        case 7:
            return {kExternalClock,
                    kResetP47,
                    kNoResetDelay,
                    kHighGain,
                    kP10P11,
                    kKeepEEPROMErase,
                    QStringLiteral("P4.6/RESET2 is used as P4.6/LVD"),
                    kWatchdogOff};
        case 8:
        case 17:
            return {kExternalClock,
                    kResetP47,
                    kNoResetDelay,
                    kHighGain,
                    kP10P11,
                    kKeepEEPROMErase,
                    series == 8 ? low_voltage_line(model_name, QLatin1Char('N'), "3.8V", "2.4V")
                                : low_voltage_line(model_name, QLatin1Char('N'), "4.3V", "2.5V"),
                    kWatchdogOff};
        case 9:
        case 10:
            return {kExternalClock,
                    series == 9 ? QStringLiteral("RESET/P3.6 is used as RESET") : kResetP47,
                    kNoResetDelay,
                    kHighGain,
                    kP10P11,
                    kKeepEEPROMErase,
                    kWakeUpClocks,
                    low_voltage_line(model_name, QLatin1Char('N'), "4.1V", "2.4V")};
        default:
            return {};
    }
}

int fixed_option_line_top(int series, int line) {
    switch (series) {
        case 5:
            return 300 + 350 * line;
        case 6:
            return 300 + 250 * line;
        case 7:
        case 8:
        case 17:
            return 250 + 220 * line;
        case 9:
        case 10:
            return 230 + 210 * line;
        default:
            return 0;
    }
}

void show_fixed_options(Form& f) {
    const ModelRecord& model = f.chipdb.selected_model;
    const QStringList lines = fixed_option_lines(model.series, model.MCU_type);
    if (lines.isEmpty()) return;
    // Every caption is set before any row is placed or shown.
    for (int k = 0; k < lines.size(); ++k) f.c("LabOption", k).set_caption(lines.at(k));
    for (int k = 0; k < lines.size(); ++k) {
        platform::Control& row = f.c("Picture2", k);
        row.set_visible(true);
        row.set_top(fixed_option_line_top(model.series, k));
        row.set_left(800);
        row.set_width(4500);
        // Each label is put at 0,0 and given the same width of 4500 as its row.
        platform::Control& label = f.c("LabOption", k);
        label.set_top(0);
        label.set_left(0);
        label.set_width(4500);
        label.set_enabled(false);  // shown greyed: the user cannot change it
        label.set_visible(true);
    }
    // Frame16 goes to 1500, without a border, 15 from the left and 30 narrower than Frame12: with
    // Frame12 4800 wide it becomes 4770.
    f.c("Label7", 0).set_visible(false);
    platform::Control& frame16 = f.c("Frame16");
    frame16.set_top(1500);
    frame16.set_border_style(0);
    frame16.set_left(15);
    frame16.set_width(f.c("Frame12").width() - 30);
}

}  // namespace vrq
