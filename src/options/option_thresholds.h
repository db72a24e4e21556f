#pragma once
// The low-voltage threshold texts of the option tables, which depend on the
// applied model: the layout rewrites the captions (initial_value) and the
// report texts (summary) of the threshold rows before it applies the rows,
// so switching between a 5 V and a low-voltage model of one series changes
// them both ways.

#include <QChar>
#include <QString>

#include "options/options_state.h"

namespace vrq {

// Whether the 6th character of a model name is `c`; a shorter name has none.
bool sixth_character_is(const QString& model_name, QChar c);

// Rewrites the threshold rows of the series' option table for the model:
// tables 4 (series 3..5), 5 (6), 6 (7), 7 (8, 17), 8 (9) and 9 (10). Other
// series have no threshold rows and nothing changes. A table that lacks the
// key a rewrite starts from keeps its texts, and no row past 67 is written.
void write_threshold_texts(OptionsState& options, int series, const QString& model_name);

}  // namespace vrq
