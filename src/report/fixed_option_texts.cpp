/*
 * Gives the fixed option list for chips whose table row routes them there. fixed_option_texts maps
 * a one-character firmware letter to its option lines and two layout numbers, and builds the
 * low-voltage line from the model name's sixth character. show_fixed_option_texts writes a title
 * into LabLock(1) and the lines into LabLock(2) onward, spaces the labels from the layout numbers,
 * hides the rest up to 13, and logs the lines. Labels 0 and 15, shown by the Test Option panel,
 * are hidden here.
 */
#include "report/fixed_option_texts.h"

#include "shell/log.h"
#include "shell/form.h"

namespace vrq {

namespace {

const QString T1 = QStringLiteral("Next Power-Up-Reset, use External Crystal/Clock");
const QString T2 = QStringLiteral("P1.0/P1.1 need = 0/0 when programming");
const QString T3 = QStringLiteral("Next ISP Programming Code,don't clear EEPROM data");
const QString T4 = QStringLiteral("Next ISP Programming Code,don't erase EEPROM data");
const QString T5 = QStringLiteral("Power-Up do not add extra Reset-Delay-Time");
const QString T6 = QStringLiteral("Oscillator gain:") + QString(17, QLatin1Char(' ')) +
                   QStringLiteral("High gain");
const QString T7 = QStringLiteral("P1.2/RESET2 is used as P1.2/LVD");
const QString T8 = QStringLiteral("P4.6/RESET2 is used as P4.6/LVD");
const QString T9 = QStringLiteral("Wait n clocks after MCU is waked up:32768");
const QString T10 = QStringLiteral("Next Cold Start WatchDog did not start.");
const QString P47 = QStringLiteral("RESET/P4.7 is used as RESET");
const QString P34 = QStringLiteral("RESET/P3.4 is used as RESET");
const QString P00 = QStringLiteral("RESET/P0.0 is used as RESET");
const QString P36 = QStringLiteral("RESET/P3.6 is used as RESET");

// The low-voltage line: `first` when the sixth character of the name is
// `letter`, else `second`.
QString low_voltage(const QString& model_name, char letter, const char* first, const char* second) {
    // Indexes from 0, so at(5) is the sixth character: a name whose sixth character is 'N' takes
    // `first`, and a name shorter than six characters always takes `second`.
    const bool match = model_name.size() >= 6 && model_name.at(5) == QLatin1Char(letter);
    return QStringLiteral("Low Voltage Reset, when MCU-VCC < ") +
           QLatin1String(match ? first : second);
}

constexpr int kListLeft = 850;
constexpr int kListWidth = 4500;
// The highest label a shorter list hides. The longest list, 9 lines for "K" and "L", fills labels
// 2 to 10.
constexpr int kLastLabel = 13;

}  // namespace

std::optional<FixedOptionTexts> fixed_option_texts(const QString& firmware_letter,
                                                   const QString& model_name) {
    // The letter must be exactly one character: "" or "AB" gives no list.
    if (firmware_letter.size() != 1) return std::nullopt;
    const QString& name = model_name;
    switch (firmware_letter.at(0).unicode()) {
        case 'G':
            return FixedOptionTexts{
                {T1, T2, T3, low_voltage(name, 'M', "3.7V", "2.4V"), T10}, 350, 0};
        case 'H':
            return FixedOptionTexts{{T1, T5, T6, T2, T3, T7, T10}, 300, 0};
        case 'I':
            return FixedOptionTexts{{T1, P47, T5, T6, T2, T4, T8, T10}, 280, -40};
        case 'J':
            return FixedOptionTexts{
                {T1, P47, T5, T6, T2, T4, low_voltage(name, 'N', "3.8V", "2.4V"), T10}, 280, -40};
        case 'Q':
            return FixedOptionTexts{
                {T1, P34, T5, T6, T2, T4, low_voltage(name, 'N', "4.3V", "2.5V"), T10}, 280, -40};
        case 'R':
            return FixedOptionTexts{
                {T1, P00, T5, T6, T2, T4, low_voltage(name, 'N', "4.3V", "2.5V"), T10}, 280, -40};
        case 'S':
            return FixedOptionTexts{
                {T1, P47, T5, T6, T2, T4, low_voltage(name, 'N', "4.3V", "2.5V"), T10}, 280, -40};
        case 'K':
            return FixedOptionTexts{
                {T1, P36, T5, T6, T2, T4, T9, low_voltage(name, 'N', "4.1V", "2.4V"), T10},
                260,
                -40};
        case 'L':
            return FixedOptionTexts{
                {T1, P47, T5, T6, T2, T4, T9, low_voltage(name, 'N', "4.1V", "2.4V"), T10},
                260,
                -40};
        default:
            return std::nullopt;
    }
}

QString fixed_option_title(const QString& model_name, const ChipReportFacts& chip) {
    // Gives " MCU: <name>  Firmware Version:<version><letter>", with two blanks before "Firmware".
    return QStringLiteral(" MCU: ") + model_name + QStringLiteral("  Firmware Version:") +
           chip.firmware_version + chip.firmware_letter;
}

void show_fixed_option_texts(Form& f, const ChipReportFacts& chip) {
    auto label = [&f](int index) -> platform::Control& {
        return f.c(QStringLiteral("LabLock"), index);
    };
    const QString& model_name = f.link.detected_model_name;

    // Labels 15 and 0 are hidden, and the title is written, even when the letter has no list, so
    // the page never keeps the Test Option heading.
    label(15).set_visible(false);
    label(1).set_caption(fixed_option_title(model_name, chip));
    label(0).set_visible(false);

    // The thresholds are those of the chip that answered, as the title names it.
    if (const auto list = fixed_option_texts(chip.firmware_letter, model_name)) {
        // For "G" with 5 lines, `last` is 6: labels 2 to 6 get the lines, labels 1 to 6 are
        // placed, and labels 7 to 13 are hidden.
        const int last = 1 + static_cast<int>(list->lines.size());
        for (int i = 2; i <= last; ++i) label(i).set_caption(list->lines.at(i - 2));
        for (int i = 1; i <= last; ++i) {
            platform::Control& line = label(i);
            line.set_visible(true);
            line.set_enabled(false);
            // Label i's top is step × i + offset: a step of 280 and an offset of -40 put label 1
            // at 240 and label 9 at 2480.
            line.set_top(list->top_step * i + list->top_offset);
            line.set_left(kListLeft);
            line.set_width(kListWidth);
        }
        // The title stands out above the greyed list.
        label(1).set_enabled(true);
        for (int i = last + 1; i <= kLastLabel; ++i) label(i).set_visible(false);
        // Only the option lines go to the log, in list order; the title is not logged.
        for (const QString& line : list->lines) append_log(f, line);
    }
    // Runs even when no list matched, so the caret ends after the last log line in either case.
    move_log_caret_to_end(f);
}

}  // namespace vrq
