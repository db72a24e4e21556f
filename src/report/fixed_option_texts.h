#pragma once
// The settings that chips whose options cannot be set always have, listed on
// the Test Option page and in the log instead of a decoded option report.

#include <QString>
#include <QStringList>
#include <optional>

#include "report/chip_report_facts.h"

namespace vrq {

class Form;

// The list of one firmware letter (G, H, I, J, K, L, Q, R, S; exact
// comparison): its lines for labels 2, 3 ... and the Top of label i (1 to
// the last label), top_step * i + top_offset twips. The low-voltage line
// follows the sixth character of `model_name`. Nothing for another letter.
struct FixedOptionTexts {
    QStringList lines;
    int top_step = 0;
    int top_offset = 0;
};
std::optional<FixedOptionTexts> fixed_option_texts(const QString& firmware_letter,
                                                   const QString& model_name);

// The title line above the list.
QString fixed_option_title(const QString& model_name, const ChipReportFacts& chip);

// Shows the list of the detected chip on the Test Option page and appends its
// lines to the log. For a letter without a list only the title caption is
// set and the page's header labels 0 and 15 are hidden.
void show_fixed_option_texts(Form& f, const ChipReportFacts& chip);

}  // namespace vrq
