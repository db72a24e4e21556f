/*
 * Decodes a chip's option bytes into the option table chosen by its firmware letter, then reports
 * the rows in force in the log and on the Test Option page. report_chip_options runs the steps in
 * order: it looks up the table's layout, sets the header labels, decodes the bytes, overwrites the
 * low-voltage rows where the layout asks for it, collects the summaries, logs them, then places
 * and fills the `LabLock` labels. The summaries are read only after the thresholds are written.
 * The pure helpers above it can be called on their own.
 */
#include "report/option_reports.h"

#include <array>

#include "options/option_codec.h"
#include "options/option_numbers.h"
#include "options/option_tables.h"
#include "shell/log.h"
#include "report/test_option_page.h"
#include "shell/form.h"

namespace vrq {

namespace {

// Where a report puts its labels (twips). The title label sits at
// title_top; option label i (2..last_placed) at title_top + (i - 1) * step.
struct ReportLayout {
    // Option table this layout serves; layout_of matches on it.
    int table;
    bool header_labels_shown;
    int title_top;
    int last_placed;
    int step;
    int label_height;  // 0: the labels keep their height
    int first_hidden;  // labels first_hidden..13 are hidden before the options are shown
    // True only for tables 4, 7, 8 and 9 in kLayouts; only those reports call
    // low_voltage_thresholds.
    bool has_thresholds;
};

// One entry for each table option_report_table can return. Example, table 8: title at 180, label i
// at 180 + (i - 1) * 220, so label 2 at 400 and label 13 at 2820, each 210 high. For table 2 only
// labels 2..9 are moved; labels past last_placed keep their current top.
constexpr std::array<ReportLayout, 8> kLayouts = {{
    {2, true, 640, 9, 240, 0, 10, false},
    {4, true, 640, 10, 240, 0, 10, true},
    {5, false, 220, 12, 230, 0, 13, false},
    {6, false, 220, 12, 230, 0, 13, false},
    {7, false, 220, 12, 230, 0, 13, true},
    {8, false, 180, 13, 220, 210, 13, true},
    {9, false, 180, 13, 220, 210, 13, true},
    {10, false, 220, 12, 230, 0, 13, false},
}};

constexpr int kTitleLeft = 850;
constexpr int kTitleWidth = 4850;
constexpr int kFirstOptionLabel = 2;
constexpr int kLastOptionLabel = 13;

// Linear search; nullptr for a table missing from kLayouts, which report_chip_options takes as "no
// report".
const ReportLayout* layout_of(int table) {
    for (const ReportLayout& layout : kLayouts) {
        if (layout.table == table) return &layout;
    }
    return nullptr;
}

// Index 5 is the sixth character. A name shorter than six never matches, so its caller falls
// through to the second pair.
bool sixth_character_is(const QString& name, QChar letter) {
    return name.size() >= 6 && name.at(5) == letter;
}

const QString kLowVoltagePrefix = QStringLiteral("Low Voltage Reset, when MCU-VCC < ");

// Report label `index` of the `LabLock` control array.
platform::Control& label(Form& f, int index) {
    return f.c(QStringLiteral("LabLock"), index);
}

}  // namespace

// Only a one-character letter can match, and the switch is case sensitive: "K" gives 8, while "k"
// and "KK" give -1.
int option_report_table(const QString& firmware_letter) {
    if (firmware_letter.size() != 1) return -1;
    switch (firmware_letter.at(0).unicode()) {
        case 'C':
        case 'N':
            return 2;
        case 'D':
        case 'E':
        case 'F':
        case 'G':
            return 4;
        case 'H':
            return 5;
        case 'I':
            return 6;
        case 'J':
            return 7;
        case 'K':
            return 8;
        case 'L':
            return 9;
        case 'Q':
        case 'R':
            return 10;
        default:
            return -1;
    }
}

// Example: table 7, series 17, name "ABCDEN" (sixth character 'N') gives 4.3V and 3.8V; the same
// name in another series gives 3.8V and 3.3V.
std::optional<LowVoltageThresholds> low_voltage_thresholds(int table, const QString& model_name,
                                                           int model_series) {
    switch (table) {
        case 4:
            if (sixth_character_is(model_name, QLatin1Char('M'))) return {{"3.7V", "3.3V"}};
            return {{"2.4V", "2.0V"}};
        case 7:
            if (model_series == 17) {
                if (sixth_character_is(model_name, QLatin1Char('N'))) return {{"4.3V", "3.8V"}};
                return {{"2.5V", "2.2V"}};
            }
            if (sixth_character_is(model_name, QLatin1Char('N'))) return {{"3.8V", "3.3V"}};
            return {{"2.4V", "2.0V"}};
        case 8:
            if (sixth_character_is(model_name, QLatin1Char('N'))) return {{"4.1V", "3.5V"}};
            return {{"2.4V", "2.1V"}};
        case 9:
            if (sixth_character_is(model_name, QLatin1Char('N'))) return {{"4.1V", "3.7V"}};
            return {{"2.4V", "2.1V"}};
        default:
            return std::nullopt;
    }
}

// Every one of the four rows is found and its key checked before any of them is written, so a
// mismatch leaves the table untouched. Rows 1 and 3 get only a summary; their initial values stay
// as they are.
bool write_low_voltage_thresholds(OptionsState& options, int table,
                                  const LowVoltageThresholds& thresholds) {
    static const char* const kKeys[] = {"LowU_Reset_YES_Clew", "LowU_Reset_YES",
                                        "LowU_Reset_NO_Clew", "LowU_Reset_NO"};
    const int first = find_option_row(options, table, QLatin1String(kKeys[0]));
    if (first < 0) return false;
    std::array<OptionRow*, 4> rows{};
    for (int k = 0; k < 4; ++k) {
        rows[k] = option_row(options, table, first + k);
        // A row past the table's end or a key out of order ends the call with false.
        if (rows[k] == nullptr || rows[k]->key != QLatin1String(kKeys[k])) return false;
    }
    rows[0]->initial_value = QStringLiteral("< ") + thresholds.first;
    rows[0]->summary = kLowVoltagePrefix + thresholds.first;
    rows[1]->summary = rows[0]->summary;
    rows[2]->initial_value = QStringLiteral("< ") + thresholds.second;
    rows[2]->summary = kLowVoltagePrefix + thresholds.second;
    rows[3]->summary = rows[2]->summary;
    return true;
}

// A value with no leading number counts as 0 and so as not in force.
bool option_row_is_set(const QString& current_value) {
    return leading_number(current_value).value_or(0.0) > 0.0;
}

// Rows the table lacks within its span are skipped, not reported as empty lines.
QStringList set_option_summaries(const OptionsState& options, int table) {
    QStringList lines;
    const int span = option_table_span(table);
    for (int r = 0; r < span; ++r) {
        const OptionRow* row = option_row(options, table, r);
        if (row != nullptr && option_row_is_set(row->current_value)) {
            lines.append(trim_option_cell(row->summary));
        }
    }
    return lines;
}

// Table 2 has one leading blank and a blank after each colon; the other tables have two leading
// blanks and no blank after the colons. The version is the version text followed by the letter,
// e.g. "6.2" and "K" give "6.2K".
QString option_report_title(int table, const QString& model_name, const ChipReportFacts& chip) {
    const QString version = chip.firmware_version + chip.firmware_letter;
    if (table == 2) {
        return QStringLiteral(" MCU: ") + model_name + QStringLiteral("  Firmware Version: ") +
               version;
    }
    return QStringLiteral("  MCU:") + model_name + QStringLiteral("  Firmware Version:") + version;
}

void report_chip_options(Form& f, int table, const ChipReportFacts& chip,
                         const ChipOptionBytes& bytes) {
    const ReportLayout* layout = layout_of(table);
    if (layout == nullptr) return;
    // Empty while the chip's model is unknown.
    const QString& detected_name = f.link.detected_model_name;
    // The chip that answered is described by the detected model; while its
    // code is unknown, the model the user picked is the best guess of its
    // family (and is what the option panel shows).
    const ModelRecord& family =
        detected_name.isEmpty() ? f.chipdb.selected_model : f.chipdb.detected_model;

    // By kLayouts only tables 2 and 4 show the header labels 0, 15 and 16. This is set even when
    // decoding then fails.
    set_test_option_labels_visible(f, layout->header_labels_shown);

    // Without a detected name, the selected model's MCU_type picks the levels.
    const QStringList levels = low_voltage_levels(
        family.series, detected_name.isEmpty() ? f.chipdb.selected_model.MCU_type : detected_name);
    // A failed decode returns before any log line or label is touched.
    if (!decode_option_bytes(f.options, table, bytes, levels)) return;

    if (layout->has_thresholds) {
        // The detected name is used even when it is empty; it then never matches a sixth
        // character, so the second value of each pair is taken.
        if (const auto thresholds = low_voltage_thresholds(table, detected_name, family.series)) {
            // The result is ignored: a table without the four rows keeps its decoded summaries.
            write_low_voltage_thresholds(f.options, table, *thresholds);
        }
    }

    const QStringList lines = set_option_summaries(f.options, table);
    for (const QString& line : lines) append_log(f, line);

    platform::Control& title = label(f, 1);
    title.set_caption(option_report_title(table, detected_name, chip));
    title.set_top(layout->title_top);
    title.set_left(kTitleLeft);
    title.set_width(kTitleWidth);
    title.set_enabled(true);
    title.set_visible(true);

    // Each label is placed below the one before it, so the chain starts at the title's new top.
    for (int i = kFirstOptionLabel; i <= layout->last_placed; ++i) {
        platform::Control& line = label(f, i);
        if (layout->label_height > 0) line.set_height(layout->label_height);
        line.set_top(label(f, i - 1).top() + layout->step);
        line.set_left(title.left());
        line.set_width(title.width());
    }
    // Labels hidden here come back below if a report line falls on them.
    for (int i = layout->first_hidden; i <= kLastOptionLabel; ++i) label(f, i).set_visible(false);

    // Twelve labels at most; further lines are in the log only.
    int n = kFirstOptionLabel;
    for (const QString& line : lines) {
        if (n > kLastOptionLabel) break;
        platform::Control& option = label(f, n);
        option.set_caption(line);
        option.set_enabled(true);
        option.set_visible(true);
        ++n;
    }
}

}  // namespace vrq
